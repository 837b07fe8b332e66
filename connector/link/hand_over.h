// The bounded hand-over of a connection's events from its threads to the owner thread, in
// the order they were raised. Data frames count against a bound in bytes and in frames:
// while the bound is reached HasRoom is false, the connection stops reading, the kernel's
// buffers fill and the sender is held back; once the owner has taken the frames below half
// the bound (counted every 64 frames, and whenever it runs out), the room callback runs and
// reading resumes. Nothing is dropped, and no more waits than the bound plus what one read
// brought.
//
// Status events cannot be held back at their source (a line's changes come whenever the
// device makes them), so they have a bound of their own: once that many wait, a change of
// the modem lines (CTS, DSR, RI, DCD) pushed right after another such change is merged into
// it. The merged event says each line's state as it is now, and how many changes it stands
// for; no other status is merged, and their order is kept.
//
// The frames' bytes are kept end to end in one buffer, so a frame costs no allocation of
// its own; the owner takes everything that waits at once and reads it in place while the
// connection fills a second buffer, and the two change places again. Memory a flood needed
// goes back once the owner has caught up.
//
// Threads: the Push calls come from the connection's threads, one at a time (the
// connection's lock holds them apart); HasRoom from the I/O thread; Next, Idle and the
// room callback belong to the owner thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "com/types.h"

namespace connector {

class THandOver {
 public:
  struct TLimits {
    std::size_t bytes = 1 << 20;
    std::size_t frames = 1 << 14;
    std::size_t statuses = 4096;
  };

  enum class TKind : std::uint8_t { Data, Status, Error, Close };

  // One event as the owner takes it; the views stay valid until the next call of Next.
  struct TEvent {
    TKind kind = TKind::Close;
    std::string_view data;                     // Data
    const std::vector<LONG>* codes = nullptr;  // Status
    std::size_t changes = 1;                   // Status: the pushes merged into it
    LONG code = 0;                             // Error
    std::string_view text;                     // Error
  };

  THandOver();
  explicit THandOver(TLimits limits);
  THandOver(const THandOver&) = delete;
  THandOver& operator=(const THandOver&) = delete;

  // Each returns true when the hand-over was idle: the owner must then be told (once) that
  // events wait, and call Next until Idle says they are all taken.
  bool PushData(std::string_view frame);
  bool PushStatus(std::vector<LONG> codes);
  bool PushError(LONG code, std::string text);
  bool PushClose();
  // Brackets pushes that come together (the frames of one read), so that they take the lock
  // once; the pushes inside take none of their own. From the thread that pushes. A push
  // inside returns false; Release returns what the pushes would have, once the lock is let
  // go, so that the owner, told then, does not wake to wait for it.
  void Hold();
  bool Release();

  // Whether the frames not yet taken by the owner are below the bound. When they are not,
  // the room callback runs once the owner has taken them below half the bound.
  bool HasRoom();
  void SetRoomCallback(std::function<void()> onRoom) { onRoom_ = std::move(onRoom); }

  // The oldest event not yet taken; false when none waits.
  bool Next(TEvent* event);
  // Whether events are left, among those already taken over by the owner.
  bool HasTaken() const { return taken_.entry < taken_.entries.size(); }
  // True when every event has been taken: the next Push says so again.
  bool Idle();
  // With everything taken delivered or being delivered: true when more events wait already,
  // which the owner must then come back for itself; otherwise the next Push says so again,
  // as after Idle, so that an owner held in a nested loop hears of it.
  bool Rearm();

  // What the hand-over's buffers hold room for, in bytes; for the owner thread, between
  // deliveries.
  std::size_t CapacityBytes();

  // Frames and their bytes pushed and not yet taken by the owner.
  std::size_t WaitingFrames() const { return frames_.load(); }
  std::size_t WaitingBytes() const { return bytes_.load(); }

 private:
  struct TEntry {
    TKind kind;
    std::uint32_t size;  // Data: its bytes; Status: the pushes merged into it
  };
  // Events end to end: the bytes of the frames, the codes and texts of the others.
  struct TQueue {
    std::string bytes;
    std::vector<TEntry> entries;
    std::vector<std::vector<LONG>> statuses;
    std::vector<std::pair<LONG, std::string>> errors;
    // How far the owner has read.
    std::size_t entry = 0;
    std::size_t byte = 0;
    std::size_t status = 0;
    std::size_t error = 0;

    bool Empty() const { return entries.empty(); }
    void Clear();
  };

  // The lock for one push: none while Hold has it.
  std::unique_lock<std::mutex> LockForPush();
  bool PushLocked(TEntry entry);
  // Over the status bound: merges `codes` into the last event waiting when both are changes
  // of modem lines only; false when they are not.
  bool MergeLineStatusLocked(const std::vector<LONG>& codes);
  // With the lock held: false while events wait, which the owner must come back for;
  // otherwise the next push tells the owner again.
  bool RearmLocked();
  bool Over() const;
  // Counts a frame the owner took; the counts shared with the connection's threads are
  // brought up to date every so many frames, and whenever the owner runs out.
  void Taken(std::size_t frameBytes);
  void PublishTaken();
  // Swaps what waits into `taken_`; false when nothing waits.
  bool TakeWaiting();

  const TLimits limits_;
  std::mutex mutex_;
  TQueue waiting_;                     // guarded by mutex_
  bool signalled_ = false;             // the owner was told and has not yet been idle; guarded
  std::unique_lock<std::mutex> held_;  // taken by Hold; the pushing thread's
  bool tellDue_ = false;  // a push under Hold found the owner untold; the pushing thread's

  TQueue taken_;                 // owner thread
  std::size_t takenBytes_ = 0;   // taken and not yet subtracted below; owner thread
  std::size_t takenFrames_ = 0;  // the same

  std::atomic<std::size_t> bytes_{0};
  std::atomic<std::size_t> frames_{0};
  std::atomic<bool> paused_{false};  // HasRoom said no, and the room callback is due
  std::function<void()> onRoom_;
};

}  // namespace connector
