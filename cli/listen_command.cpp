// vornic listen: its options, and the listening itself (listener.h).
#include <cstring>
#include <string>

#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "listener.h"
#include "signal_watch.h"
#include "usage_error.h"

namespace cli {

namespace {

TTimestamps TimestampsOf(const char* value) {
  if (value == nullptr || std::strcmp(value, "iso") == 0) {
    return TTimestamps::Iso;
  }
  if (std::strcmp(value, "relative") == 0) {
    return TTimestamps::Relative;
  }
  throw TUsageError(std::string("--timestamps: '") + value + "' is neither iso nor relative");
}

std::vector<TOption> ListenRows(TListenOptions& o) {
  return {
      {"timestamps", TOption::kOptional, "iso|relative",
       "each line starts with the time received: UTC (iso) or seconds since the start",
       [&o](const char* value) { o.format.timestamps = TimestampsOf(value); }},
      {"hex", TOption::kNone, nullptr, "the frame's bytes in hex before its text",
       [&o](const char*) { o.format.hex = true; }},
      {"count", TOption::kRequired, "N", "end after N frames",
       [&o](const char* value) { o.count = WholeNumber(value, "--count", 1, 1L << 40); }},
      {"duration", TOption::kRequired, "SECONDS", "end after this long",
       [&o](const char* value) { o.duration = Seconds(value, "--duration"); }},
      {"capture", TOption::kRequired, "FILE",
       "record the session to FILE (pcapng: each chunk with its time and direction)",
       [&o](const char* value) {
         if (*value == '\0') {
           throw TUsageError("--capture wants the path of the file to record to");
         }
         o.capture = value;
       }},
  };
}

}  // namespace

int RunListen(int argc, char** argv) {
  TLineOptions line;
  TListenOptions listen;
  std::vector<TOption> rows = ListenRows(listen);
  for (TOption& row : LineOptionRows(line)) {
    rows.push_back(std::move(row));
  }
  const TCommandSyntax syntax{
      "listen", "DEVICE", 1, 1,
      "Opens DEVICE and listens: each frame the control cuts is one line on standard output,\n"
      "fields separated by tabs (time, hex, text), the text with line ends, tabs, backslashes\n"
      "and bytes that are not text in the escape notation. Status changes and errors go to\n"
      "stderr as the window shows them. Ends on Ctrl+C, SIGTERM, --count or --duration, after\n"
      "printing every frame received, with a summary on stderr."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    const TDeviceArgument device = ParseDeviceArgument(args[0]);
    // Before the control exists, so that none of its threads takes the signals.
    TSignalWatch signals;
    TControlSession session;
    session.Configure(device, line);
    if (listen.capture) {
      session.Record(*listen.capture);
    }
    return TListener(session, listen).Run(signals);
  });
}

}  // namespace cli
