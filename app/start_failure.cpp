#include "start_failure.h"

#include <filesystem>

#include "com/registry.h"
#include "vcl/exceptions.h"

namespace {

// The result code of the component-model call that failed, found through the exceptions
// that wrap it; S_OK when none did.
HRESULT CauseCode(const std::exception& error) {
  if (const auto* ole = dynamic_cast<const EOleSysError*>(&error)) {
    return ole->ErrorCode();
  }
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    return CauseCode(inner);
  } catch (...) {
  }
  return S_OK;
}

std::string FoldersSearched() {
  std::string list;
  for (const std::filesystem::path& folder : ClassRegistryFolders()) {
    list += (list.empty() ? "" : ", ") + folder.string();
  }
  return list;
}

constexpr const char* kWhatToDo =
    "Reinstall the " VORNIC_PACKAGE_NAME
    " package (sudo apt install --reinstall " VORNIC_PACKAGE_NAME
    "); to run it from a build tree, set VORNIC_COM_REGISTRY to the build's registry folder "
    "(e.g. VORNIC_COM_REGISTRY=$PWD/build/demo/registry).";

}  // namespace

std::string StartFailureText(const std::exception& error) {
  std::string words;
  switch (CauseCode(error)) {
    case REGDB_E_CLASSNOTREG:
      words =
          "The Vornic connector control is not installed, or not where this program looks "
          "for it: it is not registered in any of " +
          FoldersSearched() + ".";
      break;
    case CO_E_DLLNOTFOUND:
    case CO_E_ERRORINDLL:
      words =
          "The Vornic connector control was not found: it is registered, but its library "
          "cannot be loaded (it may have been moved or removed).";
      break;
    case REGDB_E_READREGDB:
    case REGDB_E_INVALIDVALUE:
      words = "The Vornic connector control's registration entry is damaged.";
      break;
    default:
      return error.what();
  }
  return words + " " + kWhatToDo + "\n" + error.what();
}
