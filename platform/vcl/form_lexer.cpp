/*
 * Cuts the text into tokens on demand. Next skips blanks and comments, chooses the token kind from
 * the first character and hands the longer forms to Number, String and Binary. All of them advance
 * the shared pos_, and line_ grows with each line break passed, so errors can name their line. The
 * text and the source name are held as views and must outlive the lexer.
 */
#include "vcl/form_lexer.h"

#include <cstdio>
#include <limits>

#include "com/text.h"
#include "vcl/exceptions.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Plain ASCII ranges, independent of the locale. Bytes from 0x80 up are therefore accepted only
// inside strings and comments.
bool IsIdentStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || IsDigit(c);
}
std::string Printable(char c) {
  // Without the cast a negative char would be widened with its sign and printed as 0xFFFFFFE9
  // instead of 0xE9.
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) {
    return "'" + std::string(1, c) + "'";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", u);
  return hex;
}

}  // namespace

void TLexer::Fail(int line, const std::string& message) const {
  throw EReadError(source_, line, message);
}

TToken TLexer::Next() {
  SkipBlanks();
  TToken token;
  token.Line = line_;
  // The token is still of kind End here, and pos_ does not move, so further calls return End
  // again.
  if (pos_ >= text_.size()) {
    return token;
  }
  const char c = text_[pos_];
  if (IsIdentStart(c)) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
      ++pos_;
    }
    token.Kind = TTok::Ident;
    token.Text = std::string(text_.substr(start, pos_ - start));
    return token;
  }
  // A sign belongs to a number only when a digit or '$' follows directly. This test has to come
  // before the symbols, because a '+' standing alone joins strings: "+5" is one Integer, "+ 'b'"
  // starts with a Symbol.
  if (IsDigit(c) || c == '$' ||
      ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
       (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
    return Number(token);
  }
  if (c == '\'' || c == '#') {
    return String(token);
  }
  if (c == '{') {
    return Binary(token);
  }
  if (c == ':' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == ',' ||
      c == '.' || c == '+') {
    ++pos_;
    token.Kind = TTok::Symbol;
    token.Text = std::string(1, c);
    return token;
  }
  Fail(line_, "unexpected character " + Printable(c));
}

void TLexer::SkipBlanks() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
      // Stops in front of the line break, so the outer loop counts it.
      while (pos_ < text_.size() && text_[pos_] != '\n') {
        ++pos_;
      }
    } else {
      return;
    }
  }
}

TToken TLexer::Number(TToken& token) {
  bool negative = false;
  if (text_[pos_] == '-' || text_[pos_] == '+') {
    negative = text_[pos_] == '-';
    ++pos_;
  }
  const std::size_t start = pos_;
  // Magnitudes up to 2^63 - 1 (and 2^63 for a negative one) fit.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t value = 0;
  bool overflow = false;
  if (text_[pos_] == '$') {
    ++pos_;
    const std::size_t digits = pos_;
    while (pos_ < text_.size() && HexDigitValue(static_cast<unsigned char>(text_[pos_])) >= 0) {
      // The unsigned value may wrap after this, but the flag stays set and the digits are still
      // consumed for the message.
      overflow = overflow || value > (limit >> 4);
      value = value * 16 +
              static_cast<std::uint64_t>(HexDigitValue(static_cast<unsigned char>(text_[pos_])));
      ++pos_;
    }
    if (pos_ == digits) {
      Fail(line_, "'$' without hex digits");
    }
  } else {
    while (pos_ < text_.size() && IsDigit(text_[pos_])) {
      const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tests before multiplying. With the positive limit 9223372036854775807, value
      // 922337203685477580 and d = 8, the bound is 922337203685477579, so the number is too large;
      // for a negative number the limit is one higher and the same digits fit.
      overflow = overflow || value > (limit - d) / 10;
      value = value * 10 + d;
      ++pos_;
    }
  }
  // Needed for negative hex: in -$8000000000000001 the value before the last digit equals limit >>
  // 4 and passes the test in the loop, yet the result is 2^63 + 1.
  overflow = overflow || value > limit;
  // Otherwise "12abc" would be read as the number 12 followed by an identifier. The whole word is
  // consumed so that the message can quote it.
  if (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
    while (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
      ++pos_;
    }
    Fail(line_, "'" + std::string(text_.substr(start, pos_ - start)) + "' is not a number");
  }
  if (overflow) {
    Fail(line_, "the number " + std::string(text_.substr(start, pos_ - start)) + " is too large");
  }
  token.Kind = TTok::Integer;
  // Negating while unsigned avoids signed overflow for 2^63, which becomes the smallest int64.
  token.Integer =
      negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
  return token;
}

// One string piece run: quoted parts and #nn codes written next to each other.
TToken TLexer::String(TToken& token) {
  token.Kind = TTok::String;
  // Pieces join only when they touch: 'a'#13#10'b' is one token of four characters, while a blank
  // ends the run.
  while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
    if (text_[pos_] == '#') {
      ++pos_;
      std::uint32_t cp = 0;
      const std::size_t digits = pos_;
      // Stopping once cp passes 0x10FFFF keeps it far below the 32-bit limit, however many digits
      // follow.
      while (pos_ < text_.size() && IsDigit(text_[pos_]) && cp <= 0x10FFFF) {
        cp = cp * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
        ++pos_;
      }
      if (pos_ == digits || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        Fail(line_, "'#' needs a character code from 0 to 1114111, not a surrogate");
      }
      AppendUtf8(token.Text, cp);
      continue;
    }
    ++pos_;
    while (true) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        Fail(token.Line, "string not closed on its line");
      }
      if (text_[pos_] == '\'') {
        // A doubled quote stands for one, so 'it''s' yields it's; a single quote closes the part.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          token.Text += '\'';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      token.Text += text_[pos_++];
    }
  }
  return token;
}

TToken TLexer::Binary(TToken& token) {
  token.Kind = TTok::Binary;
  ++pos_;
  // The first digit of a pair waiting for its second, or -1. It survives blanks and line breaks,
  // so a byte may be split across lines: 0 then A still gives 0x0A.
  int high = -1;
  while (true) {
    if (pos_ >= text_.size()) {
      Fail(token.Line, "binary block not closed with '}'");
    }
    const char c = text_[pos_++];
    if (c == '}') {
      break;
    }
    if (c == '\n') {
      // SkipBlanks does not run inside a block, so line breaks are counted here.
      ++line_;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      continue;
    }
    const int d = HexDigitValue(static_cast<unsigned char>(c));
    if (d < 0) {
      Fail(line_, Printable(c) + " in a binary block, which holds hex digits only");
    }
    if (high < 0) {
      high = d;
    } else {
      token.Bytes.push_back(static_cast<std::uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  if (high >= 0) {
    Fail(line_, "binary block with an odd number of hex digits");
  }
  return token;
}
