// Every error and status code the control produces has a specific text.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "error.h"
#include "error_text.h"
#include "status.h"

namespace connector {
namespace {

// Probes the values 0 to 0xFF instead of keeping a list, so a kind that IsKnownKind accepts is
// covered by the tests below without an edit here. A kind numbered 0x100 or higher would not be
// reached.
std::vector<TErrorKind> AllKinds() {
  std::vector<TErrorKind> kinds;
  for (unsigned k = 0; k < 0x100; ++k) {
    if (IsKnownKind(static_cast<TErrorKind>(k))) {
      kinds.push_back(static_cast<TErrorKind>(k));
    }
  }
  return kinds;
}

// Round trip: each kind is packed with no reason, EACCES and EIO, and both parts must come back
// unchanged. The sign check works because a failed HRESULT has its top bit set, which makes it
// negative as a signed number.
TEST(CodesTest, CodesAreNegativeInterfaceCodesThatDecodeBack) {
  for (TErrorKind kind : AllKinds()) {
    for (int err : {0, EACCES, EIO}) {
      if (kind == TErrorKind::Resolve) {
        err = -err;  // resolver codes are negative
      }
      HRESULT code = ErrorCode(kind, err);
      EXPECT_LT(code, 0);
      EXPECT_EQ(HRESULT_FACILITY(code), FACILITY_ITF);
      EXPECT_GE(HRESULT_CODE(code), 0x200u);  // below is reserved for the platform
      TErrorKind k;
      // Starts at a value that no case uses, so a decoder that returns true without storing the
      // reason fails even where the expected reason is 0.
      int e = -1;
      ASSERT_TRUE(DecodeErrorCode(code, &k, &e));
      EXPECT_EQ(k, kind);
      EXPECT_EQ(e, err);
    }
  }
  TErrorKind k;
  int e;
  // Three codes the decoder must turn down: a general failure outside the interface facility, an
  // interface code whose number belongs to no kind, and a success.
  EXPECT_FALSE(DecodeErrorCode(E_FAIL, &k, &e));
  EXPECT_FALSE(DecodeErrorCode(MakeHResult(1, FACILITY_ITF, 0x7F00), &k, &e));
  EXPECT_FALSE(DecodeErrorCode(S_OK, &k, &e));
}

// The set spans all kinds, and insert reports false for a text already in it, so two kinds that
// share a wording fail here. The reason is 0, which leaves the kind alone to make the difference.
TEST(CodesTest, EveryErrorKindHasItsOwnTextNamingTheDevice) {
  std::set<std::string> texts;
  for (TErrorKind kind : AllKinds()) {
    std::string text = ErrorTextForCode(ErrorCode(kind, 0), "/dev/ttyUSB0");
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << text;
    EXPECT_TRUE(texts.insert(text).second) << "same text twice: " << text;
  }
  // Kinds that concern a device say which one.
  for (TErrorKind kind : {TErrorKind::OpenDevice, TErrorKind::PortInUse, TErrorKind::DeviceLost,
                          TErrorKind::LineMismatch, TErrorKind::Connect, TErrorKind::Write,
                          TErrorKind::NotCharDevice, TErrorKind::AlreadyOpen}) {
    std::string text = ErrorTextForCode(ErrorCode(kind, EIO), "/dev/ttyUSB0");
    EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
  }
}

TEST(CodesTest, SystemReasonsCarryTheirFix) {
  const struct {
    TErrorKind kind;
    int err;
    std::string detail;
    const char* expected;
  } cases[] = {
      {TErrorKind::OpenDevice, EACCES, "dialout", "usermod -aG dialout"},
      {TErrorKind::OpenDevice, EACCES, "", "the group that owns /dev/ttyUSB0"},
      {TErrorKind::OpenDevice, EBUSY, "",
       "another program (or another connection of this one) has"},
      {TErrorKind::PortInUse, EWOULDBLOCK, "",
       "another program (or another connection of this one) has"},
      {TErrorKind::OpenDevice, ENOENT, "", "does not exist"},
      {TErrorKind::Connect, ECONNREFUSED, "", "refused"},
      {TErrorKind::Bind, EADDRINUSE, "", "already in use"},
      {TErrorKind::Keystrokes, ENOENT, "/dev/uinput", "modprobe uinput"},
      {TErrorKind::Keystrokes, EACCES, "/dev/uinput", "permission"},
      {TErrorKind::OpenDevice, 200, "", "errno 200"},
  };
  // Commands name the path, also when the device was given as a COM name.
  EXPECT_NE(
      ErrorText(TErrorKind::OpenDevice, EACCES, "COM1 (/dev/ttyS0)", "").find("'ls -l /dev/ttyS0'"),
      std::string::npos);
  EXPECT_NE(ErrorText(TErrorKind::PortInUse, EWOULDBLOCK, "COM1 (/dev/ttyS0)", "")
                .find("'fuser /dev/ttyS0'"),
            std::string::npos);
  for (const auto& c : cases) {
    std::string text = ErrorText(c.kind, c.err, "/dev/ttyUSB0", c.detail);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

// Resolver reasons are negative, unlike errno values, so the sign has to survive the packing: -2
// goes in and -2 must come out.
TEST(CodesTest, ResolveCodesKeepTheResolverReason) {
  HRESULT code = ErrorCode(TErrorKind::Resolve, -2);  // EAI_NONAME
  TErrorKind k;
  int e = 0;
  ASSERT_TRUE(DecodeErrorCode(code, &k, &e));
  EXPECT_EQ(e, -2);
  EXPECT_NE(ErrorTextForCode(code, "nowhere:1").find("nowhere:1"), std::string::npos);
}

// The first code is put together from its parts: failure bit 0x80000000, interface facility 4 in
// the upper half and number 0x7F00 give 0x80047F00. The other two lie outside that facility and
// must still show all eight digits.
TEST(CodesTest, UnknownCodesShowTheirHexValue) {
  EXPECT_NE(ErrorTextForCode(MakeHResult(1, FACILITY_ITF, 0x7F00), "").find("0x80047F00"),
            std::string::npos);
  EXPECT_NE(ErrorTextForCode(static_cast<HRESULT>(0x80991234), "").find("0x80991234"),
            std::string::npos);
  EXPECT_NE(ErrorTextForCode(E_OUTOFMEMORY, "").find("0x8007000E"), std::string::npos);
}

TEST(CodesTest, EveryStatusHasItsOwnText) {
  std::set<std::string> texts;
  for (LONG code = kFirstStatus; code <= kLastStatus; ++code) {
    std::string text = StatusText(code, "/dev/ttyUSB0");
    EXPECT_EQ(text.find("Unknown"), std::string::npos) << code;
    EXPECT_NE(text.find("/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  EXPECT_NE(StatusText(0x1234, "x").find("0x00001234"), std::string::npos);
  EXPECT_NE(StatusText(-1, "x").find("0xFFFFFFFF"), std::string::npos);
}

}  // namespace
}  // namespace connector
