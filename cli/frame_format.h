// How listen writes a frame: one line of tab-separated fields, the time it was received
// (if asked), its bytes in hex (if asked) and its text, in which line ends, tabs,
// backslashes and bytes that are neither printable ASCII nor UTF-8 are written in the
// control's escape notation, so that each frame stays one line.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace cli {

enum class TTimestamps { None, Iso, Relative };

struct TFrameFormat {
  TTimestamps timestamps = TTimestamps::None;
  bool hex = false;
};

// "2027-01-03T15:20:01.123Z" (UTC), or the seconds since `start` ("12.345678").
std::string Timestamp(TTimestamps kind, std::chrono::system_clock::time_point at,
                      std::chrono::steady_clock::duration sinceStart);
std::string HexBytes(std::string_view bytes);
std::string EscapedText(std::string_view bytes);

}  // namespace cli
