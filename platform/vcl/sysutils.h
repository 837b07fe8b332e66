// Conversions between text and numbers, and between the widgets' 8-bit text and the
// control's UTF-16 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/text.h"

// The whole-number conversion of the edit fields:
//  - blanks (spaces) before the number are skipped;
//  - decimal digits may carry one "+" or "-" in front; the value must fit in 32-bit signed;
//  - hexadecimal digits follow "$", "x", "X", "0x" or "0X" and take no sign; one to eight
//    of them are the 32-bit pattern ("$FFFFFFFF" is -1), a ninth fails;
//  - nothing may follow the digits, not even a blank; empty text fails.
// Failure raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
// The same rules without the exception.
std::optional<int> TryStrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int fallback);

std::string IntToStr(std::int64_t value);
// Upper-case hex with at least `digits` digits, the 32-bit pattern for negative values.
std::string IntToHex(std::int64_t value, int digits);

// The one conversion at each crossing between the widgets' text and UTF-16.
inline std::u16string AnsiToWide(std::string_view narrow) {
  return NarrowToWide(narrow);
}
inline std::string WideToAnsi(std::u16string_view wide) {
  return WideToNarrow(wide);
}
