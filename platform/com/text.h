// The one pair of conversions between the 8-bit text that widgets hold and the UTF-16 text
// of BSTRs. The 8-bit side is UTF-8, as it is for Qt 6 on Unix. A byte that is not part of
// a valid UTF-8 sequence becomes a character of its own (U+DC80 + byte) and turns back into
// the same byte, so received data survives both directions unchanged.
#pragma once

#include <string>
#include <string_view>

std::u16string NarrowToWide(std::string_view narrow);
std::string WideToNarrow(std::u16string_view wide);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// The value of a hexadecimal digit in either case, -1 for any other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') {
    return static_cast<int>(c - U'0');
  }
  if (c >= U'a' && c <= U'f') {
    return static_cast<int>(c - U'a') + 10;
  }
  if (c >= U'A' && c <= U'F') {
    return static_cast<int>(c - U'A') + 10;
  }
  return -1;
}
