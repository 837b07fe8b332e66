// From the Device setting to a path: an absolute path is used as it is; COMn is looked up
// in the environment variable VORNIC_DEVICE_COMn, then in $XDG_CONFIG_HOME/vornic/devices
// (lines "COM1=/dev/ttyUSB0"; blank lines and lines starting with # are skipped), and
// otherwise means /dev/ttyS{n-1}.
#pragma once

#include <string>
#include <string_view>

namespace connector {

// Throws TConnectorError (BadDevice, BadDeviceMap) for a name or a mapping that is not
// valid, naming the file and line of a bad mapping.
std::string ResolveDeviceName(std::u16string_view device);

// The file the mappings are read from: $XDG_CONFIG_HOME/vornic/devices, or
// $HOME/.config/vornic/devices; empty when neither variable is set.
std::string DeviceMapPath();

}  // namespace connector
