// Native handles: the opaque HWND tokens vcl and the control host pass around, mapped to
// the widgets of the Qt backend's peers. Main thread only.
#pragma once

#include "vcl/handle.h"

class QWidget;

// A new token for a peer's widget; it stays valid until ReleaseHandle.
HWND RegisterHandle(QWidget* widget);
void ReleaseHandle(HWND handle);

// The widget behind a handle, null for an unknown or released one (or a widget that is
// gone); and the handle of a peer's widget, null for any other widget.
QWidget* QtWidgetOf(HWND handle);
HWND QtHandleOf(const QWidget* widget);
