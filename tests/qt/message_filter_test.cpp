// Qt's font-shaping warnings do not flood the terminal; every other message gets through.
#include "qt/qt_messages.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gShown;

void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
  gShown.push_back(text.toStdString());
}

Q_LOGGING_CATEGORY(lcFonts, "qt.qpa.fonts")

TEST(MessageFilter, OneShapingWarningWithANoteAndEverythingElse) {
  gShown.clear();
  const QtMessageHandler before = qInstallMessageHandler(Record);
  {
    TQtMessageFilter filter;
    // As Qt 6.4 says it: indented, in the default category.
    for (int script = 0; script < 300; ++script) {
      qWarning("  OpenType support missing for \"Liberation Sans\", script %d", script);
    }
    qCWarning(lcFonts) << "OpenType support missing for"
                       << "\"DejaVu Sans\""
                       << ", script" << 3;
    qWarning("QObject::connect: No such signal");
    qCritical("OpenType support missing, but said as a critical");
    qCWarning(lcFonts) << "Font not found";
  }
  const std::vector<std::string> expected = {
      "  OpenType support missing for \"Liberation Sans\", script 0 (further warnings of this "
      "kind are not shown)",
      "QObject::connect: No such signal",
      "OpenType support missing, but said as a critical",
      "Font not found",
  };
  EXPECT_EQ(gShown, expected);
  // Without the filter every message reaches the handler from before again.
  qWarning("OpenType support missing for \"x\", script 1");
  EXPECT_EQ(gShown.back(), "OpenType support missing for \"x\", script 1");
  qInstallMessageHandler(before);
}

}  // namespace
