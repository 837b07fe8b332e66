// The root interface. Interfaces are structs of pure virtual functions with no virtual
// destructor, so that declaration order is the order of slots in the function table:
// QueryInterface is slot 0, AddRef 1, Release 2. Objects free themselves in Release.
#pragma once

#include "guid.h"
#include "hresult.h"
#include "types.h"

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// Each interface names its own IID, so that ComPtr<T>::As and QueryInterfaceFor can find it.
template <class T>
struct InterfaceId;

template <>
struct InterfaceId<IUnknown> {
  static constexpr const IID& value = IID_IUnknown;
};

template <class T>
constexpr const IID& IIDOf() {
  return InterfaceId<T>::value;
}

#define VORNIC_DECLARE_IID(Interface, iid_constant) \
  template <>                                       \
  struct InterfaceId<Interface> {                   \
    static constexpr const IID& value = iid_constant; \
  }
