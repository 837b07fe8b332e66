// A command line that cannot be run as written: the command ends with exit status 2 and its
// usage, without touching any device.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

class TUsageError : public std::runtime_error {
 public:
  explicit TUsageError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace cli
