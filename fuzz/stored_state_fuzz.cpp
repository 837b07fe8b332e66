// Any block either decodes to settings that encode back to the same bytes, or is refused
// with the connector's own error; nothing else may happen.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "settings/settings.h"
#include "settings/stored_state.h"
#include "texts/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> block(data, size);
  const connector::TSettings current;
  try {
    const connector::TSettings decoded = connector::DecodeState(block, current);
    const std::vector<std::uint8_t> encoded = connector::EncodeState(decoded);
    if (!std::equal(encoded.begin(), encoded.end(), block.begin(), block.end())) {
      std::abort();
    }
  } catch (const connector::TConnectorError&) {
  }
  return 0;
}
