// The tokens of a window description (the format is in vcl/form_parser.h): identifiers,
// numbers, string piece runs, symbols and binary blocks, each with the line it starts on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TTok { End, Ident, Integer, String, Symbol, Binary };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifier, string value, symbol character
  std::int64_t Integer = 0;
  std::vector<std::uint8_t> Bytes;
  int Line = 1;
};

class TLexer {
 public:
  TLexer(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  // The next token; at the end of the text, one of kind End. Throws EReadError.
  TToken Next();

 private:
  void SkipBlanks();
  TToken Number(TToken& token);
  TToken String(TToken& token);
  TToken Binary(TToken& token);
  [[noreturn]] void Fail(int line, const std::string& message) const;

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
};
