// Registers, once per process, the accessibility interfaces of the backend's own widgets:
// the memo and the list, so that assistive technology reads their exact text and rows, and
// the form's window, a frame or, while modal, a dialog.
#pragma once

void InstallAccessibleFactory();
