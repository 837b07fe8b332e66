// Texts as JSON string literals, for the --json outputs.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` (UTF-8) quoted, with quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);

}  // namespace cli
