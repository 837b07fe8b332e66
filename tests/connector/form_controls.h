// Finding a control of a form the control shows, by its name and kind.
#pragma once

#include <stdexcept>
#include <string>

#include "vcl/forms.h"

namespace connector::test {

// Throws when the form holds no control of that name and kind, so that a test stops there.
template <class T>
T& Find(TForm& form, const char* name) {
  auto* c = dynamic_cast<T*>(form.FindComponent(name));
  if (c == nullptr) {
    throw std::runtime_error(std::string("no control ") + name);
  }
  return *c;
}

}  // namespace connector::test
