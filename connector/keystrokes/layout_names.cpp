#include "keystrokes/layout_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "com/text_lines.h"
#include "texts/error.h"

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

// A settings line longer than this is not read whole: one endless line costs no more
// than a short one.
constexpr std::size_t kMaxLine = 4096;

[[noreturn]] void Refuse(const std::string& path, const std::string& value,
                         const std::string& what) {
  throw TConnectorError(TErrorKind::KeyboardLayout, 0, value, path + ", " + what);
}

// Opens the settings file; false when there is none. Throws for a folder or anything else
// that is no regular file (a pipe would block the reader).
bool OpenDefaults(const std::string& path, std::ifstream& in) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    Refuse(path, "", "which is a folder, not a file");
  }
  if (!S_ISREG(st.st_mode)) {
    Refuse(path, "", "which is not a regular file");
  }
  in.open(path);
  return in.is_open();
}

bool ReadDefaults(const std::string& path, TLayoutNames* names) {
  std::ifstream in;
  if (!OpenDefaults(path, in)) {
    return false;
  }
  std::string line;
  bool cut = false;
  bool any = false;
  for (int number = 1; ReadLineAtMost(*in.rdbuf(), kMaxLine, line, cut); ++number) {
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
    if (field == nullptr) {
      continue;
    }
    const std::string where = "line " + std::to_string(number);
    if (cut) {
      Refuse(path, value,
             where + " of which is longer than " + std::to_string(kMaxLine) + " bytes");
    }
    if (const std::size_t nul = value.find('\0'); nul != std::string::npos) {
      Refuse(path, value, where + " of which holds a NUL byte, which no name can hold");
    }
    *field = value;
    any = true;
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
