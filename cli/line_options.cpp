#include "line_options.h"

#include "usage_error.h"

namespace cli {

namespace {

// A setting the control checks itself when it is put: taken as written.
TOption Text(const char* name, const char* arg, const char* help, std::optional<std::string>& to) {
  return {name, TOption::kRequired, arg, help, [&to](const char* value) { to = value; }};
}

}  // namespace

std::vector<TOption> LineOptionRows(TLineOptions& line) {
  return {
      Text("baud", "RATE", "Baud: the line's speed in bit/s", line.baud),
      Text("data", "BITS", "Data: 5, 6, 7 or 8 data bits", line.data),
      Text("parity", "P", "Parity: N, O, E, M or S", line.parity),
      Text("stop", "BITS", "Stop: 1, 1.5 or 2 stop bits", line.stop),
      {"delimiter", TOption::kRequired, "TEXT",
       "Delimiter: a frame ends at TEXT (escapes as \\x0d\\x0a, \\\\)",
       [&line](const char* value) {
         if (line.bytesPerEvent) {
           throw TUsageError("--delimiter and --bytes-per-event cut frames two ways; give one");
         }
         if (*value == '\0') {
           throw TUsageError("--delimiter: an empty TEXT ends no frame; give one such as '\\r\\n'");
         }
         line.delimiter = value;
       }},
      {"bytes-per-event", TOption::kRequired, "N", "NoOfBytes: a frame is N bytes",
       [&line](const char* value) {
         if (line.delimiter) {
           throw TUsageError("--delimiter and --bytes-per-event cut frames two ways; give one");
         }
         line.bytesPerEvent = WholeNumber(value, "--bytes-per-event", 1, 1 << 20);
       }},
      {"quiet-ms", TOption::kRequired, "MS", "Timeout: a frame also ends after MS ms without data",
       [&line](const char* value) {
         line.quietMs = WholeNumber(value, "--quiet-ms", 0, 24L * 3600 * 1000);
       }},
      {"no-reconnect", TOption::kNone, nullptr,
       "end when the link is lost, not wait for it to come back",
       [&line](const char*) { line.noReconnect = true; }},
  };
}

}  // namespace cli
