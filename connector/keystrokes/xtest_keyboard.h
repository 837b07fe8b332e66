// Keystrokes through the XTest extension of an X display: what a user types, as the X
// server sees it, so they reach the window that has the focus on that display. Used where
// the kernel's virtual keyboard (uinput) cannot be opened.
//
// Each character is typed with a key of the display's keymap that gives it, at any shift
// level and in any group, read through XKB and read again whenever the keymap changes. A
// character that no key gives, or only a dead key, is typed on a spare key lent to it.
// Nothing stays changed: the modifier keys are released, a group or lock that had to change
// for a burst is put back at its end, and lent keys are given back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "keystrokes/keystrokes.h"
#include "keystrokes/spare_keys.h"

struct _XDisplay;
struct xkb_context;
struct xcb_connection_t;

namespace connector {

class TXTestKeyboard final : public IKeyboard {
 public:
  // The keyboard on $DISPLAY; null, with *why saying what stands in the way (no display,
  // a display that cannot be opened, no XTest on it), when there is none.
  static std::unique_ptr<TXTestKeyboard> Open(std::string* why);
  ~TXTestKeyboard() override;
  TXTestKeyboard(const TXTestKeyboard&) = delete;
  TXTestKeyboard& operator=(const TXTestKeyboard&) = delete;

  bool Type(std::string_view bytes, TLeftOut* leftOut) override;
  std::string Name() const override { return "the X display " + name_; }

 private:
  struct TDisplays;
  TXTestKeyboard(std::unique_ptr<TDisplays> displays, std::string name);
  // Reads the keymap again where another program changed it.
  void Follow();
  void ReadKeymap();
  // What a burst changes for itself and puts back at its end.
  struct TLocks {
    unsigned lockedMods;
    unsigned latchedMods;
    unsigned lockedGroup;
    unsigned group;  // in force
  };
  TLocks Unlock();
  void PutBack(const TLocks& locks, unsigned group);
  // False when no key types the character, not even a spare one.
  bool TypeOne(char32_t c, unsigned* group);
  void Press(const TStroke& stroke, unsigned* group);

  std::unique_ptr<TDisplays> displays_;
  std::string name_;
  int xkbEvent_ = 0;
  bool stale_ = true;
  std::unique_ptr<TKeyMap> map_;
  TTypedText text_;
  TSpareKeys spare_;
};

}  // namespace connector
