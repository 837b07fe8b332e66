// WideString: the owning UTF-16 text of the control's side, a BSTR underneath, so that it
// passes to and from interface calls without copies. Conversion to and from the widgets'
// 8-bit text is explicit, because each crossing is a conversion.
#pragma once

#include <string>
#include <string_view>

#include "com/bstr.h"

class WideString {
 public:
  WideString() = default;
  WideString(std::u16string_view text) : text_(text) {}
  WideString(const char16_t* text) : text_(std::u16string_view(text)) {}
  // Converts 8-bit text.
  explicit WideString(std::string_view narrow);

  // Takes ownership of an allocated BSTR.
  static WideString Attach(BSTR text) {
    WideString s;
    s.text_ = BString::Attach(text);
    return s;
  }
  // A view of someone else's BSTR, copied: for event arguments the caller keeps.
  static WideString FromBstr(BSTR text) { return WideString(BstrView(text)); }

  BSTR c_bstr() const { return text_.Get(); }
  // A new allocation with the same text, for a callee that takes ownership.
  BSTR Copy() const { return text_.Copy(); }
  BSTR Detach() { return text_.Detach(); }
  // For out-arguments: frees what is held and hands out the slot.
  BSTR* Receive() { return text_.Receive(); }

  int Length() const { return static_cast<int>(text_.Length()); }
  bool IsEmpty() const { return text_.Empty(); }
  std::u16string_view View() const { return text_.View(); }
  // The 8-bit text the widgets hold.
  std::string ToAnsi() const;

  WideString& operator+=(const WideString& tail);
  friend WideString operator+(const WideString& a, const WideString& b) {
    WideString r = a;
    r += b;
    return r;
  }
  friend bool operator==(const WideString& a, const WideString& b) { return a.View() == b.View(); }

 private:
  BString text_;
};
