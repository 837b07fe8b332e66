// Checks the demo's window description against TForm1 and the classes it names.
#include "VornicDemo/VornicDemo.h"
#include "vcl/form_check.h"

int main(int argc, char** argv) {
  RegisterVornicDemo();
  return FormCheckMain(argc, argv);
}
