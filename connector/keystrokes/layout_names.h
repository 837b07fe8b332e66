// Which keyboard layout the session types with, for the virtual keyboard: the keys it
// presses only mean characters through the layout that the desktop applies to them.
#pragma once

#include <string>

namespace connector {

struct TLayoutNames {
  std::string layout;  // "de", "us,de"
  std::string variant;
  std::string options;
  std::string model;
  // Where the names came from, for messages: "XKB_DEFAULT_LAYOUT", "/etc/default/keyboard".
  std::string source;
};

// The layout the user set: XKB_DEFAULT_LAYOUT (with XKB_DEFAULT_VARIANT, _OPTIONS and
// _MODEL), else the system's keyboard setting in `defaultsFile` (XKBLAYOUT, XKBVARIANT,
// XKBOPTIONS, XKBMODEL), else us. Throws TConnectorError (KeyboardLayout) when the file is
// a folder or no regular file, or a line of these is too long or holds a NUL.
TLayoutNames SessionLayout(const std::string& defaultsFile = "/etc/default/keyboard");

// "de(nodeadkeys)", "us": the layout as a user names it.
std::string LayoutLabel(const TLayoutNames& names);

}  // namespace connector
