// Every error and status code the control produces has a specific text.
#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <set>
#include <vector>

#include "texts/error.h"
#include "texts/error_text.h"
#include "texts/status.h"

namespace connector {
namespace {

// The kinds as the table lists them, not as the decoder takes them: a kind that the table
// gains is checked here without a change to this test.
std::vector<TErrorKind> AllKinds() {
  return {std::begin(kErrorKinds), std::end(kErrorKinds)};
}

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
      int e = -1;
      ASSERT_TRUE(DecodeErrorCode(code, &k, &e));
      EXPECT_EQ(k, kind);
      EXPECT_EQ(e, err);
    }
  }
  TErrorKind k;
  int e;
  EXPECT_FALSE(DecodeErrorCode(E_FAIL, &k, &e));
  EXPECT_FALSE(DecodeErrorCode(MakeHResult(1, FACILITY_ITF, 0x7F00), &k, &e));
  EXPECT_FALSE(DecodeErrorCode(S_OK, &k, &e));
  // Only the table's kinds decode, not every code of a group's range.
  std::set<unsigned> known;
  for (TErrorKind kind : AllKinds()) {
    known.insert(static_cast<unsigned>(kind));
  }
  for (unsigned kind = 0; kind < 0x100; ++kind) {
    EXPECT_EQ(DecodeErrorCode(MakeHResult(1, FACILITY_ITF, kind << 8), &k, &e),
              known.count(kind) == 1)
        << std::hex << kind;
  }
}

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
      // For a refused device the detail is the advice on its permissions.
      {TErrorKind::OpenDevice, EACCES, "Add your user to group 'dialout'.",
       "permission denied. Add your user to group 'dialout'."},
      {TErrorKind::OpenDevice, EACCES, "", "'ls -l /dev/ttyUSB0'"},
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

// What a user reads names no operation, property or event of the control's programming
// interface, and no button of a window the control does not know.
TEST(CodesTest, TextsSpeakTheUsersWords) {
  const char* const kApiWords[] = {"OnData",       "OnError",  "OnStatusChange", "StopListen",
                                   "StartListen",  "Call ",    "IOType",         "NoOfBytes",
                                   "UseDelimiter", "Timeout",  "CoInitialize",   "COINIT",
                                   "SendBreak",    "SetDTR",   "SetRTS",         "GetModemStatus",
                                   "Host ",        "Service,", "button"};
  std::vector<std::string> texts;
  for (TErrorKind kind : AllKinds()) {
    texts.push_back(ErrorText(kind, EIO, "COM1 (/dev/ttyS0)", ""));
  }
  // A setting refused while open or listening is named by what it does.
  for (const char* property : {"Baud", "UseDelimiter", "Timeout_Infinite", "NoOfBytes"}) {
    for (TErrorKind kind : {TErrorKind::SettingWhileOpen, TErrorKind::SettingWhileListening}) {
      texts.push_back(ErrorText(kind, 0, "COM1 (/dev/ttyS0)", property));
    }
  }
  for (const std::string& text : texts) {
    for (const char* word : kApiWords) {
      EXPECT_EQ(text.find(word), std::string::npos) << "'" << word << "' in: " << text;
    }
  }
  EXPECT_EQ(ErrorText(TErrorKind::Listening, 0, "COM1 (/dev/ttyS0)", ""),
            "COM1 (/dev/ttyS0) is listening: received data arrive as events, not through a "
            "read. Stop listening first.");
  EXPECT_EQ(ErrorText(TErrorKind::SettingWhileListening, 0, "COM1 (/dev/ttyS0)", "UseDelimiter"),
            "Cutting at the delimiter cannot change while COM1 (/dev/ttyS0) is listening; stop "
            "listening first.");
}

TEST(CodesTest, ResolveCodesKeepTheResolverReason) {
  HRESULT code = ErrorCode(TErrorKind::Resolve, -2);  // EAI_NONAME
  TErrorKind k;
  int e = 0;
  ASSERT_TRUE(DecodeErrorCode(code, &k, &e));
  EXPECT_EQ(e, -2);
  EXPECT_NE(ErrorTextForCode(code, "nowhere:1").find("nowhere:1"), std::string::npos);
}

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
    std::string text = StatusText(code, "COM3 (/dev/ttyUSB0)");
    EXPECT_EQ(text.find("Status"), std::string::npos) << code;
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  // Lines about the connection itself name it.
  for (LONG code : {stOpened, stClosed, stDeviceLost}) {
    EXPECT_EQ(StatusText(code, "COM3 (/dev/ttyUSB0)").rfind("COM3 ", 0), 0u) << code;
  }
  EXPECT_NE(StatusText(0x1234, "x").find("0x00001234"), std::string::npos);
  EXPECT_NE(StatusText(-1, "x").find("0xFFFFFFFF"), std::string::npos);
}

// A status line names the connection by what fits in it.
TEST(CodesTest, ShortNamesFitAStatusLine) {
  const struct {
    const char* subject;
    const char* name;
  } cases[] = {
      {"COM1 (/dev/ttyS0)", "COM1"},
      {"com1 (/dev/ttyS0)", "COM1"},
      {"COM12 (/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0)", "COM12"},
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/ttyS3", "ttyS3"},
      {"/dev/pts/7", "pts/7"},
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0", "Port"},
      {"/dev/ttyACM100", "Port"},
      {"127.0.0.1:5000", "Link"},
      {"[::1]:5000", "Link"},
      {"rfc2217://192.168.1.20:2217", "Port"},
      {"", "Port"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortName(c.subject), c.name) << c.subject;
  }
}

}  // namespace
}  // namespace connector
