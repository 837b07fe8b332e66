// The one pair of conversions between the 8-bit text that widgets hold and the UTF-16 text
// of BSTRs. The 8-bit side is UTF-8, as it is for Qt 6 on Unix. A byte that is not part of
// a valid UTF-8 sequence becomes a character of its own (U+DC80 + byte) and turns back into
// the same byte, so received data survives both directions unchanged.
#pragma once

#include <string>
#include <string_view>

std::u16string NarrowToWide(std::string_view narrow);
std::string WideToNarrow(std::u16string_view wide);
