// Which keys type which characters in one keymap, read from the keymap itself through
// libxkbcommon: any key, group and shift level whose modifiers a key of the same keymap
// sets by being held (Shift, AltGr / level 3, level 5), never Control, Alt or the logo key,
// whose presses a program takes as commands. Every choice is checked by pressing its keys
// in a keyboard state of that keymap and reading the character back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

struct xkb_keymap;

namespace connector {

// One key pressed while modifier keys are held, with the keymap's group `group` in force.
// Keys are XKB keycodes: the kernel's key code + 8, as X numbers them too.
struct TStroke {
  std::uint32_t key = 0;
  std::uint32_t group = 0;
  std::array<std::uint32_t, 3> mods{};  // held down in this order, released in reverse
  std::uint8_t modCount = 0;
  friend bool operator==(const TStroke&, const TStroke&) = default;
};

// What types one character: a key, or a dead key and then the key it combines with.
struct TChord {
  std::array<TStroke, 2> strokes{};
  std::uint8_t count = 0;
};

// The key that sets each modifier bit while held (0: none).
using TModifierKeys = std::array<std::uint32_t, 32>;

struct TKeyMapOptions {
  std::uint32_t group = 0;   // the group in force, taken first
  bool otherGroups = false;  // whether a character may come from another group
  // Where dead keys count: the locale whose compose table the receiving programs apply
  // ("C", "de_DE.UTF-8"); empty: dead keys type nothing.
  std::string composeLocale;
  std::set<std::uint32_t> ignoredKeys;  // keys that are not the keymap's own
};

class TKeyMap {
 public:
  // Reads `keymap` (which the key map does not keep).
  TKeyMap(xkb_keymap* keymap, const TKeyMapOptions& options);

  // The chord of a character; null where the keymap has none.
  const TChord* Find(char32_t c) const;
  // Keys that give nothing at all in any group, apart from the ignored ones.
  const std::vector<std::uint32_t>& EmptyKeys() const { return empty_; }

 private:
  struct TFound {
    TChord chord;
    std::uint32_t sym = 0;
    int cost = 0;
  };
  struct TKeyLevel {
    std::uint32_t key;
    std::uint32_t group;   // in force
    std::uint32_t layout;  // the key's own group that it gives
    std::uint32_t level;
  };
  void ReadKeys(xkb_keymap* keymap, const TKeyMapOptions& options);
  void ReadLevel(xkb_keymap* keymap, const TModifierKeys& modifiers, const TKeyLevel& at,
                 int groupCost);
  void AddDeadKeyChords(const std::string& locale);

  std::unordered_map<char32_t, TFound> found_;
  std::unordered_map<std::uint32_t, TFound> dead_;  // the best chord of each dead keysym
  std::vector<std::uint32_t> empty_;
};

// The locale the receiving programs compose in: LC_ALL, LC_CTYPE or LANG, else "C".
std::string ComposeLocale();

}  // namespace connector
