// The build-time checker for window descriptions made of vcl's own classes.
#include "vcl/form_check.h"

int main(int argc, char** argv) {
  return FormCheckMain(argc, argv);
}
