// The commands of vornic, each in a file of its own; argv[0] is the command's name.
#pragma once

namespace cli {

int RunPorts(int argc, char** argv);
int RunResolve(int argc, char** argv);
int RunRead(int argc, char** argv);
int RunWrite(int argc, char** argv);
int RunListen(int argc, char** argv);
int RunCheck(int argc, char** argv);

// The program: the command table, and the answers to `vornic`, `vornic --help` and
// `vornic --version` without a command.
int RunVornic(int argc, char** argv);

}  // namespace cli
