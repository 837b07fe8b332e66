#include "text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length of a UTF-8 sequence led by `lead`, or 0 when it leads none.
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

// What the character at narrow[pos] (not ASCII) stands for: a code point, or a byte of its
// own (set in *byte, and -1 returned); and how many bytes it takes.
long CharacterAt(std::string_view narrow, size_t pos, size_t* taken, char* byte) {
  const int length = SequenceLength(static_cast<unsigned char>(narrow[pos]));
  const long cp = length == 0 ? -1 : DecodeAt(narrow, pos, length);
  *taken = cp < 0 ? 1 : static_cast<size_t>(length);
  *byte = narrow[pos];
  return cp;
}

// How many bytes from the start of `in` are ASCII.
size_t AsciiRun(const char* in, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (const int high = _mm_movemask_epi8(block); high != 0) {
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
    }
  }
#endif
  while (i < n && static_cast<unsigned char>(in[i]) < 0x80) {
    ++i;
  }
  return i;
}

// Widens the ASCII at the start of `in` into `out`; returns how many bytes that was.
size_t WidenAscii(const char* in, size_t n, char16_t* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(block) != 0) {
      break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif
  for (; i < n && static_cast<unsigned char>(in[i]) < 0x80; ++i) {
    out[i] = static_cast<char16_t>(in[i]);
  }
  return i;
}

// How many code units from the start of `in` are ASCII.
size_t AsciiUnits(const char16_t* in, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 8 <= n; i += 8) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, high), zero)) != 0xFFFF) {
      break;
    }
  }
#endif
  while (i < n && in[i] < 0x80) {
    ++i;
  }
  return i;
}

// Narrows the ASCII code units at the start of `in` into `out`; returns how many.
size_t NarrowAscii(const char16_t* in, size_t n, char* out) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
    const __m128i bits = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(bits, zero)) != 0xFFFF) {
      break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n && in[i] < 0x80; ++i) {
    out[i] = static_cast<char>(in[i]);
  }
  return i;
}

// What the code unit at wide[i] (not ASCII) stands for: a code point to encode, or a byte of
// its own (set in *byte, and -1 returned); and how many units it takes.
long CharacterAt(std::u16string_view wide, size_t i, size_t* taken, char* byte) {
  const char16_t c = wide[i];
  *taken = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
      wide[i + 1] <= 0xDFFF) {
    *taken = 2;
    return 0x10000 + ((static_cast<long>(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
  }
  if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
    *byte = static_cast<char>(c - kEscapeBase);
    return -1;
  }
  if (c >= 0xD800 && c <= 0xDFFF) {
    return 0xFFFD;
  }
  return c;
}

size_t Utf8Length(long cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

char* EncodeUtf8(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Walks the text: each run of ASCII goes to ascii(in, n), which converts or counts the ASCII
// at the start of those n units and returns how many that was, and each other character to
// other(cp, byte) as CharacterAt gives it.
template <class Char, class Ascii, class Other>
void Walk(std::basic_string_view<Char> text, Ascii ascii, Other other) {
  size_t i = 0;
  while (i < text.size()) {
    i += ascii(text.data() + i, text.size() - i);
    if (i == text.size()) {
      break;
    }
    size_t taken = 0;
    char byte = 0;
    const long cp = CharacterAt(text, i, &taken, &byte);
    other(cp, byte);
    i += taken;
  }
}

char16_t* PutWide(char16_t* out, long cp, char byte) {
  if (cp < 0) {
    *out++ = static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(byte));
  } else if (cp >= 0x10000) {
    cp -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *out++ = static_cast<char16_t>(cp);
  }
  return out;
}

}  // namespace

size_t WideLength(std::string_view narrow) {
  size_t units = 0;
  Walk(
      narrow,
      [&](const char* in, size_t n) {
        const size_t ascii = AsciiRun(in, n);
        units += ascii;
        return ascii;
      },
      [&](long cp, char) { units += cp >= 0x10000 ? 2 : 1; });
  return units;
}

char16_t* NarrowToWideInto(std::string_view narrow, char16_t* out) {
  Walk(
      narrow,
      [&](const char* in, size_t n) {
        const size_t ascii = WidenAscii(in, n, out);
        out += ascii;
        return ascii;
      },
      [&](long cp, char byte) { out = PutWide(out, cp, byte); });
  return out;
}

std::u16string NarrowToWide(std::string_view narrow) {
  std::u16string wide(WideLength(narrow), u'\0');
  NarrowToWideInto(narrow, wide.data());
  return wide;
}

std::size_t AsciiPrefix(std::u16string_view wide) {
  return AsciiUnits(wide.data(), wide.size());
}

size_t NarrowLength(std::u16string_view wide) {
  size_t bytes = 0;
  Walk(
      wide,
      [&](const char16_t* in, size_t n) {
        const size_t ascii = AsciiUnits(in, n);
        bytes += ascii;
        return ascii;
      },
      [&](long cp, char) { bytes += cp < 0 ? 1 : Utf8Length(cp); });
  return bytes;
}

char* WideToNarrowInto(std::u16string_view wide, char* out) {
  Walk(
      wide,
      [&](const char16_t* in, size_t n) {
        const size_t ascii = NarrowAscii(in, n, out);
        out += ascii;
        return ascii;
      },
      [&](long cp, char byte) {
        if (cp < 0) {
          *out++ = byte;
        } else {
          out = EncodeUtf8(out, static_cast<char32_t>(cp));
        }
      });
  return out;
}

std::string WideToNarrow(std::u16string_view wide) {
  std::string narrow(NarrowLength(wide), '\0');
  WideToNarrowInto(wide, narrow.data());
  return narrow;
}

char32_t NarrowCharAt(std::string_view narrow, std::size_t pos, std::size_t* taken) {
  const auto lead = static_cast<unsigned char>(narrow[pos]);
  if (lead < 0x80) {
    *taken = 1;
    return lead;
  }
  char byte = 0;
  const long cp = CharacterAt(narrow, pos, taken, &byte);
  return cp < 0 ? static_cast<char32_t>(kEscapeBase + static_cast<unsigned char>(byte))
                : static_cast<char32_t>(cp);
}

std::size_t NarrowCharBefore(std::string_view narrow, std::size_t pos) {
  // A lead byte is never inside a valid sequence, so the only sequence that can end at pos
  // is one whose lead is 2 to 4 bytes back and that is valid for exactly that length.
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const int length = SequenceLength(static_cast<unsigned char>(narrow[pos - back]));
    if (static_cast<std::size_t>(length) == back &&
        DecodeAt(narrow.substr(0, pos), pos - back, length) >= 0) {
      return pos - back;
    }
  }
  return pos == 0 ? 0 : pos - 1;
}

std::size_t NarrowOpenTail(std::string_view narrow) {
  for (std::size_t back = 1; back <= 3 && back <= narrow.size(); ++back) {
    const auto c = static_cast<unsigned char>(narrow[narrow.size() - back]);
    if (IsContinuation(c)) {
      continue;
    }
    return static_cast<std::size_t>(SequenceLength(c)) > back ? back : 0;
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(EncodeUtf8(bytes, codePoint) - bytes));
}
