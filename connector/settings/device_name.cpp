#include "settings/device_name.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

#include "com/text.h"
#include "settings/remote_url.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {

namespace {

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) {
    return {};
  }
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// An absolute path, or the URL of a port on another machine.
bool IsTarget(const std::string& target) {
  return IsRemoteUrl(target) ? ParseRemoteUrl(target).has_value()
                             : !target.empty() && target.front() == '/';
}

void CheckTarget(const std::string& comName, const std::string& target, const std::string& where) {
  if (!IsTarget(target)) {
    throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName,
                          where + " maps " + comName + " to '" + target +
                              "', which is neither an absolute path nor rfc2217://host:port");
  }
}

// A line of the devices file that is neither blank nor a comment: the name and target as
// written (checked by the reader), or an empty key for a line without '='.
struct TMapEntry {
  int lineNo;
  std::string key;
  std::string target;
};

// The one reader of the devices file's lines.
std::vector<TMapEntry> ReadMapEntries(std::istream& map) {
  std::vector<TMapEntry> entries;
  std::string line;
  for (int lineNo = 1; std::getline(map, line); ++lineNo) {
    const std::string entry = Trim(line);
    if (entry.empty() || entry.front() == '#') {
      continue;
    }
    const size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      entries.push_back({lineNo, {}, entry});
    } else {
      entries.push_back(
          {lineNo, UpperAscii(Trim(entry.substr(0, eq))), Trim(entry.substr(eq + 1))});
    }
  }
  return entries;
}

// n of a name COMn that the Device setting takes (COM1 to COM9999, no leading zero), else 0.
int ComNumber(std::string_view comName) {
  if (!comName.starts_with("COM") || comName.size() == 3 || comName[3] == '0') {
    return 0;
  }
  const char* end = comName.data() + comName.size();
  int n = 0;
  auto [last, err] = std::from_chars(comName.data() + 3, end, n);
  return err == std::errc() && last == end && n <= 9999 ? n : 0;
}

}  // namespace

bool IsComName(std::string_view name) {
  return name.size() >= 4 && name.starts_with("COM") &&
         name.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

std::string UpperAscii(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return name;
}

std::string DeviceMapPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/vornic/devices";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/vornic/devices";
  }
  return {};
}

std::string FindInDeviceMap(std::istream& map, const std::string& comName,
                            const std::string& path) {
  // The whole file is checked, so that a typo further down is reported now and not on
  // the day that line is needed.
  std::string found;
  for (const TMapEntry& e : ReadMapEntries(map)) {
    const std::string where = path + ", line " + std::to_string(e.lineNo);
    if (e.key.empty()) {
      throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName,
                            where + " is not of the form COMn=/path: '" + e.target + "'");
    }
    if (!IsComName(e.key)) {
      throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName,
                            where + " names '" + e.key + "', which is not a COMn name");
    }
    CheckTarget(e.key, e.target, where);
    if (e.key == comName && found.empty()) {
      found = e.target;
    }
  }
  return found;
}

std::string ResolveDeviceName(std::u16string_view device) {
  if (device.empty()) {
    throw TConnectorError(TErrorKind::BadDevice, 0, "", "");
  }
  CheckDevice(device);
  std::string name = WideToNarrow(device);
  if (name.front() == '/' || IsRemoteUrl(name)) {
    return name;
  }
  std::string comName = UpperAscii(name);
  const int n = ComNumber(comName);

  std::string var = "VORNIC_DEVICE_" + comName;
  if (const char* value = std::getenv(var.c_str()); value != nullptr && value[0] != '\0') {
    std::string target = Trim(value);
    CheckTarget(comName, target, "The variable " + var);
    return target;
  }

  std::string path = DeviceMapPath();
  if (!path.empty()) {
    std::ifstream in(path);
    if (const int err = errno; !in && err != ENOENT) {
      throw TConnectorError(TErrorKind::BadDeviceMap, err, comName,
                            "the file " + path + " cannot be read");
    }
    if (std::string found = FindInDeviceMap(in, comName, path); !found.empty()) {
      return found;
    }
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

std::vector<TDeviceMapping> DeviceMappings() {
  std::map<int, TDeviceMapping> found;
  if (const std::string path = DeviceMapPath(); !path.empty()) {
    std::ifstream in(path);
    for (TMapEntry& e : ReadMapEntries(in)) {
      if (const int n = ComNumber(e.key); n != 0 && IsTarget(e.target)) {
        found.try_emplace(n, TDeviceMapping{std::move(e.key), std::move(e.target)});
      }
    }
  }
  // A variable wins over the file, as it does when the port is opened.
  constexpr std::string_view kPrefix = "VORNIC_DEVICE_";
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string_view entry = *var;
    const size_t eq = entry.find('=');
    if (!entry.starts_with(kPrefix) || eq == std::string_view::npos) {
      continue;
    }
    const std::string key(entry.substr(kPrefix.size(), eq - kPrefix.size()));
    const std::string target = Trim(entry.substr(eq + 1));
    if (const int n = ComNumber(key); n != 0 && IsTarget(target)) {
      found.insert_or_assign(n, TDeviceMapping{key, target});
    }
  }
  std::vector<TDeviceMapping> mappings;
  for (auto& [number, mapping] : found) {
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

}  // namespace connector
