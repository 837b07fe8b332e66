// The simulator's reader of session recordings, given files it must read and files that
// are broken or hostile: each of those is refused with what is wrong and where, and none is
// read without bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "capture_reader.h"
#include "support/temp_dir.h"

namespace {

using Kind = TCaptureRecord::TKind;

// The width written follows from the argument's type, which is why callers spell out std::uint16_t
// or cast: Bytes(0u) yields four bytes, Bytes(std::uint16_t{0}) two. The value is copied as it
// lies in memory, so the byte order is the host's.
template <class T>
std::string Bytes(T value) {
  std::string out(sizeof value, '\0');
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

// Pads the body to whole words before measuring it, then adds 12 for the type and the two copies
// of the length around the body. A body of 5 bytes grows to 8 and gives a length of 20, written
// both before and after it.
std::string Block(std::uint32_t type, std::string body) {
  body.append((4 - body.size() % 4) % 4, '\0');
  const std::string length = Bytes(static_cast<std::uint32_t>(body.size() + 12));
  return Bytes(type) + length + body + length;
}

// The body is 16 bytes, so the block is 28 bytes long; a test below relies on that when it cuts
// the section off with substr(28).
std::string Section() {
  return Block(0x0A0D0D0A, Bytes(0x1A2B3C4Du) + Bytes(std::uint16_t{1}) + Bytes(std::uint16_t{0}) +
                               Bytes(std::int64_t{-1}));
}

// The resolution travels as option 9 with a length of 1, filled up to a whole word by three zero
// bytes and followed by an empty option that ends the list. The block is 32 bytes, so a packet
// placed after Section() and Interface() starts at byte 60.
std::string Interface(std::uint16_t linkType, unsigned char tsresol) {
  return Block(1, Bytes(linkType) + Bytes(std::uint16_t{0}) + Bytes(0u) + Bytes(std::uint16_t{9}) +
                      Bytes(std::uint16_t{1}) + std::string(1, static_cast<char>(tsresol)) +
                      std::string(3, '\0') + Bytes(0u));
}

std::string Packet(std::uint32_t interface, std::uint64_t time, const std::string& data,
                   std::uint32_t direction = 1) {
  // The time goes out as two 32-bit halves, the high one first, and the data size twice, as
  // captured and as original length.
  std::string body = Bytes(interface) + Bytes(static_cast<std::uint32_t>(time >> 32)) +
                     Bytes(static_cast<std::uint32_t>(time)) +
                     Bytes(static_cast<std::uint32_t>(data.size())) +
                     Bytes(static_cast<std::uint32_t>(data.size())) + data;
  // The data must be padded before the options are added, because an option list starts on a word
  // boundary. The options are 12 bytes, so Block() has nothing left to pad.
  body.append((4 - body.size() % 4) % 4, '\0');
  return Block(
      6, body + Bytes(std::uint16_t{2}) + Bytes(std::uint16_t{4}) + Bytes(direction) + Bytes(0u));
}

// Overwrites four bytes of `file` at `at`.
std::string Patched(std::string file, std::size_t at, std::uint32_t value) {
  std::memcpy(file.data() + at, &value, sizeof value);
  return file;
}

TEST(CaptureReaderTest, TimesOfEachResolutionAreReadAsNanoseconds) {
  struct TCase {
    unsigned char tsresol;
    std::uint64_t time;
    std::uint64_t ns;
  };
  // The picosecond row shows that a fraction of a nanosecond is dropped: 7'000'999 / 1000 gives
  // 7'000. In 0x8A the high bit selects powers of two, so 3 * 1024 units are three seconds. In the
  // last row one second more would no longer fit in 64 bits.
  const TCase cases[] = {
      {6, 5, 5000},  // microseconds, the format's default resolution
      {9, 1'700'000'000'123'456'789ull, 1'700'000'000'123'456'789ull},
      {12, 7'000'999, 7'000},
      {0x8A, 3 * 1024, 3'000'000'000},                        // 2^-10 s
      {0, 18'446'744'073ull, 18'446'744'073'000'000'000ull},  // whole seconds, near the end
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tsresol));
    const std::vector<TCaptureRecord> records =
        ParseCapture(Section() + Interface(147, c.tsresol) + Packet(0, c.time, "abc", 2), "rec");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].timeNs, c.ns);
    EXPECT_EQ(records[0].kind, Kind::Sent);
    EXPECT_EQ(records[0].data, "abc");
  }
}

TEST(CaptureReaderTest, ABrokenOrHostileFileIsRefusedSayingWhatAndWhere) {
  const std::string head = Section() + Interface(147, 9);
  const std::string good = head + Packet(0, 1, "hello");
  // Patches are placed relative to the packet block at byte 60: +4 is its length, +20 the captured
  // length, and +36 the first option, after 28 bytes of fields and "hello" padded to 8.
  const std::size_t packet = head.size();
  struct TCase {
    const char* name;
    std::string file;
    const char* message;
  };
  // 0xFFFFFFF0 is a multiple of four, so only its size can be at fault, while 30 fails for not
  // being one. The patched option word 0x00400002 keeps code 2 but claims 64 bytes of value. The
  // cut file keeps just the type and length of its packet.
  const TCase cases[] = {
      {"a huge block length", Patched(good, packet + 4, 0xFFFFFFF0u),
       "has a block of a length that does not fit (4294967280) (at byte 60)"},
      {"a length not of whole words", Patched(good, packet + 4, 30),
       "has a block of a length that does not fit (30) (at byte 60)"},
      {"a section header too short for its fields",
       Bytes(0x0A0D0D0Au) + Bytes(12u) + Bytes(0x1A2B3C4Du) + good.substr(28),
       "has a section header too short (12) (at byte 0)"},
      {"a resolution finer than 64 bits can count", Section() + Interface(147, 0xFF),
       "has a time resolution of no usable size (255)"},
      {"a time beyond 64 bits of nanoseconds",
       Section() + Interface(147, 0) + Packet(0, 1ull << 62, "x"),
       "has a time beyond what 64 bits of nanoseconds hold"},
      {"a packet of no interface", head + Packet(3, 1, "x"), "of an interface not described (3)"},
      {"data longer than its block", Patched(good, packet + 20, 4096),
       "has a packet longer than its block"},
      {"an option longer than its block", Patched(good, packet + 36, 0x00400002u),
       "has an option longer than its block"},
      {"a file cut inside a block", good.substr(0, packet + 8), "ends inside a block (at byte 60)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ParseCapture(c.file, "rec.pcapng");
      ADD_FAILURE() << "read";
    } catch (const TCaptureError& e) {
      const std::string what = e.what();
      // rfind with position 0 matches only at the very start, so the message has to begin with the
      // name that was passed in.
      EXPECT_EQ(what.rfind("rec.pcapng: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST(CaptureReaderTest, AFileWithoutEndOrTooLargeIsRefusedWithoutReadingItWhole) {
  // A device that never ends is seen not to be a recording from its first bytes.
  EXPECT_THROW(
      {
        try {
          ReadCapture("/dev/zero");
        } catch (const TCaptureError& e) {
          EXPECT_NE(std::string(e.what()).find("/dev/zero: is not a pcapng file"),
                    std::string::npos)
              << e.what();
          // Passed on so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      TCaptureError);
  // A file beyond what a replay holds in memory (sparse: it takes no disk).
  TTempDir dir;
  const std::string large = dir.Write("large.pcapng", Section() + Interface(147, 9));
  // The file starts with a valid section and interface, so the refusal can come only from its
  // size, 4096 bytes over the limit.
  ASSERT_EQ(::truncate(large.c_str(), (1ll << 30) + 4096), 0);
  try {
    ReadCapture(large);
    ADD_FAILURE() << "read";
  } catch (const TCaptureError& e) {
    EXPECT_NE(std::string(e.what()).find("large.pcapng: is larger than 1 GiB"), std::string::npos)
        << e.what();
  }
}

}  // namespace
