// The reader on any text, as the build-time check runs it: the tree is parsed and read into
// vcl's own components (design mode, nothing shown), or a vcl Exception says what is wrong.
// Never a crash, a hang, a leak or any other exception.
#include <cstdint>
#include <string_view>

#include "vcl/exceptions.h"
#include "vcl/form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    CheckWindowDescription(text, {.SourceName = "fuzz"});
  } catch (const Exception&) {
  }
  return 0;
}
