// vornic-sim: a simulated line-oriented instrument on a pty or a loopback TCP port.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "capture_reader.h"
#include "instrument.h"
#include "options.h"
#include "pty_endpoint.h"
#include "replay.h"
#include "server.h"
#include "stop_signals.h"
#include "sys_error.h"
#include "tcp_endpoint.h"

namespace {

// One line on stdout, flushed at once: whoever started us waits for it.
void Announce(const std::string& line) {
  std::string text = line + "\n";
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      throw TSysError("writing to stdout");
    }
    done += static_cast<size_t>(n);
  }
}

// Help and version text; a stdout that cannot take it (a full disk, a closed pipe) is a
// failure, not a silent success.
int PrintToStdout(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::perror("vornic-sim: writing to stdout");
    return 1;
  }
  return 0;
}

int Serve(const TSimOptions& options) {
  // A recording that cannot be read is refused before anything is made.
  std::vector<TCaptureRecord> records;
  if (!options.replayPath.empty()) {
    records = ReadCapture(options.replayPath);
  }
  // Blocked before anything is made, so that a stop during start-up still cleans up.
  TStopSignals signals;
  std::unique_ptr<IEndpoint> endpoint;
  if (options.tcpPort) {
    auto tcp = std::make_unique<TTcpEndpoint>(*options.tcpPort);
    Announce(std::to_string(tcp->Port()));
    endpoint = std::move(tcp);
  } else {
    auto pty = std::make_unique<TPtyEndpoint>(options.linkPath, [](const std::string& path) {
      try {
        Announce(path);
      } catch (const TSysError& e) {
        std::fprintf(stderr, "vornic-sim: %s\n", e.what());
      }
    });
    Announce(pty->SlavePath());
    endpoint = std::move(pty);
  }
  if (!options.replayPath.empty()) {
    return TReplay(*endpoint, signals, std::move(records), {options.speed, options.expect}).Run();
  }
  TInstrument instrument(options.echo);
  TServer server(*endpoint, instrument, signals, {options.intervalMs, options.once});
  server.Run();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TParsedCommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (command.action) {
    case TParsedCommandLine::TAction::ShowHelp:
      return PrintToStdout(HelpText());
    case TParsedCommandLine::TAction::ShowVersion:
      return PrintToStdout(std::string("vornic-sim ") + VORNIC_VERSION + "\n");
    case TParsedCommandLine::TAction::Fail:
      std::fprintf(stderr, "vornic-sim: %s\n%sTry 'vornic-sim --help'.\n", command.error.c_str(),
                   UsageText().c_str());
      return 2;
    case TParsedCommandLine::TAction::Serve:
      break;
  }

  // Writes to a peer or to stdout that has gone must fail as errors, not kill us.
  ::signal(SIGPIPE, SIG_IGN);
  try {
    return Serve(command.options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornic-sim: %s\n", e.what());
    return 1;
  }
}
