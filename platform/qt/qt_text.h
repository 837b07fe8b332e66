// Text crossing between vcl (8-bit, UTF-8) and Qt (UTF-16), through the one pair of
// conversions the whole program uses, so that a byte that is not valid UTF-8 comes back
// as the same byte.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

QString ToQt(std::string_view narrow);
std::string FromQt(QStringView text);
// The text's UTF-16 code units as they are, valid while it stays unchanged.
std::u16string_view Utf16Of(QStringView text);

// Positions of a short text (an edit's) in bytes of its 8-bit form and back; an offset
// inside a character gives that character's position.
std::size_t NarrowOffsetOf(const QString& text, qsizetype pos);
qsizetype PositionOfNarrow(const QString& text, std::size_t narrow);

// A caption with "&" marking the access key, as a label shows it: "&&" is one "&", a single
// "&" is not shown.
QString WithoutAccessMarks(const QString& caption);
