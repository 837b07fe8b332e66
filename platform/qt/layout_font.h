// The fonts the memo and the list lay a line out in. A line of printable ASCII (and tabs)
// reads the same unshaped, and laying it out from the font's own tables costs a fraction of
// shaping it; any other line (accents that combine, right-to-left and joining scripts) is
// shaped as before.
#pragma once

#include <QFont>
#include <string_view>

class TLayoutFonts {
 public:
  explicit TLayoutFonts(const QFont& font);

  void SetFont(const QFont& font);
  // The font to lay out `line` in, given in 8 bits.
  const QFont& For(std::string_view line) const;

 private:
  QFont shaped_;
  QFont unshaped_;
};
