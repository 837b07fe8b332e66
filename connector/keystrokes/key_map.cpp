#include "keystrokes/key_map.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <bit>
#include <cstdlib>

#include "com/text.h"
#include "keystrokes/typed_text.h"

namespace connector {

namespace {

template <class T, void (*Unref)(T*)>
struct TUnref {
  void operator()(T* p) const { Unref(p); }
};
using TState = std::unique_ptr<xkb_state, TUnref<xkb_state, xkb_state_unref>>;
using TContext = std::unique_ptr<xkb_context, TUnref<xkb_context, xkb_context_unref>>;
using TComposeTable =
    std::unique_ptr<xkb_compose_table, TUnref<xkb_compose_table, xkb_compose_table_unref>>;
using TComposeState =
    std::unique_ptr<xkb_compose_state, TUnref<xkb_compose_state, xkb_compose_state_unref>>;

// Keys of a dead key combine with the next instead of typing.
bool IsDead(xkb_keysym_t sym) {
  return sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_longsolidusoverlay;
}

bool IsKeypad(xkb_keysym_t sym) {
  return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal;
}

// A keyboard state with nothing pressed and `group` locked.
TState FreshState(xkb_keymap* keymap, std::uint32_t group) {
  TState state(xkb_state_new(keymap));
  if (state) {
    xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group);
  }
  return state;
}

// The keys that set one modifier while held, in `group`. Control, Alt and the logo key are
// left out: a program takes a key pressed with them as a command.
TModifierKeys ModifierKeys(xkb_keymap* keymap, std::uint32_t group) {
  xkb_mod_mask_t commands = 0;
  for (const char* name : {XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_LOGO}) {
    if (const xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name); i != XKB_MOD_INVALID) {
      commands |= 1u << i;
    }
  }
  TModifierKeys keys{};
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
       ++key) {
    TState state = FreshState(keymap, group);
    if (!state) {
      break;
    }
    xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
    const xkb_mod_mask_t held = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
    if (std::popcount(held) == 1 && (held & commands) == 0) {
      std::uint32_t& slot = keys[static_cast<unsigned>(std::countr_zero(held))];
      slot = slot == 0 ? key : slot;
    }
  }
  return keys;
}

// The stroke of `key` with the modifier keys that make up `mask`; false when one is missing.
bool StrokeFor(const TModifierKeys& modifiers, xkb_mod_mask_t mask, TStroke* stroke) {
  for (; mask != 0; mask &= mask - 1) {
    const std::uint32_t modifier = modifiers[static_cast<unsigned>(std::countr_zero(mask))];
    if (modifier == 0 || stroke->modCount == stroke->mods.size()) {
      return false;
    }
    stroke->mods[stroke->modCount++] = modifier;
  }
  return true;
}

// What the stroke gives, pressed in a keyboard state of nothing else.
xkb_keysym_t SymOf(xkb_keymap* keymap, const TStroke& stroke) {
  TState state = FreshState(keymap, stroke.group);
  if (!state) {
    return XKB_KEY_NoSymbol;
  }
  for (std::uint8_t i = 0; i < stroke.modCount; ++i) {
    xkb_state_update_key(state.get(), stroke.mods[i], XKB_KEY_DOWN);
  }
  return xkb_state_key_get_one_sym(state.get(), stroke.key);
}

// The character a compose sequence ended in, 0 for none or more than one.
char32_t ComposedCharacter(xkb_compose_state* state) {
  if (char32_t c = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(state)); c != 0) {
    return c;
  }
  char text[64];
  const int n = xkb_compose_state_get_utf8(state, text, sizeof text);
  const std::u32string points =
      n > 0 ? CodePointsOf(std::string_view(text, static_cast<std::size_t>(n))) : U"";
  return points.size() == 1 ? points[0] : 0;
}

// Whether a key gives nothing at all, in any group and at any level.
bool IsEmpty(xkb_keymap* keymap, xkb_keycode_t key) {
  for (xkb_layout_index_t g = 0; g < xkb_keymap_num_layouts_for_key(keymap, key); ++g) {
    for (xkb_level_index_t l = 0; l < xkb_keymap_num_levels_for_key(keymap, key, g); ++l) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap, key, g, l, &syms) > 0) {
        return false;
      }
    }
  }
  return true;
}

constexpr int kDeadKeyCost = 1000;

template <class Map>
void KeepCheaper(Map& map, typename Map::key_type key, const typename Map::mapped_type& found) {
  auto [it, added] = map.try_emplace(key, found);
  if (!added && found.cost < it->second.cost) {
    it->second = found;
  }
}  // a key of its own always wins over a dead key

}  // namespace

TKeyMap::TKeyMap(xkb_keymap* keymap, const TKeyMapOptions& options) {
  ReadKeys(keymap, options);
  AddDeadKeyChords(options.composeLocale);
}

const TChord* TKeyMap::Find(char32_t c) const {
  auto it = found_.find(c);
  return it == found_.end() ? nullptr : &it->second.chord;
}

void TKeyMap::ReadKeys(xkb_keymap* keymap, const TKeyMapOptions& options) {
  for (std::uint32_t group = 0; group < xkb_keymap_num_layouts(keymap); ++group) {
    if (group != options.group && !options.otherGroups) {
      continue;
    }
    const TModifierKeys modifiers = ModifierKeys(keymap, group);
    TState state = FreshState(keymap, group);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap);
         state && key <= xkb_keymap_max_keycode(keymap); ++key) {
      // A key with fewer groups than the keymap brings the group in force into its range.
      const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), key);
      if (options.ignoredKeys.count(key) != 0 || layout == XKB_LAYOUT_INVALID) {
        continue;
      }
      for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, key, layout);
           ++level) {
        const TKeyLevel at{key, group, layout, level};
        ReadLevel(keymap, modifiers, at, group != options.group ? 5 : 0);
      }
    }
  }
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
       ++key) {
    if (IsEmpty(keymap, key) && options.ignoredKeys.count(key) == 0) {
      empty_.push_back(key);
    }
  }
}

// Takes the character (or dead key) of one level of a key, through the cheapest of the
// modifier combinations that reach it and that the keymap's modifier keys can make.
void TKeyMap::ReadLevel(xkb_keymap* keymap, const TModifierKeys& modifiers, const TKeyLevel& at,
                        int groupCost) {
  const xkb_keysym_t* syms = nullptr;
  if (xkb_keymap_key_get_syms_by_level(keymap, at.key, at.layout, at.level, &syms) != 1) {
    return;
  }
  const xkb_keysym_t sym = syms[0];
  const char32_t c = xkb_keysym_to_utf32(sym);
  if (!IsDead(sym) && !IsTypeable(c)) {
    return;
  }
  xkb_mod_mask_t masks[8];
  std::size_t count =
      xkb_keymap_key_get_mods_for_level(keymap, at.key, at.layout, at.level, masks, 8);
  if (count == 0 && at.level == 0) {
    masks[count++] = 0;
  }
  for (std::size_t m = 0; m < count; ++m) {
    TStroke stroke{at.key, at.group, {}, 0};
    if (!StrokeFor(modifiers, masks[m], &stroke) || SymOf(keymap, stroke) != sym) {
      continue;
    }
    const int cost =
        (IsKeypad(sym) ? 100 : 0) + 10 * stroke.modCount + groupCost + static_cast<int>(at.level);
    const TFound found{{{stroke}, 1}, sym, cost};
    if (IsDead(sym)) {
      KeepCheaper(dead_, sym, found);
    } else {
      KeepCheaper(found_, c, found);
    }
  }
}

// A dead key followed by a key of the map types what the compose table makes of the two,
// as the receiving programs' input handling does.
void TKeyMap::AddDeadKeyChords(const std::string& locale) {
  if (dead_.empty() || locale.empty()) {
    return;
  }
  TContext context(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  TComposeTable table(context ? xkb_compose_table_new_from_locale(context.get(), locale.c_str(),
                                                                  XKB_COMPOSE_COMPILE_NO_FLAGS)
                              : nullptr);
  TComposeState state(table ? xkb_compose_state_new(table.get(), XKB_COMPOSE_STATE_NO_FLAGS)
                            : nullptr);
  if (!state) {
    return;
  }
  const auto bases = found_;
  for (const auto& [deadSym, dead] : dead_) {
    for (const auto& [c, base] : bases) {
      xkb_compose_state_reset(state.get());
      xkb_compose_state_feed(state.get(), deadSym);
      xkb_compose_state_feed(state.get(), base.sym);
      if (xkb_compose_state_get_status(state.get()) != XKB_COMPOSE_COMPOSED) {
        continue;
      }
      const char32_t made = ComposedCharacter(state.get());
      if (made != 0) {
        const int cost = kDeadKeyCost + dead.cost + base.cost;
        KeepCheaper(found_, made, {{{dead.chord.strokes[0], base.chord.strokes[0]}, 2}, 0, cost});
      }
    }
  }
}

std::string ComposeLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
      return value;
    }
  }
  return "C";
}

}  // namespace connector
