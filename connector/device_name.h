// From the Device setting to a path: an absolute path is used as it is; COMn is looked up
// in the environment variable VORNIC_DEVICE_COMn, then in $XDG_CONFIG_HOME/vornic/devices
// (lines "COM1=/dev/ttyUSB0"; blank lines and lines starting with # are skipped), and
// otherwise means /dev/ttyS{n-1}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace connector {

// Throws TConnectorError (BadDevice, BadDeviceMap) for a name or a mapping that is not
// valid, naming the file and line of a bad mapping.
std::string ResolveDeviceName(std::u16string_view device);

struct TDeviceMapping {
  std::string comName;  // "COM1"
  std::string target;   // what it stands for
};

// Every COMn name that a VORNIC_DEVICE_COMn variable or the devices file maps, in number
// order; a variable wins over the file, as when a port opens. Mappings that are not valid
// are left out here; opening that port says what is wrong with them.
std::vector<TDeviceMapping> DeviceMappings();

// The file the mappings are read from: $XDG_CONFIG_HOME/vornic/devices, or
// $HOME/.config/vornic/devices; empty when neither variable is set.
std::string DeviceMapPath();

}  // namespace connector
