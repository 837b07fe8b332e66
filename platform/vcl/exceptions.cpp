#include "vcl/exceptions.h"

EOleSysError::EOleSysError(HRESULT code) : EOleError(HResultText(code)), code_(code) {}

EOleException::EOleException(std::string description, HRESULT code, std::string source,
                             std::string helpFile, int helpContext)
    : EOleSysError(description.empty() ? HResultText(code) : description, code, helpContext),
      description_(std::move(description)),
      source_(std::move(source)),
      helpFile_(std::move(helpFile)) {}

HRESULT OleCheck(HRESULT hr) {
  if (FAILED(hr)) {
    throw EOleSysError(hr);
  }
  return hr;
}
