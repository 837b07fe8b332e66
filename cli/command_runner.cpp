/*
 * Wraps a command's body in the handling common to commands: parsing, help and version output, and
 * the mapping of exceptions to exit statuses. RunCommand parses first and calls the body only when
 * neither help nor version was asked for. The body reports failure by throwing, and WriteOut does
 * the same, so lost output ends in the same handlers.
 */
#include "command_runner.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

#include "control_error.h"
#include "exit_status.h"
#include "usage_error.h"

namespace cli {

void Complain(const char* command, const std::string& text) {
  std::fprintf(stderr, "vornic %s: %s\n", command, text.c_str());
  std::fflush(stderr);
}

void WriteOut(const std::string& text) {
  // Cleared so that a stale value is not reported; a failure that sets no errno becomes EIO.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    throw std::system_error(err, std::generic_category(), "cannot write to standard output");
  }
}

int RunCommand(const TCommandSyntax& syntax, const std::vector<TOption>& options, int argc,
               char** argv, const TCommandBody& body, const std::string& moreHelp) {
  try {
    const TParsed parsed = ParseCommandLine(syntax, options, argc, argv);
    if (parsed.help) {
      WriteOut(HelpText(syntax, options, moreHelp));
      return kExitOk;
    }
    if (parsed.version) {
      WriteOut("vornic " VORNIC_VERSION "\n");
      return kExitOk;
    }
    return body(parsed.args);
  } catch (const TUsageError& e) {
    // Only a usage error also prints the usage line and returns kExitUsage; the handlers below
    // return kExitFailed.
    Complain(syntax.name, e.what());
    std::fputs(UsageLine(syntax, !options.empty()).c_str(), stderr);
    return kExitUsage;
  } catch (const TControlError& e) {
    Complain(syntax.name, e.what());
    return kExitFailed;
  } catch (const std::exception& e) {
    Complain(syntax.name, e.what());
    return kExitFailed;
  }
}

}  // namespace cli
