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

// What was being tried. The values are part of the result codes (see ErrorCode), so keep
// them stable: new kinds go at the end of their group.
enum class TErrorKind : unsigned {
  // A setting that is refused as it is given, before any device is touched.
  BadIOType = 0x02,
  BadDevice,
  BadBaud,
  BadData,
  BadStop,
  BadParity,
  BadHost,
  BadService,
  BadNoOfBytes,
  BadTimeout,
  BadDelimiter,
  BadPrefix,
  BadPostfix,
  BadDeviceMap,  // the devices file or a VORNIC_DEVICE_COMn variable

  // A call that does not fit the control's state or arguments.
  AlreadyOpen = 0x20,
  NotOpen,
  Listening,
  NegativeCount,
  NegativeTimeout,
  CountBeyondText,
  SettingWhileOpen,
  SettingWhileListening,
  NoPeer,
  NotSerial,
  NoModemLines,
  EmptyDelimiter,
  NoApartment,
  BadBlock,
  NoPresenter,
  NoSettingsWhileOpen,  // Configure while the connection is open

  // A step against the system that failed; most of these carry errno.
  OpenDevice = 0x40,
  NotCharDevice,
  NotTerminal,
  PortInUse,
  Exclusive,
  GetLine,
  SetLine,
  LineMismatch,
  LineUnsupported,
  SetSpeed,
  ModemLines,
  Break,
  Resolve,  // the errno byte holds the negated getaddrinfo code
  Socket,
  Connect,
  ConnectTimeout,
  Bind,
  Listen,
  Accept,
  Read,
  Write,
  WakeFd,
  Thread,
  DeviceLost,
  PeerClosed,
  Keystrokes,
  StreamRead,
  StreamWrite,
  Dialog,
  DeviceLostWaiting,  // lost, and the connection waits for it to come back
  PeerClosedWaiting,
  LinkDown,  // a call while the connection waits for its link

  // The far end of a remote serial port (Telnet with the COM port option) misbehaved.
  RemoteNoAnswer = 0x60,  // the option was not agreed within the time-out
  RemoteRefused,
  RemoteProtocol,
  RemoteMismatch,  // a setting the server confirmed differs from the one asked for

  // The session's recording failed; the connection goes on without it.
  Capture = 0x70,
};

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
