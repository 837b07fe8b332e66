// The one-dimensional safe arrays the control hands out to its host.
#pragma once

#include <string>
#include <vector>

#include "com/variant.h"

namespace connector {

// A vector of BSTR holding `texts`, in `out`.
HRESULT TextArray(const std::vector<std::string>& texts, VARIANT* out);
// A vector of VARIANT holding copies of `values`, in `out`.
HRESULT VariantArray(const std::vector<Variant>& values, VARIANT* out);

}  // namespace connector
