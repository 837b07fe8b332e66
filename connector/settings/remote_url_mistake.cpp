// Telling where a URL that does not parse goes wrong. ParseRemoteUrl decides what is
// taken; this file only finds words for what is not.
#include <algorithm>
#include <string>
#include <vector>

#include "settings/remote_url.h"

namespace connector {

namespace {

// kRemoteScheme without its "://", for measuring misspellings and for catching "rfc2217:" written
// without the slashes.
constexpr std::string_view kScheme = "rfc2217";

std::string Lower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return lower;
}

// Quotes at most 60 bytes of the text and marks a cut with dots, so that a long name does not
// swamp the message.
std::string Q(std::string_view s) {
  return "'" + std::string(s.substr(0, 60)) + (s.size() > 60 ? "...'" : "'");
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Edits between two short words, a swap of neighbours counting as one.
std::size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b. Row 0 and
  // column 0 stand for an empty word, reached by insertions or deletions alone.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // The swap of neighbours: "rfc2271" against "rfc2217" costs 1 here, where two substitutions
      // would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string SchemeMistake(std::string_view scheme) {
  const std::string lower = Lower(scheme);
  // The length is tested first, so the table stays small however long the scheme is. Up to two
  // edits count as a misspelling: "rfc2271" and "rfc217" get the question, "tcp" does not.
  if (lower.size() <= 12 && Distance(lower, kScheme) <= 2) {
    return Q(scheme) + " is not a known scheme: did you mean rfc2217?";
  }
  std::string text = Q(scheme) + " is not a known scheme: the one taken is rfc2217";
  if (lower == "tcp" || lower == "telnet" || lower == "socket") {
    text += " (for a plain TCP connection, choose the TCP client type and give host and service)";
  }
  return text;
}

std::string PortMistake(std::string_view host, std::string_view port) {
  if (port.empty()) {
    return "no port after the host " + Q(host) + ": add one, as in rfc2217://" +
           std::string(host.substr(0, 60)) + ":2000";
  }
  // The count of leading digits tells the mistakes apart: "abc" has none, "2000/x" has text after
  // its four digits, and a port of digits alone goes on to the checks below.
  std::size_t digits = 0;
  while (digits < port.size() && IsDigit(port[digits])) {
    ++digits;
  }
  if (digits == 0) {
    return "the port " + Q(port) + " is not a number: give one from 1 to 65535";
  }
  if (digits < port.size()) {
    return Q(port.substr(digits)) + " follows the port " + std::string(port.substr(0, digits)) +
           ": nothing may come after it";
  }
  if (port[0] == '0' && port.size() > 1) {
    return "the port " + Q(port) + " begins with 0: write it without the leading zero";
  }
  // Only digits are left by now, and a lone "0" passed the check above, so this text serves both
  // "0" and "70000".
  return "the port " + Q(port) + " is out of range: give one from 1 to 65535";
}

// The character of a host name that no host name holds, or 0.
char BadHostChar(std::string_view host) {
  const auto bad = std::find_if_not(host.begin(), host.end(), IsHostChar);
  return bad == host.end() ? 0 : *bad;
}

std::string Shown(char c) {
  return c == ' ' ? "a blank" : "'" + std::string(1, c) + "'";
}

// The host and port part, after "rfc2217://".
std::string AddressMistake(std::string_view rest) {
  if (rest.empty()) {
    return "no host after rfc2217://: write rfc2217://host:port";
  }
  std::string_view host;
  std::string_view afterHost;
  // A bracketed host ends at ']' and not at the first colon, because the address holds colons of
  // its own. The host keeps its brackets for the messages.
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      return "the IPv6 address " + Q(rest) + " has no closing ']'";
    }
    const std::string_view v6 = rest.substr(1, close - 1);
    for (char c : v6) {
      if (!IsV6Char(c)) {
        return "the IPv6 address " + Q(v6) + " holds " + Shown(c) + ", which no such address holds";
      }
    }
    if (v6.empty()) {
      return "no address between '[' and ']'";
    }
    host = rest.substr(0, close + 1);
    afterHost = rest.substr(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    // The colon stays in afterHost. "lab-pi" leaves it empty and "lab-pi:" leaves ":", and both
    // end in PortMistake with an empty port.
    afterHost = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    if (host.empty()) {
      // An empty host means that rest begins with ':', so afterHost has at least that one
      // character to skip.
      return "no host before the port " + Q(afterHost.substr(1));
    }
    // This comes before the test of the host's characters: for "fe80::1:2000" the host is just
    // "fe80" here, which would pass that test and hide the real mistake.
    if (afterHost.size() > 1 && afterHost.find(':', 1) != std::string_view::npos) {
      return "an IPv6 address goes in brackets, as in rfc2217://[fe80::1]:2000";
    }
    if (const char c = BadHostChar(host)) {
      return "the host " + Q(host) + " holds " + Shown(c) +
             (c == '@' ? ", but no user name is taken" : ", which no host name holds");
    }
  }
  if (afterHost.empty()) {
    return PortMistake(host, {});
  }
  if (afterHost.front() != ':') {
    return Q(afterHost) + " follows the host " + Q(host) + " where ':' and the port belong";
  }
  return PortMistake(host, afterHost.substr(1));
}

}  // namespace

bool LooksLikeUrl(std::string_view name) {
  if (Lower(name.substr(0, kScheme.size() + 1)) == std::string(kScheme) + ":") {
    return true;
  }
  const std::size_t sep = name.find("://");
  return sep != std::string_view::npos && sep > 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(sep), IsSchemeChar);
}

// Goes from left to right and reports the first mistake: the scheme or its slashes, then the host,
// then the port. ParseRemoteUrl is asked before that, so the helpers are called only for names it
// refused and need no answer for a good one.
std::string RemoteUrlMistake(std::string_view name) {
  if (!LooksLikeUrl(name) || ParseRemoteUrl(name)) {
    return {};
  }
  if (!IsRemoteUrl(name)) {
    const std::size_t sep = name.find("://");
    if (sep == std::string_view::npos) {
      return "after 'rfc2217:' come two slashes: rfc2217://host:port";
    }
    return SchemeMistake(name.substr(0, sep));
  }
  return AddressMistake(name.substr(kRemoteScheme.size()));
}

}  // namespace connector
