// The widget the Qt backend made for a control.
#pragma once

#include <QWidget>

#include "qt/qt_handles.h"
#include "vcl/controls.h"

// Null when the control has no peer yet.
inline QWidget* WidgetOf(const TControl& control) {
  return control.Peer() != nullptr ? QtWidgetOf(control.Peer()->Handle()) : nullptr;
}
