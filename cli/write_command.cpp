// vornic write: the control's Write, of TEXT in the escape notation of Delimiter.
#include <cmath>
#include <string>

#include "com/bstr.h"
#include "com/text.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "exit_status.h"
#include "usage_error.h"

namespace cli {

int RunWrite(int argc, char** argv) {
  TLineOptions line;
  double timeout = 5.0;
  std::vector<TOption> rows = {
      {"timeout", TOption::kRequired, "SECONDS", "give up sending after this long (default 5)",
       [&](const char* value) { timeout = Seconds(value, "--timeout"); }},
  };
  for (TOption& row : LineOptionRows(line)) {
    rows.push_back(std::move(row));
  }
  const TCommandSyntax syntax{
      "write", "DEVICE TEXT", 2, 2,
      "Opens DEVICE, sends TEXT and closes. TEXT is in the escape notation of the Delimiter\n"
      "setting: \\xHH is a byte, \\r \\n \\t are CR, LF and TAB, \\\\ is a backslash; e.g.\n"
      "'MEAS?\\r\\n'. Begin with -- to send a TEXT that starts with a dash."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    TControlSession session;
    const BString text(NarrowToWide(args[1]));
    BString bytes;
    // The text is decoded before the device is configured or opened, so a bad escape ends as a
    // usage error with nothing sent.
    if (HRESULT hr = session.Headless()->DecodeEscapes(text.Get(), bytes.Receive()); FAILED(hr)) {
      throw TUsageError("TEXT: " + session.FailureText(hr));
    }
    // Counts the decoded bytes, not the characters typed: 'MEAS?\r\n' is 9 characters on the
    // command line but 7 bytes to send.
    const auto count = static_cast<LONG>(NarrowLength(bytes.View()));
    session.Configure(ParseDeviceArgument(args[0]), line);
    session.Check(session.Control()->Open());
    LONG written = 0;
    // Seconds become whole milliseconds, rounded to the nearest; the default 5.0 gives 5000.
    const auto timeoutMs = static_cast<LONG>(std::lround(timeout * 1000));
    session.Check(session.Control()->Write(count, timeoutMs, bytes.Get(), &written));
    session.Check(session.Control()->Close());
    // A short write is a failure here, while RunRead accepts a short read: 3 of 7 bytes sent gives
    // kExitFailed. The shortfall is reported after Close, so the device is not held open for it,
    // and `written` starts at 0 so that the comparison has a defined value.
    if (written < count) {
      Complain("write", std::to_string(written) + " of " + std::to_string(count) +
                            " bytes went within the time-out");
      return kExitFailed;
    }
    return kExitOk;
  });
}

}  // namespace cli
