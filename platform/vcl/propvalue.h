// One property value as a window description writes it, before a property table gives it
// a meaning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TPropValue {
  enum TKind {
    vkInteger,     // 238, -11, $FF
    vkString,      // 'text', with '' for a quote and #nn character codes
    vkIdentifier,  // clBtnFace, True, ssVertical
    vkSet,         // [fsBold, fsItalic]
    vkList,        // ( 'one' 'two' )
    vkBinary,      // { 0A1B... }
  };

  TKind Kind = vkInteger;
  std::int64_t Integer = 0;
  std::string Text;                 // vkString and vkIdentifier
  std::vector<std::string> Names;   // vkSet
  std::vector<TPropValue> Items;    // vkList
  std::vector<std::uint8_t> Bytes;  // vkBinary
  int Line = 0;

  // For messages: "the integer 5", "the string 'abc'", "the identifier clRed"...
  std::string Describe() const;
};
