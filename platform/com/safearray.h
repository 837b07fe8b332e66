// Arrays carried in VARIANTs. Only one dimension is supported, with any lower bound, of
// VT_I4, VT_BOOL, VT_BSTR or VT_VARIANT elements. The array owns its elements: BSTRs and
// variants are freed when the array is destroyed.
#pragma once

#include "hresult.h"
#include "types.h"
#include "variant.h"

struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};

struct SAFEARRAY {
  WORD cDims;
  WORD fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};

inline constexpr WORD FADF_HAVEVARTYPE = 0x0080;
inline constexpr WORD FADF_BSTR = 0x0100;
inline constexpr WORD FADF_VARIANT = 0x0800;

// A vector of `count` elements whose first index is `lowerBound`; null for an unsupported
// type or when memory runs out. A count of 0 gives upper bound lowerBound - 1.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds);
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** out);
UINT SafeArrayGetDim(const SAFEARRAY* psa);
HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* vt);
HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT dim, LONG* bound);
// Copies the element out: an I4 or BOOL value, a new BSTR, a VariantCopy. DISP_E_BADINDEX
// outside the bounds.
HRESULT SafeArrayGetElement(const SAFEARRAY* psa, const LONG* indices, void* out);
// Stores a copy of the value, freeing what the slot held before. As everywhere else, `value`
// points at the LONG, VARIANT_BOOL or VARIANT to store, but for a VT_BSTR array it is the
// BSTR itself (not its address).
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value);
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
