/*
 * Composes exception messages and turns failing HRESULTs into throws. OleCheck knows just the
 * code, while OleCheckWithErrorInfo adds what the thread's error info holds.
 */
#include "vcl/exceptions.h"

#include "com/errorinfo.h"
#include "com/text.h"

EReadError::EReadError(std::string_view source, int line, const std::string& message)
    : EReadError((source.empty() ? "line " + std::to_string(line)
                                 : std::string(source) + ":" + std::to_string(line)) +
                     ": " + message,
                 line) {}

EOleSysError::EOleSysError(HRESULT code) : EOleError(HResultText(code)), code_(code) {}

// The base is built first and copies the description; only then is it moved into description_.
// When the message falls back to the code's text, description_ itself stays empty.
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

HRESULT OleCheckWithErrorInfo(HRESULT hr) {
  // Success returns before the error info is taken, so the slot is left as it was.
  if (SUCCEEDED(hr)) {
    return hr;
  }
  const std::optional<TErrorDetails> details = TakeErrorDetails();
  if (!details) {
    throw EOleException("", hr, "", "", 0);
  }
  throw EOleException(WideToNarrow(details->description), hr, WideToNarrow(details->source),
                      WideToNarrow(details->helpFile), static_cast<int>(details->helpContext));
}
