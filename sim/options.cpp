/*
 * Turns the command line into a TParsedCommandLine by way of getopt_long. The short option string,
 * the long option table and the lookup of returned codes all come from one table, kOptions, whose
 * rows also carry the function that checks and stores a value. ParseCommandLine applies the rows
 * to one result as the options arrive, and checks combinations once all are in. The first refusal
 * ends the parse and is returned as text, so printing and exit statuses are left to the caller.
 * getopt_long keeps its state in globals, so two parses must not run at the same time.
 */
#include "options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

namespace {

// One hour: 60 * 60 * 1000 ms.
constexpr int kMaxIntervalMs = 3'600'000;

// Digits only, no sign or blank, within [low, high].
std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  // from_chars alone would accept a leading minus, so the characters are checked first.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for an int, such as 99999999999, passes the digit test and is caught here
  // through ec.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Takes one option's value into the options; the text is why it was refused, empty when not.
using TApply = std::string (*)(TParsedCommandLine& result, const std::string& value);

// One row of kOptions. When takesValue is false, apply is handed an empty string. A new row is
// enough for an option to be parsed, but the usage and help texts are written separately.
struct TOption {
  const char* longName;
  char shortName;
  bool takesValue;
  TApply apply;
};

std::string ApplyTcp(TParsedCommandLine& result, const std::string& value) {
  // Stored before it is tested, so a refused value leaves tcpPort empty. The test asks whether
  // there is a number, not whether it is nonzero, because port 0 is a valid choice.
  result.options.tcpPort = ParseNumber(value, 0, 65535);
  if (!result.options.tcpPort) {
    return "--tcp wants a port number from 0 to 65535, not \"" + value + "\"";
  }
  return {};
}

std::string ApplyLink(TParsedCommandLine& result, const std::string& value) {
  // An empty linkPath means that no link was asked for, so "--link=" has to be refused instead of
  // stored.
  if (value.empty()) {
    return "--link wants a path";
  }
  result.options.linkPath = value;
  return {};
}

std::string ApplyInterval(TParsedCommandLine& result, const std::string& value) {
  std::optional<int> ms = ParseNumber(value, 0, kMaxIntervalMs);
  if (!ms) {
    return "--interval wants milliseconds from 0 to " + std::to_string(kMaxIntervalMs) +
           ", not \"" + value + "\"";
  }
  result.options.intervalMs = *ms;
  return {};
}

std::string ApplyReplay(TParsedCommandLine& result, const std::string& value) {
  // An empty replayPath means no replay, both to the checks in ParseCommandLine() and to Serve(),
  // so an empty value would silently start the instrument instead.
  if (value.empty()) {
    return "--replay wants the path of a recording";
  }
  result.options.replayPath = value;
  return {};
}

std::string ApplySpeed(TParsedCommandLine& result, const std::string& value) {
  // 0 is how "max" is stored. A typed 0 is below 0.001 and is refused, so the word is the only way
  // to get it.
  if (value == "max") {
    result.options.speed = 0;
    return {};
  }
  double speed = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), speed);
  // The comparisons are negated so that NaN, which from_chars reads from "nan", is refused: it
  // compares false with both limits. Infinity fails the upper one.
  if (ec != std::errc() || end != value.data() + value.size() || !(speed >= 0.001) ||
      !(speed <= 1000)) {
    return "--speed wants a factor from 0.001 to 1000 or \"max\", not \"" + value + "\"";
  }
  result.options.speed = speed;
  return {};
}

// The options in the order the help lists them. A row's short name, or 256 + its index when
// it has none, is what getopt_long returns for it.
const TOption kOptions[] = {
    {"tcp", 't', true, ApplyTcp},
    {"link", 'l', true, ApplyLink},
    {"interval", 'i', true, ApplyInterval},
    {"once", 'o', false,
     [](TParsedCommandLine& result, const std::string&) {
       result.options.once = true;
       return std::string();
     }},
    {"no-echo", 'n', false,
     [](TParsedCommandLine& result, const std::string&) {
       result.options.echo = false;
       return std::string();
     }},
    {"replay", 'r', true, ApplyReplay},
    {"speed", 's', true, ApplySpeed},
    {"expect", 'e', false,
     [](TParsedCommandLine& result, const std::string&) {
       result.options.expect = true;
       return std::string();
     }},
    {"help", 'h', false,
     [](TParsedCommandLine& result, const std::string&) {
       // Only marks the action; ParseCommandLine() sees that it is no longer Serve and returns at
       // once, and main() prints the text.
       result.action = TParsedCommandLine::TAction::ShowHelp;
       return std::string();
     }},
    {"version", 'V', false,
     [](TParsedCommandLine& result, const std::string&) {
       result.action = TParsedCommandLine::TAction::ShowVersion;
       return std::string();
     }},
};

// Codes from 256 up cannot equal a character, so a row without a short name still gets a code of
// its own. "-t" and "--tcp" both give 't'.
int OptionCode(size_t index) {
  const char shortName = kOptions[index].shortName;
  return shortName ? shortName : 256 + static_cast<int>(index);
}

// Also returns null for '?' and ':', with which getopt_long reports a refusal. The parse loop
// relies on that, so neither may become a short name.
const TOption* FindOption(int code) {
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    if (OptionCode(i) == code) {
      return &kOptions[i];
    }
  }
  return nullptr;
}

// "+" stops at the first operand instead of reordering; ":" tells a missing value apart from
// an unknown option.
std::string ShortOptions() {
  // The present table gives "+:t:l:i:onr:s:ehV", where a colon after a letter marks an option that
  // takes a value.
  std::string text = "+:";
  for (const TOption& option : kOptions) {
    if (option.shortName) {
      text += option.shortName;
      text += option.takesValue ? ":" : "";
    }
  }
  return text;
}

std::vector<option> LongOptions() {
  std::vector<option> table;
  for (size_t i = 0; i < std::size(kOptions); ++i) {
    // With a null flag pointer getopt_long returns the code itself, so the long and short forms of
    // an option reach the same row.
    table.push_back({kOptions[i].longName, kOptions[i].takesValue ? required_argument : no_argument,
                     nullptr, OptionCode(i)});
  }
  // getopt_long is given no count and stops at an entry of zeros.
  table.push_back({});
  return table;
}

// Starts from a fresh result, so options already applied are not passed on with the refusal.
TParsedCommandLine Fail(std::string why) {
  TParsedCommandLine result;
  result.action = TParsedCommandLine::TAction::Fail;
  result.error = std::move(why);
  return result;
}

// The option as the user wrote it, without any "=value": "--tcp" or "-t".
std::string WrittenName(const char* word, int code) {
  std::string_view text = word;
  if (text.starts_with("--")) {
    // "--foo=3" gives "--foo". Without a '=' find returns npos, and substr then keeps the whole
    // word.
    return std::string(text.substr(0, text.find('=')));
  }
  return std::string("-") + static_cast<char>(code);
}

// What getopt_long refused, in words. optopt holds the option's code, or 0 for an unknown
// or ambiguous long option.
std::string Refusal(int returned, const char* word) {
  const TOption* known = optopt ? FindOption(optopt) : nullptr;
  // The long name is used whichever form was typed: a last word of "-t" is answered with "--tcp
  // needs a value".
  if (returned == ':' && known) {
    return "--" + std::string(known->longName) + " needs a value";
  }
  // A known long option refused for another reason was given a value it does not take: for
  // "--once=1" optopt holds 'o'.
  if (known && std::string_view(word).starts_with("--")) {
    return "--" + std::string(known->longName) + " takes no value";
  }
  return "unknown argument \"" + WrittenName(word, optopt) + "\"";
}

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  // getopt_long wants a mutable argv with the program's name first, and keeps its place in
  // globals: optind = 0 starts it afresh for each command line.
  std::vector<std::string> words = args;
  // argv points into the strings of words, so words must not grow or change for as long as
  // getopt_long uses argv.
  std::vector<char*> argv{const_cast<char*>("vornic-sim")};
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // The closing null pointer is not counted.
  const int argc = static_cast<int>(argv.size()) - 1;
  const std::string shortOptions = ShortOptions();
  const std::vector<option> longOptions = LongOptions();
  optind = 0;
  // Keeps getopt_long from printing messages of its own; Refusal() words them instead.
  opterr = 0;

  TParsedCommandLine result;
  for (;;) {
    const int code =
        getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) {
      break;
    }
    const TOption* option = FindOption(code);
    if (!option) {
      return Fail(Refusal(code, argv[optind - 1]));
    }
    // optarg is null for an option without a value, and a std::string must not be made from a null
    // pointer.
    if (std::string why = option->apply(result, optarg ? optarg : ""); !why.empty()) {
      return Fail(std::move(why));
    }
    // Help and version win over whatever follows them: "--help --bogus" shows the help, while
    // "--bogus --help" is refused. The checks after the loop are skipped as well.
    if (result.action != TParsedCommandLine::TAction::Serve) {
      return result;
    }
  }
  // The simulator takes no operands, also none after "--".
  if (optind < argc) {
    return Fail("unknown argument \"" + std::string(argv[optind]) + "\"");
  }
  // Checked after the loop so that the order of the options does not matter. Speed counts as given
  // when it differs from its default, so "--speed 1" without a replay passes. If both options are
  // there, the message names --expect.
  if (result.options.replayPath.empty() && (result.options.expect || result.options.speed != 1.0)) {
    return Fail(std::string(result.options.expect ? "--expect" : "--speed") +
                " goes with --replay FILE");
  }
  // Asks whether a port was given, so "--tcp 0" conflicts with --link too.
  if (result.options.tcpPort && !result.options.linkPath.empty()) {
    return Fail("--link names a pty, so it does not go with --tcp");
  }
  return result;
}

// The text ends with a line break, which main() needs because it prints its "Try" line directly
// after it.
std::string UsageText() {
  return R"(Usage: vornic-sim [--tcp PORT] [--link PATH] [--interval MS] [--once] [--no-echo]
       vornic-sim [--tcp PORT] [--link PATH] --replay FILE [--speed X|max] [--expect]
       vornic-sim --help | --version
)";
}

// Defaults and limits are written out here by hand and must change together with the code: 1500 ms
// with TSimOptions, 256 bytes with TInstrument::kMaxLine, 0.001 to 1000 with ApplySpeed(). The raw
// string opens with a line break, which leaves a blank line below the usage.
std::string HelpText() {
  return UsageText() + R"(
A simulated line-oriented instrument for trying out and testing the connector.

Where it serves:
  (default)       on a new pty; the first line on stdout is the path of its slave
                  (e.g. /dev/pts/7), the device a client opens
  -t, --tcp PORT  on 127.0.0.1:PORT instead; 0 lets the system pick a free port.
                  The first line on stdout is the port number
  -l, --link PATH also make PATH a symbolic link to the pty's slave; removed at exit.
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
  -i, --interval MS
                  send a reading unasked every MS milliseconds while a peer is there
                  (default 1500, more than the connector's shipped second of quiet,
                  so that each reading arrives as an event of its own; 0 sends none).
                  It starts on a line of its own, so a half-typed line gets a CR LF
                  before it
  -n, --no-echo   do not echo what is received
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
  -o, --once      end when the first peer leaves, instead of waiting for the next

Playing a recording back (a session the connector recorded, see "Record and replay"
in the README):
  -r, --replay FILE
                  be the device of the recording instead of the instrument: once the
                  first peer is there (on a pty: has opened the slave and set its line
                  up), send it what the host received, at the recorded times; then wait
                  for the peer to leave, and end. Modem-line changes in the recording
                  cannot be carried by a pty or a TCP port: each is told on stderr
  -s, --speed X   play X times as fast as recorded (0.001 to 1000; default 1), or
                  "max": as fast as the peer takes it
  -e, --expect    each chunk the host sent in the recording must come from the peer
                  before the replay goes on; the first byte that differs ends it with its
                  offset (counted over all the host sent) and both bytes on stderr, and
                  exit status 1, as does a peer that leaves before the replay is over

  -h, --help      show this and exit;  -V, --version  show the version and exit

A value follows its option as "--tcp 80", "--tcp=80", "-t 80" or "-t80"; short options
without a value go together ("-on"); "--" ends the options. Long options may be
shortened while they stay unambiguous.

Ending:
  SIGINT, SIGTERM and SIGHUP end it cleanly (exit status 0), as does a peer leaving with
  --once. It removes its link and closes what it opened. Exit status 1 means it could not
  set up or keep serving, or a replay did not go as recorded (the reason is on stderr),
  2 a bad command line.
)";
}
