// The name of a remote serial port, "rfc2217://host:port": a port served over the network
// by Telnet with the COM port option. The host is a name, an IPv4 address or an IPv6
// address in brackets; the port a number from 1 to 65535.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace connector {

inline constexpr std::string_view kRemoteScheme = "rfc2217://";

struct TRemoteUrl {
  std::string host;  // without the brackets of an IPv6 address
  std::string port;
};

// The characters a host name may hold, and those an IPv6 address in brackets may hold.
bool IsHostChar(char c);
bool IsV6Char(char c);

// True when `name` begins with the scheme (in any case), so that it is meant as a URL.
bool IsRemoteUrl(std::string_view name);
// The parts of a well-formed URL; nothing for one that is not.
std::optional<TRemoteUrl> ParseRemoteUrl(std::string_view name);

// True when `name` is written as a URL of some scheme ("scheme://...", or "rfc2217:" without
// the slashes), well-formed or not: what a device name that is not a path must then be.
bool LooksLikeUrl(std::string_view name);

// Where a name written as a URL goes wrong, in words that point at the place: "'rfc2271' is
// not a known scheme: did you mean rfc2217?", "the port 'abc' is not a number", "no port
// after the host 'lab-pi'". Empty for a well-formed URL and for a name not written as one.
std::string RemoteUrlMistake(std::string_view name);

}  // namespace connector
