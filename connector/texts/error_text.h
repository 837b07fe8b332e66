// Texts for the control's failures: what was tried on which device, why it failed, and
// what the user can do about it.
#pragma once

#include <string>

#include "com/hresult.h"
#include "texts/error.h"

namespace connector {

// The full text of one failure.
std::string ErrorText(TErrorKind kind, int err, const std::string& subject,
                      const std::string& detail);

// The text for a bare code, as GetErrorText gives it for a code this control did not just
// produce: the kind and errno come from the code, the subject from the current settings.
// A code the control does not produce is shown in hex.
std::string ErrorTextForCode(HRESULT code, const std::string& subject);

}  // namespace connector
