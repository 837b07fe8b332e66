// The native window handle of a windowed control: an opaque token that the widget backend
// hands out and the control host passes to a control for in-place activation. It is the
// component model's HWND, so that the two meet without a cast.
#pragma once

#include "com/ole.h"
