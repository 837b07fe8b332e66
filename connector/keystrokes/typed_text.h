// Received data as the characters to type: the control's 8-bit text is UTF-8, and a byte
// that is not part of a valid sequence stays a character of its own (U+DC80 + byte), as in
// every other conversion of the control. CR, LF and CR LF each press Return once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace connector {

// The characters of 8-bit text, as every conversion of the control reads them.
std::u32string CodePointsOf(std::string_view text);

// Characters that a key may type: Return (U+000D), Tab and text, not other control
// characters (a key for them would be a command: Escape, Backspace, Delete) nor the bytes
// that are no text.
bool IsTypeable(char32_t c);

// The characters a burst of received data types, U+000D standing for Return. A burst that
// ends within a UTF-8 sequence holds its start for the next one, and an LF right after a
// burst that ended in CR is the same line end.
class TTypedText {
 public:
  std::u32string Next(std::string_view bytes);

 private:
  std::string held_;
  bool afterCr_ = false;
};

// What a burst left out because no key types it.
struct TLeftOut {
  std::size_t count = 0;
  char32_t first = 0;
  void Add(char32_t c) { first = count++ == 0 ? c : first; }
};

// "3 characters (the first: "😀", U+1F600)": what was left out, for the error's text.
std::string LeftOutDetail(const TLeftOut& leftOut);

}  // namespace connector
