// A small counted object for tests that check who holds references: the count it reports
// is the one the object model keeps, and `alive` says whether it has been deleted.
#pragma once

#include "com/object.h"

class TCounted final : public TComObject<IUnknown> {
 public:
  explicit TCounted(bool* alive) : alive_(alive) { *alive_ = true; }
  ~TCounted() override { *alive_ = false; }

  // The count now, measured without changing it.
  ULONG Count() {
    AddRef();
    return Release();
  }

 private:
  bool* alive_;
};
