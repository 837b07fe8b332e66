/*
 * Converts between escape notation and raw bytes, in both directions. DecodeEscapes stops at the
 * first mistake and names its position, and bytes decoded before it stay in the result, so `error`
 * must be tested before `bytes` is used.
 */
#include "settings/escape.h"

#include "com/text.h"

namespace connector {

namespace {

std::string Position(size_t index) {
  return " at character " + std::to_string(index + 1);
}

}  // namespace

TEscapeResult DecodeEscapes(std::u16string_view text) {
  TEscapeResult result;
  std::u16string literal;  // characters waiting to be encoded, so surrogate pairs stay whole
  auto flush = [&] {
    result.bytes += WideToNarrow(literal);
    literal.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\') {
      literal += text[i];
      continue;
    }
    // Plain text collected so far goes out first, or the escape's byte would land ahead of it.
    flush();
    if (i + 1 >= text.size()) {
      result.error = "a lone backslash ends the text" + Position(i);
      return result;
    }
    char16_t c = text[++i];
    switch (c) {
      case u'r':
        result.bytes += '\r';
        break;
      case u'n':
        result.bytes += '\n';
        break;
      case u't':
        result.bytes += '\t';
        break;
      case u'\\':
        result.bytes += '\\';
        break;
      case u'x':
      case u'X': {
        // A missing digit becomes -1 like a bad one, so "\x4" at the end is refused without
        // reading past the text.
        int hi = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          // `i` is on the x, so i - 1 is the backslash: in "ab\xZZ" it is index 2, reported as
          // character 3.
          result.error = "\\x must be followed by two hex digits" + Position(i - 1);
          return result;
        }
        result.bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: {
        std::string shown = WideToNarrow(std::u16string(1, c));
        result.error = "unknown escape \\" + shown + Position(i - 1);
        return result;
      }
    }
  }
  flush();
  return result;
}

std::u16string EncodeEscapes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::u16string out;
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '\r':
        out += u"\\r";
        break;
      case '\n':
        out += u"\\n";
        break;
      case '\t':
        out += u"\\t";
        break;
      case '\\':
        out += u"\\\\";
        break;
      default:
        // Bytes from 0x80 up are escaped one by one, so the text does not depend on an encoding:
        // C3 A9 becomes \xc3\xa9.
        if (b >= 0x20 && b < 0x7F) {
          out += static_cast<char16_t>(b);
        } else {
          out += u"\\x";
          out += static_cast<char16_t>(kHex[b >> 4]);
          out += static_cast<char16_t>(kHex[b & 0xF]);
        }
    }
  }
  return out;
}

}  // namespace connector
