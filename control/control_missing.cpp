/*
 * Turns the HRESULT of a failed creation into a message by picking the sentence for the cause and
 * adding one shared piece of advice. Only the unregistered case also lists the folders searched.
 */
#include "control_missing.h"

#include <filesystem>

#include "com/registry.h"

namespace {

std::string FoldersSearched() {
  std::string list;
  for (const std::filesystem::path& folder : ClassRegistryFolders()) {
    list += (list.empty() ? "" : ", ") + folder.string();
  }
  return list;
}

// The pieces are joined at compile time, so VORNIC_PACKAGE_NAME must be a string literal.
constexpr const char* kWhatToDo =
    "Reinstall the " VORNIC_PACKAGE_NAME
    " package (sudo apt install --reinstall " VORNIC_PACKAGE_NAME
    "); to run it from a build tree, set VORNIC_COM_REGISTRY to the build's registry folder "
    "(e.g. VORNIC_COM_REGISTRY=$PWD/build/demo/registry).";

}  // namespace

std::string ControlMissingText(HRESULT code) {
  std::string words;
  switch (code) {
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
      // Returning here skips the advice below, so an unrelated code yields a truly empty string
      // that callers can test for.
      return {};
  }
  return words + " " + kWhatToDo;
}
