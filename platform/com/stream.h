// Byte streams: ISequentialStream reads and writes, IStream adds a seek position, a size and
// clones. A memory stream holds its bytes in memory, for stored control state.
#pragma once

#include <span>
#include <vector>

#include "unknown.h"

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};
struct ULARGE_INTEGER {
  ULONGLONG QuadPart;
};

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// {0000000C-0000-0000-C000-000000000046}
inline constexpr IID IID_IStream{
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ISequentialStream : IUnknown {
  // Reads up to `count` bytes; fewer at the end of the stream, with *read telling how many
  // (read may be null). S_OK in both cases: check the count.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
};
VORNIC_DECLARE_IID(ISequentialStream, IID_ISequentialStream);

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGC_DEFAULT = 0;
inline constexpr DWORD LOCK_WRITE = 1;
inline constexpr DWORD LOCK_EXCLUSIVE = 2;
inline constexpr DWORD LOCK_ONLYONCE = 4;

// What Stat reports: the part of the usual record that a stream in memory can fill. Memory
// streams have no name and leave pwcsName null.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
};

struct IStream : ISequentialStream {
  // Moves the position; STG_E_INVALIDFUNCTION for a bad origin or a position before 0.
  // Moving past the end is allowed; a later write fills the gap with zeros.
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  // Copies up to `count` bytes from the position to `target`'s position, advancing both.
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // A second stream over the same bytes with a position of its own, starting at this one's.
  virtual HRESULT Clone(IStream** clone) = 0;
};
VORNIC_DECLARE_IID(IStream, IID_IStream);

// A stream in memory holding a copy of `bytes`, positioned at 0. It is direct (Commit and
// Revert change nothing) and supports no region locks. It grows up to 4 GiB - 1.
HRESULT CreateMemoryStream(std::span<const BYTE> bytes, IStream** stream);
// The whole content of a stream, whatever its position, which it leaves unchanged. Works
// for any IStream; empty for null or when the stream cannot be read.
std::vector<BYTE> MemoryStreamBytes(IStream* stream);
