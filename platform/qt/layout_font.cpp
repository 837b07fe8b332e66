/*
 * Keeps two copies of one font that differ only in style strategy and picks one per line by
 * scanning its bytes.
 */
#include "qt/layout_font.h"

#include <algorithm>

namespace {

bool PlainAscii(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte < 0x7F) || byte == '\t';
  });
}

}  // namespace

TLayoutFonts::TLayoutFonts(const QFont& font) {
  SetFont(font);
}

void TLayoutFonts::SetFont(const QFont& font) {
  shaped_ = font;
  unshaped_ = font;
  unshaped_.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(font.styleStrategy() | QFont::PreferNoShaping));
}

// The reference points into this object, so paintEvent can tell a change of font by address.
const QFont& TLayoutFonts::For(std::string_view line) const {
  return PlainAscii(line) ? unshaped_ : shaped_;
}
