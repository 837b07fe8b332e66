// What a host says when it cannot create the Vornic connector control because it is not
// installed, or its library cannot be loaded: in a user's words, what is wrong, where the
// control was looked for and what to do. The window and the command line say the same.
#pragma once

#include <string>

#include "com/hresult.h"

// The sentences for a failure of creating the control with `code`, or empty when `code`
// is not one of those (the failure's own text then says it best).
std::string ControlMissingText(HRESULT code);
