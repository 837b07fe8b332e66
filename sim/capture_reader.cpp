/*
 * Turns the bytes of a pcapng file into capture records, in file order. ReadCapture loads the file
 * whole, up to a size limit, and hands it to ParseCapture, which makes a parser for that one call.
 * The parser walks from block to block: a section header sets the byte order and empties the
 * interface list, an interface description adds to that list, and a packet finds its interface
 * there by position. A packet must therefore follow its interface's description within the same
 * section. Malformed content throws TCaptureError; a failed open or read throws TSysError.
 */
#include "capture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "posix/fd.h"
#include "sys_error.h"

namespace {

// Its bytes, 0A 0D 0D 0A, read the same in both byte orders, so this type is recognised before the
// order is known.
constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 1;
constexpr std::uint32_t kEnhancedPacket = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kLineLinkType = 147;
constexpr std::uint16_t kEventLinkType = 148;
constexpr std::uint16_t kIfTsResol = 9;
constexpr std::uint16_t kEpbFlags = 2;
// Type, length, byte-order magic, version, section length, length again.
constexpr std::uint32_t kShortestSection = 28;

// One interface of the current section; its position in the list is the id that packets name. The
// defaults stand when the description has no time resolution option.
struct TInterface {
  std::uint16_t linkType = 0;
  // Timestamps count units of 10^-exponent s (or 2^-exponent s when binary).
  unsigned exponent = 6;
  bool binary = false;
};

// Holds references to the bytes and the name, so both must outlive it. Run() moves the records
// out, so a parser serves one run.
class TParser {
 public:
  TParser(const std::string& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  std::vector<TCaptureRecord> Run() {
    // 12 bytes are the smallest block: type, length and length again. A section header in front
    // means swap_ is set before any length is read.
    if (bytes_.size() < 12 || Raw32(0) != kSectionHeader) {
      Fail(0, "is not a pcapng file (no section header at its start)");
    }
    std::size_t at = 0;
    while (at < bytes_.size()) {
      at = Block(at);
    }
    return std::move(records_);
  }

 private:
  [[noreturn]] void Fail(std::size_t at, const std::string& what) const {
    throw TCaptureError(name_ + ": " + what + " (at byte " + std::to_string(at) + ")");
  }

  std::uint32_t Raw32(std::size_t at) const {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    return v;
  }
  std::uint32_t U32(std::size_t at) const {
    const std::uint32_t v = Raw32(at);
    return swap_ ? __builtin_bswap32(v) : v;
  }
  std::uint16_t U16(std::size_t at) const {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    return swap_ ? __builtin_bswap16(v) : v;
  }

  // Reads the block at `at`; returns where the next begins.
  std::size_t Block(std::size_t at) {
    if (bytes_.size() - at < 12) {
      Fail(at, "ends inside a block");
    }
    const std::uint32_t type = Raw32(at);
    // The section's byte order is needed to read its own length, so this must come before U32(at +
    // 4).
    if (type == kSectionHeader) {
      Section(at);
    }
    const std::uint32_t length = U32(at + 4);
    // A length of 0 would keep Run() on the same block forever, and one past the end would let the
    // body reach outside the bytes.
    if (length < 12 || length % 4 != 0 || length > bytes_.size() - at) {
      Fail(at, "has a block of a length that does not fit (" + std::to_string(length) + ")");
    }
    if (type == kSectionHeader && length < kShortestSection) {
      Fail(at, "has a section header too short (" + std::to_string(length) + ")");
    }
    // A block of length 32 at byte 100 has its body from 108 to 128, the repeated length at 128
    // and the next block at 132.
    const std::size_t body = at + 8;
    const std::size_t end = at + length - 4;
    switch (U32(at)) {
      case kInterfaceDescription:
        Interface(body, end);
        break;
      case kEnhancedPacket:
        Packet(body, end);
        break;
      default:
        break;
    }
    return at + length;
  }

  void Section(std::size_t at) {
    if (bytes_.size() - at < 16) {
      Fail(at, "ends inside a section header");
    }
    const std::uint32_t magic = Raw32(at + 8);
    if (magic == kByteOrderMagic) {
      swap_ = false;
    } else if (magic == __builtin_bswap32(kByteOrderMagic)) {
      swap_ = true;
    } else {
      Fail(at, "has a section header of no known byte order");
    }
    // Interface ids count from 0 again in each section.
    interfaces_.clear();
  }

  // Calls f(code, value offset, length) for each option in [at, end).
  template <class F>
  void Options(std::size_t at, std::size_t end, F&& f) const {
    while (at + 4 <= end) {
      const std::uint16_t code = U16(at);
      const std::uint16_t length = U16(at + 2);
      if (code == 0) {
        return;
      }
      if (at + 4 + length > end) {
        Fail(at, "has an option longer than its block");
      }
      f(code, at + 4, length);
      // The stored length leaves out the padding to 4 bytes: a value of 1 byte advances by 4 + 4 =
      // 8.
      at += 4 + ((length + 3u) & ~3u);
    }
  }

  void Interface(std::size_t body, std::size_t end) {
    if (end - body < 8) {
      Fail(body, "has an interface description too short");
    }
    TInterface i;
    i.linkType = U16(body);
    Options(body + 8, end, [&](std::uint16_t code, std::size_t value, std::uint16_t length) {
      if (code == kIfTsResol && length >= 1) {
        // The high bit picks powers of two and the rest is the exponent: 9 means 10^-9 s, 0x8A
        // means 2^-10 s.
        const auto r = static_cast<unsigned char>(bytes_[value]);
        i.binary = (r & 0x80) != 0;
        i.exponent = r & 0x7F;
        // Finer than 2^-63 s or 10^-19 s, a 64-bit time would count no useful unit.
        if (i.exponent > (i.binary ? 63u : 19u)) {
          Fail(value, "has a time resolution of no usable size (" + std::to_string(r) + ")");
        }
      }
    });
    // Interfaces of other link types are kept too, since leaving one out would shift the ids of
    // those after it.
    interfaces_.push_back(i);
  }

  // The time in nanoseconds, or false when it does not fit 64 bits.
  static bool ToNs(std::uint64_t t, const TInterface& i, std::uint64_t& ns) {
    if (i.binary) {
      const long double exact =
          static_cast<long double>(t) * 1e9L / static_cast<long double>(1ull << i.exponent);
      // This is 2^64, the first value that does not fit. The test comes before the cast, which is
      // undefined from there on.
      if (exact >= 18446744073709551616.0L) {
        return false;
      }
      ns = static_cast<std::uint64_t>(exact);
      return true;
    }
    ns = t;
    // Units coarser than a nanosecond: with exponent 6, a time of 1500000 is multiplied by 10
    // three times and gives 1500000000.
    for (unsigned e = i.exponent; e < 9; ++e) {
      if (__builtin_mul_overflow(ns, 10u, &ns)) {
        return false;
      }
    }
    // Finer units: exponent 12 divides by 10 three times and drops the fraction. At exponent 9
    // neither loop runs.
    for (unsigned e = 9; e < i.exponent; ++e) {
      ns /= 10;
    }
    return true;
  }

  void Packet(std::size_t body, std::size_t end) {
    if (end - body < 20) {
      Fail(body, "has a packet block too short");
    }
    const std::uint32_t id = U32(body);
    if (id >= interfaces_.size()) {
      Fail(body, "has a packet of an interface not described (" + std::to_string(id) + ")");
    }
    const TInterface& i = interfaces_[id];
    const std::uint64_t time = (std::uint64_t{U32(body + 4)} << 32) | U32(body + 8);
    const std::uint32_t captured = U32(body + 12);
    const std::size_t data = body + 20;
    if (captured > end - data) {
      Fail(body, "has a packet longer than its block");
    }
    // Left before the time is converted, so that a time out of range on another interface does not
    // refuse the file.
    if (i.linkType != kLineLinkType && i.linkType != kEventLinkType) {
      return;
    }
    TCaptureRecord r;
    if (!ToNs(time, i, r.timeNs)) {
      Fail(body + 4, "has a time beyond what 64 bits of nanoseconds hold");
    }
    r.data.assign(bytes_, data, captured);
    r.kind = TCaptureRecord::TKind::Event;
    if (i.linkType == kLineLinkType) {
      std::uint32_t flags = 0;
      // The options follow the data padded to 4 bytes: 5 captured bytes put them at data + 8.
      Options(data + ((captured + 3u) & ~3u), end,
              [&](std::uint16_t code, std::size_t value, std::uint16_t length) {
                if (code == kEpbFlags && length == 4) {
                  flags = U32(value);
                }
              });
      // The low two bits are the direction, 2 being outbound. Any other value, or no flags option
      // at all, counts as received.
      r.kind = (flags & 3u) == 2 ? TCaptureRecord::TKind::Sent : TCaptureRecord::TKind::Received;
    }
    records_.push_back(std::move(r));
  }

  const std::string& bytes_;
  const std::string& name_;
  bool swap_ = false;
  std::vector<TInterface> interfaces_;
  std::vector<TCaptureRecord> records_;
};

}  // namespace

std::vector<TCaptureRecord> ParseCapture(const std::string& bytes, const std::string& name) {
  return TParser(bytes, name).Run();
}

namespace {

// A replay holds the whole recording in memory, so a larger file, or one without end (a
// device, a pipe), is refused instead of read without bound.
constexpr std::size_t kLargestFile = std::size_t{1} << 30;

[[noreturn]] void TooLarge(const std::string& path) {
  throw TCaptureError(path + ": is larger than 1 GiB, the most a replay reads");
}

bool StartsAsSection(const std::string& bytes) {
  std::uint32_t type = 0;
  std::memcpy(&type, bytes.data(), sizeof type);
  return type == kSectionHeader;
}

// The file's bytes; stops early at a start that is no pcapng file, for the parser to say so.
std::string ReadBounded(int fd, const std::string& path) {
  struct stat st {};
  // Refuses a large regular file before reading any of it. Pipes, devices and a file that grows
  // meanwhile are bounded by the count in the loop.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kLargestFile) {
    TooLarge(path);
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      throw TSysError("reading " + path);
    }
    if (n == 0) {
      return bytes;
    }
    if (static_cast<std::size_t>(n) > kLargestFile - bytes.size()) {
      TooLarge(path);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A first read may bring fewer than the 4 bytes that StartsAsSection() copies, so the test
    // waits for them.
    if (bytes.size() >= 4 && !StartsAsSection(bytes)) {
      return bytes;
    }
  }
}

}  // namespace

std::vector<TCaptureRecord> ReadCapture(const std::string& path) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    throw TSysError("opening " + path);
  }
  return ParseCapture(ReadBounded(fd.Get(), path), path);
}
