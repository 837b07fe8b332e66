/*
 * Opens a serial device and hands it back only when the driver holds the settings that were asked
 * for. Open rejects impossible combinations first, then checks, opens and locks the device, writes
 * the settings through ApplyLine and compares what it reads back through Differences, and sets DTR
 * and RTS last. A speed code of 0 from StandardSpeedCode runs through all of these steps: it marks
 * a speed without a Bxxx constant, which is set and read back through termios2 instead. Each
 * failed step throws, so a returned port has passed them all.
 */
#include "transports/serial/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>

#include "texts/error.h"
#include "transports/serial/access_advice.h"
#include "transports/serial/termios2.h"

namespace connector {

namespace {

struct TSpeed {
  unsigned baud;
  speed_t code;
};

// B0 has no entry: its code is 0, which StandardSpeedCode returns for a speed it does not find.
constexpr TSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

const char* ParityName(TParity p) {
  switch (p) {
    case TParity::None:
      return "no parity";
    case TParity::Odd:
      return "odd parity";
    case TParity::Even:
      return "even parity";
    case TParity::Mark:
      return "mark parity";
    case TParity::Space:
      return "space parity";
  }
  return "?";
}

// The reverse of the parity switch in ApplyLine. PARENB is tested first because the other two bits
// mean nothing without it. PARENB, CMSPAR and PARODD together give Mark; without PARODD they give
// Space.
TParity ParityOf(tcflag_t cflag) {
  if ((cflag & PARENB) == 0) {
    return TParity::None;
  }
  bool odd = (cflag & PARODD) != 0;
  if ((cflag & CMSPAR) != 0) {
    return odd ? TParity::Mark : TParity::Space;
  }
  return odd ? TParity::Odd : TParity::Even;
}

int DataBitsOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return 5;
    case CS6:
      return 6;
    case CS7:
      return 7;
    // CSIZE is a two-bit field, so CS8 is the one value left.
    default:
      return 8;
  }
}

// These cases have to be refused up front, since the check after setting cannot find them: termios
// has the single bit CSTOPB for both 1.5 and 2 stop bits, and no bit is set for DTR/DSR.
void CheckCombination(const TLineSettings& line, const std::string& subject) {
  if (line.stopBits == TStopBits::OneAndHalf && line.dataBits != 5) {
    throw TConnectorError(TErrorKind::LineUnsupported, 0, subject,
                          "1.5 stop bits exist only with 5 data bits; with " +
                              std::to_string(line.dataBits) + " data bits choose 1 or 2");
  }
  if (line.stopBits == TStopBits::Two && line.dataBits == 5) {
    throw TConnectorError(TErrorKind::LineUnsupported, 0, subject,
                          "with 5 data bits a UART sends 1.5 stop bits, not 2; choose 1.5");
  }
  if (line.dtrDsr) {
    throw TConnectorError(TErrorKind::LineUnsupported, 0, subject,
                          "Linux serial drivers have no DTR/DSR handshake; turn DTRDSR off "
                          "and use RTSCTS or XOnXOff");
  }
}

// Changes the settings read from the driver in place, so that fields not named here keep their
// values. cfmakeraw comes first because it sets 8 data bits and no parity itself and would undo
// the choices below.
void ApplyLine(termios& t, const TLineSettings& line, speed_t code) {
  cfmakeraw(&t);
  // The size bits must be cleared before one is chosen: cfmakeraw leaves CS8, which has both bits
  // set, and CS7 ORed into that would still read as CS8.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSize[] = {CS5, CS6, CS7, CS8};
  // dataBits must be 5 to 8: 5 takes index 0 (CS5) and 8 takes index 3 (CS8). CLOCAL makes the
  // line ignore carrier, and CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD | kSize[line.dataBits - 5];
  switch (line.parity) {
    case TParity::None:
      break;
    case TParity::Odd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case TParity::Even:
      t.c_cflag |= PARENB;
      break;
    case TParity::Mark:
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case TParity::Space:
      t.c_cflag |= PARENB | CMSPAR;
      break;
  }
  // One bit serves both longer lengths; with 5 data bits the UART makes it 1.5.
  if (line.stopBits != TStopBits::One) {
    t.c_cflag |= CSTOPB;
  }
  if (line.rtsCts) {
    t.c_cflag |= CRTSCTS;
  }
  // cfmakeraw clears only IXON of these three, so IXOFF and IXANY could be left over from an
  // earlier user of the line.
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (line.xonXoff) {
    t.c_iflag |= IXON | IXOFF;
  }
  // With both at 0 a read returns at once with whatever has arrived, and returns 0 when nothing
  // has. TSerialTransport::Read therefore does not take 0 alone for a loss.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (code != 0) {
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
  }
}

// What the driver kept, compared with what was asked: an empty text when all took.
std::string Differences(const termios& got, const TLineSettings& line, speed_t code,
                        unsigned customIn, unsigned customOut) {
  // The two lists grow in step. Asked for 7 data bits and even parity, a driver that stayed at 8
  // and none gives "asked for 7 data bits, even parity, the driver kept 8 data bits, no parity".
  std::string asked;
  std::string kept;
  auto note = [&](const std::string& a, const std::string& k) {
    asked += (asked.empty() ? "" : ", ") + a;
    kept += (kept.empty() ? "" : ", ") + k;
  };
  int bits = DataBitsOf(got.c_cflag);
  if (bits != line.dataBits) {
    note(std::to_string(line.dataBits) + " data bits", std::to_string(bits) + " data bits");
  }
  TParity parity = ParityOf(got.c_cflag);
  if (parity != line.parity) {
    note(ParityName(line.parity), ParityName(parity));
  }
  bool stopb = (got.c_cflag & CSTOPB) != 0;
  if (stopb != (line.stopBits != TStopBits::One)) {
    note(line.stopBits == TStopBits::One ? "1 stop bit" : "more than 1 stop bit",
         stopb ? "more than 1 stop bit" : "1 stop bit");
  }
  bool rtscts = (got.c_cflag & CRTSCTS) != 0;
  if (rtscts != line.rtsCts) {
    note(line.rtsCts ? "RTS/CTS handshake" : "no RTS/CTS handshake",
         rtscts ? "RTS/CTS handshake" : "no RTS/CTS handshake");
  }
  // Counts as on only with both directions, so a driver that kept just one of them fails a request
  // for XON/XOFF.
  bool xon = (got.c_iflag & IXON) != 0 && (got.c_iflag & IXOFF) != 0;
  if (xon != line.xonXoff) {
    note(line.xonXoff ? "XON/XOFF" : "no XON/XOFF", xon ? "XON/XOFF" : "no XON/XOFF");
  }
  if (code != 0) {
    if (cfgetospeed(&got) != code || cfgetispeed(&got) != code) {
      note(std::to_string(line.baud) + " baud", "another speed");
    }
  } else {
    // A UART reaches a custom speed through a divisor; a few percent off is what the
    // hardware can do and still talk.
    auto close = [&](unsigned actual) {
      // The subtraction is done in signed numbers, since an unsigned one would wrap when the
      // driver runs slower than asked.
      long diff = std::labs(static_cast<long>(actual) - static_cast<long>(line.baud));
      // Allows 3 percent without dividing. For 250000 baud the limit is 750000: an actual 257000
      // gives 700000 and passes, 258000 gives 800000 and does not.
      return diff * 100 <= static_cast<long>(line.baud) * 3;
    };
    if (!close(customOut) || !close(customIn)) {
      note(std::to_string(line.baud) + " baud", std::to_string(customOut) + " baud");
    }
  }
  if (asked.empty()) {
    return {};
  }
  return "asked for " + asked + ", the driver kept " + kept;
}

}  // namespace

unsigned StandardSpeedCode(unsigned baud) {
  for (const TSpeed& s : kSpeeds) {
    if (s.baud == baud) {
      return s.code;
    }
  }
  return 0;
}

TSerialPort TSerialPort::Open(const std::string& path, const std::string& subject,
                              const TLineSettings& line, ILineIo& io) {
  CheckCombination(line, subject);

  // Refuse anything but a character device before opening it: opening a FIFO would block,
  // and a regular file is not a line.
  struct stat before {};
  // stat follows symbolic links, so a link is judged by the device it leads to. The result is used
  // again below, for the access advice and to see whether the path still leads to the same device.
  if (::stat(path.c_str(), &before) != 0) {
    ThrowErrno(TErrorKind::OpenDevice, subject);
  }
  if (!S_ISCHR(before.st_mode)) {
    throw TConnectorError(TErrorKind::NotCharDevice, 0, subject,
                          S_ISDIR(before.st_mode)   ? "it is a directory"
                          : S_ISREG(before.st_mode) ? "it is a regular file"
                                                    : "it is another kind of file");
  }

  TSerialPort port;
  // O_NONBLOCK keeps open() from waiting for carrier before CLOCAL is set, and the I/O
  // thread polls anyway.
  port.fd_.Reset(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!port.fd_.Valid()) {
    // Copied at once, because the calls that build the advice text can change errno.
    int err = errno;
    throw TConnectorError(TErrorKind::OpenDevice, err, subject,
                          err == EACCES || err == EPERM
                              ? AccessAdvice(DeviceAccessOf(path, before), CurrentUserAccess())
                              : "");
  }
  const int fd = port.fd_.Get();
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    ThrowErrno(TErrorKind::OpenDevice, subject);
  }
  // The path may lead elsewhere by the time it is opened, so the device number of the open
  // descriptor must match the one checked before.
  if (!S_ISCHR(opened.st_mode) || opened.st_rdev != before.st_rdev) {
    throw TConnectorError(TErrorKind::NotCharDevice, 0, subject, "it changed while opening");
  }
  // flock is what every process sees, root included; TIOCEXCL alone does not stop root.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // LOCK_NB turns a lock held elsewhere into this error instead of a wait. The lock is taken
    // before any setting is written, so a port that another holder has locked keeps its line
    // settings.
    if (errno == EWOULDBLOCK) {
      throw TConnectorError(TErrorKind::PortInUse, EWOULDBLOCK, subject);
    }
    ThrowErrno(TErrorKind::Exclusive, subject);
  }
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    // This read is also the test for a terminal: a character device such as /dev/null passes the
    // checks above and is refused here.
    if (const int err = errno; err == ENOTTY || err == EINVAL) {
      throw TConnectorError(TErrorKind::NotTerminal, err, subject);
    }
    ThrowErrno(TErrorKind::GetLine, subject);
  }
  if (::ioctl(fd, TIOCEXCL) != 0) {
    ThrowErrno(TErrorKind::Exclusive, subject);
  }

  const speed_t code = StandardSpeedCode(line.baud);
  ApplyLine(t, line, code);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    throw TConnectorError(TErrorKind::SetLine, err, subject, DescribeLine(line));
  }
  unsigned customIn = 0;
  unsigned customOut = 0;
  // A custom speed has to follow tcsetattr, which writes the speed held in t as well and would
  // replace it. SetSpeed reads the current state and changes only the speed, so the other settings
  // stay.
  if (code == 0) {
    if (int err = termios2::SetSpeed(fd, line.baud); err != 0) {
      throw TConnectorError(TErrorKind::SetSpeed, err, subject, std::to_string(line.baud));
    }
    if (int err = termios2::GetSpeed(fd, &customIn, &customOut); err != 0) {
      throw TConnectorError(TErrorKind::GetLine, err, subject);
    }
  }
  // tcsetattr succeeds when only some of the changes took, so check what the driver kept.
  termios got{};
  if (::tcgetattr(fd, &got) != 0) {
    ThrowErrno(TErrorKind::GetLine, subject);
  }
  if (std::string diff = Differences(got, line, code, customIn, customOut); !diff.empty()) {
    throw TConnectorError(TErrorKind::LineMismatch, 0, subject, diff);
  }
  ::tcflush(fd, TCIOFLUSH);

  int lines = 0;
  if (io.GetModemLines(fd, &lines) == 0) {
    port.hasModemLines_ = true;
    if (io.SetModemLines(fd, TIOCM_DTR, line.dtr) != 0) {
      ThrowErrno(TErrorKind::ModemLines, subject, line.dtr ? "raising DTR" : "lowering DTR");
    }
    // With the RTS/CTS handshake the driver drives RTS itself.
    if (!line.rtsCts && io.SetModemLines(fd, TIOCM_RTS, line.rts) != 0) {
      ThrowErrno(TErrorKind::ModemLines, subject, line.rts ? "raising RTS" : "lowering RTS");
    }
  } else if (errno != ENOTTY && errno != EINVAL) {
    // ENOTTY and EINVAL mean a line without modem control. The port is still usable then,
    // hasModemLines_ stays false and the DTR and RTS settings are not applied.
    ThrowErrno(TErrorKind::ModemLines, subject, "reading the line states");
  }
  return port;
}

TSerialPort::~TSerialPort() {
  // Members are destroyed after this body, so the descriptor is still open for the call.
  if (fd_.Valid()) {
    // TIOCEXCL outlives the descriptor on some drivers (a pty keeps it), so clear it.
    ::ioctl(fd_.Get(), TIOCNXCL);
  }
}

}  // namespace connector
