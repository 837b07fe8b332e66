/*
 * Builds the backend on the heap and gives the caller ownership.
 */
#include "qt/backend_factory.h"

#include "qt/qt_backend.h"

std::unique_ptr<IWidgetBackend> CreateQtBackend() {
  return std::make_unique<TQtBackend>();
}
