#include "registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "text_lines.h"

namespace {

// Carriage returns are stripped too, so an entry saved with CRLF line ends reads the same as one
// with LF.
std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) {
    return {};
  }
  size_t end = text.find_last_not_of(" \t\r");
  // Both positions are inclusive, hence the + 1: for "  ab " begin is 2 and end is 3, a length of
  // 2.
  return std::string(text.substr(begin, end - begin + 1));
}

// Drops empty parts, so "/a::/b:" yields /a and /b. The list must not be null; both callers test
// that first.
std::vector<std::filesystem::path> SplitFolders(const char* list) {
  std::vector<std::filesystem::path> folders;
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) {
      folders.emplace_back(std::string(folder));
    }
    // After the last part rest must become empty to end the loop; npos + 1 would wrap to 0 and
    // yield the same text again.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

// The user's own folder: $XDG_DATA_HOME/vornic/com, the variable being ignored unless it is
// an absolute path, as the base directory convention says.
std::optional<std::filesystem::path> UserFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') {
    return std::filesystem::path(dataHome) / "vornic" / "com";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / "vornic" / "com";
  }
  return std::nullopt;
}

// The system-wide data folders, $XDG_DATA_DIRS; relative entries are ignored, and an unset
// or empty variable means the convention's default.
std::vector<std::filesystem::path> SystemDataFolders() {
  const char* list = std::getenv("XDG_DATA_DIRS");
  std::vector<std::filesystem::path> folders =
      SplitFolders(list != nullptr && list[0] != '\0' ? list : "/usr/local/share/:/usr/share/");
  std::erase_if(folders, [](const std::filesystem::path& folder) { return folder.is_relative(); });
  return folders;
}

// The folder this library was loaded from; empty should the loader not say.
std::filesystem::path LoadedLibraryFolder() {
  Dl_info info{};
  // An address inside this library stands for the library itself. dladdr returns 0 on failure, not
  // on success.
  if (::dladdr(reinterpret_cast<const void*>(&ClassRegistryFolders), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return {};
  }
  std::error_code ignored;
  // On failure this gives an empty path, whose parent is empty too, so the caller sees the same
  // result as above.
  return std::filesystem::weakly_canonical(info.dli_fname, ignored).parent_path();
}

// The folders in their order, each where it first comes (lexically normalised).
std::vector<std::filesystem::path> Unique(const std::vector<std::filesystem::path>& folders) {
  std::vector<std::filesystem::path> unique;
  for (const std::filesystem::path& folder : folders) {
    // Works on the text alone, without the disk: /usr/share/./x and /usr/share/x count as one
    // folder, while two links to the same place stay separate.
    std::filesystem::path normal = folder.lexically_normal();
    if (std::find(unique.begin(), unique.end(), normal) == unique.end()) {
      unique.push_back(std::move(normal));
    }
  }
  return unique;
}

// An entry's line longer than this is not read whole (a path is at most 4096 bytes), so
// that one endless line costs no more than a short one.
constexpr std::size_t kMaxEntryLine = 4200;

std::string Where(const std::filesystem::path& entry, int line) {
  return "class registration entry " + entry.string() + " line " + std::to_string(line);
}

}  // namespace

std::filesystem::path InstallationRegistryFolder(const std::filesystem::path& libraryFolder) {
  std::error_code error;
  // Compares the folders themselves rather than their spelling. If the build's folder does not
  // exist, the result is false and the installed case below applies.
  if (std::filesystem::equivalent(libraryFolder, VORNIC_BUILD_LIBRARY_DIR, error)) {
    return VORNIC_REGISTRY_DIR;
  }
  // Resolved first, so that a folder reached through a link (/lib on a merged /usr) leads
  // to the registry beside the real one.
  std::filesystem::path real = std::filesystem::weakly_canonical(libraryFolder, error);
  // Normalising after the join lets the relative part climb with .. steps: /usr/lib joined with
  // ../share/x becomes /usr/share/x.
  return (real / VORNIC_REGISTRY_FROM_LIBRARY).lexically_normal();
}

std::vector<std::filesystem::path> ClassRegistryFolders() {
  std::vector<std::filesystem::path> folders;
  const char* list = std::getenv("VORNIC_COM_REGISTRY");
  // Setting the variable replaces the user's folder only; the installation's and the system's
  // folders still follow. Relative folders are kept here, unlike those from $XDG_DATA_DIRS.
  if (list != nullptr && list[0] != '\0') {
    folders = SplitFolders(list);
  } else if (auto user = UserFolder()) {
    folders.push_back(*user);
  }
  if (std::filesystem::path library = LoadedLibraryFolder(); !library.empty()) {
    folders.push_back(InstallationRegistryFolder(library));
  }
  for (const std::filesystem::path& data : SystemDataFolders()) {
    folders.push_back(data / "vornic" / "com");
  }
  // The installation's own folder is usually under $XDG_DATA_DIRS too.
  return Unique(folders);
}

std::string ClassRegistrationFileName(REFCLSID clsid) {
  return GuidToString(clsid) + ".inproc";
}

HRESULT ReadClassRegistration(const std::filesystem::path& entry, REFCLSID clsid,
                              TClassRegistration* registration, std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  std::error_code error;
  if (std::filesystem::is_directory(entry, error)) {
    reason = "cannot read the class registration entry " + entry.string() + ": it is a folder";
    return REGDB_E_READREGDB;
  }
  if (std::filesystem::exists(entry, error) && !std::filesystem::is_regular_file(entry, error)) {
    // A pipe would block the reader.
    reason =
        "cannot read the class registration entry " + entry.string() + ": it is not a regular file";
    return REGDB_E_READREGDB;
  }
  std::ifstream in(entry);
  if (!in) {
    reason =
        "cannot read the class registration entry " + entry.string() + ": " + std::strerror(errno);
    return REGDB_E_READREGDB;
  }
  TClassRegistration result{clsid, entry, {}, {}, {}};
  bool haveServer = false;
  bool haveName = false;
  bool haveModel = false;
  std::string line;
  bool cut = false;
  for (int number = 1; ReadLineAtMost(*in.rdbuf(), kMaxEntryLine, line, cut); ++number) {
    if (cut) {
      reason = Where(entry, number) + " is longer than " + std::to_string(kMaxEntryLine) + " bytes";
      return REGDB_E_INVALIDVALUE;
    }
    // A library path cut at a NUL would load another library than the one written.
    if (line.find('\0') != std::string::npos) {
      reason = Where(entry, number) + " holds a NUL byte, which no path or name can hold";
      return REGDB_E_INVALIDVALUE;
    }
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') {
      continue;
    }
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
      reason = Where(entry, number) + ": expected Key=Value, found \"" + text + "\"";
      return REGDB_E_INVALIDVALUE;
    }
    std::string key = Trim(std::string_view(text).substr(0, equals));
    std::string value = Trim(std::string_view(text).substr(equals + 1));
    bool* seen = key == "InprocServer"     ? &haveServer
                 : key == "Name"           ? &haveName
                 : key == "ThreadingModel" ? &haveModel
                                           : nullptr;
    if (seen == nullptr) {
      reason = Where(entry, number) + ": unknown key \"" + key +
               "\" (known: InprocServer, Name, ThreadingModel)";
      return REGDB_E_INVALIDVALUE;
    }
    if (*seen) {
      reason = Where(entry, number) + ": " + key + " is given twice";
      return REGDB_E_INVALIDVALUE;
    }
    *seen = true;
    if (key == "InprocServer") {
      if (value.empty()) {
        reason = Where(entry, number) + ": InprocServer names no library";
        return REGDB_E_INVALIDVALUE;
      }
      std::filesystem::path library(value);
      if (library.is_relative()) {
        // A relative folder in the search list is taken from the working directory, and
        // dlopen must get a path, never a bare name it would look up on its own.
        std::error_code ignored;
        std::filesystem::path folder = std::filesystem::absolute(entry.parent_path(), ignored);
        library = folder / library;
      }
      result.library = library.lexically_normal();
    } else if (key == "Name") {
      result.name = value;
    } else {
      if (value != "Apartment" && value != "Free" && value != "Both") {
        reason = Where(entry, number) + ": ThreadingModel \"" + value +
                 "\" is not Apartment, Free or Both";
        return REGDB_E_INVALIDVALUE;
      }
      result.threadingModel = value;
    }
  }
  if (in.bad()) {
    reason = "cannot read the class registration entry " + entry.string();
    return REGDB_E_READREGDB;
  }
  if (!haveServer) {
    reason = "class registration entry " + entry.string() + " has no InprocServer line";
    return REGDB_E_INVALIDVALUE;
  }
  if (registration != nullptr) {
    *registration = std::move(result);
  }
  return S_OK;
}

HRESULT LookupClassRegistration(REFCLSID clsid, TClassRegistration* registration,
                                std::string* why) {
  const std::string name = ClassRegistrationFileName(clsid);
  std::string searched;
  for (const std::filesystem::path& folder : ClassRegistryFolders()) {
    std::filesystem::path entry = folder / name;
    std::error_code error;
    // With an error code this does not throw, and a folder that cannot be examined counts as
    // having no entry.
    if (std::filesystem::exists(entry, error)) {
      // The first entry found settles the search: if it is malformed, its error is returned and
      // later folders are not tried.
      return ReadClassRegistration(entry, clsid, registration, why);
    }
    searched += (searched.empty() ? "" : ", ") + folder.string();
  }
  if (why != nullptr) {
    *why = "class " + GuidToString(clsid) + " is not registered: no " + name + " in " + searched;
  }
  return REGDB_E_CLASSNOTREG;
}

// Drops the reason for a failure; a caller that must tell an absent entry from a bad one needs
// LookupClassRegistration.
std::optional<TClassRegistration> FindClassRegistration(REFCLSID clsid) {
  TClassRegistration registration;
  if (FAILED(LookupClassRegistration(clsid, &registration, nullptr))) {
    return std::nullopt;
  }
  return registration;
}
