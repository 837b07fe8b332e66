/*
 * Measures ASCII up front whenever the font is set and other characters on first use. Advance is
 * const but fills a cache, so threads sharing one object need a lock.
 */
#include "qt/font_char_widths.h"

#include <QString>

namespace {

// Tab stops every eight average characters, as edit controls place them.
constexpr int kTabStopChars = 8;

}  // namespace

TFontCharWidths::TFontCharWidths(const QFont& font) : metrics_(font) {
  SetFont(font);
}

void TFontCharWidths::SetFont(const QFont& font) {
  metrics_ = QFontMetricsF(font);
  for (char32_t c = 0; c < ascii_.size(); ++c) {
    ascii_[c] = metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
  }
  // These widths belong to the previous font.
  others_.clear();
  tabStop_ = kTabStopChars * metrics_.averageCharWidth();
  // Some fonts report no average width; the space stands in.
  if (tabStop_ <= 0) {
    tabStop_ = kTabStopChars * ascii_[' '];
  }
}

qreal TFontCharWidths::Advance(char32_t c) const {
  if (c < ascii_.size()) {
    return ascii_[c];
  }
  auto it = others_.constFind(c);
  if (it != others_.constEnd()) {
    return *it;
  }
  qreal advance = 0;
  // Such a code point takes two UTF-16 units, which one QChar cannot hold.
  if (c >= 0x10000) {
    advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
  } else {
    advance = metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
  }
  others_.insert(c, advance);
  return advance;
}
