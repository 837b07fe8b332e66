// What every command does around its own work: parse its command line, answer --help and
// --version, and turn a usage error or a failure of the control into its exit status and
// text on stderr.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace cli {

using TCommandBody = std::function<int(const std::vector<std::string>& args)>;

int RunCommand(const TCommandSyntax& syntax, const std::vector<TOption>& options, int argc,
               char** argv, const TCommandBody& body, const std::string& moreHelp = {});

// A line to stderr, "vornic COMMAND: text".
void Complain(const char* command, const std::string& text);

// Writes and flushes, so that a pipe sees each line as it comes. Throws std::system_error
// when standard output does not take it (a full disk, /dev/full, a pipe closed while
// SIGPIPE is ignored): a command whose output is lost has failed.
void WriteOut(const std::string& text);

}  // namespace cli
