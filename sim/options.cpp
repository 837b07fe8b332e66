/*
 * Reads the argument list from left to right in one pass and holds the help text. Each argument is
 * split into a name and an optional value, the value is checked, and the outcome either goes into
 * the options or ends the parse with an error text. Nothing is printed and the process is not
 * ended here: the action in the result tells the caller what to do. A refusal goes through Fail,
 * which starts from a new result, so options read before the mistake are back at their defaults.
 */
#include "options.h"

#include <charconv>
#include <string_view>

namespace {

// One hour: 60 * 60 * 1000 ms. The refusal text for --interval is built from it, so the two stay
// in step.
constexpr int kMaxIntervalMs = 3'600'000;

// Digits only, no sign or blank, within [low, high].
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  // from_chars by itself takes a leading minus, so "-0" would pass as 0; this test refuses it, as
  // it does "+5", " 5" and "80x".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits alone can still be too many for an int: "99999999999" sets ec and leaves value at 0,
  // which the range check would accept as a port.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

TParsedCommandLine Fail(std::string why) {
  TParsedCommandLine result;
  result.action = TParsedCommandLine::TAction::Fail;
  result.error = std::move(why);
  return result;
}

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TParsedCommandLine result;
  TSimOptions& options = result.options;
  for (size_t i = 0; i < args.size(); ++i) {
    // These views point into args, which is not changed here, so name stays valid when ++i below
    // moves on to the value.
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    // Split at the first '=' only, so "--link=/tmp/a=b" gives the path "/tmp/a=b". "--link=" gives
    // a value that is present but empty, which is not the same as a missing one.
    if (size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    }
    // A branch below that reads *value needs its name in this list; otherwise value may hold
    // nothing there.
    const bool takesValue = name == "--tcp" || name == "--link" || name == "--interval";
    if (takesValue && !value) {
      if (i + 1 == args.size()) {
        return Fail(std::string(name) + " needs a value");
      }
      // The next argument is taken whatever it looks like: after "--link --once" the path is
      // "--once" and the option once stays false.
      value = args[++i];
    } else if (!takesValue && value) {
      return Fail(std::string(name) + " takes no value");
    }

    // Help and version end the parse where they stand: "--help --bad" shows the help, while "--bad
    // --help" is refused at its first argument.
    if (name == "--help" || name == "-h") {
      result.action = TParsedCommandLine::TAction::ShowHelp;
      return result;
    } else if (name == "--version") {
      result.action = TParsedCommandLine::TAction::ShowVersion;
      return result;
    } else if (name == "--tcp") {
      options.tcpPort = ParseNumber(*value, 0, 65535);
      // Tests whether a number is there, not its value, since port 0 is a valid request.
      if (!options.tcpPort) {
        return Fail("--tcp wants a port number from 0 to 65535, not \"" + *value + "\"");
      }
    } else if (name == "--link") {
      // An empty linkPath means that no link is wanted, so an empty value is refused here instead
      // of being taken as that.
      if (value->empty()) {
        return Fail("--link wants a path");
      }
      options.linkPath = *value;
    } else if (name == "--interval") {
      std::optional<int> ms = ParseNumber(*value, 0, kMaxIntervalMs);
      if (!ms) {
        return Fail("--interval wants milliseconds from 0 to " + std::to_string(kMaxIntervalMs) +
                    ", not \"" + *value + "\"");
      }
      options.intervalMs = *ms;
    } else if (name == "--once") {
      options.once = true;
    } else if (name == "--no-echo") {
      options.echo = false;
    } else {
      return Fail("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  // Looked at after the loop so that the order of the two options does not matter. "--tcp 0"
  // counts as well, because tcpPort then holds a value.
  if (options.tcpPort && !options.linkPath.empty()) {
    return Fail("--link names a pty, so it does not go with --tcp");
  }
  return result;
}

// The figures in the text are typed in: 1500 follows TSimOptions::intervalMs, 300 ms
// TServer::kPauseMs and 64 KiB TServer::kOutboxLimit. A change to one of those needs a change
// here.
std::string HelpText() {
  return R"(Usage: vornic-sim [--tcp PORT] [--link PATH] [--interval MS] [--once] [--no-echo]
       vornic-sim --help | --version

A simulated line-oriented instrument for trying out and testing the connector.

Where it serves:
  (default)       on a new pty; the first line on stdout is the path of its slave
                  (e.g. /dev/pts/7), the device a client opens
  --tcp PORT      on 127.0.0.1:PORT instead; 0 lets the system pick a free port.
                  The first line on stdout is the port number
  --link PATH     also make PATH a symbolic link to the pty's slave; removed at exit.
                  An existing symbolic link there is replaced, anything else is refused

What it does with a peer:
  Every byte received is echoed back at once (unless --no-echo). A line ends at CR,
  LF or CR LF (one ending), or after 300 ms without input when it holds a command or
  arrived in one piece, as a program that sends no line end writes it. After the echo
  of a line's ending comes the answer, on a line of its own and ended by CR LF:
    *IDN?         the instrument's identification
    MEAS?         the present reading, e.g. "+5.0312 V"; it changes with every reading
    HELP?         the list of commands
  Commands are case-insensitive and may have blanks around them. An empty line gets no
  answer; anything else gets "ERROR unknown command: ...", and a line longer than 256
  bytes "ERROR line too long".
  --interval MS   send a reading unasked every MS milliseconds while a peer is there
                  (default 1500, more than the connector's shipped second of quiet,
                  so that each reading arrives as an event of its own; 0 sends none).
                  It starts on a line of its own, so a half-typed line gets a CR LF
                  before it
  When the peer does not read, output is held (up to 64 KiB) and input waits; readings
  sent unasked are skipped meanwhile.

One peer at a time:
  pty             a peer is whoever holds the slave open. When the last one closes it,
                  unread output is dropped, the line is made raw and non-exclusive again
                  for the next peer; should that fail (the slave left exclusive for a user
                  without the right to undo it), a new pty takes its place, --link is
                  pointed at it and its path is printed as a new line on stdout
  --tcp           the first connection is the peer; more connections meanwhile are
                  closed at once
  --once          end when the first peer leaves, instead of waiting for the next

Ending:
  SIGINT, SIGTERM and SIGHUP end it cleanly (exit status 0), as does a peer leaving with
  --once. It removes its link and closes what it opened. Exit status 1 means it could not
  set up or keep serving (the reason is on stderr), 2 a bad command line.
)";
}
