/*
 * Converts GUIDs between their text form and the struct. Parsing walks the text with one shared
 * position that ReadHex and Expect move forward, and gives up at the first mismatch; printing uses
 * a fixed-width format that the parser accepts back.
 */
#include "guid.h"

#include <cstdio>

#include "text.h"

namespace {

// Reads `digits` hex digits from text at pos, advancing pos.
std::optional<std::uint64_t> ReadHex(std::string_view text, size_t& pos, int digits) {
  // Checked up front, so the loop can index without a bounds test.
  if (pos + static_cast<size_t>(digits) > text.size()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (int i = 0; i < digits; ++i) {
    int v = HexDigitValue(static_cast<unsigned char>(text[pos++]));
    if (v < 0) {
      return std::nullopt;
    }
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 1 << 4 | 15 = 31.
    value = value << 4 | static_cast<std::uint64_t>(v);
  }
  return value;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

std::optional<GUID> GuidFromString(std::string_view text) {
  bool braced = !text.empty() && text.front() == '{';
  if (braced) {
    // Also turns away a lone "{", whose last character is the same brace, so at least two
    // characters remain for the substr below.
    if (text.back() != '}') {
      return std::nullopt;
    }
    text = text.substr(1, text.size() - 2);
  }
  // 32 digits and 4 hyphens. The exact length also rules out trailing text, which is not checked
  // again at the end.
  if (text.size() != 36) {
    return std::nullopt;
  }
  GUID guid{};
  size_t pos = 0;
  auto d1 = ReadHex(text, pos, 8);
  if (!d1 || !Expect(text, pos, '-')) {
    return std::nullopt;
  }
  auto d2 = ReadHex(text, pos, 4);
  if (!d2 || !Expect(text, pos, '-')) {
    return std::nullopt;
  }
  auto d3 = ReadHex(text, pos, 4);
  if (!d3 || !Expect(text, pos, '-')) {
    return std::nullopt;
  }
  guid.Data1 = static_cast<DWORD>(*d1);
  guid.Data2 = static_cast<WORD>(*d2);
  guid.Data3 = static_cast<WORD>(*d3);
  for (int i = 0; i < 8; ++i) {
    // The last hyphen falls after two bytes of Data4: in "C000-000000000046", C0 and 00 come
    // before it and 46 lands in Data4[7].
    if (i == 2 && !Expect(text, pos, '-')) {
      return std::nullopt;
    }
    auto b = ReadHex(text, pos, 2);
    if (!b) {
      return std::nullopt;
    }
    guid.Data4[i] = static_cast<BYTE>(*b);
  }
  return guid;
}

std::string GuidToString(const GUID& g) {
  // The text takes 38 characters and a NUL.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

bool IsEqualGUID(REFGUID a, REFGUID b) {
  return a == b;
}
