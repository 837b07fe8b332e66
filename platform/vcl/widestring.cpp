#include "vcl/widestring.h"

#include "com/text.h"

WideString::WideString(std::string_view narrow) : text_(NarrowToWide(narrow)) {}

std::string WideString::ToAnsi() const {
  return WideToNarrow(View());
}

WideString& WideString::operator+=(const WideString& tail) {
  if (tail.IsEmpty()) {
    return *this;
  }
  std::u16string joined;
  joined.reserve(View().size() + tail.View().size());
  joined.append(View());
  joined.append(tail.View());
  text_ = BString(joined);
  return *this;
}
