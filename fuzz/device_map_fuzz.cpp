// The device map file: any content gives each COM name a target that is an absolute path or
// a remote port's URL, without surrounding blanks or a NUL, or nothing, or is refused with
// the connector's own error, of bounded length.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "settings/device_name.h"
#include "settings/remote_url.h"
#include "texts/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"COM1", "COM12"}) {
    std::istringstream map(content);
    try {
      const std::string target = connector::FindInDeviceMap(map, name, "devices");
      const bool remote = connector::ParseRemoteUrl(target).has_value();
      if (!target.empty() &&
          ((!remote && target.front() != '/') || target.back() == ' ' || target.back() == '\t' ||
           target.back() == '\r' || target.find('\0') != std::string::npos)) {
        std::abort();
      }
    } catch (const connector::TConnectorError& e) {
      // A bad line is quoted in part, never whole.
      if (std::string_view(e.what()).size() > 2000) {
        std::abort();
      }
    }
  }
  return 0;
}
