// vornic-demo's command line: the program itself takes no arguments, only --help and
// --version, which are answered before anything touches the display.
#pragma once

#include <optional>

// The exit status when the command line ends the program (help or version shown: 0; a
// refused line: 2, with the reason and the usage on stderr), or nothing to go on.
std::optional<int> AnswerCommandLine(int argc, char** argv);
