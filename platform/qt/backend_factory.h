// Creates the Qt 6 Widgets backend for a program's entry, without Qt headers: the backend
// installs itself as vcl's widget backend until it is destroyed.
#pragma once

#include <memory>

#include "vcl/peer.h"

std::unique_ptr<IWidgetBackend> CreateQtBackend();
