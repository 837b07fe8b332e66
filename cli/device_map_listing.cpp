#include "device_map_listing.h"

#include "com/bstr.h"
#include "com/text.h"
#include "json_text.h"
#include "safearray_texts.h"

namespace cli {

namespace {

std::string TextOf(const Variant& v) {
  return v.Type() == VT_BSTR ? WideToNarrow(BstrView(v.Get()->bstrVal)) : std::string();
}

// A row of the control's fields (TxDeviceMapProblemField); false when it is not one.
bool ProblemOf(const Variant& row, TMapProblem* problem) {
  const std::vector<Variant> f = ElementsOf(*row.Get());
  if (f.size() < dmfCount || f[dmfLine].Type() != VT_I4 || f[dmfInTheWay].Type() != VT_BOOL) {
    return false;
  }
  *problem = {TextOf(f[dmfName]),     TextOf(f[dmfWhere]),
              f[dmfLine].Get()->lVal, TextOf(f[dmfReason]),
              TextOf(f[dmfText]),     f[dmfInTheWay].Get()->boolVal != VARIANT_FALSE};
  return true;
}

std::string ProblemJson(const TMapProblem& p, bool withAffects) {
  std::string out = "{\"name\": " + (p.name.empty() ? "null" : JsonString(p.name)) +
                    ", \"where\": " + JsonString(p.where) +
                    ", \"line\": " + (p.line > 0 ? std::to_string(p.line) : "null") +
                    ", \"reason\": " + JsonString(p.reason) + ", \"text\": " + JsonString(p.text);
  if (withAffects) {
    out += std::string(", \"affects\": ") + (p.inTheWay ? "true" : "false");
  }
  return out + "}";
}

}  // namespace

TDeviceMapListing ListDeviceMap(const TControlSession& session, const std::string& name) {
  Variant names;
  Variant problems;
  const BString asked(NarrowToWide(name));
  session.Check(
      session.Headless()->ListDeviceMap(asked.Get(), names.Receive(), problems.Receive()));
  TDeviceMapListing listing{TextsOf(*names.Get()), {}};
  for (const Variant& row : ElementsOf(*problems.Get())) {
    if (TMapProblem p; ProblemOf(row, &p)) {
      listing.problems.push_back(std::move(p));
    }
  }
  return listing;
}

std::string ProblemsJson(const std::vector<TMapProblem>& problems, bool withAffects,
                         const std::string& indent) {
  std::string out = "[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    out +=
        std::string(i == 0 ? "\n" : ",\n") + indent + "  " + ProblemJson(problems[i], withAffects);
  }
  return out + (problems.empty() ? "]" : "\n" + indent + "]");
}

}  // namespace cli
