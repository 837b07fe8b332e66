#include "qt/display_failure.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct THeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};

// Qt's handler has no room for state; one opening at a time is all a program does.
QtMessageHandler g_previous = nullptr;

std::vector<THeldMessage>& Held() {
  static std::vector<THeldMessage> held;
  return held;
}

// "DISPLAY=":1"", or empty when the variable is not set.
std::string Shown(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') {
    return {};
  }
  return std::string(name) + "=\"" + value + "\"";
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    Held().push_back({type, QByteArray(context.category ? context.category : ""), text});
    return;
  }
  // Qt would abort now, in the middle of making the application: nothing is left to tidy.
  const std::string first = Held().empty() ? std::string() : Held().front().text.toStdString();
  const std::string line =
      std::string(program_invocation_short_name) + ": " + NoDisplayText(first) + "\n";
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
    // Nothing else can be told.
  }
  ::_exit(1);
}

}  // namespace

std::string NoDisplayText(const std::string& qtSaid) {
  std::string x = Shown("DISPLAY");
  std::string wayland = Shown("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) {
    return "cannot open the window: no display is set (neither DISPLAY nor WAYLAND_DISPLAY). "
           "Start it in a desktop session, or set DISPLAY or WAYLAND_DISPLAY to a display "
           "this user may use.";
  }
  std::string given = x.empty() ? wayland : wayland.empty() ? x : x + " and " + wayland;
  std::string said = qtSaid.substr(0, qtSaid.find('\n')).substr(0, 200);
  return "cannot open the window: the display in " + given + " could not be opened" +
         (said.empty() ? "" : " (" + said + ")") +
         ". Check that the display's session is running and that this user may use it, or "
         "set DISPLAY or WAYLAND_DISPLAY to one that is.";
}

TDisplayOpening::TDisplayOpening() {
  Held().clear();
  g_previous = qInstallMessageHandler(Hold);
}

TDisplayOpening::~TDisplayOpening() {
  qInstallMessageHandler(g_previous);
  std::vector<THeldMessage> held;
  held.swap(Held());
  for (const THeldMessage& message : held) {
    QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    qt_message_output(message.type, context, message.text);
  }
}
