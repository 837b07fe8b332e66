// The stored state block written out entry by entry, as the window description ships it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace connector::test {

using TBlock = std::vector<std::uint8_t>;

// Each call appends to one buffer and returns the writer, so the order of a chain is the order of
// the bytes. Numbers go in low byte first, and a typed entry starts with a 16-bit tag.
class TBlockWriter {
 public:
  TBlockWriter& U16(std::uint16_t v) {
    b_.push_back(static_cast<std::uint8_t>(v));
    b_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  TBlockWriter& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  TBlockWriter& I4(std::int32_t v) { return U16(3).U32(static_cast<std::uint32_t>(v)); }
  // True is stored as 0xFFFF, all sixteen bits set, not as 1.
  TBlockWriter& Bool(bool v) { return U16(11).U16(v ? 0xFFFF : 0); }
  // The length counts bytes and includes the closing zero unit: "COM1" gives 4 * 2 + 2 = 10, then
  // four units and the zero.
  TBlockWriter& Text(std::u16string_view t) {
    U16(8).U32(static_cast<std::uint32_t>(t.size() * 2 + 2));
    for (char16_t c : t) {
      U16(c);
    }
    return U16(0);
  }
  TBlock Get() const { return b_; }

 private:
  TBlock b_;
};

inline TBlock ShippedBlock() {
  return TBlockWriter()
      .U32(0x00000300)
      .I4(3)
      .Text(u"COM1")
      .Text(u"9600")
      .Text(u"8")
      .Text(u"1")
      .Text(u"N")
      .Text(u"")
      .Text(u"")
      .Bool(false)
      .Bool(false)
      .Bool(false)
      .I4(100)
      .I4(1000)
      .Bool(false)
      .Text(u"\\x0d\\x0a")
      .Bool(false)
      .Bool(false)
      .Bool(false)
      .Text(u"")
      .Text(u"")
      .Bool(false)
      .Get();
}

}  // namespace connector::test
