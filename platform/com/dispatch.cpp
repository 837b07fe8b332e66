/*
 * Frees an EXCEPINFO's three strings and resets it against double freeing.
 */
#include "dispatch.h"

void ClearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) {
    return;
  }
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}
