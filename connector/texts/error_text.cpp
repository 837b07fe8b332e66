#include "texts/error_text.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

#include "VORNIC2Lib_TLB/VornicProperties.h"
#include "settings/device_name.h"
#include "settings/remote_url.h"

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

// What the texts call each setting, from the property table: setting::Baud is "the baud
// rate".
namespace setting {
#define VORNIC_SETTING_WORDS(Name, id, Slot, field, initial, fixed, stored, check, words) \
  constexpr const char* Name = words;
#define VORNIC_NO_WORDS(...)
VORNIC_PROPERTIES(VORNIC_SETTING_WORDS, VORNIC_NO_WORDS)
#undef VORNIC_SETTING_WORDS
#undef VORNIC_NO_WORDS
}  // namespace setting

// A setting by what it does, for a property named in an error's detail.
std::string SettingWords(const std::string& property) {
  static const struct {
    const char* property;
    const char* words;
  } kWords[] = {
#define VORNIC_SETTING_WORDS(Name, ...) {#Name, setting::Name},
#define VORNIC_NO_WORDS(...)
      VORNIC_PROPERTIES(VORNIC_SETTING_WORDS, VORNIC_NO_WORDS)
#undef VORNIC_SETTING_WORDS
#undef VORNIC_NO_WORDS
  };
  for (const auto& w : kWords) {
    if (property == w.property) {
      return w.words;
    }
  }
  return property.empty() ? "this setting" : "the setting " + property;
}

// "The baud rate '7x' is refused: give ...", or without the value when none was given.
std::string Refused(const char* setting, const std::string& value, const char* rule) {
  std::string head = value.empty() ? Capital(setting) + " is not valid"
                                   : Capital(setting) + " " + Quoted(value) + " is refused";
  return head + ": " + rule + ".";
}

// The path a device written without its folder most likely meant: "ttyUSB0" or
// "dev/ttyUSB0" for /dev/ttyUSB0; empty for anything else.
std::string MeantPath(const std::string& value) {
  if (value.find_first_of(" \t") != std::string::npos) {
    return {};
  }
  if (value.starts_with("dev/")) {
    return "/" + value;
  }
  return value.starts_with("tty") || value.starts_with("serial/") ? "/dev/" + value : "";
}

// A refused device; one written as a URL is told where it goes wrong, and a device node
// without its folder is told the path.
std::string DeviceRefused(const std::string& value, const char* rule) {
  const std::string mistake = RemoteUrlMistake(value);
  if (const std::string meant = MeantPath(value); mistake.empty() && !meant.empty()) {
    return Capital(setting::Device) + " " + QuotedPiece(value) +
           " is refused: a path is written whole, from the root: did you mean " + meant + "?";
  }
  if (mistake.empty()) {
    return Refused(setting::Device, value, rule);
  }
  return Capital(setting::Device) + " " + QuotedPiece(value) + " is refused: " + mistake +
         (mistake.back() == '?' ? " " : ". ") +
         "A port on another machine is written rfc2217://host:port, such as "
         "rfc2217://lab-pi:2000.";
}

// A delimiter, prefix or postfix whose escapes do not decode; `why` says where.
std::string BadEscapes(const char* setting, const std::string& why) {
  return Capital(setting) + " is refused" + why +
         ". Write a byte as \\xHH with two hex digits, or use \\r, \\n, \\t, and \\\\ for a "
         "backslash; other characters stand for themselves.";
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

// What a failed write found: the device or the peer gone.
std::string LineGone(int err) {
  const bool peer = err == EPIPE || err == ECONNRESET || err == ENOTCONN;
  return std::string(peer ? "the peer closed the connection" : "the device went away") +
         (err != 0 ? " (" + ErrnoName(err) + ")" : std::string());
}

std::string PeerGone(const std::string& conn, int err) {
  return "The peer at " + conn + " closed the connection" +
         (err != 0 ? " (" + ErrnoName(err) + ")" : std::string());
}

}  // namespace

std::string ErrorText(TErrorKind kind, int err, const std::string& subject,
                      const std::string& detail) {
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
#define VORNIC_ERROR_GROUP(Name, first, last)
#define VORNIC_ERROR_KIND(code, Name, text) \
  case TErrorKind::Name:                    \
    return text;
#include "texts/error_kinds.def"
#undef VORNIC_ERROR_KIND
#undef VORNIC_ERROR_GROUP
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
