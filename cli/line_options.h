// The options every command that opens a device shares: the control's settings by the
// names of its properties, in lower case. What is not given keeps the control's shipped
// state.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace cli {

struct TLineOptions {
  std::optional<std::string> baud;
  std::optional<std::string> data;
  std::optional<std::string> parity;
  std::optional<std::string> stop;
  std::optional<std::string> delimiter;  // in the control's escape notation
  std::optional<long> bytesPerEvent;
  std::optional<long> quietMs;
  bool noReconnect = false;
};

// The rows of these options, writing into `line`.
std::vector<TOption> LineOptionRows(TLineOptions& line);

}  // namespace cli
