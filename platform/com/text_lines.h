// Text files read a line at a time, with a bound on what one line may cost.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

// The next line of `in` without its LF, keeping at most `most` bytes of it; false at the
// end. `cut` tells that the line was longer: one endless line costs no more than a short one.
bool ReadLineAtMost(std::streambuf& in, std::size_t most, std::string& line, bool& cut);
