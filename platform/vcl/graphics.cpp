/*
 * Translates colours between their stored value, plain RGB, ARGB pixels and names. ColorToArgb
 * goes through ColorToRGB, so system colours are resolved in one place, from the palette in
 * SystemDefault. The two name functions search one shared table and work on stored values, without
 * resolving system colours.
 */
#include "vcl/graphics.h"

#include <array>
#include <cstdio>

namespace {

struct NamedColor {
  const char* name;
  TColor color;
};

// Both name lookups scan this table, so an entry added here works in both directions. Names are
// matched with exact case.
constexpr std::array kNamedColors{
    NamedColor{"clScrollBar", clScrollBar},
    NamedColor{"clBackground", clBackground},
    NamedColor{"clActiveCaption", clActiveCaption},
    NamedColor{"clInactiveCaption", clInactiveCaption},
    NamedColor{"clMenu", clMenu},
    NamedColor{"clWindow", clWindow},
    NamedColor{"clWindowFrame", clWindowFrame},
    NamedColor{"clMenuText", clMenuText},
    NamedColor{"clWindowText", clWindowText},
    NamedColor{"clCaptionText", clCaptionText},
    NamedColor{"clHighlight", clHighlight},
    NamedColor{"clHighlightText", clHighlightText},
    NamedColor{"clBtnFace", clBtnFace},
    NamedColor{"clBtnShadow", clBtnShadow},
    NamedColor{"clGrayText", clGrayText},
    NamedColor{"clBtnText", clBtnText},
    NamedColor{"clBtnHighlight", clBtnHighlight},
    NamedColor{"clInfoText", clInfoText},
    NamedColor{"clInfoBk", clInfoBk},
    NamedColor{"clBlack", clBlack},
    NamedColor{"clMaroon", clMaroon},
    NamedColor{"clGreen", clGreen},
    NamedColor{"clOlive", clOlive},
    NamedColor{"clNavy", clNavy},
    NamedColor{"clPurple", clPurple},
    NamedColor{"clTeal", clTeal},
    NamedColor{"clGray", clGray},
    NamedColor{"clSilver", clSilver},
    NamedColor{"clRed", clRed},
    NamedColor{"clLime", clLime},
    NamedColor{"clYellow", clYellow},
    NamedColor{"clBlue", clBlue},
    NamedColor{"clFuchsia", clFuchsia},
    NamedColor{"clAqua", clAqua},
    NamedColor{"clWhite", clWhite},
};

// Red takes the lowest byte, so Rgb(0, 120, 215) is 0x00D77800. Each part must be at most 255, or
// its upper bits spill into the next one.
constexpr TColor Rgb(unsigned r, unsigned g, unsigned b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// A light desktop's palette, indexed by system colour number.
TColor SystemDefault(unsigned index) {
  switch (index) {
    case 0:
      return Rgb(200, 200, 200);
    case 1:
      return Rgb(0, 0, 0);
    case 2:
      return Rgb(153, 180, 209);
    case 3:
      return Rgb(191, 205, 219);
    case 4:
      return Rgb(240, 240, 240);
    case 5:
      return Rgb(255, 255, 255);
    case 6:
      return Rgb(100, 100, 100);
    case 7:
      return Rgb(0, 0, 0);
    case 8:
      return Rgb(0, 0, 0);
    case 9:
      return Rgb(0, 0, 0);
    case 13:
      return Rgb(0, 120, 215);
    case 14:
      return Rgb(255, 255, 255);
    case 15:
      return Rgb(240, 240, 240);
    case 16:
      return Rgb(160, 160, 160);
    case 17:
      return Rgb(109, 109, 109);
    case 18:
      return Rgb(0, 0, 0);
    case 20:
      return Rgb(255, 255, 255);
    case 23:
      return Rgb(0, 0, 0);
    case 24:
      return Rgb(255, 255, 225);
    // An index with no entry above, such as 10, gives black.
    default:
      return Rgb(0, 0, 0);
  }
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if (IsSystemColor(color)) {
    // Only the low byte counts as the index: for clBtnFace it is 15, which gives 0x00F0F0F0.
    return SystemDefault(static_cast<std::uint32_t>(color) & 0xFFu);
  }
  return color & 0x00FFFFFF;
}

// Red and blue swap places: clNavy is 0x800000, with 0x80 in its blue byte, and becomes
// 0xFF000080.
std::uint32_t ColorToArgb(TColor color) {
  const auto bgr = static_cast<std::uint32_t>(ColorToRGB(color));
  const std::uint32_t r = bgr & 0xFFu;
  const std::uint32_t g = (bgr >> 8) & 0xFFu;
  const std::uint32_t b = (bgr >> 16) & 0xFFu;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::optional<TColor> ColorFromName(std::string_view name) {
  for (const NamedColor& c : kNamedColors) {
    if (name == c.name) {
      return c.color;
    }
  }
  return std::nullopt;
}

std::string ColorToName(TColor color) {
  for (const NamedColor& c : kNamedColors) {
    // Stored values are compared, so clWindow and clWhite keep separate names although both
    // resolve to white.
    if (c.color == color) {
      return c.name;
    }
  }
  char hex[16];
  // The dollar sign, eight digits and the ending null take 10 of the 16 bytes. ColorFromName does
  // not read this form back and returns nullopt for it.
  std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(color));
  return hex;
}
