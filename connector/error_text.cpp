#include "error_text.h"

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

// strerror may hand out a shared buffer, so its text is copied into a string at once. For EIO on
// Linux the result is "Input/output error (errno 5)".
std::string ErrnoName(int err) {
  return std::string(std::strerror(err)) + " (errno " + std::to_string(err) + ")";
}

// The path in a subject such as "COM1 (/dev/ttyS0)", for commands the user can type.
std::string PathOf(const std::string& subject) {
  // The search is for the last " (/", so an earlier bracket is passed over. In the example it is
  // found at 4 of 17 characters; substr(6, 10) then leaves /dev/ttyS0 without the closing bracket.
  // A subject of another form, such as a bare path, is returned whole.
  std::size_t open = subject.rfind(" (/");
  if (open != std::string::npos && subject.back() == ')') {
    return subject.substr(open + 2, subject.size() - open - 3);
  }
  return subject;
}

// Why a step against a device or socket failed, and the fix where one is known.
std::string SystemReason(int err, const std::string& subject, const std::string& group) {
  std::string dev = Or(subject, "the device");
  std::string path = subject.empty() ? "<device>" : PathOf(subject);
  switch (err) {
    case 0:
      return "the reason was not reported";
    case ENOENT:
      return "the device " + dev +
             " does not exist. Check that the adapter is plugged in, or pick a port that "
             "exists in the configuration dialog";
    case EACCES:
    case EPERM: {
      std::string who = group.empty() ? "the group that owns " + dev + " (see 'ls -l " + path + "')"
                                      : "group '" + group + "'";
      std::string name = group.empty() ? "<group>" : group;
      return "permission denied. The device belongs to " + who +
             "; add your user to it with 'sudo usermod -aG " + name +
             " $USER', then log out and in again";
    }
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
             "Reconnect it and open again";
    case ECONNREFUSED:
      return "the connection was refused: nothing listens at that address. Check Host and "
             "Service, and that the device's server is running";
    case ETIMEDOUT:
      return "no answer came in time. Check Host, the network and that the device is on";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return ErrnoName(err) + ". Check Host and the network";
    case EADDRINUSE:
      return "the address is already in use: another program listens on this port. Choose "
             "another Service, or close that program";
    case EADDRNOTAVAIL:
      return "this machine has no such address. Set Host to an address of this machine, or "
             "leave it empty to listen on loopback only";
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

std::string ResolveReason(int gaiCode) {
  if (gaiCode == 0) {
    return "the name could not be resolved";
  }
  return std::string(gai_strerror(gaiCode)) +
         ". Check the spelling of Host and Service, and "
         "the network's name service";
}

}  // namespace

bool IsKnownKind(TErrorKind kind) {
  using K = TErrorKind;
  auto k = static_cast<unsigned>(kind);
  return (k >= static_cast<unsigned>(K::BadIOType) &&
          k <= static_cast<unsigned>(K::BadDeviceMap)) ||
         (k >= static_cast<unsigned>(K::AlreadyOpen) &&
          k <= static_cast<unsigned>(K::NoSettingsWhileOpen)) ||
         (k >= static_cast<unsigned>(K::OpenDevice) && k <= static_cast<unsigned>(K::Dialog)) ||
         (k >= static_cast<unsigned>(K::RemoteNoAnswer) &&
          k <= static_cast<unsigned>(K::RemoteMismatch));
}

std::string ErrorText(TErrorKind kind, int err, const std::string& subject,
                      const std::string& detail) {
  using K = TErrorKind;
  const std::string dev = Or(subject, "the device");
  const std::string conn = Or(subject, "the connection");
  // Validation kinds carry the refused value as detail.
  auto refused = [&](const char* what, const char* rule) {
    std::string head = detail.empty() ? std::string("The ") + what + " setting is not valid"
                                      : std::string(what) + " " + Quoted(detail) + " is refused";
    return head + ": " + rule + ".";
  };
  switch (kind) {
    case K::BadIOType:
      return refused("IOType", "use 1 for a TCP client, 2 for a TCP server or 3 for a serial port");
    case K::BadDevice:
      return refused("Device",
                     "give a port as COM1, COM2, ... or as an absolute path such as "
                     "/dev/ttyUSB0 or /dev/serial/by-id/...");
    case K::BadBaud:
      return refused("Baud",
                     "give the speed as a whole number of bits per second from 1 to 50000000, "
                     "such as 9600 or 115200");
    case K::BadData:
      return refused("Data", "the number of data bits is 5, 6, 7 or 8");
    case K::BadStop:
      return refused("Stop", "the number of stop bits is 1, 1.5 or 2");
    case K::BadParity:
      return refused("Parity", "use N (none), O (odd), E (even), M (mark) or S (space)");
    case K::BadHost:
      return refused("Host", "give a host name or an IPv4 or IPv6 address, without blanks");
    case K::BadService:
      return refused("Service",
                     "give a TCP port number from 1 to 65535 (0 lets a server take any free "
                     "port), or a service name such as telnet");
    case K::BadNoOfBytes:
      return refused("NoOfBytes", "the frame size is a whole number from 1 to 1048576");
    case K::BadTimeout:
      return refused("Timeout", "the quiet time-out is a number of milliseconds, 0 or more");
    case K::BadDelimiter:
    case K::BadPrefix:
    case K::BadPostfix: {
      const char* name = kind == K::BadDelimiter ? "Delimiter"
                         : kind == K::BadPrefix  ? "Prefix"
                                                 : "Postfix";
      std::string head = detail.empty() ? std::string("The ") + name + " setting is not valid"
                                        : std::string(name) + " is refused: " + detail;
      return head +
             ". Write bytes as \\xHH with two hex digits, or use \\r, \\n, \\t and \\\\ "
             "for a backslash; other characters stand for themselves.";
    }
    case K::BadDeviceMap:
      return "The device mapping for " + Or(subject, "a COM name") + " is not valid" +
             (detail.empty() ? std::string() : ": " + detail) +
             ". Each mapping is a line COMn=/absolute/path in $XDG_CONFIG_HOME/vornic/devices, "
             "or a variable VORNIC_DEVICE_COMn=/absolute/path.";

    case K::AlreadyOpen:
      return "The connection to " + conn + " is already open. Close it before opening again.";
    case K::NotOpen:
      return "The connection" + (subject.empty() ? std::string() : " to " + subject) +
             " is not open. Open it first.";
    case K::Listening:
      return "Read is not available while listening: received data goes to OnData. Call "
             "StopListen first.";
    case K::NegativeCount:
      return "The byte count " + (detail.empty() ? std::string() : detail + " ") +
             "is negative; give 0 or more.";
    case K::NegativeTimeout:
      return "The time-out " + (detail.empty() ? std::string() : detail + " ms ") +
             "is negative; give 0 or more milliseconds.";
    case K::CountBeyondText:
      return "The byte count is larger than the text to write" +
             (detail.empty() ? std::string() : " (" + detail + ")") +
             "; give at most the text's length in bytes.";
    case K::SettingWhileOpen:
      return "The setting " + (detail.empty() ? std::string() : detail + " ") +
             "cannot change while the connection to " + conn + " is open. Close it first.";
    case K::SettingWhileListening:
      return "The setting " + (detail.empty() ? std::string() : detail + " ") +
             "cannot change while listening. Call StopListen first.";
    case K::NoPeer:
      return "No peer has connected to the server at " + conn +
             " yet, so there is nobody to "
             "write to. Wait for the peer's connection (status 'peer connected').";
    case K::NotSerial:
      return "The operation" + (detail.empty() ? std::string() : " " + detail) +
             " needs a serial port, but the connection " + conn + " is a TCP connection.";
    case K::NoModemLines:
      return "The line " + dev + " has no modem-control lines (DTR, RTS, CTS, DSR, RI, DCD)" +
             (detail.empty() ? std::string() : "; " + detail) + ".";
    case K::EmptyDelimiter:
      return "UseDelimiter is on but the Delimiter is empty. Set a Delimiter such as \\r\\n, "
             "or turn UseDelimiter off.";
    case K::NoApartment:
      return "The control's thread has no single-threaded apartment, so events cannot be "
             "delivered. Call CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) on the thread "
             "that creates the control.";
    case K::BadBlock:
      return "The stored control state is refused" +
             (detail.empty() ? std::string() : ": " + detail) + ". No setting was changed.";
    case K::NoPresenter:
      return "The dialog cannot be shown: no user interface is installed to show it" +
             (detail.empty() ? std::string() : " (" + detail + ")") + ".";
    case K::NoSettingsWhileOpen:
      return "The configuration of " + conn +
             " cannot change while it is open. Close the "
             "connection first.";

    case K::OpenDevice: {
      // For EACCES the detail names the group that owns the device.
      return "Could not open serial port " + dev + ": " + SystemReason(err, subject, detail) + ".";
    }
    case K::NotCharDevice:
      return "Could not open " + dev + " as a serial port: it is not a character device" +
             (detail.empty() ? std::string() : " (" + detail + ")") +
             ". Pick a serial device such as /dev/ttyUSB0.";
    case K::NotTerminal:
      return "Could not open " + dev +
             " as a serial port: it is a device but not a serial "
             "line (terminal). Pick a serial device such as /dev/ttyUSB0.";
    case K::PortInUse:
      return "Could not open serial port " + dev +
             ": the port is in use: " + SystemReason(EWOULDBLOCK, subject, "") + ".";
    case K::Exclusive:
      return "Could not take serial port " + dev +
             " for exclusive use: " + SystemReason(err, subject, "") + ".";
    case K::GetLine:
      return "Could not read the line settings of " + dev + ": " + SystemReason(err, subject, "") +
             ".";
    case K::SetLine:
      return "Could not apply the line settings to " + dev +
             (detail.empty() ? std::string() : " (" + detail + ")") + ": " +
             SystemReason(err, subject, "") + ".";
    case K::LineMismatch:
      return "The serial line " + dev + " did not take the settings" +
             (detail.empty() ? std::string() : ": " + detail) +
             ". The driver cannot do this; choose settings the device supports.";
    case K::LineUnsupported:
      return "The serial line " + dev + " cannot be set up this way" +
             (detail.empty() ? std::string() : ": " + detail) + ".";
    case K::SetSpeed:
      return "Could not set the speed of " + dev +
             (detail.empty() ? std::string() : " to " + detail + " baud") + ": " +
             SystemReason(err, subject, "") + ".";
    case K::ModemLines:
      return "Could not use the modem-control lines of " + dev +
             (detail.empty() ? std::string() : " (" + detail + ")") + ": " +
             SystemReason(err, subject, "") + ".";
    case K::Break:
      return "Could not send a break on " + dev + ": " + SystemReason(err, subject, "") + ".";
    case K::Resolve:
      return "Could not resolve the address " + Or(subject, "of Host and Service") + ": " +
             ResolveReason(err) + ".";
    case K::Socket:
      return "Could not create a socket for " + conn + ": " + SystemReason(err, subject, "") + ".";
    case K::Connect:
      return "Could not connect to " + conn + ": " + SystemReason(err, subject, "") + ".";
    case K::ConnectTimeout:
      return "Could not connect to " + conn + ": no connection was made within " +
             (detail.empty() ? std::string("the time-out") : detail + " ms") +
             ". Check Host, Service and the network, or raise Timeout.";
    case K::Bind:
      return "Could not listen at " + conn + ": " + SystemReason(err, subject, "") + ".";
    case K::Listen:
      return "Could not listen for a peer at " + conn + ": " + SystemReason(err, subject, "") + ".";
    case K::Accept:
      return "Could not accept the peer at " + conn + ": " + SystemReason(err, subject, "") + ".";
    case K::Read:
      return "Reading from " + conn + " failed: " + SystemReason(err, subject, "") + ".";
    case K::Write:
      return "Writing to " + conn + " failed" +
             (detail.empty() ? std::string() : " after " + detail) + ": " +
             SystemReason(err, subject, "") + ".";
    case K::WakeFd:
      return "Could not set up the reception of " + conn + ": " + SystemReason(err, subject, "") +
             ".";
    case K::Thread:
      return "Could not start the reception thread for " + conn + ": " +
             SystemReason(err, subject, "") + ".";
    case K::DeviceLost:
      return "The device " + dev + " went away" +
             (err != 0 ? " (" + ErrnoName(err) + ")" : std::string(" (it hung up)")) +
             ": it was unplugged or its other end closed. The connection is closed; "
             "reconnect the device and open again.";
    case K::PeerClosed:
      return "The peer at " + conn + " closed the connection" +
             (err != 0 ? " (" + ErrnoName(err) + ")" : std::string()) +
             ". The connection is closed; open again to reconnect.";
    case K::Keystrokes: {
      std::string why;
      if (err == ENOENT || err == ENODEV) {
        why =
            "the keyboard emulation device does not exist; load it with 'sudo modprobe "
            "uinput'";
      } else if (err == EACCES || err == EPERM) {
        why =
            "permission denied; give your user write access to it (for example a udev rule "
            "with GROUP=\"input\", MODE=\"0660\" and membership of group 'input')";
      } else {
        why = SystemReason(err, "", "");
      }
      return "Received data cannot be typed as keystrokes through " + Or(detail, "/dev/uinput") +
             ": " + why + ". Reception goes on, and the data still arrive as OnData.";
    }
    case K::StreamRead:
      return "Could not read the stored control state from its stream" +
             (detail.empty() ? std::string() : ": " + detail) + ".";
    case K::StreamWrite:
      return "Could not write the control state to its stream" +
             (detail.empty() ? std::string() : ": " + detail) + ".";
    case K::Dialog:
      return "The dialog could not be shown" + (detail.empty() ? std::string() : ": " + detail) +
             ".";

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
      return "The server at " + conn + " broke the Telnet protocol" +
             (detail.empty() ? std::string() : ": " + detail) +
             ". The connection is closed; check that the port serves RFC 2217.";
    case K::RemoteMismatch:
      return "The remote serial port " + dev + " did not take the settings" +
             (detail.empty() ? std::string() : ": " + detail) +
             ". Choose settings that the far port supports.";
  }
  return "Unknown error code " + HResultHex(ErrorCode(kind, err)) + ".";
}

std::string ErrorTextForCode(HRESULT code, const std::string& subject) {
  TErrorKind kind;
  int err = 0;
  // The control's own codes come first. For 0x80044B05 and subject COM1, the kind is Break (0x4B)
  // and the errno 5 (EIO), so the text begins "Could not send a break on COM1: the device reported
  // an input/output error". A detail cannot be recovered, because the code has no room for it.
  if (DecodeErrorCode(code, &kind, &err)) {
    return ErrorText(kind, err, subject, "");
  }
  // In this facility the whole 16-bit code word is taken as the errno, not just its low byte as in
  // the control's own codes.
  if (FAILED(code) && HRESULT_FACILITY(code) == FACILITY_ERRNO) {
    return "System error " + HResultHex(code) + ": " +
           ErrnoName(static_cast<int>(HRESULT_CODE(code))) + ".";
  }
  std::string known = HResultText(code);
  // A text that begins this way is taken to mean that HResultText has no words for the code;
  // without the test the last line would give the number twice. The check depends on the wording
  // of HResultText, so the two have to change together.
  if (known.rfind("Error 0x", 0) == 0) {
    return "Unknown error code " + HResultHex(code) + ".";
  }
  return "Error " + HResultHex(code) + ": " + known + ".";
}

}  // namespace connector
