/*
 * Converts between text and integers without exceptions inside: TryStrToInt skips leading spaces,
 * picks the hexadecimal or decimal parser by prefix, and passes on an empty optional for failure.
 * StrToInt turns that into EConvertError and StrToIntDef into the fallback.
 */
#include "vcl/sysutils.h"

#include <cstdio>
#include <limits>

#include "com/text.h"
#include "vcl/exceptions.h"

namespace {

std::optional<int> ParseHex(std::string_view digits) {
  // Leading zeros count towards the eight digits, so "$000000001" fails although its value is 1.
  if (digits.empty() || digits.size() > 8) {
    return std::nullopt;
  }
  std::uint32_t pattern = 0;
  for (char c : digits) {
    const int d = HexDigitValue(static_cast<unsigned char>(c));
    if (d < 0) {
      return std::nullopt;
    }
    pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<int>(pattern);
}

std::optional<int> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // Accumulated as a magnitude in 64 bits; the limit is one more for negative values.
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                      : std::numeric_limits<int>::max();
  std::int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    magnitude = magnitude * 10 + (c - '0');
    // Checking after each digit keeps the magnitude far below the 64-bit range however long the
    // text is. "-2147483648" just meets its limit, while "2147483648" exceeds its own by one.
    if (magnitude > limit) {
      return std::nullopt;
    }
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace

std::optional<int> TryStrToInt(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') {
    ++start;
  }
  const std::string_view number = text.substr(start);
  if (number.empty()) {
    return std::nullopt;
  }
  // The prefix must come first: "-$10" falls through to ParseDecimal, which rejects the "$".
  if (number[0] == '$' || number[0] == 'x' || number[0] == 'X') {
    return ParseHex(number.substr(1));
  }
  if (number.size() >= 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    return ParseHex(number.substr(2));
  }
  return ParseDecimal(number);
}

int StrToInt(std::string_view text) {
  if (std::optional<int> value = TryStrToInt(text)) {
    return *value;
  }
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int StrToIntDef(std::string_view text, int fallback) {
  return TryStrToInt(text).value_or(fallback);
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string IntToHex(std::int64_t value, int digits) {
  char buffer[32];
  // -1 gives FFFFFFFF, but a value below the 32-bit minimum keeps its full 64-bit pattern of
  // sixteen digits.
  const auto pattern = value < 0 && value >= std::numeric_limits<int>::min()
                           ? static_cast<unsigned long long>(static_cast<std::uint32_t>(value))
                           : static_cast<unsigned long long>(value);
  // The width is clamped because printf reads a negative "*" width as left justification; sixteen
  // digits and the terminator fit the buffer.
  std::snprintf(buffer, sizeof buffer, "%0*llX",
                digits < 0    ? 0
                : digits > 16 ? 16
                              : digits,
                pattern);
  return buffer;
}
