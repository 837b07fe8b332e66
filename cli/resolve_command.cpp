// vornic resolve: what a device name stands for, as the control resolves it when it opens,
// and what the device map says.
#include <string>
#include <vector>

#include "VORNIC2Lib_TLB/IVornicHeadless.h"
#include "com/bstr.h"
#include "com/text.h"
#include "command_runner.h"
#include "commands.h"
#include "control_session.h"
#include "device_map_listing.h"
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

// What `name` stands for, or the control's failure for it.
struct TResolution {
  TResolved resolved;
  HRESULT hr = S_OK;
  std::string refusal;
};

TResolution Resolve(const TControlSession& session, const std::string& name) {
  TResolution r{{name, {}, doAsGiven, {}}, S_OK, {}};
  const BString asked(NarrowToWide(name));
  BString target;
  BString where;
  r.hr = session.Headless()->ResolveDevice(asked.Get(), target.Receive(), &r.resolved.origin,
                                           where.Receive());
  if (FAILED(r.hr)) {
    r.refusal = session.FailureText(r.hr);
  }
  r.resolved.target = WideToNarrow(target.View());
  r.resolved.where = WideToNarrow(where.View());
  return r;
}

std::string ResolvedJson(const TResolved& r) {
  return "{\"name\": " + JsonString(r.name) + ", \"target\": " + JsonString(r.target) +
         ", \"origin\": \"" + OriginWord(r.origin) + "\", \"where\": " + JsonString(r.where);
}

// The JSON of `name`'s resolution, with the device map's problems when there are any.
std::string ResolutionJson(const TResolution& r, const std::vector<TMapProblem>& problems) {
  std::string out = FAILED(r.hr) ? "{\"name\": " + JsonString(r.resolved.name) +
                                       ", \"refused\": " + JsonString(r.refusal)
                                 : ResolvedJson(r.resolved);
  if (!problems.empty()) {
    out += ", \"problems\": " + ProblemsJson(problems, true, "");
  }
  return out + "}\n";
}

// vornic resolve NAME: the target and its origin, or why it is refused; the device map's
// problems that concern other names on stderr (or in the JSON).
int ResolveOne(const std::string& name, bool json) {
  TControlSession session;
  const TResolution r = Resolve(session, name);
  const TDeviceMapListing map = ListDeviceMap(session, name);
  if (FAILED(r.hr)) {
    Complain("resolve", r.refusal);
  }
  if (json) {
    WriteOut(ResolutionJson(r, map.problems));
    return FAILED(r.hr) ? kExitFailed : kExitOk;
  }
  if (SUCCEEDED(r.hr)) {
    WriteOut(r.resolved.target + "\n" + Origin(r.resolved) + "\n");
  }
  for (const TMapProblem& p : map.problems) {
    if (!p.inTheWay) {  // that one is the refusal's text
      Complain("resolve", "does not affect " + name + ": " + p.text);
    }
  }
  return FAILED(r.hr) ? kExitFailed : kExitOk;
}

// vornic resolve: every mapped name with its target and origin, and every problem.
int ResolveAll(bool json) {
  TControlSession session;
  TDeviceMapListing map = ListDeviceMap(session, {});
  std::vector<TResolved> mapped;
  for (const std::string& name : map.names) {
    const TResolution r = Resolve(session, name);
    if (SUCCEEDED(r.hr)) {
      mapped.push_back(r.resolved);
    } else {
      // Changed since it was listed: reported as what refuses it now.
      map.problems.push_back({name, {}, 0, r.refusal, r.refusal, true});
    }
  }
  if (json) {
    std::string out = "{\"mappings\": [";
    for (std::size_t i = 0; i < mapped.size(); ++i) {
      out += std::string(i == 0 ? "\n" : ",\n") + "    " + ResolvedJson(mapped[i]) + "}";
    }
    WriteOut(out + (mapped.empty() ? "]" : "\n  ]") +
             ",\n  \"problems\": " + ProblemsJson(map.problems, false, "  ") + "}\n");
  } else {
    for (const TResolved& r : mapped) {
      WriteOut(r.name + "\t" + r.target + "\t" + Origin(r) + "\n");
    }
    for (const TMapProblem& p : map.problems) {
      Complain("resolve", p.text);
    }
  }
  return map.problems.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunResolve(int argc, char** argv) {
  bool json = false;
  const std::vector<TOption> rows = {
      {"json", TOption::kNone, nullptr, "one JSON object instead, with the keys above",
       [&](const char*) { json = true; }},
  };
  const TCommandSyntax syntax{
      "resolve", "[NAME]", 0, 1,
      "Shows what a device name stands for when the control opens it: the target on the\n"
      "first line, and where it came from on the second (\"mapped by the variable ...\",\n"
      "\"mapped by the file ...\", \"not mapped: the default for COMn\", \"used as given\").\n"
      "A name or mapping the control refuses ends with its text and exit status 1.\n"
      "The problems of the devices file and the VORNIC_DEVICE_COMn variables that concern\n"
      "other names follow on stderr as \"does not affect NAME: FILE, line N ...\"; they do\n"
      "not change the exit status.\n"
      "Without NAME, lists every mapped name (NAME, a tab, the target, a tab, where it came\n"
      "from) and every problem on stderr; exit status 1 when there is a problem.\n"
      "With --json: {name, target, origin, where}, or {name, refused} with the text, and\n"
      "\"problems\" when there are any; without NAME {mappings, problems}. A problem is\n"
      "{name, where, line, reason, text}, with \"affects\" (whether it refuses NAME) after\n"
      "a NAME; a name or line that cannot be told is null."};
  return RunCommand(syntax, rows, argc, argv, [&](const std::vector<std::string>& args) {
    return args.empty() ? ResolveAll(json) : ResolveOne(args[0], json);
  });
}

}  // namespace cli
