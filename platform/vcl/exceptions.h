// The exceptions raised inside the window. Handlers catch the kinds they can explain;
// everything else reaches TApplication::HandleException and its default error box, which
// shows Message().
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "com/hresult.h"

class Exception : public std::exception {
 public:
  explicit Exception(std::string message, int helpContext = 0)
      : message_(std::move(message)), helpContext_(helpContext) {}

  const std::string& Message() const { return message_; }
  void SetMessage(std::string message) { message_ = std::move(message); }
  int HelpContext() const { return helpContext_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  int helpContext_;
};

// Text that should have been a value was not one ("'abc' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A query for an interface the object does not offer.
class EIntfCastError : public Exception {
 public:
  EIntfCastError() : Exception("Interface not supported") {}
};

// A window description that cannot be read: the message names the line and what is wrong.
class EReadError : public Exception {
 public:
  EReadError(std::string message, int line) : Exception(std::move(message)), line_(line) {}
  // "source:line: message", or "line N: message" without a source.
  EReadError(std::string_view source, int line, const std::string& message);
  int Line() const { return line_; }

 private:
  int line_;
};

class EOleError : public Exception {
 public:
  using Exception::Exception;
};

// A failing component-model call: the result code, with the platform's text for it.
class EOleSysError : public EOleError {
 public:
  explicit EOleSysError(HRESULT code);
  EOleSysError(std::string message, HRESULT code, int helpContext = 0)
      : EOleError(std::move(message), helpContext), code_(code) {}
  HRESULT ErrorCode() const { return code_; }

 private:
  HRESULT code_;
};

// A control error: a failing operation with what the control said about it. The message is
// the description (the code's text when the control gave none).
class EOleException : public EOleSysError {
 public:
  EOleException(std::string description, HRESULT code, std::string source, std::string helpFile,
                int helpContext);
  const std::string& Description() const { return description_; }
  const std::string& Source() const { return source_; }
  const std::string& HelpFile() const { return helpFile_; }

 private:
  std::string description_;
  std::string source_;
  std::string helpFile_;
};

// Throws EOleSysError for a negative code; passes success codes back.
HRESULT OleCheck(HRESULT hr);
// Throws EOleException for a negative code, taking description, source, help file and help
// context from the thread's error info (which it takes out of the slot); they are empty when
// there is none. Passes success codes back. A caller that wants no stale error info from an
// earlier call clears the slot first (SetErrorInfo(0, nullptr)).
HRESULT OleCheckWithErrorInfo(HRESULT hr);
