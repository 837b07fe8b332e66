#include "capture/capture_settings.h"

#include <cstdlib>
#include <string_view>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "texts/error.h"

namespace connector {

namespace {

constexpr std::uint64_t kLeastLimit = 4096;

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

[[noreturn]] void Refuse(const char* name, std::string_view value, const char* what) {
  throw TConnectorError(TErrorKind::Capture, 0, std::string(name) + "=" + std::string(value),
                        std::string("is not taken: give ") + what);
}

// Digits and an optional k, M or G (powers of 1024); 0 for anything else.
std::uint64_t ParseSize(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t at = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value > (UINT64_MAX >> 31)) {
      return 0;
    }
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
  }
  if (at == 0 || text.size() - at > 1) {
    return 0;
  }
  if (at == text.size()) {
    return value;
  }
  switch (text[at]) {
    case 'k':
    case 'K':
      return value << 10;
    case 'm':
    case 'M':
      return value << 20;
    case 'g':
    case 'G':
      return value << 30;
    default:
      return 0;
  }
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
