// The stored control state: the block a host keeps for the control and hands to Load.
//
//   u32 version 0x00000300, then 21 entries packed without gaps, each a u16 VARTYPE and
//   a value: VT_I4 a signed 32-bit number; VT_BSTR a u32 byte count N and N bytes of
//   UTF-16LE text ending in a NUL character (N = 2 for an empty text); VT_BOOL a u16,
//   0 for false and 0xFFFF for true. All little-endian. The entries are IOType, Device,
//   Baud, Data, Stop, Parity, Host, Service, XOnXOff, RTSCTS, DTRDSR, NoOfBytes, Timeout,
//   Timeout_Infinite, Delimiter, UseDelimiter, IncludeDelimiter, SendKeyStrokes, Prefix,
//   Postfix and DTRDefault. RTSDefault is not stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "settings/settings.h"

namespace connector {

inline constexpr std::uint32_t kStateVersion = 0x00000300;
inline constexpr std::size_t kStateEntries = 21;
// A text longer than this in a block is refused rather than allocated.
inline constexpr std::uint32_t kMaxStoredTextBytes = 64 * 1024;

std::vector<std::uint8_t> EncodeState(const TSettings& settings);

// The settings a block gives: every stored value from the block, the rest from `current`.
// The whole block is checked, values included, before anything is taken; a bad block
// throws TConnectorError (BadBlock) whose detail says which entry and why.
TSettings DecodeState(std::span<const std::uint8_t> block, const TSettings& current);

}  // namespace connector
