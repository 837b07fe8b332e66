// The demo program: answer --help or --version, initialise the application, create the
// window, run the loop. The program reads no environment or file of its own.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "VornicDemo/VornicDemo.h"
#include "command_line.h"
#include "qt/backend_factory.h"
#include "start_failure.h"
#include "vcl/application.h"
#include "vcl/exceptions.h"

int main(int argc, char** argv) {
  // 0. Help and version are shown without a display; nothing else is taken.
  if (std::optional<int> status = AnswerCommandLine(argc, argv)) {
    return *status;
  }
  // Without a display this ends with one line that says so and exit status 1.
  const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
  TApplication application;
  try {
    // 1. The main thread becomes the apartment every call and event runs in.
    Application->Initialize();
    // 2. The window, its widgets and the control, from the window description.
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    // Nothing has been shown yet: report why the window could not be built, and end.
    const std::string text = StartFailureText(error);
    std::fprintf(stderr, "vornic-demo: %s\n", text.c_str());
    Application->ShowException(Exception(text));
    return 1;
  }
  // 3. The message loop, until the window is closed.
  Application->Run();
  // 4. The window and the control go with the application, the apartment last.
  return 0;
}
