// A call of the control that failed, with the control's own text for it: the command ends
// with exit status 1 and the text on stderr.
#pragma once

#include <stdexcept>
#include <string>

#include "com/hresult.h"

namespace cli {

class TControlError : public std::runtime_error {
 public:
  TControlError(HRESULT code, const std::string& text) : std::runtime_error(text), code_(code) {}
  HRESULT Code() const { return code_; }

 private:
  HRESULT code_;
};

}  // namespace cli
