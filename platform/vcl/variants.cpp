/*
 * Reads bounds, elements and integers out of VARIANTs, turning failures into exceptions. The array
 * functions first find the SAFEARRAY through RequireArray(), then check the dimension, and only
 * then ask the array itself. The array is borrowed from the caller's VARIANT throughout, while
 * elements and conversions are written to a new Variant.
 */
#include "vcl/variants.h"

#include <string>

#include "com/safearray.h"

namespace {

// The array a variant holds, directly or by reference; null when it holds none.
const SAFEARRAY* ArrayOf(const VARIANT& value) {
  if ((value.vt & VT_ARRAY) == 0) {
    // VT_ARRAY is not set on a reference to a whole VARIANT, so the array has to be looked for in
    // the VARIANT it points to, which may in turn hold its array by reference.
    if (value.vt == (VT_BYREF | VT_VARIANT) && value.pvarVal != nullptr) {
      return ArrayOf(*value.pvarVal);
    }
    return nullptr;
  }
  if ((value.vt & VT_BYREF) != 0) {
    return value.pparray == nullptr ? nullptr : *value.pparray;
  }
  return value.parray;
}

const SAFEARRAY& RequireArray(const VARIANT& value) {
  const SAFEARRAY* array = ArrayOf(value);
  if (array == nullptr) {
    throw EVariantError("Variant is not an array");
  }
  return *array;
}

void RequireDimension(const SAFEARRAY& array, int dim) {
  // Dimensions count from 1. The first test is needed for 0, which the comparison with the
  // dimension count would let through.
  if (dim < 1 || static_cast<UINT>(dim) > SafeArrayGetDim(&array)) {
    throw EVariantError("Variant array has no dimension " + std::to_string(dim));
  }
}

}  // namespace

bool VarIsArray(const VARIANT& value) {
  return ArrayOf(value) != nullptr;
}

LONG VarArrayLowBound(const VARIANT& value, int dim) {
  const SAFEARRAY& array = RequireArray(value);
  RequireDimension(array, dim);
  LONG bound = 0;
  SafeArrayGetLBound(&array, static_cast<UINT>(dim), &bound);
  return bound;
}

LONG VarArrayHighBound(const VARIANT& value, int dim) {
  const SAFEARRAY& array = RequireArray(value);
  RequireDimension(array, dim);
  LONG bound = 0;
  SafeArrayGetUBound(&array, static_cast<UINT>(dim), &bound);
  return bound;
}

Variant VarArrayGet(const VARIANT& value, LONG index) {
  const SAFEARRAY& array = RequireArray(value);
  RequireDimension(array, 1);
  VARTYPE vt = VT_EMPTY;
  SafeArrayGetVartype(&array, &vt);
  Variant element;
  VARIANT* out = element.Receive();
  HRESULT hr = S_OK;
  if (vt == VT_VARIANT) {
    hr = SafeArrayGetElement(&array, &index, out);
  } else if (vt == VT_I4) {
    // The tag is set by hand because only the bare value is fetched for this type; a VT_VARIANT
    // element brings its own tag.
    out->vt = VT_I4;
    hr = SafeArrayGetElement(&array, &index, &out->lVal);
  } else if (vt == VT_BOOL) {
    out->vt = VT_BOOL;
    hr = SafeArrayGetElement(&array, &index, &out->boolVal);
  } else if (vt == VT_BSTR) {
    out->vt = VT_BSTR;
    out->bstrVal = nullptr;
    hr = SafeArrayGetElement(&array, &index, &out->bstrVal);
  } else {
    throw EVariantError("Variant array of an unsupported element type");
  }
  if (hr == DISP_E_BADINDEX) {
    VariantInit(out);
    throw EVariantError("Variant array index " + std::to_string(index) + " out of bounds");
  }
  if (FAILED(hr)) {
    // The tag may already name a type whose value was not delivered. Setting it back to VT_EMPTY
    // keeps the Variant from being cleaned up as if it held one.
    VariantInit(out);
    throw EOleSysError(hr);
  }
  return element;
}

int VarToInt(const VARIANT& value) {
  // Converts into a separate Variant, so the caller's value keeps its type.
  Variant converted;
  HRESULT hr = VariantChangeType(converted.Get(), &value, 0, VT_I4);
  if (FAILED(hr)) {
    throw EVariantError("Could not convert variant to an integer (" + HResultText(hr) + ")");
  }
  return converted.Get()->lVal;
}
