// Fonts and colours as vcl describes them, in Qt's terms: a font by name and pixel height
// with a fallback family when the name is not installed, and system colours resolved
// against the desktop's palette.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string_view>

#include "qt/qt_scale.h"
#include "vcl/graphics.h"

class QWidget;

// The family to draw `name` with: the installed family of that name, else an installed
// family of about the same widths for the kind of face the name stands for (sans-serif for
// names it does not know), else the generic family of that kind, which fontconfig resolves.
QString FamilyFor(std::string_view name);
QFont FontOf(const TFontData& font, const TScale& scale);
QColor ColorOf(TColor color);

// The widget's font, and the font's colour in the role its text is drawn with.
void ApplyFont(QWidget& widget, const TFontData& font, const TScale& scale,
               QPalette::ColorRole textRole);
// The background colour in the role the widget fills with; `fill` for widgets that do not
// paint their background themselves.
void ApplyColor(QWidget& widget, TColor color, QPalette::ColorRole backgroundRole, bool fill);
