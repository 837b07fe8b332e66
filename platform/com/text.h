// The one pair of conversions between the 8-bit text that widgets hold and the UTF-16 text
// of BSTRs. The 8-bit side is UTF-8, as it is for Qt 6 on Unix. A byte that is not part of
// a valid UTF-8 sequence becomes a character of its own (U+DC80 + byte) and turns back into
// the same byte, so received data survives both directions unchanged.
//
// Runs of ASCII, the usual case for data from a device, convert in blocks; the *Into forms
// write straight into a buffer the caller sized, so a BSTR or a QString is filled without a
// string in between.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::u16string NarrowToWide(std::string_view narrow);
std::string WideToNarrow(std::u16string_view wide);

// The code units NarrowToWide(narrow) has, and the conversion written to `out`, which has
// room for that many; returns the end of what was written.
std::size_t WideLength(std::string_view narrow);
char16_t* NarrowToWideInto(std::string_view narrow, char16_t* out);

// The bytes WideToNarrow(wide) has, and the conversion written to `out` likewise.
std::size_t NarrowLength(std::u16string_view wide);
// How many code units at the start of `wide` are ASCII (a byte each in 8 bits).
std::size_t AsciiPrefix(std::u16string_view wide);
char* WideToNarrowInto(std::u16string_view wide, char* out);

// One character of the 8-bit text at narrow[pos] (pos < size), as NarrowToWide reads it:
// its code point (U+DC80 + byte for a byte of its own), and in *taken how many bytes.
char32_t NarrowCharAt(std::string_view narrow, std::size_t pos, std::size_t* taken);
// Where the character that ends at `pos` (a character boundary) starts.
std::size_t NarrowCharBefore(std::string_view narrow, std::size_t pos);
// How many bytes at the end of `narrow` start a sequence that more bytes could still
// complete (0 to 3): what they read as may change once the text goes on.
std::size_t NarrowOpenTail(std::string_view narrow);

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
