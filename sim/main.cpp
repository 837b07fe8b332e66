// vornic-sim: a simulated line-oriented instrument on a pty or a loopback TCP port.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "instrument.h"
#include "options.h"
#include "pty_endpoint.h"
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

int Serve(const TSimOptions& options) {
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
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case TParsedCommandLine::TAction::ShowVersion:
      std::printf("vornic-sim %s\n", VORNIC_VERSION);
      return 0;
    case TParsedCommandLine::TAction::Fail:
      std::fprintf(stderr, "vornic-sim: %s\nTry 'vornic-sim --help'.\n", command.error.c_str());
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
