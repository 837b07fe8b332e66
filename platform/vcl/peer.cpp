/*
 * Holds one process-wide backend pointer, null until one is installed.
 */
#include "vcl/peer.h"

namespace {
IWidgetBackend* g_backend = nullptr;
}

void SetWidgetBackend(IWidgetBackend* backend) {
  g_backend = backend;
}
IWidgetBackend* WidgetBackend() {
  return g_backend;
}
