// Length-prefixed UTF-16 strings owned by the component model's allocator. A BSTR points
// at the first character; four bytes before it hold the length in bytes, and a NUL follows
// the last character. A null BSTR is the empty text.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "hresult.h"
#include "types.h"

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Allocates `bytes` bytes of character storage; text may be null to leave it unset.
BSTR SysAllocStringByteLen(const char* text, UINT bytes);
BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// The characters of a BSTR as a view; a null BSTR gives an empty view.
std::u16string_view BstrView(BSTR text);

// Hands `text` out through an out-argument as a new BSTR that the caller frees: E_POINTER
// when `out` is null, E_OUTOFMEMORY (and a null *out) when the allocation fails, else S_OK.
HRESULT CopyToBstr(std::u16string_view text, BSTR* out);

// Owns one BSTR and frees it at the end of its scope.
class BString {
 public:
  BString() = default;
  explicit BString(std::u16string_view text);
  BString(const BString& other);
  BString(BString&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  BString& operator=(BString other) noexcept {
    std::swap(text_, other.text_);
    return *this;
  }
  ~BString() { SysFreeString(text_); }

  // The widgets' 8-bit text, converted (see com/text.h) straight into a new BSTR's storage.
  static BString FromNarrow(std::string_view narrow);
  // Takes ownership of an allocated BSTR.
  static BString Attach(BSTR text) {
    BString s;
    s.text_ = text;
    return s;
  }
  BSTR Detach() { return std::exchange(text_, nullptr); }
  // For out-arguments: frees what is held and hands out the slot.
  BSTR* Receive() {
    SysFreeString(std::exchange(text_, nullptr));
    return &text_;
  }
  // A new allocation with the same text, for handing to a callee that takes ownership.
  BSTR Copy() const;

  BSTR Get() const { return text_; }
  UINT Length() const { return SysStringLen(text_); }
  bool Empty() const { return Length() == 0; }
  std::u16string_view View() const { return BstrView(text_); }

 private:
  BSTR text_ = nullptr;
};
