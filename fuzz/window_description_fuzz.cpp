// The reader's syntax stage on any text: a tree or EReadError, never a crash or a hang.
#include <cstdint>
#include <string_view>

#include "vcl/exceptions.h"
#include "vcl/form_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    ParseWindowDescription(text, "fuzz");
  } catch (const EReadError&) {
  }
  return 0;
}
