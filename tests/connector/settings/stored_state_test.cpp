/*
 * Tests the binary form in which settings are stored: EncodeState writes a block and DecodeState
 * reads one on top of given settings. The second argument of DecodeState matters because
 * rtsDefault is not in the block and is taken from there. ShippedBlock is the fixed reference for
 * both directions, and the bad blocks are made by changing single bytes of it.
 */
#include "settings/stored_state.h"

#include <gtest/gtest.h>

#include "block_writer.h"
#include "texts/error.h"

namespace connector {
namespace {

using test::ShippedBlock;
using test::TBlock;
using test::TBlockWriter;

// Values that differ from the defaults, so that a field which DecodeState forgets to set shows up
// in the comparison.
TSettings Different() {
  TSettings s;
  s.ioType = 1;
  s.device = u"/dev/ttyUSB0";
  s.baud = u"115200";
  s.host = u"example.org";
  s.service = u"5000";
  s.noOfBytes = 7;
  s.dtrDefault = true;
  s.rtsDefault = true;
  return s;
}

TEST(StoredStateTest, ShippedBlockIs172BytesAndLoads) {
  TBlock block = ShippedBlock();
  ASSERT_EQ(block.size(), 172u);
  TSettings loaded = DecodeState(block, Different());
  TSettings fresh;
  fresh.rtsDefault = true;  // not stored: it keeps what it was
  EXPECT_EQ(loaded, fresh);
  EXPECT_EQ(loaded.delimiter, u"\\x0d\\x0a");
  EXPECT_FALSE(loaded.dtrDefault);  // the 21st entry
}

TEST(StoredStateTest, FreshSettingsEncodeToTheShippedBlock) {
  EXPECT_EQ(EncodeState(TSettings{}), ShippedBlock());
}

TEST(StoredStateTest, LoadThenSaveIsByteExact) {
  TBlock shipped = ShippedBlock();
  EXPECT_EQ(EncodeState(DecodeState(shipped, TSettings{})), shipped);

  TSettings s = Different();
  s.prefix = u"\\x02";
  s.postfix = u"\u00e9\\r";
  s.delimiter = u"END";
  TBlock block = EncodeState(s);
  TSettings back = DecodeState(block, TSettings{});
  // The block cannot bring this flag back, so it is copied by hand before the whole settings are
  // compared.
  back.rtsDefault = s.rtsDefault;
  EXPECT_EQ(back, s);
  EXPECT_EQ(EncodeState(back), block);
}

TEST(StoredStateTest, TwentyFirstEntrySetsDtrDefault) {
  TBlock block = ShippedBlock();
  // The boolean takes two bytes, and 0xFFFF is -1, which stands for true. These are the last two
  // of the 172 bytes.
  block[170] = 0xFF;
  block[171] = 0xFF;
  EXPECT_TRUE(DecodeState(block, TSettings{}).dtrDefault);
}

// Offsets in the shipped block: entry 2 (Device) starts at byte 10, its length at 12.
TEST(StoredStateTest, BadBlocksAreRefusedAndChangeNothing) {
  TBlock shipped = ShippedBlock();
  // Works on a copy, so a change in one row does not reach the next.
  auto with = [&](std::function<void(TBlock&)> change) {
    TBlock b = shipped;
    change(b);
    return b;
  };
  const struct {
    const char* what;
    TBlock block;
    const char* expected;
  } cases[] = {
      {"empty", {}, "version"},
      {"other version", with([](TBlock& b) { b[1] = 0x02; }), "0x00000200"},
      {"wrong tag", with([](TBlock& b) { b[4] = 8; }), "entry 1 (IOType)"},
      {"unknown tag", with([](TBlock& b) { b[10] = 0x55; }), "entry 2 (Device)"},
      {"odd length", with([](TBlock& b) { b[12] = 9; }), "odd"},
      {"zero length", with([](TBlock& b) { b[12] = 0; }), "too short"},
      {"oversized", with([](TBlock& b) { b[15] = 0x7F; }), "oversized"},
      {"length past the end", with([](TBlock& b) {
         // Lengths are little-endian: these two bytes make 0x0100, or 256, more than the whole
         // block holds. Normally it is 10, for COM1 and its NUL in UTF-16, which fills bytes 16 to
         // 25.
         b[12] = 0x00;
         b[13] = 0x01;
       }),
       "only"},
      {"unterminated", with([](TBlock& b) { b[24] = 'X'; }), "does not end in a NUL"},
      {"inner NUL", with([](TBlock& b) { b[18] = 0; }), "NUL character inside"},
      {"bad boolean", with([](TBlock& b) { b[170] = 1; }), "neither 0 nor -1"},
      {"bytes left over", with([](TBlock& b) { b.push_back(0); }), "left over"},
      {"refused value", with([](TBlock& b) { b[6] = 9; }), "connection type '9' is refused"},
      {"bad delimiter", with([](TBlock& b) { b[134] = 'q'; }), "delimiter is refused"},
  };
  for (const auto& c : cases) {
    try {
      DecodeState(c.block, Different());
      ADD_FAILURE() << c.what;
    } catch (const TConnectorError& e) {
      // Even a value refused by a settings check, such as connection type 9, must surface as
      // BadBlock and not as that check's own kind.
      EXPECT_EQ(e.Kind(), TErrorKind::BadBlock) << c.what;
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // Truncated at every length.
  for (std::size_t n = 0; n < shipped.size(); ++n) {
    // Stops one byte short of the full block, which is valid.
    TBlock cut(shipped.begin(), shipped.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(DecodeState(cut, Different()), TConnectorError) << n;
  }
}

}  // namespace
}  // namespace connector
