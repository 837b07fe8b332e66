#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "usage_error.h"

namespace cli {

namespace {

constexpr int kHelp = 'h';
constexpr int kVersion = 'V';
constexpr int kFirstRow = 0x200;

const char kExitStatusHelp[] =
    "Exit status:\n"
    "  0    success (also when --count or --duration ends a listen)\n"
    "  1    the device or the link failed (the control's text is on stderr), or\n"
    "       standard output could not be written\n"
    "  2    a usage error\n"
    "  130  a listen ended by SIGINT (Ctrl+C), 143 by SIGTERM, after every frame\n"
    "       received before it was printed\n";

std::vector<option> LongOptions(const std::vector<TOption>& rows) {
  std::vector<option> longs;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int has = rows[i].value == TOption::kNone       ? no_argument
                    : rows[i].value == TOption::kRequired ? required_argument
                                                          : optional_argument;
    longs.push_back({rows[i].name, has, nullptr, kFirstRow + static_cast<int>(i)});
  }
  longs.push_back({"help", no_argument, nullptr, kHelp});
  longs.push_back({"version", no_argument, nullptr, kVersion});
  longs.push_back({nullptr, 0, nullptr, 0});
  return longs;
}

constexpr std::size_t kHelpColumn = 30;
constexpr std::size_t kHelpWidth = 88;

// `text` broken at blanks so that, starting at column `column`, its lines end by
// kHelpWidth; the lines after the first begin at kHelpColumn.
std::string Wrapped(std::string_view text, std::size_t column) {
  std::string out;
  while (column + text.size() > kHelpWidth) {
    const std::size_t room = kHelpWidth > column ? kHelpWidth - column : 0;
    const std::size_t cut = text.rfind(' ', room);
    if (cut == std::string_view::npos || cut == 0) {
      break;
    }
    out += std::string(text.substr(0, cut)) + "\n" + std::string(kHelpColumn, ' ');
    text.remove_prefix(cut + 1);
    column = kHelpColumn;
  }
  return out + std::string(text);
}

// What getopt_long refused, as a sentence; `at` is the argument it stopped at.
std::string Refusal(int code, const char* at, const std::vector<TOption>& rows) {
  std::string written = at != nullptr ? at : "";
  if (code == ':') {
    return "the option " + written.substr(0, written.find('=')) + " needs a value";
  }
  if (optopt >= kFirstRow && optopt < kFirstRow + static_cast<int>(rows.size())) {
    return "the option --" + std::string(rows[static_cast<std::size_t>(optopt - kFirstRow)].name) +
           " takes no value";
  }
  if (optopt != 0) {
    return std::string("unknown option -") + static_cast<char>(optopt);
  }
  return "unknown option " + written.substr(0, written.find('='));
}

// The names of the arguments from the `given`th up to the last one required.
std::string MissingNames(const TCommandSyntax& syntax, std::size_t given) {
  std::vector<std::string> names;
  const std::string all = syntax.arguments;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find(' ', at), all.size());
    names.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  std::string missing;
  for (std::size_t i = given; i < syntax.minArgs && i < names.size(); ++i) {
    missing += (missing.empty() ? "" : " ") + names[i];
  }
  return missing;
}

}  // namespace

TParsed ParseCommandLine(const TCommandSyntax& syntax, const std::vector<TOption>& rows, int argc,
                         char** argv) {
  const std::vector<option> longs = LongOptions(rows);
  TParsed parsed;
  std::string bareOptional;  // "--timestamps iso": the option and the word after it
  opterr = 0;
  optind = 0;  // a full reset, in case anything parsed before
  for (;;) {
    const int code = getopt_long(argc, argv, ":hV", longs.data(), nullptr);
    if (code == -1) {
      break;
    }
    if (code == kHelp) {
      parsed.help = true;
    } else if (code == kVersion) {
      parsed.version = true;
    } else if (code >= kFirstRow && code < kFirstRow + static_cast<int>(rows.size())) {
      const TOption& row = rows[static_cast<std::size_t>(code - kFirstRow)];
      if (row.value == TOption::kOptional && optarg == nullptr && optind < argc &&
          argv[optind][0] != '-' && bareOptional.empty()) {
        bareOptional = std::string("--") + row.name + "=" + argv[optind];
      }
      row.take(optarg);
    } else {
      throw TUsageError(Refusal(code, argv[optind - 1], rows));
    }
  }
  parsed.args.assign(argv + optind, argv + argc);
  if (parsed.help || parsed.version) {
    return parsed;
  }
  if (parsed.args.size() < syntax.minArgs) {
    throw TUsageError("missing " + MissingNames(syntax, parsed.args.size()));
  }
  if (parsed.args.size() > syntax.maxArgs) {
    throw TUsageError("unexpected argument '" + parsed.args[syntax.maxArgs] + "'" +
                      (bareOptional.empty() ? ""
                                            : " (an option's optional value follows an '=', "
                                              "as in " +
                                                  bareOptional + ")"));
  }
  return parsed;
}

std::string UsageLine(const TCommandSyntax& syntax, bool hasOptions) {
  std::string line = std::string("usage: vornic ") + syntax.name;
  if (syntax.arguments[0] != '\0') {
    line += std::string(" ") + syntax.arguments;
  }
  line += hasOptions ? " [OPTION]...\n" : "\n";
  return line + "Try 'vornic " + syntax.name + " --help' for more.\n";
}

std::string HelpText(const TCommandSyntax& syntax, const std::vector<TOption>& rows,
                     const std::string& more) {
  std::string text = std::string("usage: vornic ") + syntax.name;
  if (syntax.arguments[0] != '\0') {
    text += std::string(" ") + syntax.arguments;
  }
  text += " [OPTION]...\n" + std::string(syntax.summary) + "\n";
  if (std::string_view(syntax.arguments).starts_with("DEVICE")) {
    text += std::string("\n") + kDeviceForms;
  }
  if (!more.empty()) {
    text += "\n" + more;
  }
  text += "\nOptions:\n";
  auto row = [&](std::string left, const char* help) {
    left = "  --" + left;
    text += left + std::string(left.size() < kHelpColumn ? kHelpColumn - left.size() : 1, ' ') +
            Wrapped(help, std::max(left.size(), kHelpColumn)) + "\n";
  };
  for (const TOption& o : rows) {
    std::string left = o.name;
    if (o.value == TOption::kRequired) {
      left += std::string(" ") + o.arg;
    } else if (o.value == TOption::kOptional) {
      left += std::string("[=") + o.arg + "]";
    }
    row(left, o.help);
  }
  row("help, -h", "show this help and exit");
  row("version, -V", "show the version and exit");
  return text + "\n" + kExitStatusHelp;
}

long WholeNumber(const char* text, const std::string& what, long min, long max) {
  errno = 0;
  char* end = nullptr;
  const long value = text != nullptr ? std::strtol(text, &end, 10) : 0;
  if (text == nullptr || *text == '\0' || *end != '\0' || errno != 0 || value < min ||
      value > max) {
    throw TUsageError(what + ": '" + (text != nullptr ? text : "") +
                      "' is not a whole number from " + std::to_string(min) + " to " +
                      std::to_string(max));
  }
  return value;
}

double Seconds(const char* text, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  const double value = text != nullptr ? std::strtod(text, &end) : 0;
  constexpr double kMax = 365.0 * 24 * 3600;
  if (text == nullptr || *text == '\0' || *end != '\0' || errno != 0 || !std::isfinite(value) ||
      value < 0 || value > kMax) {
    throw TUsageError(what + ": '" + (text != nullptr ? text : "") +
                      "' is not a number of seconds from 0 to a year");
  }
  return value;
}

}  // namespace cli
