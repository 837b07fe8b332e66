#include "capture/pcapng_blocks.h"

#include <cstring>

namespace connector {

namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptComment = 1;
constexpr std::uint16_t kShbUserAppl = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTsResol = 9;
constexpr std::uint16_t kEpbFlags = 2;

std::size_t Padded(std::size_t n) {
  return (n + 3) & ~std::size_t{3};
}

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void PutPadded(std::string& out, std::string_view bytes) {
  out.append(bytes);
  out.append(Padded(bytes.size()) - bytes.size(), '\0');
}

void PutOption(std::string& out, std::uint16_t code, std::string_view value) {
  Put(out, code);
  Put(out, static_cast<std::uint16_t>(value.size()));
  PutPadded(out, value);
}

// Wraps a block's body (everything between the length words) into `out`.
void PutBlock(std::string& out, std::uint32_t type, std::string_view body) {
  const auto total = static_cast<std::uint32_t>(12 + body.size());
  Put(out, type);
  Put(out, total);
  out.append(body);
  Put(out, total);
}

// Options hold at most 65535 bytes each; a longer comment is cut, never the block.
std::string_view OptionValue(std::string_view text) {
  return text.substr(0, 0xFFFC);
}

std::string InterfaceBody(std::uint16_t linkType, std::string_view name) {
  std::string body;
  Put(body, linkType);
  Put(body, std::uint16_t{0});
  Put(body, std::uint32_t{0});  // no snap length: every byte is kept
  PutOption(body, kIfName, name);
  PutOption(body, kIfTsResol, std::string_view("\x09", 1));
  PutOption(body, kOptEnd, {});
  return body;
}

}  // namespace

std::string FileHeaderBlocks(std::string_view sessionNote) {
  std::string section;
  Put(section, kByteOrderMagic);
  Put(section, std::uint16_t{1});
  Put(section, std::uint16_t{0});
  Put(section, std::int64_t{-1});  // section length not given
  if (!sessionNote.empty()) {
    PutOption(section, kOptComment, OptionValue(sessionNote));
  }
  PutOption(section, kShbUserAppl, "vornic connector");
  PutOption(section, kOptEnd, {});
  std::string out;
  PutBlock(out, kSectionHeader, section);
  PutBlock(out, kInterfaceDescription, InterfaceBody(kLineLinkType, "line"));
  PutBlock(out, kInterfaceDescription, InterfaceBody(kEventLinkType, "events"));
  return out;
}

// Each chunk of the line passes here on the I/O thread, so the block goes in as three
// appends (fixed head, data, tail) instead of one per field.
void AppendPacket(std::string& out, std::uint32_t interface, std::uint64_t timeNs,
                  TDirection direction, std::string_view data, std::string_view comment) {
  comment = OptionValue(comment);
  const bool flags = direction != TDirection::None;
  const std::size_t options = (flags ? 8 : 0) + (comment.empty() ? 0 : 4 + Padded(comment.size()));
  const std::size_t total = 32 + Padded(data.size()) + (options > 0 ? options + 4 : 0);
  const auto size = static_cast<std::uint32_t>(data.size());
  const std::uint32_t head[7] = {kEnhancedPacket,
                                 static_cast<std::uint32_t>(total),
                                 interface,
                                 static_cast<std::uint32_t>(timeNs >> 32),
                                 static_cast<std::uint32_t>(timeNs),
                                 size,
                                 size};
  out.reserve(out.size() + total);
  out.append(reinterpret_cast<const char*>(head), sizeof head);
  out.append(data);
  // Padding, the flags option, the end of options and the closing length: at most 19 bytes.
  char tail[20] = {};
  std::size_t at = Padded(data.size()) - data.size();
  if (flags) {
    const std::uint16_t option[2] = {kEpbFlags, 4};
    const auto value = static_cast<std::uint32_t>(direction);
    std::memcpy(tail + at, option, sizeof option);
    std::memcpy(tail + at + sizeof option, &value, sizeof value);
    at += 8;
  }
  if (!comment.empty()) {
    out.append(tail, at);
    PutOption(out, kOptComment, comment);
    std::memset(tail, 0, sizeof tail);
    at = 0;
  }
  if (options > 0) {
    at += 4;  // the end of options: code 0, length 0
  }
  std::memcpy(tail + at, &head[1], sizeof head[1]);
  out.append(tail, at + sizeof head[1]);
}

std::uint32_t BlockLength(const char* block, std::size_t available) {
  if (available < 8) {
    return 0;
  }
  std::uint32_t length = 0;
  std::memcpy(&length, block + 4, sizeof length);
  return length;
}

}  // namespace connector
