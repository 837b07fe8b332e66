#include "keystrokes/typed_text.h"

#include <cstdio>

#include "com/text.h"

namespace connector {

namespace {

constexpr char32_t kByteBase = 0xDC80;  // CodePointsOf's undecodable byte 0x80

std::string Hex(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::u32string CodePointsOf(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t pos = 0, taken = 0; pos < text.size(); pos += taken) {
    points.push_back(NarrowCharAt(text, pos, &taken));
  }
  return points;
}

bool IsTypeable(char32_t c) {
  if (c == U'\r' || c == U'\t') {
    return true;
  }
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

std::u32string TTypedText::Next(std::string_view bytes) {
  held_.append(bytes);
  const std::size_t unfinished = NarrowOpenTail(held_);
  const std::u32string points =
      CodePointsOf(std::string_view(held_).substr(0, held_.size() - unfinished));
  held_.erase(0, held_.size() - unfinished);
  std::u32string typed;
  typed.reserve(points.size());
  for (char32_t c : points) {
    if (c == U'\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == U'\r';
    typed.push_back(c == U'\n' ? U'\r' : c);
  }
  return typed;
}

std::string LeftOutDetail(const TLeftOut& leftOut) {
  std::string text = leftOut.count == 1
                         ? std::string("1 character (")
                         : std::to_string(leftOut.count) + " characters (the first: ";
  const char32_t c = leftOut.first;
  if (c >= kByteBase && c < kByteBase + 0x80) {
    return text + "byte " + Hex("0x%02X", static_cast<unsigned>(c - kByteBase + 0x80)) +
           ", which is not UTF-8 text)";
  }
  if (!IsTypeable(c)) {
    return text + "control character " + Hex("U+%04X", static_cast<unsigned>(c)) + ")";
  }
  text += "\"";
  AppendUtf8(text, c);
  return text + "\", " + Hex("U+%04X", static_cast<unsigned>(c)) + ")";
}

}  // namespace connector
