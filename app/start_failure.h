// What the program says when its window could not be made. A control that is not
// installed, or whose library cannot be loaded, is told in a user's words: what is wrong,
// where the control was looked for and what to do; the technical text follows on a line of
// its own. Any other failure is its own text.
#pragma once

#include <exception>
#include <string>

std::string StartFailureText(const std::exception& error);
