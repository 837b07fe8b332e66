/*
 * Writes the stored settings into a byte block and reads them back. A block is a 32-bit version
 * followed by the entries of kEntries in table order, each a 16-bit type tag and a value, all with
 * the low byte first. EncodeState and DecodeState walk the same table, so a change to its order or
 * types changes the format for both. DecodeState reads through TReader, which does not go past the
 * end, and refuses a block by way of Bad. The settings it returns have passed CheckAll.
 */
#include "settings/stored_state.h"

#include <cstdio>
#include <string>
#include <variant>

#include "com/text.h"
#include "com/variant.h"
#include "texts/error.h"

namespace connector {

namespace {

using TMember = std::variant<LONG TSettings::*, std::u16string TSettings::*, bool TSettings::*>;

// The name serves the error texts and is not written to the block. The member pointer selects the
// field and, through its type, the tag and the layout of the value.
struct TEntry {
  const char* name;
  TMember member;
};

// The block's entries: the settings the property table marks Stored, in its order.
#define VORNIC_IF_Stored(...) __VA_ARGS__
#define VORNIC_IF_NotStored(...)
// The stored column, pasted onto VORNIC_IF_, keeps or drops the row. The comma is passed inside
// the arguments, so a dropped row leaves no stray comma in the list.
#define VORNIC_STORED_ENTRY(Name, id, Slot, field, initial, fixed, stored, check, words) \
  VORNIC_IF_##stored({#Name, &TSettings::field}, )
#define VORNIC_NOT_A_SETTING(...)
const TEntry kEntries[] = {VORNIC_PROPERTIES(VORNIC_STORED_ENTRY, VORNIC_NOT_A_SETTING)};
#undef VORNIC_IF_Stored
#undef VORNIC_IF_NotStored
#undef VORNIC_STORED_ENTRY
#undef VORNIC_NOT_A_SETTING
// A row added, removed or marked differently would shift the entries after it and make saved
// blocks unreadable, so a changed count stops the build.
static_assert(std::size(kEntries) == kStateEntries, "the stored block has 21 entries");

VARTYPE TypeOf(const TMember& m) {
  // The cases follow the order of the alternatives in TMember; reordering the variant without them
  // would write wrong tags.
  switch (m.index()) {
    case 0:
      return VT_I4;
    case 1:
      return VT_BSTR;
    default:
      return VT_BOOL;
  }
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

[[noreturn]] void Bad(const std::string& detail) {
  throw TConnectorError(TErrorKind::BadBlock, 0, "", detail);
}

// Reads forward through a block it does not own, which must outlive it. pos_ moves only after Need
// has found enough bytes, so it never passes the end and Left cannot wrap below zero.
class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> block) : block_(block) {}

  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return block_.size() - pos_; }

  std::uint32_t U32(const std::string& what) {
    Need(4, what);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      // The lowest byte comes first: 00 03 00 00 reads as 0x300.
      v |= static_cast<std::uint32_t>(block_[pos_ + static_cast<std::size_t>(i)]) << (8 * i);
    }
    pos_ += 4;
    return v;
  }
  std::uint16_t U16(const std::string& what) {
    Need(2, what);
    auto v = static_cast<std::uint16_t>(block_[pos_] | (block_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  void Need(std::size_t n, const std::string& what) {
    if (Left() < n) {
      Bad("the block ends at byte " + std::to_string(block_.size()) + " in " + what +
          ", which needs " + std::to_string(n) + " more bytes");
    }
  }

 private:
  std::span<const std::uint8_t> block_;
  std::size_t pos_ = 0;
};

const char* TypeName(VARTYPE vt) {
  switch (vt) {
    case VT_I4:
      return "VT_I4";
    case VT_BSTR:
      return "VT_BSTR";
    case VT_BOOL:
      return "VT_BOOL";
    default:
      return "an unknown type";
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeState(const TSettings& settings) {
  std::vector<std::uint8_t> out;
  PutU32(out, kStateVersion);
  for (const TEntry& e : kEntries) {
    PutU16(out, TypeOf(e.member));
    std::visit(
        [&](auto member) {
          using T = std::decay_t<decltype(settings.*member)>;
          const T& value = settings.*member;
          if constexpr (std::is_same_v<T, LONG>) {
            PutU32(out, static_cast<std::uint32_t>(value));
          } else if constexpr (std::is_same_v<T, bool>) {
            PutU16(out, value ? 0xFFFF : 0x0000);
          } else {
            // The length counts bytes and includes the terminating NUL: "AB" is written as 6, then
            // 41 00 42 00 00 00, and an empty text as 2 with the NUL alone.
            PutU32(out, static_cast<std::uint32_t>((value.size() + 1) * 2));
            for (char16_t c : value) {
              PutU16(out, c);
            }
            PutU16(out, 0);
          }
        },
        e.member);
  }
  return out;
}

TSettings DecodeState(std::span<const std::uint8_t> block, const TSettings& current) {
  TReader in(block);
  std::uint32_t version = in.U32("the version");
  if (version != kStateVersion) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", version);
    Bad("the version is " + std::string(hex) + ", this control reads 0x00000300");
  }
  // Working on a copy leaves current untouched when a later entry is refused, and lets members the
  // block does not hold, such as reconnect, keep their present values.
  TSettings next = current;
  for (std::size_t i = 0; i < kStateEntries; ++i) {
    const TEntry& e = kEntries[i];
    // Built before the tag is read, so the position in an error text is the start of the entry.
    const std::string what =
        "entry " + std::to_string(i + 1) + " (" + e.name + ") at byte " + std::to_string(in.Pos());
    VARTYPE want = TypeOf(e.member);
    VARTYPE tag = in.U16(what);
    // With a wrong tag the size of the value would be wrong too, and everything after it would be
    // misread.
    if (tag != want) {
      Bad(what + " has type " + std::to_string(tag) + " (" + TypeName(tag) + "), expected " +
          std::to_string(want) + " (" + TypeName(want) + ")");
    }
    std::visit(
        [&](auto member) {
          using T = std::decay_t<decltype(next.*member)>;
          if constexpr (std::is_same_v<T, LONG>) {
            next.*member = static_cast<LONG>(in.U32(what));
          } else if constexpr (std::is_same_v<T, bool>) {
            std::uint16_t v = in.U16(what);
            if (v != 0 && v != 0xFFFF) {
              Bad(what + " holds the boolean " + std::to_string(v) + ", which is neither 0 nor -1");
            }
            next.*member = v != 0;
          } else {
            std::uint32_t n = in.U32(what);
            if (n % 2 != 0) {
              Bad(what + " has an odd text length of " + std::to_string(n) + " bytes");
            }
            // Odd lengths are gone by now, so only 0 gets in here; the shortest text is 2 bytes,
            // the NUL alone.
            if (n < 2) {
              Bad(what + " has a text length of 0, too short for the terminating NUL");
            }
            if (n > kMaxStoredTextBytes) {
              Bad(what + " has an oversized text length of " + std::to_string(n) + " bytes");
            }
            // Tested before the text is read, so a cut block is reported with the length it
            // announced and not as a failure on some character.
            if (n > in.Left()) {
              Bad(what + " announces " + std::to_string(n) + " bytes of text but only " +
                  std::to_string(in.Left()) + " follow");
            }
            std::u16string text;
            // Stops short of the last two bytes, which are the terminator read below: a length of
            // 6 reads characters at k = 0 and k = 2, a length of 2 reads none.
            for (std::uint32_t k = 0; k + 2 < n; k += 2) {
              char16_t c = in.U16(what);
              if (c == 0) {
                Bad(what + " has a NUL character inside its text");
              }
              text += c;
            }
            if (in.U16(what) != 0) {
              Bad(what + " has a text that does not end in a NUL character");
            }
            next.*member = std::move(text);
          }
        },
        e.member);
  }
  // The entries must use up the block exactly; extra bytes mean that it was not written in this
  // layout.
  if (in.Left() != 0) {
    Bad(std::to_string(in.Left()) + " bytes are left over after the last entry, at byte " +
        std::to_string(in.Pos()));
  }
  // A block with a sound layout can still hold values that no setting takes. CheckAll throws the
  // kind of the setting at fault, which is turned into BadBlock here with its text kept as the
  // reason.
  try {
    CheckAll(next);
  } catch (const TConnectorError& e) {
    Bad(std::string("a stored value is refused: ") + e.what());
  }
  return next;
}

}  // namespace connector
