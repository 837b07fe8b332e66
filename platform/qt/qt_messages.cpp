/*
 * Sits in front of the handler installed before it, hands messages on to that one and drops every
 * shaping warning after the first. Its state lives in atomics because Qt may call a handler from
 * several threads at once.
 */
#include "qt/qt_messages.h"

#include <QString>
#include <atomic>

namespace {

std::atomic<QtMessageHandler> gNext{nullptr};
std::atomic<bool> gShapingWarned{false};

// Known by its words (Qt indents them), whichever category a Qt version gives it.
bool IsShapingWarning(QtMsgType type, const QString& text) {
  return type == QtWarningMsg &&
         text.trimmed().startsWith(QLatin1String("OpenType support missing for"));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const QtMessageHandler next = gNext.load();
  if (IsShapingWarning(type, text)) {
    // exchange returns the old value, so of several threads warning together just one gets false
    // and goes on to print the note.
    if (gShapingWarned.exchange(true)) {
      return;
    }
    const QString noted = text + QLatin1String(" (further warnings of this kind are not shown)");
    next != nullptr ? next(type, context, noted) : qt_message_output(type, context, noted);
    return;
  }
  next != nullptr ? next(type, context, text) : qt_message_output(type, context, text);
}

}  // namespace

TQtMessageFilter::TQtMessageFilter() : previous_(qInstallMessageHandler(Filter)) {
  gNext.store(previous_);
  gShapingWarned.store(false);
}

TQtMessageFilter::~TQtMessageFilter() {
  qInstallMessageHandler(previous_);
  gNext.store(nullptr);
}
