#include "command_line.h"

#include <getopt.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: vornic-demo\n"
    "       vornic-demo --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Opens the demo window of the Vornic connector control, set for the serial port COM1\n"
    "at 9600 baud, 8 data bits, 1 stop bit, no parity; its configuration dialog changes\n"
    "the device or makes it a TCP client or server. The program takes no arguments.\n"
    "\n"
    "  -h, --help      show this and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "The window needs a display: DISPLAY (X11) or WAYLAND_DISPLAY. COMn stands for the\n"
    "device in the variable VORNIC_DEVICE_COMn, else for the one a line COMn=/path gives in\n"
    "~/.config/vornic/devices (under XDG_CONFIG_HOME when set), else for /dev/ttyS(n-1).\n"
    "VORNIC_COM_REGISTRY names the folders to find the control in (for a build tree).\n"
    "\n"
    "Exit status: 0 when the window was closed, 1 when it could not be made (no display,\n"
    "or the control not installed), 2 a bad command line. See vornic-demo(1).\n";

// Help and version go to stdout; one that cannot take them is a failure.
int Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("vornic-demo: writing to stdout");
    return 1;
  }
  return 0;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "vornic-demo: %s\n%sTry 'vornic-demo --help'.\n", why.c_str(), kUsage);
  return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv) {
  static const option kLong[] = {
      {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {}};
  opterr = 0;
  // "+": stop at the first operand, which is refused below rather than reordered.
  switch (getopt_long(argc, argv, "+hV", kLong, nullptr)) {
    case -1:
      break;
    case 'h':
      return Print(std::string(kUsage) + kHelp);
    case 'V':
      return Print(std::string("vornic-demo ") + VORNIC_VERSION + "\n");
    default: {
      const std::string word = argv[optind - 1];
      return Refuse(optopt != 0 && !word.starts_with("--")
                        ? "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'"
                        : "unknown option '" + word.substr(0, word.find('=')) + "'");
    }
  }
  if (optind < argc) {
    return Refuse("takes no arguments, not '" + std::string(argv[optind]) +
                  "' (the device is chosen in the window's configuration dialog)");
  }
  return std::nullopt;
}
