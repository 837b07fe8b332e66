// From the Device setting to a path or a remote port's URL: an absolute path or an
// rfc2217://host:port URL is used as it is; COMn is looked up in the environment variable
// VORNIC_DEVICE_COMn, then in the devices file (see device_map.h), and otherwise means
// /dev/ttyS{n-1}.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/device_map.h"

namespace connector {

// Throws TConnectorError (BadDevice, BadDeviceMap) for a name that is not valid, or for
// the problem that stands in the way of its mapping, naming the file and line.
std::string ResolveDeviceName(std::u16string_view device);

// The same, with where the target came from, for a host that shows it.
struct TResolvedDevice {
  enum TOrigin { AsGiven, Variable, MapFile, Default };
  std::string target;
  TOrigin origin = AsGiven;
  std::string where;  // the variable's name or the file's path
};
TResolvedDevice ResolveDevice(std::u16string_view device);

// The problem of a variable or the devices file that refuses `device`, the one
// ResolveDevice throws for; none when it resolves, is not a COMn name, or is refused for
// itself. Problems compare by their place (`where` and `line`) with ReadDeviceMap's.
std::optional<TDeviceMapProblem> DeviceMapProblemOf(std::u16string_view device);

// The target that the mapping text `map` (the file's content) gives the upper-case name
// comName, or empty when no line names it. Throws TConnectorError (BadDeviceMap) naming
// `path` and the line when that name's line, or a line whose name cannot be told while no
// line maps comName, is not a mapping. Lines for other names do not matter.
std::string FindInDeviceMap(std::istream& map, const std::string& comName, const std::string& path);

// Every COMn name that a VORNIC_DEVICE_COMn variable or the devices file maps, in number
// order; a variable wins over the file, as when a port opens. Names that the Device
// setting does not take (COM0, COM01, past COM9999) are left out.
std::vector<TDeviceMapping> DeviceMappings();

// The same, with every problem of the variables and the file (the file's in its order),
// for lists that show them: the port list, a command that says what the names resolve to.
TDeviceMapContent ReadDeviceMap();

// The file the mappings are read from: $XDG_CONFIG_HOME/vornic/devices, or
// $HOME/.config/vornic/devices; empty when neither variable is set.
std::string DeviceMapPath();

}  // namespace connector
