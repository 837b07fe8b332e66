// The devices file, ~/.config/vornic/devices (under $XDG_CONFIG_HOME when that is set):
// lines "COM1=/dev/ttyUSB0" or "COM1=rfc2217://lab-pi:2000". Blank lines are skipped, and
// a '#' at the start of a line or after a blank begins a comment to the end of the line.
// A line that maps nothing is a problem of its own name only: the name it begins with,
// also when the rest is garbled. A line whose name cannot be told stands in the way only
// of a name that no line maps, since it may have been meant for that one.
#pragma once

#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace connector {

// The longest line read whole; a longer one is refused (a path is at most 4096 bytes).
inline constexpr std::size_t kMaxDeviceMapLine = 4200;

struct TDeviceMapping {
  std::string comName;  // "COM1"
  std::string target;   // what it stands for
};

// A line of the devices file (or a VORNIC_DEVICE_COMn variable) that maps nothing, or the
// file itself when it is not a file that can be read.
struct TDeviceMapProblem {
  std::string comName;  // the name it is a problem for; empty when that cannot be told
  std::string where;    // the file's path, or "the variable VORNIC_DEVICE_COMn"
  int line = 0;         // from 1; 0 for a variable or for the file as a whole
  std::string reason;   // what is wrong, quoting at most a short piece of the line
};

// "<file>, line 3 maps COM1 to ...", "<file> is a folder ...": a sentence without its stop.
std::string DeviceMapProblemText(const TDeviceMapProblem& problem);

// What one name's lookup found: its target (empty when no line maps it), or the problem
// that stands in its way.
struct TDeviceMapLookup {
  std::string target;
  std::optional<TDeviceMapProblem> problem;
};

// Looks comName (upper case) up in the file's content, reading lines only until its own;
// `path` names the file in problems.
TDeviceMapLookup LookUpInDeviceMap(std::istream& map, const std::string& comName,
                                   const std::string& path);

// Everything a file says: its mappings (a name's first good line counts) and its problems,
// in the file's order.
struct TDeviceMapContent {
  std::vector<TDeviceMapping> mappings;
  std::vector<TDeviceMapProblem> problems;
};
TDeviceMapContent ReadDeviceMapContent(std::istream& map, const std::string& path);

// Opens the file at `path` into `file`, which stays closed when there is no file. A folder,
// anything else that is not a regular file (a pipe would block), or a file that cannot be
// read is a problem of the file as a whole.
std::optional<TDeviceMapProblem> OpenDeviceMapFile(const std::string& path, std::ifstream& file);

// The problem with a target given for comName, or empty when it is an absolute path or a
// well-formed remote port's URL.
std::string TargetProblem(const std::string& comName, std::string_view target);

// The text without blanks, tabs and CRs at either end.
std::string_view TrimBlanks(std::string_view text);

// At most a short piece of `text`, in quotes, with control bytes written as \xHH.
std::string QuotedPiece(std::string_view text);

// "COM" and digits, as the devices file names a port (upper case, any number).
bool IsComName(std::string_view name);
// n of a name COMn that the Device setting takes (COM1 to COM9999, no leading zero), else 0.
int ComNumber(std::string_view comName);
// The name with ASCII letters in upper case: COMn names are taken in any case.
std::string UpperAscii(std::string name);

}  // namespace connector
