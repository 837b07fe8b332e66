// Character advances of one font, measured once per character and remembered, for wrapping
// long texts without shaping them.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <array>

#include "qt/wrapped_text.h"

class TFontCharWidths final : public ICharWidths {
 public:
  explicit TFontCharWidths(const QFont& font);

  void SetFont(const QFont& font);

  qreal Advance(char32_t c) const override;
  qreal TabStop() const override { return tabStop_; }

 private:
  QFontMetricsF metrics_;
  std::array<qreal, 128> ascii_{};
  mutable QHash<char32_t, qreal> others_;
  qreal tabStop_ = 0;
};
