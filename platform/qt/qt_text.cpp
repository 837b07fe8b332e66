/*
 * Carries text between its 8-bit and UTF-16 forms with one pair of conversions. The two offset
 * functions convert the whole QString to bytes on each call and walk those from the start, so
 * their cost grows with the text.
 */
#include "qt/qt_text.h"

#include "com/text.h"
#include "qt/utf16_index.h"

QString ToQt(std::string_view narrow) {
  // The buffer starts uninitialized, so the length counted here has to match what the conversion
  // writes into it.
  QString text(static_cast<qsizetype>(WideLength(narrow)), Qt::Uninitialized);
  NarrowToWideInto(narrow, reinterpret_cast<char16_t*>(text.data()));
  return text;
}

std::string FromQt(QStringView text) {
  return WideToNarrow(Utf16Of(text));
}

std::u16string_view Utf16Of(QStringView text) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
}

std::size_t NarrowOffsetOf(const QString& text, qsizetype pos) {
  return TUtf16Index::ByteOfShort(FromQt(text),
                                  static_cast<std::size_t>(std::max<qsizetype>(0, pos)));
}

qsizetype PositionOfNarrow(const QString& text, std::size_t narrow) {
  return static_cast<qsizetype>(TUtf16Index().PositionOf(FromQt(text), narrow));
}

QString WithoutAccessMarks(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      // "A&&B&C" comes out as "A&BC"; a lone "&" at the very end is dropped too.
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        shown += u'&';
        ++i;
      }
      continue;
    }
    shown += caption[i];
  }
  return shown;
}
