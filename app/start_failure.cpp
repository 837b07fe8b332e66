#include "start_failure.h"

#include "control_missing.h"
#include "vcl/exceptions.h"

namespace {

// The result code of the component-model call that failed, found through the exceptions
// that wrap it; S_OK when none did.
HRESULT CauseCode(const std::exception& error) {
  if (const auto* ole = dynamic_cast<const EOleSysError*>(&error)) {
    return ole->ErrorCode();
  }
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    return CauseCode(inner);
  } catch (...) {
  }
  return S_OK;
}

}  // namespace

std::string StartFailureText(const std::exception& error) {
  const std::string words = ControlMissingText(CauseCode(error));
  return words.empty() ? error.what() : words + "\n" + error.what();
}
