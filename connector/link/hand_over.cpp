#include "link/hand_over.h"

#include <malloc.h>

#include <algorithm>
#include <utility>

#include "texts/status.h"

namespace connector {

namespace {

// What a buffer may keep once the owner has caught up; more was needed only for a flood.
constexpr std::size_t kKeptBytes = 256 * 1024;
constexpr std::size_t kKeptEntries = 4096;

bool IsLineChange(LONG code) {
  return code >= stCtsOn && code <= stDcdOff;
}

// Two codes of the same line (on and off of one line are neighbours, on first).
bool SameLine(LONG a, LONG b) {
  return (a - stCtsOn) / 2 == (b - stCtsOn) / 2;
}

bool OnlyLineChanges(const std::vector<LONG>& codes) {
  return !codes.empty() && std::all_of(codes.begin(), codes.end(), IsLineChange);
}

template <class T>
std::size_t CapacityOf(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

template <class T>
void Shrink(std::vector<T>& v, std::size_t kept) {
  if (v.capacity() > kept) {
    std::vector<T>().swap(v);
  }
}

}  // namespace

void THandOver::TQueue::Clear() {
  bytes.clear();
  entries.clear();
  statuses.clear();
  errors.clear();
  entry = byte = status = error = 0;
}

THandOver::THandOver() : THandOver(TLimits{}) {}

THandOver::THandOver(TLimits limits) : limits_(limits) {}

void THandOver::Hold() {
  held_ = std::unique_lock(mutex_);
}

bool THandOver::Release() {
  held_ = {};
  return std::exchange(tellDue_, false);
}

std::unique_lock<std::mutex> THandOver::LockForPush() {
  return held_.owns_lock() ? std::unique_lock<std::mutex>() : std::unique_lock(mutex_);
}

bool THandOver::PushData(std::string_view frame) {
  const auto lock = LockForPush();
  waiting_.bytes.append(frame);
  bytes_ += frame.size();
  ++frames_;
  return PushLocked({TKind::Data, static_cast<std::uint32_t>(frame.size())});
}

bool THandOver::PushStatus(std::vector<LONG> codes) {
  const auto lock = LockForPush();
  if (waiting_.statuses.size() >= limits_.statuses && MergeLineStatusLocked(codes)) {
    return false;  // the owner was told of the event merged into
  }
  waiting_.statuses.push_back(std::move(codes));
  return PushLocked({TKind::Status, 1});
}

bool THandOver::MergeLineStatusLocked(const std::vector<LONG>& codes) {
  if (waiting_.entries.empty() || waiting_.entries.back().kind != TKind::Status) {
    return false;
  }
  std::vector<LONG>& last = waiting_.statuses.back();
  if (!OnlyLineChanges(codes) || !OnlyLineChanges(last)) {
    return false;
  }
  for (LONG code : codes) {
    auto same =
        std::find_if(last.begin(), last.end(), [code](LONG c) { return SameLine(c, code); });
    if (same != last.end()) {
      *same = code;
    } else {
      last.push_back(code);
    }
  }
  ++waiting_.entries.back().size;
  return true;
}

bool THandOver::PushError(LONG code, std::string text) {
  const auto lock = LockForPush();
  waiting_.errors.emplace_back(code, std::move(text));
  return PushLocked({TKind::Error, 0});
}

bool THandOver::PushClose() {
  const auto lock = LockForPush();
  return PushLocked({TKind::Close, 0});
}

bool THandOver::PushLocked(TEntry entry) {
  waiting_.entries.push_back(entry);
  const bool tell = !std::exchange(signalled_, true);
  if (held_.owns_lock()) {
    tellDue_ = tellDue_ || tell;
    return false;
  }
  return tell;
}

bool THandOver::Over() const {
  return bytes_.load() >= limits_.bytes || frames_.load() >= limits_.frames;
}

bool THandOver::HasRoom() {
  if (!Over()) {
    return true;
  }
  // Said before looking again, so that the owner, taking frames meanwhile, either sees it
  // and calls back, or has already made the room this second look finds.
  paused_.store(true);
  if (!Over()) {
    paused_.store(false);
    return true;
  }
  return false;
}

void THandOver::Taken(std::size_t frameBytes) {
  takenBytes_ += frameBytes;
  // Every frame would make the counts' cache line travel between the threads each time.
  if (++takenFrames_ >= 64) {
    PublishTaken();
  }
}

void THandOver::PublishTaken() {
  if (takenFrames_ == 0) {
    return;
  }
  bytes_ -= std::exchange(takenBytes_, 0);
  frames_ -= std::exchange(takenFrames_, 0);
  if (paused_.load() && bytes_.load() < limits_.bytes / 2 && frames_.load() < limits_.frames / 2 &&
      paused_.exchange(false) && onRoom_) {
    onRoom_();
  }
}

bool THandOver::TakeWaiting() {
  taken_.Clear();
  std::lock_guard lock(mutex_);
  if (waiting_.Empty()) {
    return false;
  }
  std::swap(taken_, waiting_);
  return true;
}

bool THandOver::Next(TEvent* event) {
  if (!HasTaken()) {
    PublishTaken();
    if (!TakeWaiting()) {
      return false;
    }
  }
  const TEntry entry = taken_.entries[taken_.entry++];
  *event = TEvent{};
  event->kind = entry.kind;
  switch (entry.kind) {
    case TKind::Data:
      event->data = std::string_view(taken_.bytes).substr(taken_.byte, entry.size);
      taken_.byte += entry.size;
      Taken(entry.size);
      break;
    case TKind::Status:
      event->codes = &taken_.statuses[taken_.status++];
      event->changes = entry.size;
      break;
    case TKind::Error: {
      const auto& [code, text] = taken_.errors[taken_.error++];
      event->code = code;
      event->text = text;
      break;
    }
    case TKind::Close:
      break;
  }
  return true;
}

bool THandOver::Idle() {
  PublishTaken();
  if (HasTaken()) {
    return false;
  }
  taken_.Clear();
  bool released = false;
  {
    std::lock_guard lock(mutex_);
    if (!RearmLocked()) {
      return false;
    }
    // The owner has caught up: what a flood needed goes back.
    for (TQueue* q : {&waiting_, &taken_}) {
      if (q->bytes.capacity() > kKeptBytes) {
        std::string().swap(q->bytes);
        released = true;
      }
      Shrink(q->entries, kKeptEntries);
      Shrink(q->statuses, kKeptEntries);
      Shrink(q->errors, kKeptEntries);
    }
  }
  // Freed, those buffers would stay with the allocator's arena of the thread that grew them.
  if (released) {
    malloc_trim(0);
  }
  return true;
}

std::size_t THandOver::CapacityBytes() {
  std::lock_guard lock(mutex_);
  std::size_t bytes = 0;
  for (const TQueue* q : {&waiting_, &taken_}) {
    bytes += q->bytes.capacity() + CapacityOf(q->entries) + CapacityOf(q->statuses) +
             CapacityOf(q->errors);
  }
  return bytes;
}

bool THandOver::Rearm() {
  std::lock_guard lock(mutex_);
  return !RearmLocked();
}

bool THandOver::RearmLocked() {
  if (!waiting_.Empty()) {
    return false;
  }
  signalled_ = false;
  return true;
}

}  // namespace connector
