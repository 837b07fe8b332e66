/*
 * Implements one-dimensional arrays whose descriptor sits inside a larger block that also records
 * the element type. SafeArrayCreateVector allocates the block and the zeroed elements separately,
 * and functions that need the type step back from the descriptor to the block. A descriptor must
 * therefore come from the creating functions here; one built by hand has no block around it.
 * CopyElement and FreeElement hold the ownership rules for each type, and a lock counter holds off
 * destruction.
 */
#include "safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The element type is kept just before the descriptor, as FADF_HAVEVARTYPE promises.
struct ArrayBlock {
  // Set at creation and only read afterwards; copying and freeing depend on it matching the stored
  // elements.
  VARTYPE vt;
  SAFEARRAY array;
};

// psa must point at the array member of an ArrayBlock, as the member's offset is simply
// subtracted. The const is cast away so that one helper serves both reading and freeing.
ArrayBlock* BlockOf(const SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(const_cast<SAFEARRAY*>(psa)) -
                                       offsetof(ArrayBlock, array));
}

// Doubles as the list of supported types: 0 makes creation fail.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I4:
      return sizeof(LONG);
    case VT_BOOL:
      return sizeof(VARIANT_BOOL);
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_VARIANT:
      return sizeof(VARIANT);
    default:
      return 0;
  }
}

// The element's address for a one-dimensional index, or null when it is out of bounds.
void* ElementAt(const SAFEARRAY* psa, LONG index) {
  const SAFEARRAYBOUND& bound = psa->rgsabound[0];
  // Widened before subtracting, as the difference may not fit a LONG: index 2000000000 with lower
  // bound -2000000000 gives 4000000000.
  std::int64_t offset = static_cast<std::int64_t>(index) - bound.lLbound;
  if (offset < 0 || offset >= static_cast<std::int64_t>(bound.cElements)) {
    return nullptr;
  }
  return static_cast<char*>(psa->pvData) + offset * psa->cbElements;
}

// Leaves the slot empty after releasing what it owned. VT_I4 and VT_BOOL own nothing and are left
// as they are.
void FreeElement(VARTYPE vt, void* element) {
  if (vt == VT_BSTR) {
    SysFreeString(*static_cast<BSTR*>(element));
    *static_cast<BSTR*>(element) = nullptr;
  } else if (vt == VT_VARIANT) {
    VariantClear(static_cast<VARIANT*>(element));
  }
}

// Treats dest as raw memory: old content is overwritten without being freed, so a caller replacing
// an element must release it separately.
HRESULT CopyElement(VARTYPE vt, void* dest, const void* src) {
  if (vt == VT_BSTR) {
    BSTR s = *static_cast<const BSTR*>(src);
    // Copied by byte length, not up to a terminator, so embedded zeros and odd lengths survive.
    // Null stays null.
    BSTR copy = s == nullptr ? nullptr
                             : SysAllocStringByteLen(reinterpret_cast<const char*>(s),
                                                     SysStringByteLen(s));
    if (s != nullptr && copy == nullptr) {
      return E_OUTOFMEMORY;
    }
    *static_cast<BSTR*>(dest) = copy;
    return S_OK;
  }
  if (vt == VT_VARIANT) {
    // VariantCopy clears its target first, so dest must hold a valid empty variant and not
    // leftover bytes.
    VariantInit(static_cast<VARIANT*>(dest));
    return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(src));
  }
  std::memcpy(dest, src, ElementSize(vt));
  return S_OK;
}

// Dimensions count from 1, so both 0 and 2 are bad indexes.
HRESULT CheckOneDimension(const SAFEARRAY* psa, UINT dim) {
  if (psa == nullptr) {
    return E_INVALIDARG;
  }
  return dim == 1 ? S_OK : DISP_E_BADINDEX;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
  ULONG size = ElementSize(vt);
  // Dividing keeps the test itself from overflowing; with 4-byte elements count may be at most
  // 1073741823. Size 0 is tested first, which also avoids a division by zero.
  if (size == 0 || count > std::numeric_limits<ULONG>::max() / size) {
    return nullptr;
  }
  // Every element must have an index that a LONG can name.
  if (static_cast<std::int64_t>(lowerBound) + count - 1 > std::numeric_limits<LONG>::max()) {
    // A lower bound of 2147483647 leaves room for one element; a second would need index
    // 2147483648.
    return nullptr;
  }
  auto* block = static_cast<ArrayBlock*>(std::calloc(1, sizeof(ArrayBlock)));
  if (block == nullptr) {
    return nullptr;
  }
  // calloc leaves every element zero: 0, false, a null BSTR, VT_EMPTY.
  void* data = count == 0 ? nullptr : std::calloc(count, size);
  if (count != 0 && data == nullptr) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  SAFEARRAY& sa = block->array;
  sa.cDims = 1;
  sa.fFeatures = FADF_HAVEVARTYPE | (vt == VT_BSTR ? FADF_BSTR : 0) |
                 (vt == VT_VARIANT ? FADF_VARIANT : 0);
  sa.cbElements = size;
  sa.pvData = data;
  sa.rgsabound[0] = {count, lowerBound};
  // Points into the block, so the array must be released with SafeArrayDestroy, never with free.
  return &sa;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
  if (dims != 1 || bounds == nullptr) {
    return nullptr;
  }
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) {
    return S_OK;
  }
  // Refused before anything is freed, so a locked array stays whole and can be destroyed after its
  // last unlock.
  if (psa->cLocks > 0) {
    return DISP_E_ARRAYISLOCKED;
  }
  ArrayBlock* block = BlockOf(psa);
  for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) {
    FreeElement(block->vt, static_cast<char*>(psa->pvData) + i * psa->cbElements);
  }
  std::free(psa->pvData);
  std::free(block);
  return S_OK;
}

// Each element is duplicated, so the two arrays share nothing they own. The copy starts unlocked,
// and *out is written only on success.
HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** out) {
  if (psa == nullptr || out == nullptr) {
    return E_INVALIDARG;
  }
  VARTYPE vt = BlockOf(psa)->vt;
  const SAFEARRAYBOUND& bound = psa->rgsabound[0];
  SAFEARRAY* copy = SafeArrayCreateVector(vt, bound.lLbound, bound.cElements);
  if (copy == nullptr) {
    return E_OUTOFMEMORY;
  }
  for (ULONG i = 0; i < bound.cElements; ++i) {
    HRESULT hr = CopyElement(vt, static_cast<char*>(copy->pvData) + i * copy->cbElements,
                             static_cast<const char*>(psa->pvData) + i * psa->cbElements);
    if (FAILED(hr)) {
      // Slots not yet reached are still zero from creation, so the half-filled copy can be
      // destroyed like a full one.
      SafeArrayDestroy(copy);
      return hr;
    }
  }
  *out = copy;
  return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* vt) {
  if (psa == nullptr || vt == nullptr) {
    return E_INVALIDARG;
  }
  *vt = BlockOf(psa)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT dim, LONG* bound) {
  HRESULT hr = CheckOneDimension(psa, dim);
  if (FAILED(hr) || bound == nullptr) {
    return FAILED(hr) ? hr : E_INVALIDARG;
  }
  *bound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT dim, LONG* bound) {
  HRESULT hr = CheckOneDimension(psa, dim);
  if (FAILED(hr) || bound == nullptr) {
    return FAILED(hr) ? hr : E_INVALIDARG;
  }
  // Lower bound 1 with 3 elements gives 3, and with none gives 0.
  const SAFEARRAYBOUND& b = psa->rgsabound[0];
  *bound = static_cast<LONG>(static_cast<std::int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayGetElement(const SAFEARRAY* psa, const LONG* indices, void* out) {
  if (psa == nullptr || indices == nullptr || out == nullptr) {
    return E_INVALIDARG;
  }
  const void* element = ElementAt(psa, indices[0]);
  if (element == nullptr) {
    return DISP_E_BADINDEX;
  }
  // What out held before is not freed, and the caller owns the BSTR or variant content it
  // receives.
  return CopyElement(BlockOf(psa)->vt, out, element);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* value) {
  if (psa == nullptr || indices == nullptr) {
    return E_INVALIDARG;
  }
  VARTYPE vt = BlockOf(psa)->vt;
  // A BSTR is passed as itself, and a null BSTR is the empty text.
  BSTR text = vt == VT_BSTR ? static_cast<BSTR>(const_cast<void*>(value)) : nullptr;
  // CopyElement expects the address of an element, so value is pointed at the local BSTR to fit
  // the other types.
  if (vt == VT_BSTR) {
    value = &text;
  } else if (value == nullptr) {
    return E_INVALIDARG;
  }
  void* element = ElementAt(psa, indices[0]);
  if (element == nullptr) {
    return DISP_E_BADINDEX;
  }
  // Copied aside first, so that putting an element onto itself is safe.
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  HRESULT hr = CopyElement(vt, fresh, value);
  if (FAILED(hr)) {
    // The slot still holds its old element here, as nothing has been freed yet.
    return hr;
  }
  FreeElement(vt, element);
  // Ownership moves with the bytes, so fresh is not cleared afterwards. Only cbElements bytes
  // count, as the buffer is sized for a VARIANT.
  std::memcpy(element, fresh, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (psa == nullptr) {
    return E_INVALIDARG;
  }
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  // The counter is unsigned: going below 0 would wrap to a huge value and keep the array from
  // being destroyed.
  if (psa == nullptr || psa->cLocks == 0) {
    return E_UNEXPECTED;
  }
  --psa->cLocks;
  return S_OK;
}
