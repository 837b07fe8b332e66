// Finding class objects: in-process registrations first, then registration entries whose
// libraries are loaded once and kept until the process ends (objects they made may outlive
// any count the library could keep).
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "apartment.h"
#include "classfactory.h"
#include "comptr.h"
#include "errorinfo.h"
#include "registry.h"

namespace {

struct TRegisteredClass {
  DWORD cookie;
  CLSID clsid;
  DWORD clsctx;
  ComPtr<IUnknown> factory;
};

struct TClassTable {
  std::mutex mutex;
  std::vector<TRegisteredClass> classes;  // guarded by mutex
  DWORD lastCookie = 0;                   // guarded by mutex

  // Held while a library loads. Recursive, and apart from `mutex`, because a library's
  // static constructors may themselves register or create classes.
  std::recursive_mutex loadMutex;
  // Entry points of the libraries loaded so far, by path; guarded by loadMutex.
  std::map<std::string, DllGetClassObjectFunction> libraries;
};

// Never destroyed: class objects registered by libraries must not be released after those
// libraries' static objects are gone at exit.
TClassTable& Table() {
  static auto* table = new TClassTable;
  return *table;
}

HRESULT Fail(HRESULT code, const std::string& why) {
  return SetErrorInfoText(code, std::string_view("vornic-com"), std::string_view(why));
}

ComPtr<IUnknown> RegisteredFactory(REFCLSID clsid, DWORD clsctx) {
  TClassTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (const TRegisteredClass& c : table.classes) {
    if (c.clsid == clsid && (c.clsctx & clsctx) != 0) {
      return c.factory;
    }
  }
  return nullptr;
}

// The library's DllGetClassObject, loading the library on first use.
HRESULT EntryPointOf(const TClassRegistration& registration, DllGetClassObjectFunction* entry) {
  const std::string path = registration.library.string();
  TClassTable& table = Table();
  std::lock_guard lock(table.loadMutex);
  auto known = table.libraries.find(path);
  if (known != table.libraries.end()) {
    *entry = known->second;
    return S_OK;
  }
  const std::string clsid = GuidToString(registration.clsid);
  const std::string from =
      " (class " + clsid + ", registered in " + registration.entry.string() + ")";
  dlerror();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return Fail(CO_E_DLLNOTFOUND, "cannot load the library " + path + from + ": " +
                                      (reason != nullptr ? reason : "unknown reason"));
  }
  dlerror();
  void* symbol = ::dlsym(library, kDllGetClassObjectName);
  const char* reason = dlerror();
  if (symbol == nullptr) {
    // Left loaded: unloading a library whose constructors ran is not worth the risk.
    return Fail(CO_E_ERRORINDLL, "the library " + path + from + " does not export " +
                                     kDllGetClassObjectName + ": " +
                                     (reason != nullptr ? reason : "the symbol is null"));
  }
  *entry = reinterpret_cast<DllGetClassObjectFunction>(symbol);
  table.libraries.emplace(path, *entry);
  return S_OK;
}

HRESULT GetClassObject(REFCLSID clsid, DWORD clsctx, REFIID riid, void** object) {
  if (!CoIsThreadInitialized()) {
    return Fail(CO_E_NOTINITIALIZED, "class " + GuidToString(clsid) +
                                         " was asked for on a thread that has not called "
                                         "CoInitializeEx");
  }
  if (ComPtr<IUnknown> factory = RegisteredFactory(clsid, clsctx)) {
    return factory->QueryInterface(riid, object);
  }
  if ((clsctx & CLSCTX_INPROC_SERVER) == 0) {
    return Fail(REGDB_E_CLASSNOTREG, "class " + GuidToString(clsid) +
                                         " has no server of the kinds asked for; only "
                                         "in-process servers exist here");
  }
  TClassRegistration registration;
  std::string why;
  HRESULT hr = LookupClassRegistration(clsid, &registration, &why);
  if (FAILED(hr)) {
    return Fail(hr, why);
  }
  DllGetClassObjectFunction entry = nullptr;
  hr = EntryPointOf(registration, &entry);
  if (FAILED(hr)) {
    return hr;
  }
  hr = entry(clsid, riid, object);
  if (FAILED(hr)) {
    *object = nullptr;
    return Fail(hr, "the library " + registration.library.string() + " (registered in " +
                        registration.entry.string() + ") gave no class object for " +
                        GuidToString(clsid) + ": " + HResultText(hr));
  }
  return hr;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags,
                              DWORD* cookie) {
  (void)flags;  // every registration serves any number of creations
  if (cookie == nullptr || factory == nullptr) {
    return E_INVALIDARG;
  }
  *cookie = 0;
  if (!CoIsThreadInitialized()) {
    return CO_E_NOTINITIALIZED;
  }
  TClassTable& table = Table();
  std::lock_guard lock(table.mutex);
  DWORD next = table.lastCookie;
  auto inUse = [&table](DWORD c) {
    for (const TRegisteredClass& r : table.classes) {
      if (r.cookie == c) {
        return true;
      }
    }
    return false;
  };
  do {
    ++next;
  } while (next == 0 || inUse(next));
  try {
    table.classes.push_back({next, clsid, clsctx, ComPtr<IUnknown>(factory)});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  table.lastCookie = next;
  *cookie = next;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  ComPtr<IUnknown> released;  // after the lock: its Release may call back in here
  TClassTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
    if (it->cookie == cookie && cookie != 0) {
      released = std::move(it->factory);
      table.classes.erase(it);
      return S_OK;
    }
  }
  return CO_E_OBJNOTREG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* serverInfo, REFIID riid,
                         void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (serverInfo != nullptr) {
    return E_INVALIDARG;
  }
  try {
    return GetClassObject(clsid, clsctx, riid, object);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid,
                         void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, factory.ReceiveVoid());
  if (FAILED(hr)) {
    return hr;
  }
  return factory->CreateInstance(outer, riid, object);
}
