// Array access on VARIANTs for handlers that take an event's VARIANT argument. Each
// function looks through one level of by-reference and raises EVariantError when the value
// is not an array, an index is outside its bounds, or an element does not convert, so a
// bad argument never reads outside the array.
#pragma once

#include "com/variant.h"
#include "vcl/exceptions.h"

class EVariantError : public Exception {
 public:
  using Exception::Exception;
};

bool VarIsArray(const VARIANT& value);
// The bounds of dimension `dim` (1 is the first).
LONG VarArrayLowBound(const VARIANT& value, int dim);
LONG VarArrayHighBound(const VARIANT& value, int dim);
// A copy of the element at `index` of a one-dimensional array.
Variant VarArrayGet(const VARIANT& value, LONG index);
// The value converted to a 32-bit integer.
int VarToInt(const VARIANT& value);
