// The native window handle of a windowed control: an opaque token that the widget backend
// hands out and the control host passes to a control for in-place activation. Nothing in
// vcl looks inside it.
#pragma once

struct HWND__;
using HWND = HWND__*;
