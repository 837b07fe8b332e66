#include "qt/layout_font.h"

QFont LayoutFontOf(const QFont& font) {
  QFont layoutFont = font;
  layoutFont.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(font.styleStrategy() | QFont::PreferNoShaping));
  return layoutFont;
}
