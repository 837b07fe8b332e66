// From the Device setting to a path or a remote port's URL: an absolute path or an
// rfc2217://host:port URL is used as it is; COMn is looked up in the environment variable
// VORNIC_DEVICE_COMn, then in $XDG_CONFIG_HOME/vornic/devices (lines "COM1=/dev/ttyUSB0" or
// "COM1=rfc2217://lab-pi:2000"; blank lines and lines starting with # are skipped), and
// otherwise means /dev/ttyS{n-1}.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace connector {

// Throws TConnectorError (BadDevice, BadDeviceMap) for a name or a mapping that is not
// valid, naming the file and line of a bad mapping.
std::string ResolveDeviceName(std::u16string_view device);

// The target that the mapping text `map` (the file's content) gives the upper-case name
// comName, or empty when no line names it. Every line is checked: throws TConnectorError
// (BadDeviceMap) naming `path` and the line for one that is not a mapping.
std::string FindInDeviceMap(std::istream& map, const std::string& comName, const std::string& path);

// "COM" and digits, as the devices file names a port (upper case, any number).
bool IsComName(std::string_view name);
// The name with ASCII letters in upper case: COMn names are taken in any case.
std::string UpperAscii(std::string name);

struct TDeviceMapping {
  std::string comName;  // "COM1"
  std::string target;   // what it stands for
};

// Every COMn name that a VORNIC_DEVICE_COMn variable or the devices file maps, in number
// order; a variable wins over the file, as when a port opens. Mappings that are not valid,
// and names that the Device setting does not take (COM0, COM01, past COM9999), are left
// out here; opening a port says what is wrong with the file.
std::vector<TDeviceMapping> DeviceMappings();

// The file the mappings are read from: $XDG_CONFIG_HOME/vornic/devices, or
// $HOME/.config/vornic/devices; empty when neither variable is set.
std::string DeviceMapPath();

}  // namespace connector
