#include "keystrokes/layout_names.h"

#include <cstdlib>
#include <fstream>

namespace connector {

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The value of KEY="value" (or KEY=value) in a shell-style settings file.
std::string Unquoted(std::string value) {
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
    value.pop_back();
  }
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool ReadDefaults(const std::string& path, TLayoutNames* names) {
  std::ifstream in(path);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t eq = line.find('=');
    if (start == std::string::npos || line[start] == '#' || eq == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(start, eq - start);
    const std::string value = Unquoted(line.substr(eq + 1));
    std::string* field = key == "XKBLAYOUT"    ? &names->layout
                         : key == "XKBVARIANT" ? &names->variant
                         : key == "XKBOPTIONS" ? &names->options
                         : key == "XKBMODEL"   ? &names->model
                                               : nullptr;
    if (field != nullptr) {
      *field = value;
      any = true;
    }
  }
  return any && !names->layout.empty();
}

}  // namespace

TLayoutNames SessionLayout(const std::string& defaultsFile) {
  TLayoutNames names;
  names.layout = Env("XKB_DEFAULT_LAYOUT");
  if (!names.layout.empty()) {
    names.variant = Env("XKB_DEFAULT_VARIANT");
    names.options = Env("XKB_DEFAULT_OPTIONS");
    names.model = Env("XKB_DEFAULT_MODEL");
    names.source = "XKB_DEFAULT_LAYOUT";
    return names;
  }
  if (ReadDefaults(defaultsFile, &names)) {
    names.source = defaultsFile;
    return names;
  }
  return {"us", "", "", "", ""};
}

std::string LayoutLabel(const TLayoutNames& names) {
  return names.variant.empty() ? names.layout : names.layout + "(" + names.variant + ")";
}

}  // namespace connector
