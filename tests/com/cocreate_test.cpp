/*
 * Exercises the way from a class id to an object, both through factories registered within the
 * process and through shared libraries named by registration entries. A test registers a factory
 * or writes an entry into the fixture's temporary folder, creates an object with CoCreateInstance
 * or CoGetClassObject, and asks the object for its class id to learn which class was really made.
 * Failures are judged by their HRESULT and often also by the error description left for the
 * thread. Factories that a test registers itself are revoked by cookie before it ends, so that
 * later tests do not find them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "com/apartment.h"
#include "com/classfactory.h"
#include "com/comptr.h"
#include "com/errorinfo.h"
#include "com/persist.h"
#include "com/registry.h"
#include "com/stream.h"
#include "com/text.h"
#include "temp_registry.h"
#include "test_server.h"

namespace {

// {C0C0A001-1111-4222-8333-444455556666}
constexpr CLSID kLocalClass{
    0xC0C0A001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// What the in-process factories create. It answers kLocalClass, which lets ClassOf tell it from an
// object made by a server library.
class TLocalObject final : public TComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kLocalClass;
    return S_OK;
  }
};

// Gives the description as narrow text, so that tests can search it for paths and class ids. The
// placeholder makes an absent error info visible in a failure message instead of printing an empty
// string.
std::string Description() {
  auto details = TakeErrorDetails();
  return details ? WideToNarrow(details->description) : std::string("<no error info>");
}

// Each test runs in a single-threaded apartment with its own, empty registration folder
// and no error info left over.
class CoCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_OK, and not S_FALSE, also shows that the thread was not initialised already, so a test
    // that left an initialisation behind is noticed here.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    SetErrorInfo(0, nullptr);
  }
  void TearDown() override {
    // The error object is dropped while the thread is still initialised, and it cannot leak into
    // the next test.
    SetErrorInfo(0, nullptr);
    CoUninitialize();
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so the registration
  // folder is there for the whole life of the apartment.
  TTempRegistry registry_;
};

CLSID ClassOf(IPersist* object) {
  // EXPECT_EQ does not end the function, so a GetClassID that fails without writing returns this
  // null id instead of an indeterminate one.
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(object->GetClassID(&clsid), S_OK);
  return clsid;
}

// A plain TEST with a suite of its own, because the fixture's SetUp would initialise the thread
// and remove the very condition being tested.
TEST(CoCreateUninitialised, EveryEntryNeedsAnInitialisedThread) {
  ASSERT_FALSE(CoIsThreadInitialized());
  ComPtr<IPersist> object;
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            CO_E_NOTINITIALIZED);
  EXPECT_FALSE(object);
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(CoGetClassObject(kLocalClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.ReceiveVoid()),
            CO_E_NOTINITIALIZED);
  // The description has to name the call that the thread is lacking, not just report a failure.
  EXPECT_NE(Description().find("CoInitializeEx"), std::string::npos);
  auto made = MakeObject<TClassFactory<TLocalObject>>();
  // A value other than zero, so that the check below can see the failed registration clear it.
  DWORD cookie = 5;
  EXPECT_EQ(CoRegisterClassObject(kLocalClass, made->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(cookie, 0u);
}

TEST(CoCreateUninitialised, AMultithreadedThreadMayCreate) {
  HRESULT created = E_FAIL;
  // A separate thread can join the multithreaded apartment without touching the state of the
  // test's main thread. `created` is written only by the worker and read after join(), so it needs
  // no lock.
  std::thread worker([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto factory = MakeObject<TClassFactory<TLocalObject>>();
    DWORD cookie = 0;
    CoRegisterClassObject(kLocalClass, factory->Identity(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
    ComPtr<IPersist> object;
    // CLSCTX_ALL includes the in-process flag the factory was registered with, so the request
    // matches.
    created =
        CoCreateInstance(kLocalClass, nullptr, CLSCTX_ALL, IID_IPersist, object.ReceiveVoid());
    CoRevokeClassObject(cookie);
    CoUninitialize();
  });
  worker.join();
  EXPECT_EQ(created, S_OK);
}

TEST_F(CoCreate, UnregisteredClassIsReportedWithTheFoldersSearched) {
  ComPtr<IPersist> object;
  EXPECT_EQ(CoCreateInstance(kTestUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(object);
  // The text is kept in a local because it is searched twice and also printed if a search fails.
  std::string why = Description();
  EXPECT_NE(why.find(GuidToString(kTestUnknownClsid)), std::string::npos) << why;
  EXPECT_NE(why.find(registry_.Folder().string()), std::string::npos) << why;
}

TEST_F(CoCreate, InProcessRegistrationUntilRevoked) {
  auto factory = MakeObject<TClassFactory<TLocalObject>>();
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kLocalClass, factory->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);

  ComPtr<IPersist> object;
  ASSERT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(ClassOf(object.Get()), kLocalClass);

  ComPtr<IClassFactory> found;
  ASSERT_EQ(
      CoGetClassObject(kLocalClass, CLSCTX_ALL, nullptr, IID_IClassFactory, found.ReceiveVoid()),
      S_OK);
  // Equal pointers show that the lookup returns the registered factory itself. The cast gives both
  // sides the same interface type to compare.
  EXPECT_EQ(found.Get(), static_cast<IClassFactory*>(factory.Get()));
  // This reference must go before the count is taken below, or AddRef would return 3 instead of 2.
  found.Reset();

  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  // AddRef returns the new count: one for `factory` and one for this call, which leaves none for
  // the registration. The Release after it restores the balance.
  EXPECT_EQ(factory->AddRef(), 2u) << "revoking released the registration's reference";
  factory->Release();
  // A cookie works once, and 0 does not stand for a registration, so both are answered as unknown.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  EXPECT_EQ(CoRevokeClassObject(0), CO_E_OBJNOTREG);
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(CoCreate, RegistrationsHaveDistinctCookiesAndTheFirstWins) {
  auto one = MakeObject<TClassFactory<TLocalObject>>();
  auto two = MakeObject<TClassFactory<TLocalObject>>();
  DWORD first = 0;
  DWORD second = 0;
  ASSERT_EQ(CoRegisterClassObject(kLocalClass, one->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &first),
            S_OK);
  ASSERT_EQ(CoRegisterClassObject(kLocalClass, two->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &second),
            S_OK);
  EXPECT_NE(first, second);
  ComPtr<IClassFactory> found;
  CoGetClassObject(kLocalClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                   found.ReceiveVoid());
  EXPECT_EQ(found.Get(), static_cast<IClassFactory*>(one.Get()));
  // Once the first registration is gone the second is found. Both were therefore live during the
  // earlier lookup, and the later one had neither replaced the earlier nor been dropped.
  CoRevokeClassObject(first);
  CoGetClassObject(kLocalClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                   found.ReceiveVoid());
  EXPECT_EQ(found.Get(), static_cast<IClassFactory*>(two.Get()));
  found.Reset();
  CoRevokeClassObject(second);
}

TEST_F(CoCreate, ContextMustMatchTheRegistration) {
  auto factory = MakeObject<TClassFactory<TLocalObject>>();
  DWORD cookie = 0;
  // The factory is registered for the local server context only. A request for
  // CLSCTX_INPROC_SERVER shares no flag with it and has to miss, although the class id is the
  // same.
  CoRegisterClassObject(kLocalClass, factory->Identity(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                        &cookie);
  ComPtr<IPersist> object;
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            S_OK);
  CoRevokeClassObject(cookie);
  // Entries are in-process servers only.
  registry_.Register(kTestServerClsid, std::string("InprocServer=") + VORNIC_TEST_SERVER + "\n");
  // The entry names a library that does exist, so this refusal comes from the requested context
  // and not from a failed load.
  EXPECT_EQ(CoCreateInstance(kTestServerClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST_F(CoCreate, ClassFactoryRefusesAggregationAndMissingInterfaces) {
  auto factory = MakeObject<TClassFactory<TLocalObject>>();
  auto outer = MakeObject<TLocalObject>();
  // A pointer that is neither null nor valid, so that the check after the call can tell whether
  // the failing method cleared its output.
  void* object = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(outer->Identity(), IID_IPersist, &object),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  // TLocalObject implements IPersist only, so the request for IStream fails after the factory has
  // been asked for an ordinary, unaggregated object.
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IStream, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, nullptr), E_POINTER);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);

  // The same refusal must also come through CoCreateInstance, which reaches the factory by class
  // id and has to pass both the outer object and the error code along.
  DWORD cookie = 0;
  CoRegisterClassObject(kLocalClass, factory->Identity(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                        &cookie);
  EXPECT_EQ(
      CoCreateInstance(kLocalClass, outer->Identity(), CLSCTX_INPROC_SERVER, IID_IPersist, &object),
      CLASS_E_NOAGGREGATION);
  CoRevokeClassObject(cookie);
  EXPECT_EQ(CoRegisterClassObject(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            E_INVALIDARG);
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, nullptr),
            E_POINTER);
}

TEST_F(CoCreate, ServerLibraryFoundThroughItsEntry) {
  registry_.Register(kTestServerClsid, std::string("InprocServer=") + VORNIC_TEST_SERVER + "\n");
  for (int round = 0; round < 2; ++round) {  // the second finds the library loaded already
    SCOPED_TRACE(round);
    ComPtr<IPersist> object;
    // The description streamed after the assertion is evaluated only on failure, so a successful
    // round does not touch the error info.
    ASSERT_EQ(CoCreateInstance(kTestServerClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               object.ReceiveVoid()),
              S_OK)
        << Description();
    EXPECT_EQ(ClassOf(object.Get()), kTestServerClsid);
  }
  // Takes the library's factory out and calls it directly, the two steps that CoCreateInstance
  // otherwise performs in one call.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(kTestServerClsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.ReceiveVoid()),
            S_OK);
  ComPtr<IPersist> made;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPersist, made.ReceiveVoid()), S_OK);
  EXPECT_EQ(ClassOf(made.Get()), kTestServerClsid);
}

TEST_F(CoCreate, RelativeLibraryPathResolvesAgainstTheEntry) {
  const std::filesystem::path library = VORNIC_TEST_SERVER;
  // The server library is copied below the temporary folder, so that a path relative to the entry
  // has something to reach.
  std::filesystem::create_directory(registry_.Folder() / "lib");
  std::filesystem::copy_file(library, registry_.Folder() / "lib" / "server.so");
  // lib/server.so is taken from the folder that holds the entry, not from the working directory of
  // the process, so it means the copy made above.
  registry_.Register(kTestServerClsid, "InprocServer=lib/server.so\n");
  ComPtr<IPersist> object;
  ASSERT_EQ(CoCreateInstance(kTestServerClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            S_OK)
      << Description();
}

TEST_F(CoCreate, ALibraryMayRegisterClassesWhileItLoads) {
  // Loading this library calls back into class registration while the creation is still under way.
  // A lock on the class table that was held across the load could deadlock here.
  registry_.Register(kSelfRegisteringClsid,
                     std::string("InprocServer=") + VORNIC_TEST_SELFREGISTER + "\n");
  ComPtr<IPersist> object;
  ASSERT_EQ(CoCreateInstance(kSelfRegisteringClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            S_OK)
      << Description();
  EXPECT_EQ(ClassOf(object.Get()), kSelfRegisteringClsid);
  ComPtr<IPersist> registered;
  // No entry was written for this id. It is found through the registration that the library made
  // while it was being loaded for the other class.
  ASSERT_EQ(CoCreateInstance(kRegisteredOnLoadClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             registered.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(ClassOf(registered.Get()), kRegisteredOnLoadClsid);
}

TEST_F(CoCreate, ServerThatThrowsInCreationGivesErrorInfo) {
  registry_.Register(kTestServerThrowingClsid,
                     std::string("InprocServer=") + VORNIC_TEST_SERVER + "\n");
  ComPtr<IPersist> object;
  // The exception thrown by the server must not reach the caller. It arrives as E_FAIL, with the
  // exception's message as the error description.
  EXPECT_EQ(CoCreateInstance(kTestServerThrowingClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            E_FAIL);
  EXPECT_FALSE(object);
  EXPECT_EQ(Description(), kTestServerThrowMessage);
}

TEST_F(CoCreate, LibraryWithoutTheClassSaysSo) {
  // The entry is found and its library loads, but the library does not offer this id. That is why
  // the code is CLASS_E_CLASSNOTAVAILABLE here and not REGDB_E_CLASSNOTREG, which means that no
  // registration was found.
  registry_.Register(kTestUnknownClsid, std::string("InprocServer=") + VORNIC_TEST_SERVER + "\n");
  ComPtr<IPersist> object;
  EXPECT_EQ(CoCreateInstance(kTestUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  std::string why = Description();
  EXPECT_NE(why.find(VORNIC_TEST_SERVER), std::string::npos) << why;
  EXPECT_NE(why.find(GuidToString(kTestUnknownClsid)), std::string::npos) << why;
}

TEST_F(CoCreate, LibraryFailuresSayWhy) {
  // The file exists and can be opened, but 256 letters x are no ELF header, so the loader rejects
  // its content.
  const std::filesystem::path notALibrary =
      registry_.Write("not-a-library.so", std::string(256, 'x'));
  struct Case {
    const char* name;
    std::string library;
    HRESULT expected;
    std::string reason;  // a part of the system's own explanation
  };
  // The cases fail at successive stages: opening the file, recognising it as a library, and
  // finding the entry point. Only the last has a loaded library, hence its different code.
  const Case cases[] = {
      {"missing file", (registry_.Folder() / "gone" / "libgone.so").string(), CO_E_DLLNOTFOUND,
       "No such file"},
      {"not a library", notALibrary.string(), CO_E_DLLNOTFOUND, "ELF"},
      {"no entry point", VORNIC_TEST_NOENTRY, CO_E_ERRORINDLL, "DllGetClassObject"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round registers the same class id again, so the lookup must follow the entry as it
    // stands now and not a result remembered from the round before.
    std::filesystem::path entry =
        registry_.Register(kTestUnknownClsid, "InprocServer=" + c.library + "\n");
    ComPtr<IPersist> object;
    EXPECT_EQ(CoCreateInstance(kTestUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               object.ReceiveVoid()),
              c.expected);
    EXPECT_FALSE(object);
    std::string why = Description();
    // The description has to name the library, the entry that led to it and the underlying cause.
    // Any one of them alone would leave the reader searching for the others.
    EXPECT_NE(why.find(c.library), std::string::npos) << why;
    EXPECT_NE(why.find(entry.string()), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

TEST_F(CoCreate, MalformedEntryGivesItsCodeAndText) {
  // An entry for the class exists but lacks the one value needed to load it. This is reported as
  // an invalid value, distinct from a class that has no entry.
  std::filesystem::path entry = registry_.Register(kTestUnknownClsid, "Name=only a name\n");
  ComPtr<IPersist> object;
  EXPECT_EQ(CoCreateInstance(kTestUnknownClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            REGDB_E_INVALIDVALUE);
  std::string why = Description();
  EXPECT_NE(why.find(entry.string()), std::string::npos) << why;
  EXPECT_NE(why.find("no InprocServer"), std::string::npos) << why;
}

TEST_F(CoCreate, ClassRegisteredByTheBuildIsFound) {
  // Nothing in the test's own folder: the entry comes from the build's registration folder.
  auto where = FindClassRegistration(kTestServerBuildClsid);
  // An assertion rather than an expectation, because the optional is dereferenced on the following
  // lines.
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(where->library, std::filesystem::path(VORNIC_TEST_SERVER));
  EXPECT_EQ(where->name, "Vornic test fixture");
  EXPECT_EQ(where->threadingModel, "Apartment");
  // The entry's parent folder proves where the registration was found. Its content alone could not
  // show that.
  EXPECT_EQ(where->entry.parent_path(), std::filesystem::path(VORNIC_TEST_REGISTRY_DIR));

  ComPtr<IPersist> object;
  // The same id must also work through creation, with the fixture's empty folder still in place.
  ASSERT_EQ(CoCreateInstance(kTestServerBuildClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                             object.ReceiveVoid()),
            S_OK)
      << Description();
  EXPECT_EQ(ClassOf(object.Get()), kTestServerBuildClsid);
}

}  // namespace
