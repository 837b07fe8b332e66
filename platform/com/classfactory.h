// Class objects: the factory through which instances of a class are made, and the calls that
// find it. A class object comes from an in-process registration (CoRegisterClassObject) or
// from an in-process server library found through its registration entry (registry.h).
#pragma once

#include <exception>
#include <new>

#include "errorinfo.h"
#include "object.h"
#include "unknown.h"

// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
  // A new instance, handed out as `riid`. An outer object asks for aggregation, which the
  // classes here refuse with CLASS_E_NOAGGREGATION.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};
VORNIC_DECLARE_IID(IClassFactory, IID_IClassFactory);

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_SERVER =
    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

// Makes `factory` the class object of `clsid` for this process until revoked; it is found
// before any registration entry. The calling thread must be initialised. *cookie is non-zero.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD clsctx, DWORD flags,
                              DWORD* cookie);
// Withdraws a registration and releases its class object; CO_E_OBJNOTREG for a cookie that
// is not registered.
HRESULT CoRevokeClassObject(DWORD cookie);

// The class object of `clsid` as `riid`. CO_E_NOTINITIALIZED on a thread outside any
// apartment; REGDB_E_CLASSNOTREG when no registration has it; CO_E_DLLNOTFOUND when its
// library does not load and CO_E_ERRORINDLL when the library has no DllGetClassObject;
// REGDB_E_INVALIDVALUE for a malformed registration entry. Every failure sets the thread's
// error information to a description that names the class, the entry and the library.
// serverInfo must be null (there are no remote servers).
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* serverInfo, REFIID riid,
                         void** object);
// A new instance of `clsid` from its class object, as `riid`.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID riid, void** object);

// The entry point every in-process server library exports.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);
inline constexpr const char* kDllGetClassObjectName = "DllGetClassObject";

// Declares a server library's entry point with default visibility:
//   VORNIC_INPROC_SERVER_ENTRY { return ...; }   (arguments clsid, riid, object)
#define VORNIC_INPROC_SERVER_ENTRY                                             \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject( \
      REFCLSID clsid, REFIID riid, void** object)

// A class object for a component class T that is default-constructible (or constructible
// from the stored arguments' types). CreateInstance makes a new T per call; an exception
// from T's constructor becomes a failure with error information, never a crash across the
// boundary.
template <class T>
class TClassFactory final : public TComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    try {
      return CreateObjectAs<T>(riid, object);
    } catch (const std::exception& e) {
      return SetErrorInfoText(E_FAIL, std::string_view(), std::string_view(e.what()));
    }
  }
  HRESULT LockServer(BOOL lock) override {
    // Libraries stay loaded until the process ends, so there is nothing to hold.
    (void)lock;
    return S_OK;
  }
};

// The usual body of a server's DllGetClassObject for one class T with id `id`.
template <class T>
HRESULT GetClassObjectFor(REFCLSID id, REFCLSID clsid, REFIID riid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (clsid != id) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return CreateObjectAs<TClassFactory<T>>(riid, object);
}
