// The exit status of every command, as --help and the manual page list them.
#pragma once

namespace cli {

enum TExitStatus : int {
  kExitOk = 0,             // done; also when --count or --duration ends a listen
  kExitFailed = 1,         // the device or the link failed (the control's text is on stderr),
                           // or standard output could not be written
  kExitUsage = 2,          // the command line is wrong; the usage is on stderr
  kExitInterrupted = 130,  // SIGINT (Ctrl+C) ended a listen
  kExitTerminated = 143,   // SIGTERM ended a listen
};

}  // namespace cli
