// The conversion never crashes, and the throwing and the non-throwing forms agree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vcl/exceptions.h"
#include "vcl/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> quiet = TryStrToInt(text);
  try {
    const int value = StrToInt(text);
    if (!quiet || *quiet != value) {
      std::abort();
    }
  } catch (const EConvertError&) {
    if (quiet) {
      std::abort();
    }
  }
  return 0;
}
