// The command line of vornic-sim.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TSimOptions {
  // Serve on this loopback TCP port instead of a pty; 0 lets the system pick one.
  std::optional<int> tcpPort;
  // A symbolic link to the pty's slave, made at start and removed at exit.
  std::string linkPath;
  // Milliseconds between readings sent unasked; 0 sends none. Longer than the control's
  // shipped quiet time of a second, so that each reading is an event of its own.
  int intervalMs = 1500;
  // End when the first peer leaves instead of waiting for the next one.
  bool once = false;
  bool echo = true;
  // Play this recording back as the device instead of being the instrument.
  std::string replayPath;
  // The replay's speed: 1 as recorded, 2 twice as fast; 0 as fast as the peer takes it.
  double speed = 1.0;
  // Each chunk the host sent in the recording must come before the replay goes on.
  bool expect = false;
};

struct TParsedCommandLine {
  enum class TAction { Serve, ShowHelp, ShowVersion, Fail };
  TAction action = TAction::Serve;
  TSimOptions options;
  // Why the command line was refused, for TAction::Fail.
  std::string error;
};

TParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The two lines of usage, also shown after a refused command line.
std::string UsageText();
// The usage and what every option does.
std::string HelpText();
