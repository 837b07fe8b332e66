#include "texts/error.h"

#include <cerrno>

#include "texts/error_text.h"

namespace connector {

namespace {

constexpr unsigned kFirstKind = 0x02;
constexpr unsigned kLastKind = static_cast<unsigned>(TErrorKind::Capture);

}  // namespace

HRESULT ErrorCode(TErrorKind kind, int err) {
  unsigned errByte = err > 0 && err <= 0xFF ? static_cast<unsigned>(err) : 0;
  if (kind == TErrorKind::Resolve && err < 0 && err >= -0xFF) {
    errByte = static_cast<unsigned>(-err);
  }
  return MakeHResult(1, FACILITY_ITF, (static_cast<unsigned>(kind) << 8) | errByte);
}

bool DecodeErrorCode(HRESULT code, TErrorKind* kind, int* err) {
  if (!FAILED(code) || HRESULT_FACILITY(code) != FACILITY_ITF) {
    return false;
  }
  unsigned word = HRESULT_CODE(code);
  unsigned k = word >> 8;
  if (k < kFirstKind || k > kLastKind || !IsKnownKind(static_cast<TErrorKind>(k))) {
    return false;
  }
  *kind = static_cast<TErrorKind>(k);
  int e = static_cast<int>(word & 0xFF);
  *err = *kind == TErrorKind::Resolve ? -e : e;
  return true;
}

TConnectorError::TConnectorError(TErrorKind kind, int err, std::string subject, std::string detail)
    : std::runtime_error(ErrorText(kind, err, subject, detail)),
      kind_(kind),
      err_(err),
      subject_(std::move(subject)),
      detail_(std::move(detail)) {}

void ThrowErrno(TErrorKind kind, const std::string& subject, const char* detail) {
  const int err = errno;
  throw TConnectorError(kind, err, subject, detail);
}

}  // namespace connector
