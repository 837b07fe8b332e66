// The simulator's reader of session recordings, which --replay gives a user's file: any
// content is read into records or refused with a TCaptureError that names the file and the
// byte where it went wrong. What is read holds no more data than the file, and written
// again as the connector records reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "capture/pcapng_blocks.h"
#include "capture_reader.h"

namespace {

using Kind = TCaptureRecord::TKind;

const std::string kName = "fuzz.pcapng";

std::string Recorded(const std::vector<TCaptureRecord>& records) {
  std::string file = connector::FileHeaderBlocks("fuzz");
  for (const TCaptureRecord& r : records) {
    if (r.kind == Kind::Event) {
      connector::AppendPacket(file, connector::kEventInterface, r.timeNs,
                              connector::TDirection::None, r.data, r.data);
    } else {
      connector::AppendPacket(
          file, connector::kLineInterface, r.timeNs,
          r.kind == Kind::Sent ? connector::TDirection::Sent : connector::TDirection::Received,
          r.data);
    }
  }
  return file;
}

bool Same(const std::vector<TCaptureRecord>& a, const std::vector<TCaptureRecord>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].timeNs != b[i].timeNs || a[i].data != b[i].data) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TCaptureRecord> records;
  try {
    records = ParseCapture(bytes, kName);
  } catch (const TCaptureError& e) {
    const std::string_view what = e.what();
    if (what.substr(0, kName.size() + 2) != kName + ": " ||
        what.find(" (at byte ") == std::string_view::npos || what.size() > 300) {
      std::abort();
    }
    return 0;
  }
  std::size_t held = 0;
  for (const TCaptureRecord& r : records) {
    held += r.data.size();
  }
  if (held > size || !Same(ParseCapture(Recorded(records), kName), records)) {
    std::abort();
  }
  return 0;
}
