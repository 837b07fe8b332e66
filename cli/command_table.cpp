// The command table: which word runs which command.
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "command_runner.h"
#include "commands.h"
#include "exit_status.h"
#include "options.h"

namespace cli {

namespace {

// `synopsis` is the whole help line after "vornic", description included; `run` gets an argv whose
// first element is the command's name.
struct TCommandEntry {
  const char* name;
  const char* synopsis;
  int (*run)(int argc, char** argv);
};

// Both the dispatch and the help text walk this table, so a new entry appears in both, in this
// order. The spaces inside each synopsis align the descriptions by hand.
constexpr TCommandEntry kCommands[] = {
    {"ports", "ports [--json]                   the serial ports, as the dialog lists them",
     RunPorts},
    {"resolve", "resolve [NAME]                   what NAME, or each mapped name, stands for",
     RunResolve},
    {"read", "read DEVICE COUNT                read up to COUNT bytes", RunRead},
    {"write", "write DEVICE TEXT                send TEXT (escapes as \\x0d\\x0a)", RunWrite},
    {"listen", "listen DEVICE                    one line per frame received", RunListen},
    {"check", "check DEVICE                     open, report the line's settings, close", RunCheck},
};

constexpr char kUsage[] = "usage: vornic COMMAND [ARGUMENT]... [OPTION]...\n";

std::string Overview() {
  std::string text =
      std::string(kUsage) + "The Vornic connector control from the command line.\n\nCommands:\n";
  for (const TCommandEntry& c : kCommands) {
    text += std::string("  vornic ") + c.synopsis + "\n";
  }
  return text + "\n" + kDeviceForms +
         "'vornic COMMAND --help' (or 'vornic help COMMAND') shows a command's options.\n"
         "Exit status: 0 success, 1 the device or link failed, 2 a usage error,\n"
         "130 and 143 a listen ended by SIGINT or SIGTERM.\n";
}

// Matches the whole word, case included, with no abbreviations; nullptr means there is no such
// command.
const TCommandEntry* Find(const std::string& word) {
  for (const TCommandEntry& c : kCommands) {
    if (word == c.name) {
      return &c;
    }
  }
  return nullptr;
}

// A leading dash only changes the wording: "--foo" is reported as an unknown option, "foo" as an
// unknown command.
int Unknown(const std::string& word) {
  std::fprintf(stderr, "vornic: unknown %s '%s'\n", word.starts_with("-") ? "option" : "command",
               word.c_str());
  std::fputs(kUsage, stderr);
  std::fputs("Try 'vornic --help' for the commands.\n", stderr);
  return kExitUsage;
}

// The help or the version on stdout; exit 1 when it cannot be written.
int Answer(const std::string& text) {
  // The command table calls this outside RunCommand, so the exception from WriteOut has to be
  // caught here.
  try {
    WriteOut(text);
    return kExitOk;
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "vornic: %s\n", e.what());
    return kExitFailed;
  }
}

// "vornic help read" is "vornic read --help".
int HelpOf(const std::string& word) {
  const TCommandEntry* c = Find(word);
  if (c == nullptr) {
    return Unknown(word);
  }
  // `run` takes mutable strings, hence the local copies. They outlive the call, and the null after
  // the two arguments ends the array as it does in main's argv.
  std::string name = c->name;
  char help[] = "--help";
  char* args[] = {name.data(), help, nullptr};
  return c->run(2, args);
}

}  // namespace

int RunVornic(int argc, char** argv) {
  // Without a command the overview is an error message, so it goes to stderr with kExitUsage; when
  // asked for, it goes to stdout through Answer.
  if (argc < 2) {
    std::fputs(Overview().c_str(), stderr);
    return kExitUsage;
  }
  const std::string word = argv[1];
  // Words after the second are ignored: "help read write" shows the help of read. A bare "help"
  // falls through to the overview.
  if (word == "help" && argc > 2) {
    return HelpOf(argv[2]);
  }
  if (word == "--help" || word == "-h" || word == "help") {
    return Answer(Overview());
  }
  if (word == "--version" || word == "-V") {
    return Answer("vornic " VORNIC_VERSION "\n");
  }
  if (const TCommandEntry* c = Find(word)) {
    // Drops the program's name: for "vornic read DEVICE 10", argc goes from 4 to 3 and argv[0]
    // becomes "read".
    return c->run(argc - 1, argv + 1);
  }
  return Unknown(word);
}

}  // namespace cli
