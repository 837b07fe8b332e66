// Keystrokes through the XTest extension of an X display: what a user types, as the X
// server sees it, so they reach the window that has the focus on that display. Used where
// the kernel's virtual keyboard (uinput) cannot be opened.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "keystrokes/keystrokes.h"

struct _XDisplay;

namespace connector {

class TXTestKeyboard final : public IKeyboard {
 public:
  // The keyboard on $DISPLAY; null, with *why saying what stands in the way (no display,
  // a display that cannot be opened, no XTest on it), when there is none.
  static std::unique_ptr<TXTestKeyboard> Open(std::string* why);
  ~TXTestKeyboard() override;
  TXTestKeyboard(const TXTestKeyboard&) = delete;
  TXTestKeyboard& operator=(const TXTestKeyboard&) = delete;

  // Characters that the display's keyboard map has on a key, unshifted or with Shift, are
  // typed; others are left out.
  bool Type(std::string_view bytes) override;
  std::string Name() const override { return "the X display " + name_; }

 private:
  TXTestKeyboard(_XDisplay* display, std::string name)
      : display_(display), name_(std::move(name)) {}

  _XDisplay* display_;
  std::string name_;
};

}  // namespace connector
