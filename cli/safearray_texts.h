// The elements of one-dimensional arrays that the control handed out.
#pragma once

#include <string>
#include <vector>

#include "com/variant.h"

namespace cli {

// Empty for a value that is not such an array.
std::vector<std::string> TextsOf(const VARIANT& array);

// The elements of an array of VARIANT; empty for a value that is not such an array.
std::vector<Variant> ElementsOf(const VARIANT& array);

// The elements of an array of LONG; empty for a value that is not such an array.
std::vector<LONG> LongsOf(const VARIANT& array);

}  // namespace cli
