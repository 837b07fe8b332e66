#include "texts/error_text.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace connector {

namespace {

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

std::string Or(const std::string& subject, const char* fallback) {
  return subject.empty() ? fallback : subject;
}

std::string ErrnoName(int err) {
  return std::string(std::strerror(err)) + " (errno " + std::to_string(err) + ")";
}

// The path in a subject such as "COM1 (/dev/ttyS0)", for commands the user can type.
std::string PathOf(const std::string& subject) {
  std::size_t open = subject.rfind(" (/");
  if (open != std::string::npos && subject.back() == ')') {
    return subject.substr(open + 2, subject.size() - open - 3);
  }
  return subject;
}

// Why a step against a device or socket failed, and the fix where one is known. For a
// refused device, `advice` is what the failing step found out about its permissions.
std::string SystemReason(int err, const std::string& subject, const std::string& advice) {
  std::string dev = Or(subject, "the device");
  std::string path = subject.empty() ? "<device>" : PathOf(subject);
  switch (err) {
    case 0:
      return "the reason was not reported";
    case ENOENT:
      return "the device " + dev +
             " does not exist. Check that the adapter is plugged in, or choose a port that "
             "exists";
    case EACCES:
    case EPERM:
      if (!advice.empty()) {
        return "permission denied. " + advice;
      }
      return "permission denied: your user may not read and write " + dev +
             ". See who may with 'ls -l " + path + "'";
    case EBUSY:
      return "the device is busy: another program (or another connection of this one) has "
             "the port. Close it (find it with 'fuser " +
             path + "') and try again";
    case EWOULDBLOCK:
      return "another program (or another connection of this one) has the port open and "
             "locked. Close it (find it with 'fuser " +
             path + "') and try again";
    case ENXIO:
    case ENODEV:
      return "there is no hardware behind " + dev +
             " (the adapter was unplugged, or the port has no UART)";
    case EIO:
      return "the device reported an input/output error; it may have been unplugged. "
             "Reconnect it and open it again";
    case ECONNREFUSED:
      return "the connection was refused: nothing listens at that address. Check the host "
             "and the service, and that the device's server is running";
    case ETIMEDOUT:
      return "no answer came in time. Check the host, the network and that the device is on";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return ErrnoName(err) + ". Check the host and the network";
    case EADDRINUSE:
      return "the address is already in use: another program listens on this port. Choose "
             "another service (port), or close that program";
    case EADDRNOTAVAIL:
      return "this machine has no such address. Give as host an address of this machine, or "
             "none to listen on loopback only";
    case ECONNRESET:
    case EPIPE:
      return "the peer closed the connection";
    case EMFILE:
    case ENFILE:
      return "too many files are open. Close some connections or programs and try again";
    default:
      return ErrnoName(err);
  }
}

std::string Capital(std::string s) {
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') {
    s[0] = static_cast<char>(s[0] - 'a' + 'A');
  }
  return s;
}

// "The baud rate '7x' is refused: give ...", or without the value when none was given.
std::string Refused(const char* what, const std::string& value, const char* rule) {
  std::string head = value.empty()
                         ? std::string("The ") + what + " is not valid"
                         : std::string("The ") + what + " " + Quoted(value) + " is refused";
  return head + ": " + rule + ".";
}

// A setting by what it does, for a property named in an error's detail.
std::string SettingName(const std::string& property) {
  static const struct {
    const char* property;
    const char* words;
  } kNames[] = {
      {"IOType", "the connection type"},
      {"Device", "the device"},
      {"Baud", "the baud rate"},
      {"Data", "the number of data bits"},
      {"Stop", "the number of stop bits"},
      {"Parity", "the parity"},
      {"Host", "the host"},
      {"Service", "the service"},
      {"XOnXOff", "the XON/XOFF handshake"},
      {"RTSCTS", "the RTS/CTS handshake"},
      {"DTRDSR", "the DTR/DSR handshake"},
      {"NoOfBytes", "the number of bytes per event"},
      {"Timeout", "the time-out"},
      {"Timeout_Infinite", "the endless time-out"},
      {"Delimiter", "the delimiter"},
      {"UseDelimiter", "cutting at the delimiter"},
      {"IncludeDelimiter", "keeping the delimiter"},
      {"SendKeyStrokes", "typing received data as keystrokes"},
      {"Prefix", "the prefix"},
      {"Postfix", "the postfix"},
      {"DTRDefault", "DTR at open"},
      {"RTSDefault", "RTS at open"},
  };
  for (const auto& n : kNames) {
    if (property == n.property) {
      return n.words;
    }
  }
  return property.empty() ? "this setting" : "the setting " + property;
}

std::string KeystrokesReason(int err) {
  if (err == ENOENT || err == ENODEV) {
    return "the keyboard emulation device does not exist; load it with 'sudo modprobe uinput'";
  }
  if (err == EACCES || err == EPERM) {
    return "permission denied; give your user write access to it (for example a udev rule "
           "with GROUP=\"input\", MODE=\"0660\" and membership of group 'input')";
  }
  return ErrnoName(err);
}

std::string ResolveReason(int gaiCode) {
  if (gaiCode == 0) {
    return "the name could not be resolved";
  }
  return std::string(gai_strerror(gaiCode)) +
         ". Check the spelling of the host and the service, and "
         "the network's name service";
}

// How a lost link is told, before what happens next.
std::string DeviceGone(const std::string& dev, int err) {
  return "The device " + dev + " went away" +
         (err != 0 ? " (" + ErrnoName(err) + ")" : std::string(" (it hung up)"));
}

std::string PeerGone(const std::string& conn, int err) {
  return "The peer at " + conn + " closed the connection" +
         (err != 0 ? " (" + ErrnoName(err) + ")" : std::string());
}

}  // namespace

bool IsKnownKind(TErrorKind kind) {
  using K = TErrorKind;
  auto k = static_cast<unsigned>(kind);
  return (k >= static_cast<unsigned>(K::BadIOType) &&
          k <= static_cast<unsigned>(K::BadDeviceMap)) ||
         (k >= static_cast<unsigned>(K::AlreadyOpen) &&
          k <= static_cast<unsigned>(K::NoSettingsWhileOpen)) ||
         (k >= static_cast<unsigned>(K::OpenDevice) && k <= static_cast<unsigned>(K::LinkDown)) ||
         (k >= static_cast<unsigned>(K::RemoteNoAnswer) &&
          k <= static_cast<unsigned>(K::RemoteMismatch)) ||
         kind == K::Capture;
}

std::string ErrorText(TErrorKind kind, int err, const std::string& subject,
                      const std::string& detail) {
  using K = TErrorKind;
  const std::string dev = Or(subject, "the device");
  const std::string conn = Or(subject, "the connection");
  auto because = [&](int e) { return SystemReason(e, subject, ""); };
  // The detail inside a sentence of this text; a detail that is a sentence of its own
  // (a nested error's text) loses its full stop.
  auto with = [&](const char* before, const char* after = "") {
    if (detail.empty()) {
      return std::string();
    }
    const bool stop = detail.back() == '.' && detail.size() > 1 && detail[detail.size() - 2] != '.';
    return before + detail.substr(0, detail.size() - (stop ? 1 : 0)) + after;
  };
  switch (kind) {
    case K::BadIOType:
      return Refused("connection type", detail,
                     "choose a TCP client (1), a TCP server (2) or a serial port (3)");
    case K::BadDevice:
      return Refused("device", detail,
                     "give a port as COM1, COM2, ..., as an absolute path such as "
                     "/dev/ttyUSB0 or /dev/serial/by-id/..., or a port on another machine as "
                     "rfc2217://host:port");
    case K::BadBaud:
      return Refused("baud rate", detail,
                     "give the speed in bits per second as a whole number from 1 to 50000000, "
                     "such as 9600 or 115200");
    case K::BadData:
      return Refused("number of data bits", detail, "choose 5, 6, 7 or 8");
    case K::BadStop:
      return Refused("number of stop bits", detail, "choose 1, 1.5 or 2");
    case K::BadParity:
      return Refused("parity", detail, "choose N (none), O (odd), E (even), M (mark) or S (space)");
    case K::BadHost:
      return Refused("host", detail, "give a host name or an IPv4 or IPv6 address, without blanks");
    case K::BadService:
      return Refused("service", detail,
                     "give a TCP port number from 1 to 65535 (0 lets a server take any free "
                     "port), or a service name such as telnet");
    case K::BadNoOfBytes:
      return Refused("number of bytes per event", detail, "give a whole number from 1 to 1048576");
    case K::BadTimeout:
      return Refused("time-out", detail, "give a number of milliseconds, 0 or more");
    case K::BadDelimiter:
    case K::BadPrefix:
    case K::BadPostfix: {
      const char* name = kind == K::BadDelimiter ? "delimiter"
                         : kind == K::BadPrefix  ? "prefix"
                                                 : "postfix";
      return std::string("The ") + name + " is refused" + with(": ") +
             ". Write a byte as \\xHH with two hex digits, or use \\r, \\n, \\t, and \\\\ for "
             "a backslash; other characters stand for themselves.";
    }
    case K::BadDeviceMap:
      return "The device mapping for " + Or(subject, "a COM name") + " is not valid" + with(": ") +
             ". Each mapping is a line COMn=/absolute/path (or COMn=rfc2217://host:port) in "
             "$XDG_CONFIG_HOME/vornic/devices, or a variable VORNIC_DEVICE_COMn with the "
             "same value.";

    case K::AlreadyOpen:
      return "The connection to " + conn + " is already open; close it before opening it again.";
    case K::NotOpen:
      return "The connection" + (subject.empty() ? std::string() : " to " + subject) +
             " is not open; open it first.";
    case K::Listening:
      return Capital(conn) +
             " is listening: received data arrive as events, not through a read. Stop "
             "listening first.";
    case K::NegativeCount:
      return "The byte count" + with(" ") + " is negative; give 0 or more.";
    case K::NegativeTimeout:
      return "The time-out" + with(" ", " ms") + " is negative; give 0 or more milliseconds.";
    case K::CountBeyondText:
      return "The byte count is larger than the text to write" + with(" (", ")") +
             "; give at most the text's length in bytes.";
    case K::SettingWhileOpen:
      return Capital(SettingName(detail)) + " cannot change while the connection to " + conn +
             " is open; close it first.";
    case K::SettingWhileListening:
      return Capital(SettingName(detail)) + " cannot change while " + conn +
             " is listening; stop listening first.";
    case K::NoPeer:
      return "Nobody has connected to the server at " + conn +
             " yet, so there is nobody to write to. Wait until a peer connects (a status "
             "change says so).";
    case K::NotSerial:
      return Capital(Or(detail, "this")) + " needs a serial port, but " + conn +
             " is a TCP connection.";
    case K::NoModemLines:
      return "The line " + dev + " has no modem-control lines (DTR, RTS, CTS, DSR, RI, DCD)" +
             with("; ") + ".";
    case K::EmptyDelimiter:
      return "Received data are to be cut at a delimiter, but the delimiter is empty. Give one "
             "such as \\r\\n, or cut by size and quiet time instead.";
    case K::NoApartment:
      return "The control cannot deliver events: the thread that created it runs no message "
             "queue of its own (a single-threaded apartment). Create the control on the "
             "program's user-interface thread.";
    case K::BadBlock:
      return "The stored control state is refused" + with(": ") + ". No setting was changed.";
    case K::NoPresenter:
      return "The dialog cannot be shown: no user interface is installed to show it" +
             with(" (", ")") + ".";
    case K::NoSettingsWhileOpen:
      return "The configuration of " + conn +
             " cannot change while it is open; close the connection first.";

    case K::OpenDevice:
      // For EACCES the detail is the advice on the device's permissions.
      return "Could not open serial port " + dev + ": " + SystemReason(err, subject, detail) + ".";
    case K::NotCharDevice:
      return "Could not open " + dev + " as a serial port: it is not a character device" +
             with(" (", ")") + ". Choose a serial device such as /dev/ttyUSB0.";
    case K::NotTerminal:
      return "Could not open " + dev +
             " as a serial port: it is a device but not a serial line (terminal). Choose a "
             "serial device such as /dev/ttyUSB0.";
    case K::PortInUse:
      return "Could not open serial port " + dev + ": it is in use: " + because(EWOULDBLOCK) + ".";
    case K::Exclusive:
      return "Could not take serial port " + dev + " for exclusive use: " + because(err) + ".";
    case K::GetLine:
      return "Could not read the line settings of " + dev + ": " + because(err) + ".";
    case K::SetLine:
      return "Could not apply the line settings to " + dev + with(" (", ")") + ": " + because(err) +
             ".";
    case K::LineMismatch:
      return "The serial line " + dev + " did not take the settings" + with(": ") +
             ". Its driver cannot do this; choose settings the device supports.";
    case K::LineUnsupported:
      return "The serial line " + dev + " cannot be set up this way" + with(": ") + ".";
    case K::SetSpeed:
      return "Could not set the speed of " + dev + with(" to ", " baud") + ": " + because(err) +
             ".";
    case K::ModemLines:
      return "Could not use the modem-control lines of " + dev + with(" (", ")") + ": " +
             because(err) + ".";
    case K::Break:
      return "Could not send a break on " + dev + ": " + because(err) + ".";
    case K::Resolve:
      return "Could not find the address " + Or(subject, "of the host and service") + ": " +
             ResolveReason(err) + ".";
    case K::Socket:
      return "Could not create a socket for " + conn + ": " + because(err) + ".";
    case K::Connect:
      return "Could not connect to " + conn + ": " + because(err) + ".";
    case K::ConnectTimeout:
      return "Could not connect to " + conn + ": no connection was made within " +
             (detail.empty() ? std::string("the time-out") : detail + " ms") +
             ". Check the host, the service and the network, or give a longer time-out.";
    case K::Bind:
      return "Could not listen at " + conn + ": " + because(err) + ".";
    case K::Listen:
      return "Could not listen for a peer at " + conn + ": " + because(err) + ".";
    case K::Accept:
      return "Could not accept the peer at " + conn + ": " + because(err) + ".";
    case K::Read:
      return "Reading from " + conn + " failed: " + because(err) + ".";
    case K::Write:
      return "Writing to " + conn + " failed" + with(" after ") + ": " + because(err) + ".";
    case K::WakeFd:
      return "Could not set up the reception of " + conn + ": " + because(err) + ".";
    case K::Thread:
      return "Could not start the reception for " + conn + ": " + because(err) + ".";
    case K::DeviceLost:
      if (!detail.empty()) {
        return with("") +
               ". Reconnecting is off, so the connection stays closed: press Close, then Open to "
               "connect again.";
      }
      return DeviceGone(dev, err) +
             ": it was unplugged or its other end closed. Reconnecting is off, so the "
             "connection stays closed: reconnect the device, then press Close and Open.";
    case K::PeerClosed:
      return PeerGone(conn, err) +
             ". Reconnecting is off, so the connection stays closed: press Close, then Open to "
             "connect again.";
    case K::DeviceLostWaiting:
      return (detail.empty() ? DeviceGone(dev, err) : with("")) +
             ". The connection stays open and waits for the device to come back, then opens "
             "it again by itself with the same settings. Close ends the waiting.";
    case K::PeerClosedWaiting:
      return PeerGone(conn, err) +
             ". The connection stays open and is made again by itself as soon as the peer is "
             "there. Close ends the waiting.";
    case K::LinkDown:
      return "The link to " + conn +
             " is down: the connection waits for it to come back by itself. Try again once "
             "a status change says it is back, or Close the connection.";
    case K::Capture:
      return "The session's recording " + Or(subject, "file") + " " +
             (detail.empty() ? std::string("cannot be written") : detail) +
             (err != 0 ? ": " + because(err) : std::string()) +
             ". Recording has stopped; the connection goes on.";
    case K::Keystrokes:
      // The subject is what the keystrokes went through; the detail, why the other way
      // (the X display) could not be taken either.
      return "Received data cannot be typed as keystrokes. Through " + Or(subject, "/dev/uinput") +
             ": " + KeystrokesReason(err) + "." +
             (detail.empty() ? std::string() : " Nor through X: " + detail + ".") +
             " Reception goes on, and the data still arrive as events.";
    case K::StreamRead:
      return "Could not read the stored control state" + with(": ") + ".";
    case K::StreamWrite:
      return "Could not store the control state" + with(": ") + ".";
    case K::Dialog:
      return "The dialog could not be shown" + with(": ") + ".";

    case K::RemoteNoAnswer:
      return "The server at " + conn + " did not agree to " +
             (detail.empty() ? std::string("the COM port option") : detail) +
             " in time. It may be a plain TCP port rather than a remote serial port: check the "
             "port number, and that the server offers RFC 2217 (for ser2net, an accepter "
             "'telnet(rfc2217),tcp,PORT').";
    case K::RemoteRefused:
      return "The server at " + conn + " " +
             (detail.empty() ? std::string("refused the COM port option") : detail) +
             ", which a remote serial port needs. Check that the server offers RFC 2217 on "
             "this port (for ser2net, an accepter 'telnet(rfc2217),tcp,PORT').";
    case K::RemoteProtocol:
      return "The server at " + conn + " broke the Telnet protocol" + with(": ") +
             ". Check that the port serves RFC 2217.";
    case K::RemoteMismatch:
      return "The remote serial port " + dev + " did not take the settings" + with(": ") +
             ". Choose settings that the far port supports.";
  }
  return "Unknown error code " + HResultHex(ErrorCode(kind, err)) + ".";
}

std::string ErrorTextForCode(HRESULT code, const std::string& subject) {
  TErrorKind kind;
  int err = 0;
  if (DecodeErrorCode(code, &kind, &err)) {
    return ErrorText(kind, err, subject, "");
  }
  if (FAILED(code) && HRESULT_FACILITY(code) == FACILITY_ERRNO) {
    return "System error " + HResultHex(code) + ": " +
           ErrnoName(static_cast<int>(HRESULT_CODE(code))) + ".";
  }
  std::string known = HResultText(code);
  if (known.rfind("Error 0x", 0) == 0) {
    return "Unknown error code " + HResultHex(code) + ".";
  }
  return "Error " + HResultHex(code) + ": " + known + ".";
}

}  // namespace connector
