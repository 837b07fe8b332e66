// Registration entries of in-process servers. A class is registered by a file named after
// its class ID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.inproc" (upper case), holding lines
//
//   InprocServer=<path of the shared library; relative to the entry's folder>
//   Name=<text to show for the class>            (optional)
//   ThreadingModel=Apartment|Free|Both           (optional; kept for display)
//
// Blank lines and lines starting with '#' are ignored; any other line must be one of these
// keys, once. The folders searched, first match wins:
//   1. the colon-separated folders in VORNIC_COM_REGISTRY, when it is set and not empty,
//      otherwise $XDG_DATA_HOME/vornic/com (by default ~/.local/share/vornic/com);
//   2. the registry folder of the build or installation this library was loaded from: the
//      folder the build writes entries into (cmake/VornicRegister.cmake), or the installed
//      one, whose place relative to the installed library is fixed when it is built;
//   3. vornic/com under each folder of $XDG_DATA_DIRS (by default /usr/local/share and
//      /usr/share), for classes installed by others.
// Each folder is searched once, where it first comes.
// An entry is read when the class is asked for, so entries written while the program runs
// are found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "guid.h"
#include "hresult.h"

struct TClassRegistration {
  CLSID clsid;
  std::filesystem::path entry;    // the .inproc file
  std::filesystem::path library;  // absolute, as it will be loaded
  std::string name;
  std::string threadingModel;
};

// The folders searched, in order.
std::vector<std::filesystem::path> ClassRegistryFolders();

// The registry folder that belongs with this library when it is loaded from libraryFolder:
// the build's own when that is the build's library folder, otherwise the installed registry
// folder beside it.
std::filesystem::path InstallationRegistryFolder(const std::filesystem::path& libraryFolder);

// The entry's file name for a class: the upper-case braced class ID with ".inproc".
std::string ClassRegistrationFileName(REFCLSID clsid);

// Reads one entry file. REGDB_E_INVALIDVALUE for a malformed one, REGDB_E_READREGDB when it
// cannot be read; `why` then says what is wrong, naming the file and the line.
HRESULT ReadClassRegistration(const std::filesystem::path& entry, REFCLSID clsid,
                              TClassRegistration* registration, std::string* why);

// Finds and reads the entry of `clsid`: REGDB_E_CLASSNOTREG when no folder has one (`why`
// lists the folders searched), otherwise as ReadClassRegistration.
HRESULT LookupClassRegistration(REFCLSID clsid, TClassRegistration* registration, std::string* why);

// Where a class is registered, for display; nothing when it is not, or not readably.
std::optional<TClassRegistration> FindClassRegistration(REFCLSID clsid);
