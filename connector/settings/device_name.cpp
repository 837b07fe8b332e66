/*
 * Finds what a Device setting stands for and lists what the COMn names are mapped to.
 * ResolveDevice passes paths and URLs through and hands COMn names to ResolveComName, which asks
 * the environment, then the devices file, then falls back to /dev/ttyS. Problems travel as values
 * until ResolveDevice or FindInDeviceMap throws them, so DeviceMapProblemOf can use the same
 * search and return them. ReadDeviceMap merges both sources under the same precedence. Environment
 * and file are read afresh on each call, with nothing cached.
 */
#include "settings/device_name.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <variant>

#include "com/text.h"
#include "settings/remote_url.h"
#include "settings/settings.h"
#include "texts/error.h"

namespace connector {

namespace {

[[noreturn]] void Throw(const std::string& comName, const TDeviceMapProblem& problem) {
  throw TConnectorError(TErrorKind::BadDeviceMap, 0, comName, DeviceMapProblemText(problem));
}

constexpr std::string_view kVariablePrefix = "VORNIC_DEVICE_";

// The mapping a variable VORNIC_DEVICE_COMn=value gives, or its problem.
std::variant<TDeviceMapping, TDeviceMapProblem> FromVariable(const std::string& comName,
                                                             std::string_view value) {
  std::string target(TrimBlanks(value));
  if (std::string why = TargetProblem(comName, target); !why.empty()) {
    return TDeviceMapProblem{comName, "The variable " + std::string(kVariablePrefix) + comName, 0,
                             std::move(why)};
  }
  return TDeviceMapping{comName, std::move(target)};
}

// Reads the devices file with `read`, or gives the file's own problem.
template <class FRead, class FProblem>
void WithDeviceMapFile(FRead&& read, FProblem&& problem) {
  // Neither callback runs when there is no path or no file; callers must treat that as nothing
  // mapped.
  const std::string path = DeviceMapPath();
  if (path.empty()) {
    return;
  }
  std::ifstream in;
  if (std::optional<TDeviceMapProblem> failed = OpenDeviceMapFile(path, in)) {
    problem(*failed);
  } else if (in.is_open()) {
    read(in, path);
  }
}

}  // namespace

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
  TDeviceMapLookup found = LookUpInDeviceMap(map, comName, path);
  if (found.problem) {
    Throw(comName, *found.problem);
  }
  return found.target;
}

namespace {

using TMappedName = std::variant<TResolvedDevice, TDeviceMapProblem>;

// What the variable or the devices file maps comName (COMn, n from 1) to, or the problem
// that stands in its way.
TMappedName ResolveComName(const std::string& comName) {
  // A variable that is set ends the search even when its value is bad, so a mistake in it is
  // reported and not hidden by the file. An empty value counts as unset.
  std::string var = std::string(kVariablePrefix) + comName;
  if (const char* value = std::getenv(var.c_str()); value != nullptr && value[0] != '\0') {
    auto mapped = FromVariable(comName, value);
    if (auto* problem = std::get_if<TDeviceMapProblem>(&mapped)) {
      return std::move(*problem);
    }
    return TResolvedDevice{std::get<TDeviceMapping>(mapped).target, TResolvedDevice::Variable, var};
  }
  // Stays empty when there is no file or no line settles the name, which leads to the default
  // below.
  std::optional<TMappedName> fromFile;
  WithDeviceMapFile(
      [&](std::istream& in, const std::string& path) {
        TDeviceMapLookup found = LookUpInDeviceMap(in, comName, path);
        if (found.problem) {
          fromFile = std::move(*found.problem);
        } else if (!found.target.empty()) {
          fromFile = TResolvedDevice{std::move(found.target), TResolvedDevice::MapFile, path};
        }
      },
      [&](const TDeviceMapProblem& problem) { fromFile = problem; });
  if (fromFile) {
    return std::move(*fromFile);
  }
  // COM1 is /dev/ttyS0. ComNumber must not be 0 here, or the path would end in -1, so comName has
  // to be a valid COMn name.
  return TResolvedDevice{
      "/dev/ttyS" + std::to_string(ComNumber(comName) - 1), TResolvedDevice::Default, {}};
}

}  // namespace

TResolvedDevice ResolveDevice(std::u16string_view device) {
  if (device.empty()) {
    throw TConnectorError(TErrorKind::BadDevice, 0, "", "");
  }
  CheckDevice(device);
  std::string name = WideToNarrow(device);
  if (name.front() == '/' || IsRemoteUrl(name)) {
    return {name, TResolvedDevice::AsGiven, {}};
  }
  // Both lookups need upper case: the variable's name and the names from the file are compared
  // exactly.
  const std::string comName = UpperAscii(name);
  TMappedName mapped = ResolveComName(comName);
  if (auto* problem = std::get_if<TDeviceMapProblem>(&mapped)) {
    Throw(comName, *problem);
  }
  return std::get<TResolvedDevice>(std::move(mapped));
}

std::optional<TDeviceMapProblem> DeviceMapProblemOf(std::u16string_view device) {
  const std::string comName = UpperAscii(WideToNarrow(device));
  // Names that ComNumber refuses leave here, before ResolveComName, which needs a number from 1;
  // so do paths and URLs.
  if (ComNumber(comName) == 0) {
    return std::nullopt;
  }
  TMappedName mapped = ResolveComName(comName);
  if (auto* problem = std::get_if<TDeviceMapProblem>(&mapped)) {
    return std::move(*problem);
  }
  return std::nullopt;
}

std::string ResolveDeviceName(std::u16string_view device) {
  return ResolveDevice(device).target;
}

TDeviceMapContent ReadDeviceMap() {
  TDeviceMapContent content;
  WithDeviceMapFile(
      [&](std::istream& in, const std::string& path) { content = ReadDeviceMapContent(in, path); },
      [&](const TDeviceMapProblem& problem) { content.problems.push_back(problem); });
  // Keyed by number, so COM2 comes before COM10, which sorting the names as text would reverse.
  std::map<int, TDeviceMapping> byNumber;
  for (TDeviceMapping& m : content.mappings) {
    if (const int n = ComNumber(m.comName); n != 0) {
      byNumber.try_emplace(n, std::move(m));
    }
  }
  // A variable wins over the file, as it does when the port is opened.
  for (char** var = environ; *var != nullptr; ++var) {
    const std::string_view entry = *var;
    // The prefix holds no '=', so in an entry that begins with it `eq` lies behind it and the
    // length taken for `key` cannot go below zero.
    const size_t eq = entry.find('=');
    if (!entry.starts_with(kVariablePrefix) || eq == std::string_view::npos) {
      continue;
    }
    const std::string key(entry.substr(kVariablePrefix.size(), eq - kVariablePrefix.size()));
    // The key is taken as written: VORNIC_DEVICE_com1 gives 0 and is passed over, just as
    // ResolveComName asks only for the upper-case name.
    const int n = ComNumber(key);
    if (n == 0 || eq + 1 == entry.size()) {
      continue;  // not a name a port takes, or empty, which counts as unset
    }
    auto mapped = FromVariable(key, entry.substr(eq + 1));
    if (auto* mapping = std::get_if<TDeviceMapping>(&mapped)) {
      byNumber.insert_or_assign(n, std::move(*mapping));
    } else {
      // The file's mapping goes too, since opening the port would fail on the variable and not
      // fall back to the file.
      byNumber.erase(n);
      content.problems.push_back(std::get<TDeviceMapProblem>(std::move(mapped)));
    }
  }
  content.mappings.clear();
  for (auto& [number, mapping] : byNumber) {
    content.mappings.push_back(std::move(mapping));
  }
  return content;
}

std::vector<TDeviceMapping> DeviceMappings() {
  return ReadDeviceMap().mappings;
}

}  // namespace connector
