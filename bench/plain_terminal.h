// The plain Qt terminal the window's CPU is measured against: a serial line read on a
// socket notifier into QPlainTextEdit::insertPlainText, scrolled to the end, as Qt's
// terminal example does, keeping the whole text as the window's memo does.
#pragma once

#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <functional>
#include <string>

#include "posix/fd.h"

class TPlainTerminal {
 public:
  // Opens `path` (a raw pty's slave side) and shows the text widget; `onBytes` runs with
  // the count of each read's bytes once they are shown.
  TPlainTerminal(const std::string& path, std::function<void(std::size_t)> onBytes);

 private:
  void OnReadable();

  TFd line_;
  QPlainTextEdit console_;
  QSocketNotifier notifier_;
  std::function<void(std::size_t)> onBytes_;
  std::string buffer_;
};
