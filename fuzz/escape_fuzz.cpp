// The escape notation of Delimiter, Prefix and Postfix. Any text (the input's bytes taken as
// UTF-16 code units) decodes to bytes or to an error, never a crash; the notation of any
// bytes (the input's bytes themselves) decodes back to exactly those bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/escape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
  connector::DecodeEscapes(text);

  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const connector::TEscapeResult back = connector::DecodeEscapes(connector::EncodeEscapes(bytes));
  if (!back.error.empty() || back.bytes != bytes) {
    std::abort();
  }
  return 0;
}
