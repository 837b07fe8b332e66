// The demo program: initialise the application, create the window, run the loop. The
// program reads no command line, environment or file of its own.
#include <cstdio>
#include <exception>
#include <memory>

#include "VornicDemo/VornicDemo.h"
#include "qt/backend_factory.h"
#include "vcl/application.h"

int main() {
  const std::unique_ptr<IWidgetBackend> backend = CreateQtBackend();
  TApplication application;
  try {
    // 1. The main thread becomes the apartment every call and event runs in.
    Application->Initialize();
    // 2. The window, its widgets and the control, from the window description.
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    // Nothing has been shown yet: report why the window could not be built, and end.
    std::fprintf(stderr, "vornic-demo: %s\n", error.what());
    Application->ShowException(error);
    return 1;
  }
  // 3. The message loop, until the window is closed.
  Application->Run();
  // 4. The window and the control go with the application, the apartment last.
  return 0;
}
