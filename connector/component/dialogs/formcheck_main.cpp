// Checks the control's window descriptions against their classes at build time.
#include "component/dialogs/config_form.h"
#include "vcl/classinfo.h"
#include "vcl/form_check.h"

int main(int argc, char** argv) {
  RegisterClass(connector::TConfigForm::StaticClass());
  return FormCheckMain(argc, argv);
}
