#include "keystrokes/spare_keys.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace connector {

namespace {

// How long lent keys keep their keysyms after the last burst that typed anything (a
// receiving program may be that far behind), and how long at least before one is taken for
// another character when every spare key is lent.
constexpr auto kHold = std::chrono::milliseconds(1000);
constexpr auto kReuse = std::chrono::milliseconds(150);

void Bind(Display* display, std::uint32_t key, KeySym sym) {
  XChangeKeyboardMapping(display, static_cast<int>(key), 1, &sym, 1);
}

}  // namespace

TSpareKeys::TSpareKeys(Display* restorer) : restorer_(restorer), thread_([this] { Run(); }) {}

TSpareKeys::~TSpareKeys() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::vector<std::uint32_t> TSpareKeys::Forget(
    const std::function<bool(std::uint32_t, unsigned long)>& holds) {
  std::erase_if(lent_, [&](const TLent& l) { return !holds(l.key, l.sym); });
  std::vector<std::uint32_t> keys;
  for (const TLent& l : lent_) {
    keys.push_back(l.key);
  }
  return keys;
}

void TSpareKeys::Reset(const std::vector<std::uint32_t>& empty) {
  free_ = empty;
  spare_ = empty;
  for (const TLent& l : lent_) {
    spare_.push_back(l.key);
  }
  std::sort(spare_.begin(), spare_.end());
}

bool TSpareKeys::AllSpare(std::uint32_t first, std::uint32_t count) const {
  for (std::uint32_t key = first; key < first + count; ++key) {
    if (!std::binary_search(spare_.begin(), spare_.end(), key)) {
      return false;
    }
  }
  return true;
}

std::uint32_t TSpareKeys::Lend(Display* display, unsigned long sym) {
  for (TLent& l : lent_) {
    if (l.sym == sym) {
      l.inBurst = true;
      return l.key;
    }
  }
  if (free_.empty()) {
    auto oldest = std::min_element(lent_.begin(), lent_.end(), [](const TLent& a, const TLent& b) {
      return a.lastUse < b.lastUse;
    });
    if (oldest == lent_.end()) {
      return 0;
    }
    if (oldest->inBurst) {
      XSync(display, False);
      Used();
    }
    std::this_thread::sleep_until(oldest->lastUse + kReuse);
    free_.push_back(oldest->key);
    lent_.erase(oldest);
  }
  const std::uint32_t key = free_.back();
  free_.pop_back();
  Bind(display, key, sym);
  lent_.push_back({key, sym, Clock::now(), true});
  return key;
}

void TSpareKeys::Used() {
  // Every lent key: a program that has not yet read the presses of this burst has not read
  // those of the bursts before either.
  const auto now = Clock::now();
  for (TLent& l : lent_) {
    l.lastUse = now;
    l.inBurst = false;
  }
  changed_.notify_all();
}

// Binds the keys whose time is up to nothing again, where they still have the keysym lent.
void TSpareKeys::GiveBackDue() {
  const auto now = Clock::now();
  bool any = false;
  std::erase_if(lent_, [&](const TLent& l) {
    if (l.inBurst || l.lastUse + kHold > now) {
      return false;
    }
    int perKey = 0;
    KeySym* syms = XGetKeyboardMapping(restorer_, static_cast<KeyCode>(l.key), 1, &perKey);
    if (syms != nullptr && perKey > 0 && syms[0] == l.sym) {
      Bind(restorer_, l.key, NoSymbol);
      free_.push_back(l.key);
    }
    if (syms != nullptr) {
      XFree(syms);
    }
    any = true;
    return true;
  });
  if (any) {
    XSync(restorer_, False);
  }
}

void TSpareKeys::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    GiveBackDue();
    if (lent_.empty()) {
      if (stop_) {
        return;
      }
      changed_.wait(lock);
      continue;
    }
    auto next = lent_.front().lastUse;
    for (const TLent& l : lent_) {
      next = std::min(next, l.lastUse);
    }
    changed_.wait_until(lock, next + kHold);
  }
}

}  // namespace connector
