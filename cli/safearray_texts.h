// The texts of a one-dimensional array of BSTR that the control handed out.
#pragma once

#include <string>
#include <vector>

#include "com/variant.h"

namespace cli {

// Empty for a value that is not such an array.
std::vector<std::string> TextsOf(const VARIANT& array);

}  // namespace cli
