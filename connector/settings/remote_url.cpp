/*
 * Recognises and splits rfc2217 URLs. IsRemoteUrl looks at the scheme alone, so a malformed URL
 * still counts as one; ParseRemoteUrl calls it first, then tests the port and the host character
 * by character and looks nothing up.
 */
#include "settings/remote_url.h"

namespace connector {

namespace {

// An empty text fails, so an empty host is refused by the same test as a bad character.
template <class F>
bool All(std::string_view s, F&& f) {
  for (char c : s) {
    if (!f(c)) {
      return false;
    }
  }
  return !s.empty();
}

bool IsPort(std::string_view s) {
  if (s.empty() || s.size() > 5 || s[0] == '0' ||
      !All(s, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // At most five digits get here, so stoul can neither throw nor overflow: 65535 passes, 65536
  // does not.
  return std::stoul(std::string(s)) <= 65535;
}

}  // namespace

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

bool IsV6Char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
         c == '.';
}

bool IsRemoteUrl(std::string_view name) {
  if (name.size() < kRemoteScheme.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kRemoteScheme.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    if (c != kRemoteScheme[i]) {
      return false;
    }
  }
  return true;
}

std::optional<TRemoteUrl> ParseRemoteUrl(std::string_view name) {
  if (!IsRemoteUrl(name)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(kRemoteScheme.size());
  // The last colon splits off the port, since an IPv6 address holds colons itself:
  // "[fe80::1]:2000" gives "[fe80::1]" and "2000".
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || !IsPort(rest.substr(colon + 1))) {
    return std::nullopt;
  }
  std::string_view host = rest.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
    if (!All(host, IsV6Char)) {
      return std::nullopt;
    }
  } else if (!All(host, IsHostChar)) {
    return std::nullopt;
  }
  return TRemoteUrl{std::string(host), std::string(rest.substr(colon + 1))};
}

}  // namespace connector
