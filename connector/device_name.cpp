#include "device_name.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "com/text.h"
#include "error.h"
#include "settings.h"

namespace connector {

namespace {

// Carriage returns count as blanks because getline leaves them on the lines of a file with CRLF
// ends.
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) {
    return {};
  }
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

void CheckTarget(const std::string& comName, const std::string& target, const std::string& where) {
  if (target.empty() || target.front() != '/') {
    throw TConnectorError(
        TErrorKind::BadDeviceMap, 0, comName,
        where + " maps " + comName + " to '" + target + "', which is not an absolute path");
  }
}

}  // namespace

std::string DeviceMapPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is passed over like an unset one, and HOME is tried next.
  if (xdg != nullptr && xdg[0] == '/') {
    return std::string(xdg) + "/vornic/devices";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.config/vornic/devices";
  }
  return {};
}

std::string ResolveDeviceName(std::u16string_view device) {
  if (device.empty()) {
    throw TConnectorError(TErrorKind::BadDevice, 0, "", "");
  }
  CheckDevice(device);
  std::string name = WideToNarrow(device);
  if (name.front() == '/') {
    return name;
  }
  std::string comName = Upper(name);
  int n = std::atoi(comName.c_str() + 3);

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
    // The whole file is checked, so that a typo further down is reported now and not on
    // the day that line is needed.
    std::string line;
    std::string found;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
      std::string entry = Trim(line);
      if (entry.empty() || entry.front() == '#') {
        continue;
      }
      size_t eq = entry.find('=');
      std::string where = path + ", line " + std::to_string(lineNo);
      if (eq == std::string::npos) {
        throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName,
                              where + " is not of the form COMn=/path: '" + entry + "'");
      }
      std::string key = Upper(Trim(entry.substr(0, eq)));
      std::string target = Trim(entry.substr(eq + 1));
      if (key.size() < 4 || key.compare(0, 3, "COM") != 0 ||
          key.find_first_not_of("0123456789", 3) != std::string::npos) {
        throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName,
                              where + " names '" + key + "', which is not a COMn name");
      }
      CheckTarget(key, target, where);
      if (key == comName && found.empty()) {
        found = target;
      }
    }
    if (!found.empty()) {
      return found;
    }
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace connector
