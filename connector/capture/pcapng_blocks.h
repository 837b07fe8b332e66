// The blocks of a pcapng file that a recording is made of, encoded in the host's byte
// order (the section header says which it is):
//   - a section header, with the session's description as its comment;
//   - two interfaces: kLineInterface carries the line's data (link type USER0, 147), one
//     enhanced packet for each chunk read or written, its direction in the packet's flags;
//     kEventInterface (USER1, 148) carries the link's events, one packet each whose data
//     is the event as a line of text, also given as the packet's comment;
//   - timestamps in nanoseconds since the epoch (if_tsresol 9).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace connector {

inline constexpr std::uint32_t kLineInterface = 0;
inline constexpr std::uint32_t kEventInterface = 1;
inline constexpr std::uint16_t kLineLinkType = 147;   // LINKTYPE_USER0
inline constexpr std::uint16_t kEventLinkType = 148;  // LINKTYPE_USER1

// epb_flags' direction bits, as seen from this end of the line.
enum class TDirection : std::uint32_t { None = 0, Received = 1, Sent = 2 };

// The section header and both interface descriptions, which begin every file.
std::string FileHeaderBlocks(std::string_view sessionNote);

// Appends one enhanced packet block to `out`.
void AppendPacket(std::string& out, std::uint32_t interface, std::uint64_t timeNs,
                  TDirection direction, std::string_view data, std::string_view comment = {});

// The total length of the block that starts at `block` (its second word); 0 when fewer than
// eight bytes are there.
std::uint32_t BlockLength(const char* block, std::size_t available);

}  // namespace connector
