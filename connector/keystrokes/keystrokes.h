// Types received data as keystrokes, for programs that take their input from the keyboard:
// through a virtual keyboard of the kernel (uinput), which every program on the machine
// sees, or, where that device cannot be opened, through the XTest extension of the X
// display, which the programs on that display see. For uinput, characters map to keys of
// the US layout; others have no key and are left out.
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

// Where keystrokes go.
class IKeyboard {
 public:
  virtual ~IKeyboard() = default;
  // Presses and releases the key of each character. False (errno kept) when the keyboard
  // refuses the events.
  virtual bool Type(std::string_view bytes) = 0;
  // What the keystrokes go through, for messages: "/dev/uinput", "the X display :0".
  virtual std::string Name() const = 0;
};

// The keyboard for SendKeyStrokes: uinput at `uinputPath`, else XTest on $DISPLAY. Throws
// TConnectorError (Keystrokes) with why neither can be used.
std::unique_ptr<IKeyboard> OpenKeyboard(const std::string& uinputPath);

class TVirtualKeyboard final : public IKeyboard {
 public:
  // Creates the virtual keyboard at `path` (normally /dev/uinput). Throws TConnectorError
  // (Keystrokes) with the reason it cannot be opened.
  static std::unique_ptr<TVirtualKeyboard> Open(const std::string& path);
  ~TVirtualKeyboard() override;

  bool Type(std::string_view bytes) override;
  std::string Name() const override { return path_; }

 private:
  TVirtualKeyboard(TFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  bool Emit(int type, int code, int value);

  TFd fd_;
  std::string path_;
};

// The keyboard device the control uses: $VORNIC_UINPUT_PATH when set, else /dev/uinput.
std::string KeyboardDevicePath();

}  // namespace connector
