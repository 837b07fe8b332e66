/*
 * Turns C++ vectors into zero-based, one-dimensional safe arrays returned in a VARIANT. The two
 * public functions supply only the step that stores one element; the shared template creates,
 * fills and, on failure, destroys the array.
 */
#include "component/safe_vectors.h"

#include "com/safearray.h"
#include "com/text.h"

namespace connector {

namespace {

// A vector of `count` elements of `vt` in `out`; put(array, i) stores the i-th.
template <class F>
HRESULT VectorOf(VARTYPE vt, std::size_t count, F&& put, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count));
  if (array == nullptr) {
    return E_OUTOFMEMORY;
  }
  for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
    if (HRESULT hr = put(array, i); FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  // Written only once every element is stored, so a failed call leaves `out` untouched.
  out->vt = VT_ARRAY | vt;
  out->parray = array;
  return S_OK;
}

}  // namespace

HRESULT TextArray(const std::vector<std::string>& texts, VARIANT* out) {
  return VectorOf(
      VT_BSTR, texts.size(),
      [&](SAFEARRAY* array, LONG i) {
        // SafeArrayPutElement copies the string, so this one can go at the end of each call.
        BString text(NarrowToWide(texts[static_cast<std::size_t>(i)]));
        return SafeArrayPutElement(array, &i, text.Get());
      },
      out);
}

HRESULT VariantArray(const std::vector<Variant>& values, VARIANT* out) {
  return VectorOf(
      VT_VARIANT, values.size(),
      [&](SAFEARRAY* array, LONG i) {
        return SafeArrayPutElement(array, &i, values[static_cast<std::size_t>(i)].Get());
      },
      out);
}

}  // namespace connector
