// Keycodes that the X display's keymap leaves empty, lent to characters that no key gives:
// bound to the character's keysym, pressed, and given back (bound to nothing again) once
// typing has paused for a while. The receiving programs read the changed map only when
// they come to the key press, which may be well after it was sent, so a key is given back
// only a second after the last burst, and taken for another character (when every spare
// key is lent) no sooner than a moment after its last press.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct _XDisplay;

namespace connector {

class TSpareKeys {
 public:
  using Clock = std::chrono::steady_clock;
  // Gives keys back through `restorer`, a connection of its own to the same display.
  explicit TSpareKeys(_XDisplay* restorer);
  // Gives back every key still lent, once its time is up.
  ~TSpareKeys();
  TSpareKeys(const TSpareKeys&) = delete;
  TSpareKeys& operator=(const TSpareKeys&) = delete;

  // Held while lending on `display`: the keys are not given back meanwhile.
  std::unique_lock<std::mutex> Hold() { return std::unique_lock(mutex_); }

  // With Hold held, when the display has a new keymap: forgets the lent keys that no longer
  // have their keysym (a new keymap replaced them; they are not ours to give back), then
  // says which are still lent.
  std::vector<std::uint32_t> Forget(const std::function<bool(std::uint32_t, unsigned long)>& holds);
  // With Hold held: the keys that may be lent besides those still lent, the empty keys of
  // the new keymap.
  void Reset(const std::vector<std::uint32_t>& empty);
  // With Hold held. A key bound to `sym` on `display`, 0 when there are no spare keys.
  std::uint32_t Lend(_XDisplay* display, unsigned long sym);
  // With Hold held, after the display has taken a burst's key presses: the time of every
  // lent key starts again.
  void Used();
  // Whether every key in [first, first + count) is one that may be lent: changes there
  // are the lending's own.
  bool AllSpare(std::uint32_t first, std::uint32_t count) const;

 private:
  struct TLent {
    std::uint32_t key;
    unsigned long sym;
    Clock::time_point lastUse;
    bool inBurst;  // pressed since the last Used
  };
  void GiveBackDue();
  void Run();

  _XDisplay* restorer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint32_t> spare_;  // every key that may be lent, lent or not
  std::vector<std::uint32_t> free_;
  std::vector<TLent> lent_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace connector
