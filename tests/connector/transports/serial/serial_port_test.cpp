/*
 * Opens pseudo-terminals through TSerialPort::Open and checks the outcome from outside: termios,
 * ioctl and fcntl answers on the descriptors, or the kind, errno and text of the error that
 * ErrorOf catches. A port holds its device until the TSerialPort object is destroyed, so scopes
 * and temporaries decide when the next open of the same pty can succeed. The last test passes a
 * scripted line I/O instead of SystemLineIo(), because a pty has no modem lines to look at.
 */
#include "transports/serial/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>

#include "fixtures.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::ErrorOf;
using test::TPty;

// Only the speed is set. Everything else stays at the TLineSettings defaults, so a changed default
// reaches every test that starts from here.
TLineSettings Line8N1(unsigned baud = 9600) {
  TLineSettings line;
  line.baud = baud;
  return line;
}

TEST(SerialPortTest, OpensRawAtTheAskedSpeed) {
  TPty pty;
  TSerialPort port =
      TSerialPort::Open(pty.SlavePath(), pty.SlavePath(), Line8N1(115200), SystemLineIo());
  termios t{};
  ASSERT_EQ(tcgetattr(port.Fd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  // CSIZE masks a field of several bits, so the masked value is compared with CS8 instead of being
  // tested for non-zero.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  EXPECT_FALSE(port.HasModemLines());  // a pty has none, and that is not an error
}

TEST(SerialPortTest, CustomSpeedGoesThroughTermios2) {
  TPty pty;
  // Zero means that no B constant exists for this speed, which proves that the open below cannot
  // be using the standard table.
  EXPECT_EQ(StandardSpeedCode(250000), 0u);
  TSerialPort port =
      TSerialPort::Open(pty.SlavePath(), pty.SlavePath(), Line8N1(250000), SystemLineIo());
  EXPECT_GE(port.Fd(), 0);
}

TEST(SerialPortTest, SettingsThePtyDropsFailOpen) {
  TPty pty;
  TLineSettings line = Line8N1();
  line.dataBits = 7;
  line.parity = TParity::Even;
  // A Linux pty stays at 8 data bits without parity whatever is asked, so the difference shows
  // only when the settings are read back. The message has to give both sides, asked and kept.
  TConnectorError e =
      ErrorOf([&] { TSerialPort::Open(pty.SlavePath(), pty.SlavePath(), line, SystemLineIo()); });
  EXPECT_EQ(e.Kind(), TErrorKind::LineMismatch);
  std::string text = e.what();
  EXPECT_NE(text.find("asked for 7 data bits, even parity"), std::string::npos) << text;
  EXPECT_NE(text.find("kept 8 data bits, no parity"), std::string::npos) << text;
  // The failed open left the port free.
  EXPECT_NO_THROW(TSerialPort::Open(pty.SlavePath(), pty.SlavePath(), Line8N1(), SystemLineIo()));
}

TEST(SerialPortTest, CombinationsNoUartCanDoAreRefused) {
  TPty pty;
  const struct {
    int data;
    TStopBits stop;
    bool dtrDsr;
    const char* expected;
  } cases[] = {
      {8, TStopBits::OneAndHalf, false, "1.5 stop bits exist only with 5 data bits"},
      {5, TStopBits::Two, false, "choose 1.5"},
      {8, TStopBits::One, true, "DTR/DSR"},
  };
  // Each refusal has to be LineUnsupported, not the LineMismatch of a device that dropped a
  // setting. The last row is plain 8N1 apart from dtrDsr, so that flag alone causes it.
  for (const auto& c : cases) {
    TLineSettings line = Line8N1();
    line.dataBits = c.data;
    line.stopBits = c.stop;
    line.dtrDsr = c.dtrDsr;
    TConnectorError e =
        ErrorOf([&] { TSerialPort::Open(pty.SlavePath(), pty.SlavePath(), line, SystemLineIo()); });
    EXPECT_EQ(e.Kind(), TErrorKind::LineUnsupported);
    EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
  }
}

TEST(SerialPortTest, SecondOpenOfTheSamePortIsRefused) {
  TPty pty;
  // The first port needs a name: a temporary would be closed at the end of the statement and the
  // second open would succeed.
  TSerialPort first = TSerialPort::Open(pty.SlavePath(), "COM7 (" + pty.SlavePath() + ")",
                                        Line8N1(), SystemLineIo());
  TConnectorError e = ErrorOf([&] {
    TSerialPort::Open(pty.SlavePath(), "COM7 (" + pty.SlavePath() + ")", Line8N1(), SystemLineIo());
  });
  EXPECT_EQ(e.Kind(), TErrorKind::PortInUse);
  std::string text = e.what();
  EXPECT_NE(text.find("in use"), std::string::npos) << text;
  EXPECT_NE(text.find("another program (or another connection of this one) has"), std::string::npos)
      << text;
  EXPECT_NE(text.find("COM7"), std::string::npos) << text;
}

TEST(SerialPortTest, AnOpenPortIsExclusiveNonBlockingAndNotInherited) {
  TPty pty;
  int exclusive = -1;
  {
    TSerialPort port = TSerialPort::Open(pty.SlavePath(), "", Line8N1(), SystemLineIo());
    // The exclusive flag belongs to the terminal, not to one descriptor, so the fixture's own
    // slave descriptor can see it.
    ASSERT_EQ(::ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);  // other opens fail with EBUSY (but root's)
    EXPECT_NE(::fcntl(port.Fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(port.Fd(), F_GETFL) & O_NONBLOCK, 0);
  }
  // The variable still holds 1 from the check above, so the 0 expected next must come from this
  // call.
  ASSERT_EQ(::ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);  // a pty keeps it after the close unless it is cleared
}

TEST(SerialPortTest, PortIsFreeAgainAfterClose) {
  TPty pty;
  { TSerialPort first = TSerialPort::Open(pty.SlavePath(), "", Line8N1(), SystemLineIo()); }
  EXPECT_NO_THROW(TSerialPort::Open(pty.SlavePath(), "", Line8N1(), SystemLineIo()));
}

TEST(SerialPortTest, OnlyCharacterDevicesThatAreTerminalsOpen) {
  test::TTempDir dir;
  std::string file = dir.Write("plain", "x");
  std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    TErrorKind kind;
    int err;
  } cases[] = {
      {dir.Path() + "/missing", TErrorKind::OpenDevice, ENOENT},
      {file, TErrorKind::NotCharDevice, 0},
      {dir.Path(), TErrorKind::NotCharDevice, 0},
      {fifo, TErrorKind::NotCharDevice, 0},  // and it must not block
      {"/dev/null", TErrorKind::NotTerminal, ENOTTY},
  };
  // An errno of 0 marks a refusal by file type, where no system call failed. /dev/null is a
  // character device, so it passes that check and fails only as a terminal, with ENOTTY.
  for (const auto& c : cases) {
    TConnectorError e =
        ErrorOf([&] { TSerialPort::Open(c.path, c.path, Line8N1(), SystemLineIo()); });
    EXPECT_EQ(e.Kind(), c.kind) << c.path << ": " << e.what();
    EXPECT_EQ(e.Errno(), c.err) << c.path;
    EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
  }
}

TEST(SerialPortTest, DtrAndRtsStartAsTheDefaultsSay) {
  TPty pty;
  test::TScriptedLineIo io;
  io.EnableModemLines(0);
  TLineSettings line = Line8N1();
  line.dtr = true;
  line.rts = false;
  {
    TSerialPort port = TSerialPort::Open(pty.SlavePath(), "", line, io);
    EXPECT_TRUE(port.HasModemLines());
    // Equality, not a mask test: RTS must be off as well as DTR on.
    EXPECT_EQ(io.OutputLines(), TIOCM_DTR);
  }
  // Starting with DTR already on, the second open has to lower that line as well as raise RTS.
  io.EnableModemLines(TIOCM_DTR);
  line.dtr = false;
  line.rts = true;
  TSerialPort port = TSerialPort::Open(pty.SlavePath(), "", line, io);
  EXPECT_EQ(io.OutputLines(), TIOCM_RTS);
}

}  // namespace
}  // namespace connector
