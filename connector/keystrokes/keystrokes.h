// Types received data as keystrokes, for programs that take their input from the keyboard:
// through a virtual keyboard of the kernel (uinput), which every program on the machine
// sees, or, where that device cannot be opened, through the XTest extension of the X
// display, which the programs on that display see. Either way each character is typed with
// the keys that give it on the keyboard layout in force.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "keystrokes/key_map.h"
#include "keystrokes/layout_names.h"
#include "keystrokes/typed_text.h"
#include "posix/fd.h"

struct input_event;

namespace connector {

// Where keystrokes go.
class IKeyboard {
 public:
  virtual ~IKeyboard() = default;
  // Presses and releases the keys of each character of a burst of received data; adds the
  // characters that no key types to *leftOut. False (errno kept) when the keyboard refuses
  // the events.
  virtual bool Type(std::string_view bytes, TLeftOut* leftOut) = 0;
  // What the keystrokes go through, for messages: "/dev/uinput (keyboard layout de)",
  // "the X display :0".
  virtual std::string Name() const = 0;
};

// The keyboard for SendKeyStrokes: uinput at `uinputPath`, else XTest on $DISPLAY. Throws
// TConnectorError: Keystrokes with why neither can be used, KeyboardLayout when uinput is
// there but the session's layout is not known.
std::unique_ptr<IKeyboard> OpenKeyboard(const std::string& uinputPath);

class TVirtualKeyboard final : public IKeyboard {
 public:
  // Creates the virtual keyboard at `path` (normally /dev/uinput), typing for `layout`.
  // Throws TConnectorError (Keystrokes) with the reason the device cannot be opened, or
  // (KeyboardLayout) when the layout does not compile.
  static std::unique_ptr<TVirtualKeyboard> Open(const std::string& path,
                                                const TLayoutNames& layout = SessionLayout());
  // Writes the key events to `device` as it is: an open uinput device, or a file.
  TVirtualKeyboard(TFd device, std::string path, const TLayoutNames& layout);
  ~TVirtualKeyboard() override;
  TVirtualKeyboard(const TVirtualKeyboard&) = delete;
  TVirtualKeyboard& operator=(const TVirtualKeyboard&) = delete;

  bool Type(std::string_view bytes, TLeftOut* leftOut) override;
  std::string Name() const override;

 private:
  bool Write(const input_event* events, std::size_t count);

  TFd fd_;
  std::string path_;
  std::string layout_;
  std::unique_ptr<TKeyMap> map_;
  TTypedText text_;
  bool created_ = false;
};

// The keyboard device the control uses: $VORNIC_UINPUT_PATH when set, else /dev/uinput.
std::string KeyboardDevicePath();

// The keymap of a layout, compiled by libxkbcommon; throws TConnectorError
// (KeyboardLayout) when it has none. For the virtual keyboard and its tests.
std::unique_ptr<TKeyMap> CompileLayout(const TLayoutNames& layout);

}  // namespace connector
