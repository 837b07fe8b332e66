// vornic resolve: what a device name stands for, as the control resolves it when it opens.
#include <string>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/bstr.h"
#include "com/text.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "exit_status.h"
#include "json_text.h"

namespace cli {

namespace {

struct TResolved {
  std::string name;
  std::string target;
  LONG origin = doAsGiven;
  std::string where;
};

const char* OriginWord(LONG origin) {
  switch (origin) {
    case doVariable:
      return "variable";
    case doMapFile:
      return "file";
    case doDefault:
      return "default";
    default:
      return "as-given";
  }
}

// The second line: where the target came from.
std::string Origin(const TResolved& r) {
  switch (r.origin) {
    case doVariable:
      return "mapped by the variable " + r.where;
    case doMapFile:
      return "mapped by the file " + r.where;
    case doDefault:
      return "not mapped: the default for " + r.name;
    default:
      return "used as given";
  }
}

}  // namespace

int RunResolve(int argc, char** argv) {
  bool json = false;
  const std::vector<TOption> rows = {
      {"json", TOption::kNone, nullptr, "one JSON object of {name, target, origin, where}",
       [&](const char*) { json = true; }},
  };
  const TCommandSyntax syntax{
      "resolve", "NAME", 1, 1,
      "Shows what a device name stands for when the control opens it: the target on the\n"
      "first line, and where it came from on the second (\"mapped by the variable ...\",\n"
      "\"mapped by the file ...\", \"not mapped: the default for COMn\", \"used as given\").\n"
      "A name or mapping the control refuses ends with its text and exit status 1."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    TControlSession session;
    TResolved r{args[0], {}, doAsGiven, {}};
    const BString name(NarrowToWide(r.name));
    BString target;
    BString where;
    session.Check(session.Headless()->ResolveDevice(name.Get(), target.Receive(), &r.origin,
                                                    where.Receive()));
    r.target = WideToNarrow(target.View());
    r.where = WideToNarrow(where.View());
    if (json) {
      WriteOut("{\"name\": " + JsonString(r.name) + ", \"target\": " + JsonString(r.target) +
               ", \"origin\": \"" + OriginWord(r.origin) + "\", \"where\": " + JsonString(r.where) +
               "}\n");
    } else {
      WriteOut(r.target + "\n" + Origin(r) + "\n");
    }
    return kExitOk;
  });
}

}  // namespace cli
