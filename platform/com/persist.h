// Objects that save and load their state: the class ID they belong to, and the stream form
// a host keeps for them (a control's stored state).
#pragma once

#include "stream.h"
#include "unknown.h"

// {0000010C-0000-0000-C000-000000000046}
inline constexpr IID IID_IPersist{
    0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {7FD52380-4E07-101B-AE2D-08002B2EC713}
inline constexpr IID IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};
VORNIC_DECLARE_IID(IPersist, IID_IPersist);

struct IPersistStreamInit : IPersist {
  // S_OK when the state changed since it was last saved, S_FALSE when not.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  // The most bytes Save would write.
  virtual HRESULT GetSizeMax(ULARGE_INTEGER* size) = 0;
  // Starts the object fresh, in place of Load.
  virtual HRESULT InitNew() = 0;
};
VORNIC_DECLARE_IID(IPersistStreamInit, IID_IPersistStreamInit);
