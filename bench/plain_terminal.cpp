/*
 * Shows what arrives on a terminal device in a read-only text widget, driven by Qt's event loop.
 * The constructor opens the line and connects the notifier. From then on each activation runs
 * OnReadable, which drains the line into buffer_, shows the bytes and reports their count.
 */
#include "plain_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <QScrollBar>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

TFd OpenLine(const std::string& path) {
  // O_NONBLOCK lets the read loop in OnReadable end with an error on an empty line; a blocking
  // read would stall the event loop there.
  TFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    throw std::runtime_error("opening " + path + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace

TPlainTerminal::TPlainTerminal(const std::string& path, std::function<void(std::size_t)> onBytes)
    : line_(OpenLine(path)),
      notifier_(line_.Get(), QSocketNotifier::Read),
      onBytes_(std::move(onBytes)),
      buffer_(64 * 1024, '\0') {
  console_.setReadOnly(true);
  console_.resize(369, 73);
  console_.show();
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { OnReadable(); });
}

// What a serial port class does on its notifier: read all that is there, then hand it on
// in one piece.
void TPlainTerminal::OnReadable() {
  std::size_t got = 0;
  for (;;) {
    // A read of length 0 returns 0 and would end the loop early, so a full buffer doubles first,
    // from 64 KiB to 128 KiB.
    if (got == buffer_.size()) {
      buffer_.resize(buffer_.size() * 2);
    }
    const ssize_t n = ::read(line_.Get(), buffer_.data() + got, buffer_.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    break;
  }
  if (got == 0) {
    return;
  }
  console_.insertPlainText(QString::fromLatin1(buffer_.data(), static_cast<qsizetype>(got)));
  QScrollBar* bar = console_.verticalScrollBar();
  bar->setValue(bar->maximum());
  onBytes_(got);
}
