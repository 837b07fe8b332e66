// A command's options and arguments, parsed with getopt_long from one table of rows: each
// command puts its own rows after the shared ones, and a row says how it is shown in the
// help and what it does with its value. --help and --version are every command's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

struct TOption {
  enum TValue { kNone, kRequired, kOptional };
  const char* name;  // the long name, without the dashes
  TValue value;      // whether it takes a value
  const char* arg;   // the value's name in the help ("N", "SECONDS"), or null
  const char* help;  // one line, for --help
  // Takes the value (null when none was given); throws TUsageError for a bad one.
  std::function<void(const char* value)> take;
};

struct TCommandSyntax {
  const char* name;       // "listen"
  const char* arguments;  // "DEVICE COUNT", as the usage shows them
  std::size_t minArgs;
  std::size_t maxArgs;
  const char* summary;  // one line about what it does
};

struct TParsed {
  bool help = false;
  bool version = false;
  std::vector<std::string> args;
};

// Parses argv (argv[0] is the command's name) against the rows; throws TUsageError for an
// unknown option, a missing value, a bad value or a wrong number of arguments.
TParsed ParseCommandLine(const TCommandSyntax& syntax, const std::vector<TOption>& options,
                         int argc, char** argv);

// What DEVICE may be, for the help texts.
inline constexpr char kDeviceForms[] =
    "DEVICE is COMn (see 'vornic resolve'), a path such as /dev/ttyUSB0 or\n"
    "/dev/serial/by-id/..., rfc2217://HOST:PORT (a serial port on another machine),\n"
    "tcp://HOST:PORT (a TCP client) or tcp-listen://[HOST]:PORT (a TCP server that\n"
    "waits for a peer).\n";

// "usage: vornic listen DEVICE [OPTION]..." and the line after it.
std::string UsageLine(const TCommandSyntax& syntax, bool hasOptions);
// The whole --help text: usage, summary, the rows, the exit status.
std::string HelpText(const TCommandSyntax& syntax, const std::vector<TOption>& options,
                     const std::string& more = {});

// Values of options and arguments, checked; each throws TUsageError naming `what`.
long WholeNumber(const char* text, const std::string& what, long min, long max);
double Seconds(const char* text, const std::string& what);

}  // namespace cli
