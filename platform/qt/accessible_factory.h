// Registers, once per process, the accessibility interfaces of the backend's own views (the
// memo and the list), so that assistive technology reads their exact text and rows.
#pragma once

void InstallAccessibleFactory();
