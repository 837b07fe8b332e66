// vornic read: the control's synchronous Read, the bytes to stdout as they came.
#include <cmath>
#include <cstdio>
#include <string>

#include "com/bstr.h"
#include "com/text.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "exit_status.h"

namespace cli {

int RunRead(int argc, char** argv) {
  // The option rows and the lambda below hold references to these locals, so they must live until
  // RunCommand returns.
  TLineOptions line;
  double timeout = 1.0;
  std::vector<TOption> rows = {
      {"timeout", TOption::kRequired, "SECONDS", "wait at most this long (default 1)",
       [&](const char* value) { timeout = Seconds(value, "--timeout"); }},
  };
  for (TOption& row : LineOptionRows(line)) {
    rows.push_back(std::move(row));
  }
  const TCommandSyntax syntax{
      "read", "DEVICE COUNT", 2, 2,
      "Opens DEVICE, reads until COUNT bytes have come or the time-out ends, writes them to\n"
      "standard output as they are and closes. Fewer bytes than COUNT are no failure; stderr\n"
      "says how many came."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    // COUNT is checked before the session exists, so a bad one ends without a device being opened;
    // the largest accepted is 16777216.
    const long count = WholeNumber(args[1].c_str(), "COUNT", 1, 1L << 24);
    // Rounds to the nearest millisecond where a plain cast would cut off: 0.0126 seconds becomes
    // 13, not 12.
    const auto timeoutMs = static_cast<LONG>(std::lround(timeout * 1000));
    TControlSession session;
    session.Configure(ParseDeviceArgument(args[0]), line);
    session.Check(session.Control()->Open());
    BString data;
    session.Check(session.Control()->Read(static_cast<LONG>(count), timeoutMs, data.Receive()));
    const std::string bytes = WideToNarrow(data.View());
    // The bytes go out before the result of Close is looked at, so a failure in closing cannot
    // hold back what was read.
    WriteOut(bytes);
    session.Check(session.Control()->Close());
    // With COUNT 10 and 3 bytes read, stderr gets "3 of 10" and the exit status is still kExitOk.
    if (static_cast<long>(bytes.size()) < count) {
      Complain("read", std::to_string(bytes.size()) + " of " + std::to_string(count) +
                           " bytes came within the time-out");
    }
    return kExitOk;
  });
}

}  // namespace cli
