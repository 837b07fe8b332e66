#include "qt/qt_appearance.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSet>
#include <QWidget>
#include <cmath>
#include <iterator>

#include "qt/qt_text.h"

namespace {

// Families of other systems and the kind of face each stands for.
struct TKnownFamily {
  const char* Name;
  QFont::StyleHint Hint;
};
constexpr TKnownFamily kKnownFamilies[] = {
    {"MS Sans Serif", QFont::SansSerif},  {"Microsoft Sans Serif", QFont::SansSerif},
    {"MS Shell Dlg", QFont::SansSerif},   {"MS Shell Dlg 2", QFont::SansSerif},
    {"Tahoma", QFont::SansSerif},         {"Arial", QFont::SansSerif},
    {"Segoe UI", QFont::SansSerif},       {"Verdana", QFont::SansSerif},
    {"System", QFont::SansSerif},         {"Small Fonts", QFont::SansSerif},
    {"MS Serif", QFont::Serif},           {"Times New Roman", QFont::Serif},
    {"Courier New", QFont::Monospace},    {"Courier", QFont::Monospace},
    {"Fixedsys", QFont::Monospace},       {"Terminal", QFont::Monospace},
    {"Lucida Console", QFont::Monospace}, {"Consolas", QFont::Monospace},
};

QFont::StyleHint HintFor(const QString& name) {
  for (const TKnownFamily& known : kKnownFamilies) {
    if (name.compare(QLatin1String(known.Name), Qt::CaseInsensitive) == 0) {
      return known.Hint;
    }
  }
  return QFont::SansSerif;
}

// Families whose widths come close to the classic faces, as fontconfig's own metric aliases
// have them, before the generic family: the generic sans-serif is often a much wider face,
// which would cut off text laid out for the design font.
const char* const kSansFamilies[] = {"Liberation Sans", "Arimo",    "Nimbus Sans",
                                     "Helvetica",       "FreeSans", "sans-serif"};
const char* const kSerifFamilies[] = {"Liberation Serif", "Tinos", "Nimbus Roman", "FreeSerif",
                                      "serif"};
const char* const kMonoFamilies[] = {"Liberation Mono", "Cousine", "Nimbus Mono PS", "FreeMono",
                                     "monospace"};

bool IsInstalled(const QString& family);

QString SubstituteFamily(QFont::StyleHint hint) {
  auto first = [](const auto& families) {
    for (const char* family : families) {
      if (IsInstalled(QLatin1String(family))) {
        return QString::fromLatin1(family);
      }
    }
    return QString::fromLatin1(families[std::size(families) - 1]);
  };
  switch (hint) {
    case QFont::Serif:
      return first(kSerifFamilies);
    case QFont::Monospace:
      return first(kMonoFamilies);
    default:
      return first(kSansFamilies);
  }
}

bool IsInstalled(const QString& family) {
  static const QSet<QString> installed = [] {
    QSet<QString> families;
    for (QString f : QFontDatabase::families()) {
      // Qt names a family that several foundries make "Family [foundry]".
      const qsizetype foundry = f.indexOf(QLatin1String(" ["));
      if (foundry > 0) {
        f.truncate(foundry);
      }
      families.insert(f.toCaseFolded());
    }
    return families;
  }();
  return installed.contains(family.toCaseFolded());
}

// The desktop palette's colour for each system colour index; -1 where the palette has none.
struct TSystemRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

bool SystemRole(int index, TSystemRole& out) {
  using P = QPalette;
  switch (index) {
    case 0:   // scroll bar
    case 15:  // button face
      out = {P::Active, P::Button};
      return true;
    case 2:   // active caption
    case 13:  // highlight
    case 27:
    case 29:
      out = {P::Active, P::Highlight};
      return true;
    case 3:  // inactive caption
    case 28:
      out = {P::Inactive, P::Mid};
      return true;
    case 4:   // menu
    case 10:  // active border
    case 11:  // inactive border
    case 30:  // menu bar
      out = {P::Active, P::Window};
      return true;
    case 5:  // window
      out = {P::Active, P::Base};
      return true;
    case 6:   // window frame
    case 21:  // 3D dark shadow
      out = {P::Active, P::Shadow};
      return true;
    case 7:  // menu text
    case 8:  // window text
      out = {P::Active, P::WindowText};
      return true;
    case 9:   // caption text
    case 14:  // highlighted text
      out = {P::Active, P::HighlightedText};
      return true;
    case 12:  // application workspace
    case 16:  // button shadow
      out = {P::Active, P::Dark};
      return true;
    case 17:  // grey text
      out = {P::Disabled, P::Text};
      return true;
    case 18:  // button text
      out = {P::Active, P::ButtonText};
      return true;
    case 19:  // inactive caption text
      out = {P::Disabled, P::WindowText};
      return true;
    case 20:  // button highlight
      out = {P::Active, P::Light};
      return true;
    case 22:  // 3D light
      out = {P::Active, P::Midlight};
      return true;
    case 23:  // info text
      out = {P::Active, P::ToolTipText};
      return true;
    case 24:  // info background
      out = {P::Active, P::ToolTipBase};
      return true;
    case 26:  // hot light
      out = {P::Active, P::Link};
      return true;
    default:
      return false;
  }
}

void SetInEnabledGroups(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  // The disabled group keeps the style's colours, so that a disabled control looks it.
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}

}  // namespace

QString FamilyFor(std::string_view name) {
  const QString family = ToQt(name);
  if (!family.isEmpty() && IsInstalled(family)) {
    return family;
  }
  return SubstituteFamily(HintFor(family));
}

QFont FontOf(const TFontData& data, const TScale& scale) {
  const QString requested = ToQt(data.Name);
  QFont font(FamilyFor(data.Name));
  font.setStyleHint(HintFor(requested));
  // Height 0 is the default size; a negative height is the character height, a positive one
  // the cell height, which includes the leading above the characters.
  const int height = data.Height == 0 ? -11 : data.Height;
  if (height < 0) {
    font.setPixelSize(std::max(1, scale.Length(-height)));
  } else {
    const int cell = std::max(1, scale.Length(height));
    font.setPixelSize(cell);
    const qreal measured = QFontMetricsF(font).height();
    if (measured > 0) {
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(cell * cell / measured))));
    }
  }
  font.setBold((data.Style & fsBold) != 0);
  font.setItalic((data.Style & fsItalic) != 0);
  font.setUnderline((data.Style & fsUnderline) != 0);
  font.setStrikeOut((data.Style & fsStrikeOut) != 0);
  return font;
}

QColor ColorOf(TColor color) {
  if (IsSystemColor(color)) {
    TSystemRole role{};
    if (SystemRole(color & 0xFF, role)) {
      return QGuiApplication::palette().color(role.Group, role.Role);
    }
    color = ColorToRGB(color);
  }
  const auto bgr = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

void ApplyFont(QWidget& widget, const TFontData& font, const TScale& scale,
               QPalette::ColorRole textRole) {
  widget.setFont(FontOf(font, scale));
  QPalette palette = widget.palette();
  SetInEnabledGroups(palette, textRole, ColorOf(font.Color));
  widget.setPalette(palette);
}

void ApplyColor(QWidget& widget, TColor color, QPalette::ColorRole backgroundRole, bool fill) {
  QPalette palette = widget.palette();
  SetInEnabledGroups(palette, backgroundRole, ColorOf(color));
  widget.setPalette(palette);
  if (fill) {
    widget.setBackgroundRole(backgroundRole);
    widget.setAutoFillBackground(true);
  }
}
