#include "text.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length and first payload bits of a UTF-8 sequence led by `lead`, or 0 when it leads none.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

// Decodes one sequence at text[pos]; returns the code point or -1 when it is not valid.
long DecodeAt(std::string_view text, size_t pos, int length) {
  if (pos + static_cast<size_t>(length) > text.size()) {
    return -1;
  }
  auto lead = static_cast<unsigned char>(text[pos]);
  long cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
    if (!IsContinuation(c)) {
      return -1;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  static constexpr long kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return -1;
  }
  return cp;
}

void AppendUtf8Impl(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string NarrowToWide(std::string_view narrow) {
  std::u16string wide;
  wide.reserve(narrow.size());
  size_t pos = 0;
  while (pos < narrow.size()) {
    auto lead = static_cast<unsigned char>(narrow[pos]);
    int length = SequenceLength(lead);
    long cp = length == 0 ? -1 : DecodeAt(narrow, pos, length);
    if (cp < 0) {
      wide += static_cast<char16_t>(kEscapeBase + lead);
      ++pos;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (cp >> 10));
      wide += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      wide += static_cast<char16_t>(cp);
    }
    pos += static_cast<size_t>(length);
  }
  return wide;
}

std::string WideToNarrow(std::u16string_view wide) {
  std::string narrow;
  narrow.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char16_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                    (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
      AppendUtf8Impl(narrow, cp);
      ++i;
    } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
      narrow += static_cast<char>(c - kEscapeBase);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8Impl(narrow, U'\uFFFD');
    } else {
      AppendUtf8Impl(narrow, c);
    }
  }
  return narrow;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  AppendUtf8Impl(out, codePoint);
}
