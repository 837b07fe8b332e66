// The font the memo and the list lay their text out in: the widget's own, told to skip
// shaping where a script reads the same without it (Latin, Greek, Cyrillic and the like),
// which then costs a fraction of shaping. Scripts that need shaping are shaped as before.
#pragma once

#include <QFont>

QFont LayoutFontOf(const QFont& font);
