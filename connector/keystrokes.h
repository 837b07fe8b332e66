// Types received data as keystrokes of a virtual keyboard (uinput), for programs that take
// their input from the keyboard. Characters map to keys of the US layout; others have no
// key and are left out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posix/fd.h"

namespace connector {

struct TKeyStroke {
  int code;  // KEY_* of <linux/input-event-codes.h>
  bool shift;
  friend bool operator==(const TKeyStroke&, const TKeyStroke&) = default;
};

// The keys that type `bytes`; *skipped counts the bytes that have none.
std::vector<TKeyStroke> KeyStrokesFor(std::string_view bytes, std::size_t* skipped = nullptr);

class TVirtualKeyboard {
 public:
  // Creates the virtual keyboard at `path` (normally /dev/uinput). Throws TConnectorError
  // (Keystrokes) with the reason it cannot be opened.
  static std::unique_ptr<TVirtualKeyboard> Open(const std::string& path);
  ~TVirtualKeyboard();

  // Presses and releases the key of each character. False (errno kept) when the device
  // refuses the events.
  bool Type(std::string_view bytes);

 private:
  explicit TVirtualKeyboard(TFd fd) : fd_(std::move(fd)) {}
  bool Emit(int type, int code, int value);

  TFd fd_;
};

// The keyboard device the control uses: $VORNIC_UINPUT_PATH when set, else /dev/uinput.
std::string KeyboardDevicePath();

}  // namespace connector
