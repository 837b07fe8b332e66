/*
 * Converts between 8-bit text and BSTRs and appends one wide text to another.
 */
#include "vcl/widestring.h"

#include <cstring>
#include <new>

#include "com/text.h"

WideString::WideString(std::string_view narrow) : text_(BString::FromNarrow(narrow)) {}

std::string WideString::ToAnsi() const {
  return WideToNarrow(View());
}

WideString& WideString::operator+=(const WideString& tail) {
  if (tail.IsEmpty()) {
    return *this;
  }
  const std::u16string_view head = View();
  // The old text stays in place until both parts are copied, so appending a string to itself works
  // ("ab" becomes "abab") and a failed allocation leaves it unchanged.
  BSTR joined = SysAllocStringLen(nullptr, static_cast<UINT>(head.size() + tail.View().size()));
  if (joined == nullptr) {
    throw std::bad_alloc();
  }
  std::memcpy(joined, head.data(), head.size() * sizeof(char16_t));
  std::memcpy(joined + head.size(), tail.View().data(), tail.View().size() * sizeof(char16_t));
  text_ = BString::Attach(joined);
  return *this;
}
