/*
 * Turns the text of the devices file into COMn mappings and into problems that say which line is
 * wrong and why. TLineReader hands out bounded lines, ParseLine sorts each into a mapping, a
 * problem or nothing, and EachLine stamps problems with path and line number before passing them
 * on. LookUpInDeviceMap stops at the line that settles one name, while ReadDeviceMapContent reads
 * to the end; both let a name's first line decide, so they agree. OpenDeviceMapFile comes before
 * either when the text is in a file.
 */
#include "settings/device_map.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>
#include <variant>

#include "settings/remote_url.h"

namespace connector {

namespace {

constexpr std::size_t kQuoteBytes = 60;

// Reads a stream a line at a time, keeping at most kMaxDeviceMapLine bytes of a line, so
// that one endless line costs no more than a short one.
class TLineReader {
 public:
  explicit TLineReader(std::istream& in) : buf_(in.rdbuf()) {}

  // The next line without its LF; false at the end. `cut` tells that it was longer.
  bool Next(std::string& line, bool& cut) {
    line.clear();
    cut = false;
    int c = buf_ != nullptr ? buf_->sbumpc() : EOF;
    if (c == EOF) {
      return false;
    }
    ++lineNo_;
    // Bytes past the limit are read and dropped, so the next call starts at the next line and the
    // numbers stay right. A line of exactly kMaxDeviceMapLine bytes is not cut, and a last line
    // without LF still counts.
    for (; c != EOF && c != '\n'; c = buf_->sbumpc()) {
      if (line.size() < kMaxDeviceMapLine) {
        line.push_back(static_cast<char>(c));
      } else {
        cut = true;
      }
    }
    return true;
  }
  int LineNo() const { return lineNo_; }

 private:
  std::streambuf* buf_;
  int lineNo_ = 0;
};

// The COMn name a line begins with, in upper case, also when the rest is garbled; empty
// when it begins with none.
std::string LeadingName(std::string_view line) {
  line = TrimBlanks(line);
  std::size_t end = 0;
  while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) {
    ++end;
  }
  // The whole run of letters and digits must be the name: "com3 /dev/ttyS0" gives COM3, but
  // "COM3x=/dev/ttyS0" gives none, as COM3X is not a COMn name.
  std::string name = UpperAscii(std::string(line.substr(0, end)));
  return IsComName(name) ? name : std::string();
}

// The line without its comment: '#' at its start or after a blank begins one.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // The blank is required because a path may hold '#': "COM1=/dev/a#b" keeps it, while
    // "COM1=/dev/a #b" maps to /dev/a.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      return line.substr(0, i);
    }
  }
  return line;
}

struct TSkip {};
using TParsedLine = std::variant<TSkip, TDeviceMapping, TDeviceMapProblem>;

TDeviceMapProblem Problem(std::string comName, std::string reason) {
  return {std::move(comName), {}, 0, std::move(reason)};
}

TParsedLine ParseLine(std::string_view raw, bool cut) {
  if (cut && TrimBlanks(raw).starts_with('#')) {
    return TSkip{};  // a long comment is still a comment
  }
  if (cut) {
    return Problem(LeadingName(raw), "is longer than " + std::to_string(kMaxDeviceMapLine) +
                                         " bytes: " + QuotedPiece(raw));
  }
  // Looked for before the comment is taken off, so a NUL inside a comment is a problem too.
  if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
    return Problem(LeadingName(raw), "holds a NUL byte at byte " + std::to_string(nul + 1) +
                                         ", which no path can hold: " + QuotedPiece(raw));
  }
  const std::string_view entry = TrimBlanks(WithoutComment(raw));
  if (entry.empty()) {
    return TSkip{};
  }
  const std::size_t eq = entry.find('=');
  if (eq == std::string_view::npos) {
    return Problem(LeadingName(entry), "is not of the form COMn=/path: " + QuotedPiece(entry));
  }
  const std::string_view written = TrimBlanks(entry.substr(0, eq));
  std::string key = UpperAscii(std::string(written));
  if (!IsComName(key)) {
    // Without a name the problem counts as nameless, which LookUpInDeviceMap reports only for a
    // name that no line settles.
    return Problem({}, "names " + QuotedPiece(written) + ", which is not a COMn name");
  }
  // COM0, COM01 and COM10000 pass IsComName but have no number. The problem keeps that name, so it
  // does not stand in the way of others.
  if (ComNumber(key) == 0) {
    return Problem(
        key, "names " + key + ", which no port is called: COM1 to COM9999, without a leading 0");
  }
  const std::string_view target = TrimBlanks(entry.substr(eq + 1));
  if (std::string why = TargetProblem(key, target); !why.empty()) {
    return Problem(key, std::move(why));
  }
  return TDeviceMapping{std::move(key), std::string(target)};
}

// Calls `take` with each line's mapping or problem, in order, until it returns false.
template <class F>
void EachLine(std::istream& map, const std::string& path, F&& take) {
  TLineReader reader(map);
  std::string line;
  bool cut = false;
  while (reader.Next(line, cut)) {
    TParsedLine parsed = ParseLine(line, cut);
    if (auto* problem = std::get_if<TDeviceMapProblem>(&parsed)) {
      problem->where = path;
      problem->line = reader.LineNo();
    }
    if (!std::holds_alternative<TSkip>(parsed) && !take(parsed)) {
      return;
    }
  }
}

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  // CR counts as a blank, so files with CRLF line ends read the same. The result is a view into
  // `s` and lives no longer than its text.
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) {
    return {};
  }
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string QuotedPiece(std::string_view text) {
  std::string shown = "'";
  std::size_t i = 0;
  // The limit counts bytes of the input; a control byte grows to four characters, as 0x1B does to
  // \x1B.
  for (; i < text.size() && i < kQuoteBytes; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    } else {
      shown += static_cast<char>(c);
    }
  }
  // Drops the last character when it is not ASCII, whole or not: after a cut inside E2 82 AC,
  // first 82 and then E2 go. The opening quote is ASCII and stops the loop.
  if (i < text.size()) {
    // Not in the middle of a UTF-8 sequence.
    while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) {
      shown.pop_back();
    }
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xC0) {
      shown.pop_back();
    }
    shown += "...";
  }
  return shown + "'";
}

std::string DeviceMapProblemText(const TDeviceMapProblem& problem) {
  const std::string where =
      problem.line > 0 ? problem.where + ", line " + std::to_string(problem.line) : problem.where;
  return where + " " + problem.reason;
}

std::string TargetProblem(const std::string& comName, std::string_view target) {
  for (const char c : target) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "maps " + comName + " to " + QuotedPiece(target) +
             ", which holds a control character: a device path holds none";
    }
  }
  if (IsRemoteUrl(target) ? ParseRemoteUrl(target).has_value()
                          : !target.empty() && target.front() == '/') {
    return {};
  }
  const std::string mistake = RemoteUrlMistake(target);
  return "maps " + comName + " to " + QuotedPiece(target) +
         ", which is neither an absolute path nor rfc2217://host:port" +
         (mistake.empty() ? "" : ": " + mistake);
}

TDeviceMapLookup LookUpInDeviceMap(std::istream& map, const std::string& comName,
                                   const std::string& path) {
  TDeviceMapLookup found;
  std::optional<TDeviceMapProblem> nameless;
  EachLine(map, path, [&](TParsedLine& parsed) {
    if (auto* mapping = std::get_if<TDeviceMapping>(&parsed)) {
      if (mapping->comName != comName) {
        return true;
      }
      found.target = std::move(mapping->target);
      return false;
    }
    auto& problem = std::get<TDeviceMapProblem>(parsed);
    if (problem.comName == comName) {
      found.problem = std::move(problem);
      return false;
    }
    // Only the first nameless problem is kept, and it must wait for the end of the text, as a
    // later line may still map the name.
    if (problem.comName.empty() && !nameless) {
      nameless = std::move(problem);
    }
    return true;
  });
  if (found.target.empty() && !found.problem && nameless) {
    nameless->reason += ", and no other line maps " + comName;
    found.problem = std::move(nameless);
  }
  return found;
}

TDeviceMapContent ReadDeviceMapContent(std::istream& map, const std::string& path) {
  TDeviceMapContent content;
  // Holds names with a mapping or a problem, so after a bad line for COM1 a good one is passed
  // over, as in LookUpInDeviceMap. Nameless problems are all kept.
  std::set<std::string> seen;
  EachLine(map, path, [&](TParsedLine& parsed) {
    if (auto* mapping = std::get_if<TDeviceMapping>(&parsed)) {
      if (seen.insert(mapping->comName).second) {
        content.mappings.push_back(std::move(*mapping));
      }
    } else {
      auto& problem = std::get<TDeviceMapProblem>(parsed);
      if (problem.comName.empty() || seen.insert(problem.comName).second) {
        content.problems.push_back(std::move(problem));
      }
    }
    return true;
  });
  return content;
}

// No problem means either an open file or none at that path; the caller tells them apart with
// is_open().
std::optional<TDeviceMapProblem> OpenDeviceMapFile(const std::string& path, std::ifstream& file) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT) {
      return std::nullopt;
    }
    return TDeviceMapProblem{{}, path, 0, std::string("cannot be read: ") + std::strerror(err)};
  }
  if (S_ISDIR(st.st_mode)) {
    return TDeviceMapProblem{
        {}, path, 0, "is a folder, not a file: put the mappings into a file of that name"};
  }
  if (!S_ISREG(st.st_mode)) {
    return TDeviceMapProblem{{}, path, 0, "is not a regular file"};
  }
  file.open(path);
  if (!file.is_open()) {
    const int err = errno;
    return TDeviceMapProblem{{}, path, 0, std::string("cannot be read: ") + std::strerror(err)};
  }
  return std::nullopt;
}

bool IsComName(std::string_view name) {
  return name.size() >= 4 && name.starts_with("COM") &&
         name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

int ComNumber(std::string_view comName) {
  // Digits only: from_chars would take a sign, and "COM-1" is no port's name.
  if (!IsComName(comName) || comName[3] == '0') {
    return 0;
  }
  const char* end = comName.data() + comName.size();
  int n = 0;
  // COM12 gives 12. A number too large for int comes back as an error, and COM10000 fits but is
  // past 9999; both give 0.
  auto [last, err] = std::from_chars(comName.data() + 3, end, n);
  return err == std::errc() && last == end && n <= 9999 ? n : 0;
}

std::string UpperAscii(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return name;
}

}  // namespace connector
