// The connector's own failures. Inside the connector a failing step throws TConnectorError,
// which carries what was being done (the kind), the system's errno where there is one, the
// device or address it concerned, and a detail that only the failing step knows. At the
// component boundary the error becomes one of the control's result codes, and its text is
// kept for GetErrorText.
#pragma once

#include <stdexcept>
#include <string>

#include "com/hresult.h"

namespace connector {

// What was being tried: one enumerator for each row of error_kinds.def, where new kinds go.
enum class TErrorKind : unsigned {
#define VORNIC_ERROR_GROUP(Name, first, last)
#define VORNIC_ERROR_KIND(code, Name, text) Name = code,
#include "texts/error_kinds.def"
#undef VORNIC_ERROR_KIND
#undef VORNIC_ERROR_GROUP
};

// Every kind, in the order of their codes.
inline constexpr TErrorKind kErrorKinds[] = {
#define VORNIC_ERROR_GROUP(Name, first, last)
#define VORNIC_ERROR_KIND(code, Name, text) TErrorKind::Name,
#include "texts/error_kinds.def"
#undef VORNIC_ERROR_KIND
#undef VORNIC_ERROR_GROUP
};

// Whether a value is one of the kinds, as a decoded result code may not be.
constexpr bool IsKnownKind(TErrorKind kind) {
  for (TErrorKind known : kErrorKinds) {
    if (known == kind) {
      return true;
    }
  }
  return false;
}

// The control's result code for a failure: severity set, the interface facility, the kind
// in the high byte of the code word and errno (when it fits in a byte) in the low byte.
HRESULT ErrorCode(TErrorKind kind, int err = 0);
// The inverse; false when the code is not one the control produces.
bool DecodeErrorCode(HRESULT code, TErrorKind* kind, int* err);

class TConnectorError : public std::runtime_error {
 public:
  // subject: the device path or address concerned, empty when none; detail: what only the
  // failing step knows (a setting's value, the group that owns a device...), or empty.
  TConnectorError(TErrorKind kind, int err, std::string subject, std::string detail = {});

  TErrorKind Kind() const { return kind_; }
  int Errno() const { return err_; }
  const std::string& Subject() const { return subject_; }
  const std::string& Detail() const { return detail_; }
  HRESULT Code() const { return ErrorCode(kind_, err_); }

 private:
  TErrorKind kind_;
  int err_;
  std::string subject_;
  std::string detail_;
};

// Throws the error for a failed system call, with the errno that is current. The detail is
// a plain C string so that nothing is allocated (and errno changed) before it is read.
[[noreturn]] void ThrowErrno(TErrorKind kind, const std::string& subject, const char* detail = "");

}  // namespace connector
