// What the VORNIC_DEVICE_COMn variables and the devices file say, as the control reads
// them: the names they map and every problem in them, for the commands that list them.
#pragma once

#include <string>
#include <vector>

#include "control_session.h"

namespace cli {

struct TMapProblem {
  std::string name;   // the COMn name it is a problem for; empty when that cannot be told
  std::string where;  // the devices file's path, or "The variable VORNIC_DEVICE_COMn"
  long line = 0;      // from 1; 0 for a variable or the file as a whole
  std::string reason;
  std::string text;  // place and reason in one sentence
  bool inTheWay = false;
};

struct TDeviceMapListing {
  std::vector<std::string> names;  // the mapped COMn names, in number order
  std::vector<TMapProblem> problems;
};

// Asks the control; a problem is marked inTheWay when it is what refuses `name`.
TDeviceMapListing ListDeviceMap(const TControlSession& session, const std::string& name);

// A JSON array of the problems, one a line, indented by `indent`: each {"name", "where",
// "line", "reason", "text"}, with "affects" (whether it refuses the name asked about) when
// `withAffects`; a name or line that cannot be told is null.
std::string ProblemsJson(const std::vector<TMapProblem>& problems, bool withAffects,
                         const std::string& indent);

}  // namespace cli
