// The escape notation of Delimiter, Prefix and Postfix: \xHH is one byte given by two hex
// digits, \r \n \t are CR, LF and TAB, \\ is a backslash, and every other character stands
// for itself (encoded in the narrow encoding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace connector {

struct TEscapeResult {
  std::string bytes;  // the decoded bytes when error is empty
  std::string error;  // what is malformed and where, for the error text
};

TEscapeResult DecodeEscapes(std::u16string_view text);

// The bytes in escape notation: printable ASCII as itself (a backslash doubled), CR, LF and
// TAB by name, everything else as \xHH. DecodeEscapes(EncodeEscapes(b)) gives b back.
std::u16string EncodeEscapes(std::string_view bytes);

}  // namespace connector
