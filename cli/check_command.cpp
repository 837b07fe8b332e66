// vornic check: open, report the line as the device took it, close.
#include <string>
#include <vector>

#include "com/object.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "event_sink.h"
#include "exit_status.h"

namespace cli {

namespace {

std::string OnOff(IVornic* control, HRESULT (IVornic::*get)(VARIANT_BOOL*)) {
  VARIANT_BOOL on = VARIANT_FALSE;
  (control->*get)(&on);
  return on != VARIANT_FALSE ? "on" : "off";
}

// The line as the open connection has it. Open compares what the driver or the remote
// port's server confirms with what was asked and fails when they differ, so these are the
// values the device took.
std::string LineReport(const TControlSession& session) {
  IVornic* c = session.Control();
  std::string report = "Device " + session.TextProperty(u"Device") + "\n";
  report += "Baud " + session.TextProperty(u"Baud") + ", Data " + session.TextProperty(u"Data") +
            ", Parity " + session.TextProperty(u"Parity") + ", Stop " +
            session.TextProperty(u"Stop") + "\n";
  report += "XOnXOff " + OnOff(c, &IVornic::get_XOnXOff) + ", RTSCTS " +
            OnOff(c, &IVornic::get_RTSCTS) + ", DTRDSR " + OnOff(c, &IVornic::get_DTRDSR) + "\n";
  LONG lines = 0;
  if (HRESULT hr = c->GetModemStatus(&lines); FAILED(hr)) {
    return report + "Modem lines: " + session.FailureText(hr) + "\n";
  }
  const std::pair<const char*, LONG> bits[] = {
      {"CTS", VornicModemLine::CTS}, {"DSR", VornicModemLine::DSR}, {"RI", VornicModemLine::RI},
      {"DCD", VornicModemLine::DCD}, {"DTR", VornicModemLine::DTR}, {"RTS", VornicModemLine::RTS},
  };
  report += "Modem lines:";
  for (const auto& [name, bit] : bits) {
    report += std::string(" ") + name + ((lines & bit) != 0 ? " on" : " off");
  }
  return report + "\n";
}

// For a TCP server, the port it listened on, which tells the one the system chose for 0.
std::string ServerPortNote(const TControlSession& session) {
  LONG port = -1;
  if (FAILED(session.Headless()->get_ServerPort(&port)) || port < 0) {
    return {};
  }
  return ", listening on port " + std::to_string(port);
}

}  // namespace

int RunCheck(int argc, char** argv) {
  TLineOptions line;
  const std::vector<TOption> rows = LineOptionRows(line);
  const TCommandSyntax syntax{
      "check", "DEVICE", 1, 1,
      "Opens DEVICE, shows the control's status texts of the opening and the line's settings\n"
      "as the device took them (for a remote port, as its server confirmed them), and the\n"
      "modem lines, then closes."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    const TDeviceArgument device = ParseDeviceArgument(args[0]);
    TControlSession session;
    std::vector<LONG> codes;
    auto sink = MakeObject<TEventSink>(TEventHandlers{
        {},
        [&](const std::vector<LONG>& c) { codes.insert(codes.end(), c.begin(), c.end()); },
        {},
        {}});
    const TAdvise advise(session.Control(), sink.Get());
    session.Configure(device, line);
    session.Check(session.Control()->Open());
    session.DrainAll();
    std::string report;
    for (const LONG code : codes) {
      report += session.StatusText(code) + "\n";
    }
    if (device.ioType == ioSerial) {
      report += LineReport(session);
    } else {
      report += "Host " + session.TextProperty(u"Host") + ", Service " +
                session.TextProperty(u"Service") + ServerPortNote(session) + "\n";
    }
    WriteOut(report);
    session.Check(session.Control()->Close());
    return kExitOk;
  });
}

}  // namespace cli
