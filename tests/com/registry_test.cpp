#include "com/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_registry.h"

namespace {

// {A1B2C3D4-0000-4ABC-8DEF-0123456789AB}
constexpr CLSID kClass{
    0xA1B2C3D4, 0x0000, 0x4ABC, {0x8D, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}};

// TTempRegistry builds its file names with this same function, so tests that register an entry
// would still pass if the spelling changed. The literal here pins the braces, the upper-case
// digits and the extension.
TEST(ClassRegistry, EntryFileIsTheUpperCaseBracedId) {
  EXPECT_EQ(ClassRegistrationFileName(kClass), "{A1B2C3D4-0000-4ABC-8DEF-0123456789AB}.inproc");
}

TEST(ClassRegistry, FoldersFollowTheEnvironment) {
  // This test links the build's library, so the build's own folder comes after the user's.
  const std::filesystem::path built = VORNIC_TEST_REGISTRY_DIR;
  using Folders = std::vector<std::filesystem::path>;
  const Folders system = {"/usr/local/share/vornic/com", "/usr/share/vornic/com"};
  // Builds an expected list: the user's folders, the build's own, then the shared ones. For
  // example, then({"/a", "/b"}, system) gives /a, /b, the build's folder and the two under /usr.
  auto then = [&](Folders first, const Folders& last) {
    first.push_back(built);
    first.insert(first.end(), last.begin(), last.end());
    return first;
  };
  struct Case {
    const char* name;
    const char* registry;
    const char* dataHome;
    const char* home;
    const char* dataDirs;
    Folders expected;
  };
  // VORNIC_COM_REGISTRY takes the place of the data home folder but not of the shared ones, so the
  // first result lacks /data and keeps the /usr folders. In the last case /srv and /a/../srv/ both
  // turn into /srv/vornic/com, which is already listed, so only the build's folder follows /a.
  const Case cases[] = {
      {"the platform's list, empty parts skipped", ":/a::/b:", "/data", "/home/u", nullptr,
       then({"/a", "/b"}, system)},
      {"XDG data home", nullptr, "/data", "/home/u", nullptr, then({"/data/vornic/com"}, system)},
      {"empty list counts as unset", "", "/data", "/home/u", nullptr,
       then({"/data/vornic/com"}, system)},
      {"relative XDG data home is ignored", nullptr, "rel", "/home/u", nullptr,
       then({"/home/u/.local/share/vornic/com"}, system)},
      {"default under home", nullptr, nullptr, "/home/u", nullptr,
       then({"/home/u/.local/share/vornic/com"}, system)},
      {"no home at all", nullptr, nullptr, nullptr, nullptr, then({}, system)},
      {"XDG data folders, relative and empty ones skipped", nullptr, "/data", nullptr,
       "/opt/x/share::rel/share:/srv/",
       then({"/data/vornic/com"}, {"/opt/x/share/vornic/com", "/srv/vornic/com"})},
      {"empty XDG data folders count as unset", nullptr, "/data", nullptr, "",
       then({"/data/vornic/com"}, system)},
      {"a folder named twice is searched where it first comes", "/srv/vornic/com:/a", nullptr,
       nullptr, "/srv:/a/../srv/", then({"/srv/vornic/com", "/a"}, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScopedEnv registry("VORNIC_COM_REGISTRY", c.registry);
    TScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
    TScopedEnv home("HOME", c.home);
    TScopedEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
    EXPECT_EQ(ClassRegistryFolders(), c.expected);
  }
}

// Where an installation's registry is, seen from where its library was loaded: a real
// folder tree of the installed layout in a temporary folder.
TEST(ClassRegistry, AnInstalledLibraryFindsTheRegistryBesideIt) {
  TTempRegistry root;
  // Resolved, as the answer is, should the temporary folder itself lie behind a link.
  const std::filesystem::path base = std::filesystem::canonical(root.Folder());
  // Joining an absolute path onto base would replace base, so the root is cut off first: /usr/lib
  // would become usr/lib below the temporary folder.
  auto under = [&](const char* installed) {
    return base / std::filesystem::path(installed).relative_path();
  };
  const std::filesystem::path lib = under(VORNIC_TEST_INSTALLED_LIBRARY_DIR);
  const std::filesystem::path registry = under(VORNIC_TEST_INSTALLED_REGISTRY_DIR);
  std::filesystem::create_directories(lib);
  // The link sits directly in base, so stepping up from its own name would start from the wrong
  // place. The expected registry is reached only if the link is followed to lib first.
  std::filesystem::create_directory_symlink(lib, base / "linked-lib");
  struct Case {
    const char* name;
    std::filesystem::path libraryFolder;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"the build's library folder", VORNIC_TEST_BUILD_LIBRARY_DIR, VORNIC_TEST_REGISTRY_DIR},
      {"an installed library folder", lib, registry},
      {"reached through a link", base / "linked-lib", registry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InstallationRegistryFolder(c.libraryFolder), c.expected);
  }
}

TEST(ClassRegistry, ReadsAWellFormedEntry) {
  TTempRegistry registry;
  struct Case {
    const char* name;
    std::string content;
    std::filesystem::path library;
    std::string className;
    std::string model;
  };
  const std::filesystem::path folder = registry.Folder();
  // A relative library is taken from the folder of the entry, and ./a/../libx.so resolves although
  // no folder a exists. A line is split at its first equals sign, so Name=x=y gives the value x=y.
  // Spaces around key and value are dropped, and an absent Name or ThreadingModel is read as empty
  // text.
  const Case cases[] = {
      {"absolute path", "InprocServer=/opt/vornic/libx.so\n", "/opt/vornic/libx.so", "", ""},
      {"relative to the entry", "InprocServer=lib/libx.so\n", folder / "lib/libx.so", "", ""},
      {"dots resolved", "InprocServer=./a/../libx.so\n", folder / "libx.so", "", ""},
      {"all keys, comments, blanks, CRLF and spaces",
       "# a comment\r\n\r\n  InprocServer = /x/liby.so \r\nName=Vornic connector\r\n"
       "ThreadingModel=Apartment\r\n",
       "/x/liby.so", "Vornic connector", "Apartment"},
      {"no final newline", "ThreadingModel=Both\nInprocServer=/x/libz.so", "/x/libz.so", "",
       "Both"},
      {"a value may hold =", "InprocServer=/x/a=b.so\nName=x=y\n", "/x/a=b.so", "x=y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path entry = registry.Register(kClass, c.content);
    TClassRegistration reg;
    std::string why;
    ASSERT_EQ(ReadClassRegistration(entry, kClass, &reg, &why), S_OK) << why;
    EXPECT_EQ(reg.clsid, kClass);
    EXPECT_EQ(reg.entry, entry);
    EXPECT_EQ(reg.library, c.library);
    EXPECT_EQ(reg.name, c.className);
    EXPECT_EQ(reg.threadingModel, c.model);
  }
}

TEST(ClassRegistry, RefusesAMalformedEntryWithTheLine) {
  TTempRegistry registry;
  const std::string endless(10'000'000, 'x');
  struct Case {
    const char* name;
    std::string content;
    std::string mentions;
  };
  const Case cases[] = {
      {"empty file", "", "has no InprocServer line"},
      {"comments only", "# nothing\n", "has no InprocServer line"},
      {"misspelt key", "InprocSever=/x.so\n", "line 1: unknown key \"InprocSever\""},
      {"no equals sign", "InprocServer=/x.so\nName Vornic\n", "line 2: expected Key=Value"},
      {"key twice", "InprocServer=/x.so\n\nInprocServer=/y.so\n",
       "line 3: InprocServer is given twice"},
      {"no library named", "InprocServer=\n", "line 1: InprocServer names no library"},
      {"unknown threading model", "InprocServer=/x.so\nThreadingModel=Neutral\n",
       "line 2: ThreadingModel \"Neutral\""},
      // Cut at the NUL, the path would load /usr/lib/other.so.
      {"a NUL in the library's path",
       "InprocServer=/usr/lib/other.so" + std::string(1, '\0') + "/x.so\n",
       "line 1 holds a NUL byte"},
      {"a NUL in the name", "InprocServer=/x.so\nName=Vor" + std::string(1, '\0') + "nic\n",
       "line 2 holds a NUL byte"},
      {"a 10 MB line", "InprocServer=/x.so\n" + endless + "\n", "line 2 is longer than"},
      {"a 10 MB library path without an end", "InprocServer=/" + endless, "line 1 is longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path entry = registry.Register(kClass, c.content);
    TClassRegistration reg;
    std::string why;
    EXPECT_EQ(ReadClassRegistration(entry, kClass, &reg, &why), REGDB_E_INVALIDVALUE);
    EXPECT_NE(why.find(c.mentions), std::string::npos) << why.substr(0, 300);
    EXPECT_NE(why.find(entry.string()), std::string::npos) << why.substr(0, 300);
    EXPECT_LT(why.size(), 600u);  // an endless line is not quoted whole
  }
}

TEST(ClassRegistry, AnEntryThatCannotBeReadSaysWhy) {
  TTempRegistry registry;
  std::string why;
  EXPECT_EQ(ReadClassRegistration(registry.Folder() / "missing.inproc", kClass, nullptr, &why),
            REGDB_E_READREGDB);
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;

  // A folder bearing the entry's name counts as a found entry that cannot be read, so the lookup
  // reports it and does not answer that the class is unregistered.
  std::filesystem::create_directory(registry.Folder() / ClassRegistrationFileName(kClass));
  EXPECT_EQ(LookupClassRegistration(kClass, nullptr, &why), REGDB_E_READREGDB);
  EXPECT_NE(why.find("is a folder"), std::string::npos) << why;
}

TEST(ClassRegistry, LookupTakesTheFirstFolderThatHasTheEntry) {
  TTempRegistry first;
  TTempRegistry second;
  const std::string both = first.Folder().string() + ":" + second.Folder().string();
  // Both registries have set this variable to their own folder by now, so the joined list must
  // come after them. Being declared last, it is also undone first.
  TScopedEnv list("VORNIC_COM_REGISTRY", both.c_str());

  second.Register(kClass, "InprocServer=/second.so\n");
  TClassRegistration reg;
  ASSERT_EQ(LookupClassRegistration(kClass, &reg, nullptr), S_OK);
  EXPECT_EQ(reg.library, "/second.so");

  first.Register(kClass, "InprocServer=/first.so\n");
  ASSERT_EQ(LookupClassRegistration(kClass, &reg, nullptr), S_OK);
  EXPECT_EQ(reg.library, "/first.so") << "entries are read when asked for, not cached";

  first.Register(kClass, "broken\n");
  std::string why;
  EXPECT_EQ(LookupClassRegistration(kClass, &reg, &why), REGDB_E_INVALIDVALUE)
      << "a broken entry is reported, not skipped";
  // The optional carries no reason: a broken entry and an unregistered class look the same through
  // this call.
  EXPECT_FALSE(FindClassRegistration(kClass).has_value());
}

TEST(ClassRegistry, RelativeFoldersGiveAnAbsoluteLibraryPath) {
  TTempRegistry registry;
  const std::filesystem::path relative =
      std::filesystem::relative(registry.Folder(), std::filesystem::current_path());
  ASSERT_TRUE(relative.is_relative());
  TScopedEnv list("VORNIC_COM_REGISTRY", relative.c_str());
  registry.Register(kClass, "InprocServer=libv.so\n");
  TClassRegistration reg;
  std::string why;
  ASSERT_EQ(LookupClassRegistration(kClass, &reg, &why), S_OK) << why;
  EXPECT_TRUE(reg.library.is_absolute()) << reg.library;
  // Paths are compared part by part, so any .. left over from the relative folder would make this
  // fail.
  EXPECT_EQ(reg.library, registry.Folder() / "libv.so");
}

// The search also covers the build's and the system's folders, so this holds only while none of
// them has an entry for kClass.
TEST(ClassRegistry, UnregisteredClassNamesTheFoldersSearched) {
  TTempRegistry registry;
  std::string why;
  EXPECT_EQ(LookupClassRegistration(kClass, nullptr, &why), REGDB_E_CLASSNOTREG);
  EXPECT_NE(why.find("{A1B2C3D4-0000-4ABC-8DEF-0123456789AB}"), std::string::npos) << why;
  EXPECT_NE(why.find(registry.Folder().string()), std::string::npos) << why;
  EXPECT_NE(why.find(VORNIC_TEST_REGISTRY_DIR), std::string::npos) << why;
  EXPECT_FALSE(FindClassRegistration(kClass).has_value());
}

TEST(ClassRegistry, FindTellsWhereAClassIsRegistered) {
  TTempRegistry registry;
  std::filesystem::path entry =
      registry.Register(kClass, "InprocServer=libv.so\nName=Vornic connector\n");
  auto found = FindClassRegistration(kClass);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->entry, entry);
  EXPECT_EQ(found->library, registry.Folder() / "libv.so");
  EXPECT_EQ(found->name, "Vornic connector");
}

}  // namespace
