/*
 * Keeps a stream's bytes in a vector shared by the stream and its clones, and offers them through
 * IStream. Each TMemoryStream has its own position, and one mutex, stored with the bytes, guards
 * both the bytes and the positions of the streams over them. CreateMemoryStream starts from a copy
 * of the caller's bytes, and Clone adds further streams over the same data. MemoryStreamBytes
 * takes the content directly from such a stream and goes through Seek and Read for other kinds.
 */
#include "stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "comptr.h"
#include "object.h"

namespace {

// Keeping the size within a ULONG lets one Read or Write count name the whole content; CopyTo
// relies on this when it casts its chunk size.
constexpr ULONGLONG kMaxSize = std::numeric_limits<ULONG>::max();

// The bytes behind a memory stream and its clones.
struct TStreamData {
  // Not recursive: code holding it must not call a method that locks it, on this stream or on a
  // clone.
  std::mutex mutex;
  std::vector<BYTE> bytes;  // guarded by mutex
};

class TMemoryStream final : public TComObject<IStream, ISequentialStream> {
 public:
  TMemoryStream(std::shared_ptr<TStreamData> data, ULONGLONG position)
      : data_(std::move(data)), position_(position) {}

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    // Cleared before any check, so a call that fails reports 0 bytes.
    if (read != nullptr) {
      *read = 0;
    }
    if (buffer == nullptr && count > 0) {
      return STG_E_INVALIDPOINTER;
    }
    std::lock_guard lock(data_->mutex);
    const std::vector<BYTE>& bytes = data_->bytes;
    // Past the end the unsigned subtraction would wrap to a huge count, hence the test. With 10
    // bytes and position 8, a request for 5 gets 2.
    ULONGLONG available = position_ < bytes.size() ? bytes.size() - position_ : 0;
    auto n = static_cast<ULONG>(std::min<ULONGLONG>(count, available));
    if (n > 0) {
      std::memcpy(buffer, bytes.data() + position_, n);
    }
    position_ += n;
    if (read != nullptr) {
      *read = n;
    }
    return S_OK;
  }

  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written != nullptr) {
      *written = 0;
    }
    if (buffer == nullptr && count > 0) {
      return STG_E_INVALIDPOINTER;
    }
    std::lock_guard lock(data_->mutex);
    std::vector<BYTE>& bytes = data_->bytes;
    // Cannot wrap before the limit test: Seek admits no position above 2^63 - 1, and count adds
    // less than 2^32.
    ULONGLONG end = position_ + count;
    if (end > kMaxSize) {
      return STG_E_MEDIUMFULL;
    }
    try {
      // Only ever grows, so a write inside the content does not shorten it. With 4 bytes and
      // position 6, writing 2 gives 8 bytes, of which the fifth and sixth are zero.
      if (end > bytes.size()) {
        bytes.resize(end);  // a gap after a seek past the end becomes zeros
      }
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (count > 0) {
      std::memcpy(bytes.data() + position_, buffer, count);
    }
    position_ = end;
    if (written != nullptr) {
      *written = count;
    }
    return S_OK;
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    std::lock_guard lock(data_->mutex);
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(data_->bytes.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Both are within [-2^63, 2^63) and base is at most 2^32, so only a large positive move
    // can overflow.
    if (move.QuadPart > std::numeric_limits<LONGLONG>::max() - base) {
      return STG_E_INVALIDFUNCTION;
    }
    // With 10 bytes, STREAM_SEEK_END and a move of -3 give 7.
    LONGLONG target = base + move.QuadPart;
    if (target < 0) {
      return STG_E_INVALIDFUNCTION;
    }
    // Assigned after all the checks, so a refused move leaves the position where it was.
    position_ = static_cast<ULONGLONG>(target);
    if (position != nullptr) {
      position->QuadPart = position_;
    }
    return S_OK;
  }

  // Cuts the content or extends it with zeros, for the clones as well. Positions do not move; a
  // stream left beyond the new end reads nothing until it seeks back or the content grows.
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > kMaxSize) {
      return STG_E_MEDIUMFULL;
    }
    std::lock_guard lock(data_->mutex);
    try {
      data_->bytes.resize(size.QuadPart);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override {
    if (read != nullptr) {
      read->QuadPart = 0;
    }
    if (written != nullptr) {
      written->QuadPart = 0;
    }
    if (target == nullptr) {
      return STG_E_INVALIDPOINTER;
    }
    // Taken out under the lock and written without it: the target may be a clone of this
    // stream, sharing the same bytes and lock.
    std::vector<BYTE> chunk;
    {
      std::lock_guard lock(data_->mutex);
      const std::vector<BYTE>& bytes = data_->bytes;
      ULONGLONG available = position_ < bytes.size() ? bytes.size() - position_ : 0;
      // count may exceed what is left, so a very large value copies the whole remainder.
      ULONGLONG n = std::min(count.QuadPart, available);
      try {
        chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position_),
                     bytes.begin() + static_cast<std::ptrdiff_t>(position_ + n));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      // Moved before the write, which matters when the target is this same stream: with "abcdef"
      // at position 2 and count 2, "cd" is taken and then written over "ef".
      position_ += n;
    }
    if (read != nullptr) {
      read->QuadPart = chunk.size();
    }
    // Starts at 0 so that a target that fails without setting it still gives a defined count.
    ULONG done = 0;
    HRESULT hr = target->Write(chunk.data(), static_cast<ULONG>(chunk.size()), &done);
    if (written != nullptr) {
      written->QuadPart = done;
    }
    return hr;
  }

  // A memory stream is direct: every write is already final, and there is nothing to undo.
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }

  // No process shares these bytes, so region locks have nothing to protect.
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }

  // The flags go unread because there is no name to leave out. Fields not set below stay zero.
  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) {
      return STG_E_INVALIDPOINTER;
    }
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    std::lock_guard lock(data_->mutex);
    stat->cbSize.QuadPart = data_->bytes.size();
    return S_OK;
  }

  HRESULT Clone(IStream** clone) override {
    ULONGLONG position = 0;
    {
      std::lock_guard lock(data_->mutex);
      position = position_;
    }
    // The new stream gets the same data_, so writes and size changes through either are seen by
    // both, while later seeks stay separate.
    return CreateObjectAs<TMemoryStream>(IID_IStream, reinterpret_cast<void**>(clone), data_,
                                         position);
  }

  // The bytes, for MemoryStreamBytes.
  std::vector<BYTE> Bytes() {
    // The copy is made under the lock, so it cannot mix the states before and after a write by
    // another thread.
    std::lock_guard lock(data_->mutex);
    return data_->bytes;
  }

 private:
  // The bytes live until the last stream over them is gone, whichever was created first.
  std::shared_ptr<TStreamData> data_;
  ULONGLONG position_;  // guarded by data_->mutex
};

}  // namespace

HRESULT CreateMemoryStream(std::span<const BYTE> bytes, IStream** stream) {
  if (stream == nullptr) {
    return E_POINTER;
  }
  *stream = nullptr;
  // The same limit as in Write and SetSize, so no stream starts out larger than they allow.
  if (bytes.size() > kMaxSize) {
    return STG_E_MEDIUMFULL;
  }
  std::shared_ptr<TStreamData> data;
  try {
    data = std::make_shared<TStreamData>();
    // Needs no lock, as no stream refers to this data yet.
    data->bytes.assign(bytes.begin(), bytes.end());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return CreateObjectAs<TMemoryStream>(IID_IStream, reinterpret_cast<void**>(stream),
                                       std::move(data), ULONGLONG{0});
}

std::vector<BYTE> MemoryStreamBytes(IStream* stream) {
  if (stream == nullptr) {
    return {};
  }
  // Also matches clones. Their content is copied without moving the position, so nothing has to be
  // put back.
  if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
    return memory->Bytes();
  }
  // Any other stream: read it whole from the start and put the position back.
  ULARGE_INTEGER position{};
  // The first seek moves by 0 just to learn the position, which must be known before the second
  // one changes it.
  if (FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position)) ||
      FAILED(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_SET, nullptr))) {
    return {};
  }
  std::vector<BYTE> bytes;
  BYTE chunk[4096];
  ULONG got = 0;
  try {
    // Read reports success at the end of the stream too, so a count of 0 is what ends the loop. A
    // short chunk does not.
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) {
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory gives an empty result rather than a part, and control still reaches
    // the seek that restores the position.
    bytes.clear();
  }
  stream->Seek(LARGE_INTEGER{static_cast<LONGLONG>(position.QuadPart)}, STREAM_SEEK_SET, nullptr);
  return bytes;
}
