#include "capture/capture_settings.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "settings/device_map.h"
#include "texts/error.h"

namespace connector {

namespace {

constexpr std::uint64_t kLeastLimit = 4096;

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The value as typed when it is short and plain, else a short quoted piece of it: a
// variable can hold up to 128 KiB, and control bytes would garble the text.
std::string Shown(std::string_view value) {
  const bool plain = value.size() <= 40 && std::all_of(value.begin(), value.end(), [](char c) {
                       return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
                     });
  return plain ? std::string(value) : QuotedPiece(value);
}

[[noreturn]] void Refuse(const char* name, std::string_view value, const char* what) {
  throw TConnectorError(TErrorKind::Capture, 0, std::string(name) + "=" + Shown(value),
                        std::string("is not taken: give ") + what);
}

// Digits and an optional k, M or G (powers of 1024); 0 for anything else, and for a size
// that does not fit in 64 bits.
std::uint64_t ParseSize(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      return 0;
    }
    value = value * 10 + digit;
  }
  if (at == 0 || text.size() - at > 1) {
    return 0;
  }
  if (at == text.size()) {
    return value;
  }
  int shift = 0;
  switch (text[at]) {
    case 'k':
    case 'K':
      shift = 10;
      break;
    case 'm':
    case 'M':
      shift = 20;
      break;
    case 'g':
    case 'G':
      shift = 30;
      break;
    default:
      return 0;
  }
  return value > (UINT64_MAX >> shift) ? 0 : value << shift;
}

}  // namespace

TCaptureSettings CaptureSettingsOf(const TSettings& settings) {
  TCaptureSettings capture;
  if (settings.capture) {
    capture.path = settings.capturePath;
  }
  if (capture.path.empty()) {
    if (const char* path = Variable("VORNIC_CAPTURE")) {
      capture.path = path;
    }
  }
  if (capture.path.empty()) {
    return capture;
  }
  if (const char* limit = Variable("VORNIC_CAPTURE_LIMIT")) {
    capture.rotation.limitBytes = ParseSize(limit);
    if (capture.rotation.limitBytes < kLeastLimit) {
      Refuse("VORNIC_CAPTURE_LIMIT", limit, "a size of at least 4k, such as 4096, 512k or 64M");
    }
  }
  if (const char* files = Variable("VORNIC_CAPTURE_FILES")) {
    const std::uint64_t count = ParseSize(files);
    if (count == 0 || count > 1000 ||
        std::string_view(files).find_first_not_of("0123456789") != std::string_view::npos) {
      Refuse("VORNIC_CAPTURE_FILES", files, "a number of files from 1 to 1000");
    }
    capture.rotation.files = static_cast<unsigned>(count);
  }
  return capture;
}

std::string SessionNote(const TSettings& settings, const std::string& subject) {
  const bool tcp = settings.ioType == ioTcpClient || settings.ioType == ioTcpServer;
  return "open " + subject +
         (tcp ? std::string(" (TCP)") : " " + DescribeLine(LineSettingsOf(settings)));
}

}  // namespace connector
