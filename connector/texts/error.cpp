#include "texts/error.h"

#include <cerrno>

#include "texts/error_text.h"

namespace connector {

namespace {

// The rows of error_kinds.def, checked as they are compiled: codes rise, each inside its
// group, and the groups neither overlap nor reach below 0x02 (a kind is the high byte of a
// code word, and the platform keeps the words below 0x200).
struct TRow {
  unsigned first;
  unsigned last;
  bool group;
};

constexpr TRow kRows[] = {
#define VORNIC_ERROR_GROUP(Name, first, last) {first, last, true},
#define VORNIC_ERROR_KIND(code, Name, text) {code, code, false},
#include "texts/error_kinds.def"
#undef VORNIC_ERROR_KIND
#undef VORNIC_ERROR_GROUP
};

constexpr bool RowsInOrder() {
  unsigned groupLast = 0;  // no kind before the first group
  unsigned previous = 0;
  for (const TRow& row : kRows) {
    if (row.group) {
      if (row.first < 0x02 || row.first <= groupLast || row.last < row.first || row.last > 0xFF) {
        return false;
      }
      groupLast = row.last;
      previous = row.first - 1;
    } else if (row.first <= previous || row.first > groupLast) {
      return false;
    } else {
      previous = row.first;
    }
  }
  return true;
}

static_assert(RowsInOrder(),
              "error_kinds.def: codes must rise, each inside the range of its group, and groups "
              "must not overlap");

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
  if (!IsKnownKind(static_cast<TErrorKind>(k))) {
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
