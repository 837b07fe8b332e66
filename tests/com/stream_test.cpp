/*
 * Drives the IStream that CreateMemoryStream returns through its interface, and compares the
 * content that MemoryStreamBytes gives with the bytes expected. Tests build their own streams,
 * mostly with the helpers below, so no position or content carries over from one test to the next.
 * Within a test the order of calls matters, because reads, writes and seeks go on from where the
 * previous call left the position. The last test hands MemoryStreamBytes a hand-written IStream,
 * which has to be read through Seek and Read.
 */
#include "com/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "com/comptr.h"
#include "com/object.h"
#include "com/persist.h"

namespace {

// Takes ints so that callers can list plain literals; the cast keeps the low eight bits, so values
// should lie in 0 to 255.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) {
    bytes.push_back(static_cast<BYTE>(v));
  }
  return bytes;
}

// A failed creation is recorded but does not end the test, since ASSERT_EQ cannot be used in a
// function that returns a value.
ComPtr<IStream> Stream(const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  EXPECT_EQ(CreateMemoryStream(bytes, stream.Receive()), S_OK);
  return stream;
}

// A move of zero from the current position reports the position and leaves it where it is, so this
// can be called between any two steps.
ULONGLONG Position(IStream* stream) {
  ULARGE_INTEGER position{};
  EXPECT_EQ(stream->Seek(LARGE_INTEGER{0}, STREAM_SEEK_CUR, &position), S_OK);
  return position.QuadPart;
}

TEST(MemoryStream, ReadsFromTheStartAndGivesFewerBytesAtTheEnd) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3, 4, 5}));
  BYTE buffer[8] = {};
  // Starts at a value no read here could give, so a Read that left the count alone would be
  // noticed.
  ULONG read = 99;
  ASSERT_EQ(stream->Read(buffer, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 3), Bytes({1, 2, 3}));
  // Three of the five bytes are gone, so a request for eight gives two. A short read is still
  // S_OK; the caller learns of the end from the count.
  ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
  EXPECT_EQ(read, 2u) << "only what was left";
  EXPECT_EQ(std::vector<BYTE>(buffer, buffer + 2), Bytes({4, 5}));
  ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(stream->Read(buffer, 1, nullptr), S_OK) << "the count is optional";
  // The null buffer is refused although the stream is at its end and would have nothing to copy.
  EXPECT_EQ(stream->Read(nullptr, 1, &read), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, EmptyStreamReadsNothing) {
  ComPtr<IStream> stream = Stream({});
  BYTE buffer[1];
  ULONG read = 7;
  EXPECT_EQ(stream->Read(buffer, 1, &read), S_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_TRUE(MemoryStreamBytes(stream.Get()).empty());
}

TEST(MemoryStream, WritesOverwriteAndExtend) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3}));
  // From position 1, two of the four bytes replace 2 and 3 and the other two extend the stream,
  // which ends with 1 + 4 = 5 bytes.
  stream->Seek(LARGE_INTEGER{1}, STREAM_SEEK_SET, nullptr);
  const BYTE data[] = {9, 8, 7, 6};
  ULONG written = 0;
  ASSERT_EQ(stream->Write(data, 4, &written), S_OK);
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(Position(stream.Get()), 5u);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({1, 9, 8, 7, 6}));
  EXPECT_EQ(stream->Write(nullptr, 1, &written), STG_E_INVALIDPOINTER);
  // A null buffer is an error only when there are bytes to take from it.
  EXPECT_EQ(stream->Write(nullptr, 0, &written), S_OK);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  ComPtr<IStream> stream = Stream(Bytes({1}));
  // The end is 1, so the position becomes 4. The next write puts its byte at index 4, and indexes
  // 1 to 3 have to read as zeros.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{3}, STREAM_SEEK_END, nullptr), S_OK);
  const BYTE data[] = {5};
  ASSERT_EQ(stream->Write(data, 1, nullptr), S_OK);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({1, 0, 0, 0, 5}));
}

TEST(MemoryStream, SeekFromEachOrigin) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  struct Step {
    const char* name;
    LONGLONG move;
    DWORD origin;
    HRESULT expected;
    ULONGLONG position;  // after the step
  };
  // The steps run in order on one stream, so a relative move depends on the row above: 4 + 3 = 7,
  // then 7 - 5 = 2. Once the position is 15, a move of -16 from there or -11 from the end at 10
  // would both land on -1. The largest LONGLONG added to 10 does not fit in a signed 64-bit
  // number.
  const Step steps[] = {
      {"set", 4, STREAM_SEEK_SET, S_OK, 4},
      {"forward from here", 3, STREAM_SEEK_CUR, S_OK, 7},
      {"back from here", -5, STREAM_SEEK_CUR, S_OK, 2},
      {"from the end", -1, STREAM_SEEK_END, S_OK, 9},
      {"to the end", 0, STREAM_SEEK_END, S_OK, 10},
      {"past the end", 5, STREAM_SEEK_END, S_OK, 15},
      {"before the start from the set origin", -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 15},
      {"before the start from here", -16, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 15},
      {"before the start from the end", -11, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 15},
      {"bad origin", 0, 3, STG_E_INVALIDFUNCTION, 15},
      {"overflowing move", std::numeric_limits<LONGLONG>::max(), STREAM_SEEK_END,
       STG_E_INVALIDFUNCTION, 15},
      {"to the start", 0, STREAM_SEEK_SET, S_OK, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ULARGE_INTEGER position{12345};
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{s.move}, s.origin, &position), s.expected);
    // The reported position is checked for successful seeks alone; after a refused one the table
    // makes no demand on it.
    if (SUCCEEDED(s.expected)) {
      EXPECT_EQ(position.QuadPart, s.position);
    }
    EXPECT_EQ(Position(stream.Get()), s.position) << "a failed seek does not move";
  }
  BYTE buffer[2];
  ULONG read = 0;
  // The last step went back to 0, so this goes past the ten bytes again. Taking position 15 from
  // size 10 would wrap in unsigned arithmetic, which makes this a case of its own for Read.
  stream->Seek(LARGE_INTEGER{15}, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(stream->Read(buffer, 2, &read), S_OK);
  EXPECT_EQ(read, 0u) << "nothing to read past the end";
}

TEST(MemoryStream, SetSizeTruncatesOrZeroExtends) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3, 4}));
  ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{2}), S_OK);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({1, 2}));
  // Growing back to the old size must give zeros, not the 3 and 4 that were cut off.
  ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{4}), S_OK);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({1, 2, 0, 0}));
  // A refused size must leave the content as it was, hence the check that four bytes remain.
  EXPECT_EQ(stream->SetSize(ULARGE_INTEGER{1ull << 40}), STG_E_MEDIUMFULL);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()).size(), 4u);

  // The limit also holds when a write would grow the stream: one byte at this offset needs 2^40 +
  // 1 bytes.
  stream->Seek(LARGE_INTEGER{1ll << 40}, STREAM_SEEK_SET, nullptr);
  const BYTE one[] = {1};
  EXPECT_EQ(stream->Write(one, 1, nullptr), STG_E_MEDIUMFULL);
}

TEST(MemoryStream, StatGivesTheSize) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3}));
  STATSTG stat;
  // A pointer that is not null shows whether Stat really clears the name when none is asked for.
  stat.pwcsName = reinterpret_cast<LPOLESTR>(0x1);
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.pwcsName, nullptr);
  EXPECT_EQ(stream->Stat(nullptr, STATFLAG_DEFAULT), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, CloneSharesTheBytesButNotThePosition) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2, 3, 4}));
  // A position other than 0 tells a clone that copies the position from one that starts at the
  // beginning.
  stream->Seek(LARGE_INTEGER{1}, STREAM_SEEK_SET, nullptr);
  ComPtr<IStream> clone;
  ASSERT_EQ(stream->Clone(clone.Receive()), S_OK);
  EXPECT_EQ(Position(clone.Get()), 1u) << "a clone starts where the original is";

  const BYTE data[] = {9};
  clone->Write(data, 1, nullptr);
  EXPECT_EQ(Position(clone.Get()), 2u);
  EXPECT_EQ(Position(stream.Get()), 1u);
  BYTE read = 0;
  // The original is still at 1, the index the clone has just overwritten, so it reads 9 and not 2.
  stream->Read(&read, 1, nullptr);
  EXPECT_EQ(read, 9) << "the write through the clone is seen by the original";

  // Drops the original's reference first, so the bytes have to live on through the clone alone.
  stream.Reset();
  EXPECT_EQ(MemoryStreamBytes(clone.Get()), Bytes({1, 9, 3, 4})) << "the clone keeps them";
}

TEST(MemoryStream, CopyToMovesBothPositions) {
  ComPtr<IStream> source = Stream(Bytes({1, 2, 3, 4, 5}));
  ComPtr<IStream> target = Stream(Bytes({7}));
  // The target is placed at its end so that the copy is appended after 7 instead of overwriting
  // it.
  target->Seek(LARGE_INTEGER{0}, STREAM_SEEK_END, nullptr);
  source->Seek(LARGE_INTEGER{1}, STREAM_SEEK_SET, nullptr);
  ULARGE_INTEGER read{};
  ULARGE_INTEGER written{};
  ASSERT_EQ(source->CopyTo(target.Get(), ULARGE_INTEGER{3}, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 3u);
  EXPECT_EQ(written.QuadPart, 3u);
  EXPECT_EQ(MemoryStreamBytes(target.Get()), Bytes({7, 2, 3, 4}));
  EXPECT_EQ(Position(source.Get()), 4u);

  // Goes on from position 4, where one byte is left; asking for 100 is no error, and the counts
  // tell how much was copied.
  ASSERT_EQ(source->CopyTo(target.Get(), ULARGE_INTEGER{100}, &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 1u) << "only what was left";
  EXPECT_EQ(MemoryStreamBytes(target.Get()), Bytes({7, 2, 3, 4, 5}));
  EXPECT_EQ(source->CopyTo(nullptr, ULARGE_INTEGER{1}, &read, &written), STG_E_INVALIDPOINTER);
}

TEST(MemoryStream, CopyToItsOwnClone) {
  ComPtr<IStream> stream = Stream(Bytes({1, 2}));
  ComPtr<IStream> clone;
  stream->Clone(clone.Receive());
  // Source and target share their bytes, so writing at the end grows the very content being read.
  // The count of 2 bounds the copy, which must not go on into the bytes it has just added.
  clone->Seek(LARGE_INTEGER{0}, STREAM_SEEK_END, nullptr);
  ASSERT_EQ(stream->CopyTo(clone.Get(), ULARGE_INTEGER{2}, nullptr, nullptr), S_OK);
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({1, 2, 1, 2}));
}

TEST(MemoryStream, DirectWithoutRegionLocks) {
  ComPtr<IStream> stream = Stream(Bytes({1}));
  EXPECT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
  EXPECT_EQ(stream->Revert(), S_OK);
  const BYTE data[] = {2};
  // Overwrites the 1 at position 0. Writes take effect at once, so the Revert that follows
  // succeeds but changes nothing.
  stream->Write(data, 1, nullptr);
  stream->Revert();
  EXPECT_EQ(MemoryStreamBytes(stream.Get()), Bytes({2})) << "nothing to revert to";
  EXPECT_EQ(stream->LockRegion(ULARGE_INTEGER{0}, ULARGE_INTEGER{1}, LOCK_WRITE),
            STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->UnlockRegion(ULARGE_INTEGER{0}, ULARGE_INTEGER{1}, LOCK_WRITE),
            STG_E_INVALIDFUNCTION);
}

TEST(MemoryStream, AnswersBothStreamInterfacesAsOneObject) {
  ComPtr<IStream> stream = Stream(Bytes({4, 2}));
  ComPtr<ISequentialStream> sequential;
  ASSERT_EQ(stream.As(sequential), S_OK);
  BYTE b = 0;
  ULONG read = 0;
  ASSERT_EQ(sequential->Read(&b, 1, &read), S_OK);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(Position(stream.Get()), 1u) << "the same position through either interface";
  // An interface the stream does not offer has to be refused with E_NOINTERFACE.
  ComPtr<IPersist> none;
  EXPECT_EQ(stream.As(none), E_NOINTERFACE);
}

TEST(MemoryStream, CreationChecksItsArguments) {
  const BYTE data[] = {1};
  EXPECT_EQ(CreateMemoryStream(data, nullptr), E_POINTER);
  EXPECT_TRUE(MemoryStreamBytes(nullptr).empty());
}

// Another implementation of IStream: MemoryStreamBytes reads it whole and puts its position
// back. Unused slots fail the test when called.
class TForeignStream final : public TComObject<IStream, ISequentialStream> {
 public:
  explicit TForeignStream(std::vector<BYTE> bytes) : bytes_(std::move(bytes)) {}
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    if (buffer == nullptr) {
      return STG_E_INVALIDPOINTER;
    }
    // Both operands are unsigned, so this relies on position_ never being beyond the size.
    ULONG n = static_cast<ULONG>(std::min<size_t>(count, bytes_.size() - position_));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n,
                static_cast<BYTE*>(buffer));
    position_ += n;
    *read = n;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    // The reader is expected to find the end by reading until nothing comes. A seek from the end
    // is recorded as a failure and then counted from 0.
    EXPECT_NE(origin, STREAM_SEEK_END);
    position_ = static_cast<size_t>((origin == STREAM_SEEK_CUR ? position_ : 0) + move.QuadPart);
    if (position != nullptr) {
      position->QuadPart = position_;
    }
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return Unexpected(); }
  HRESULT SetSize(ULARGE_INTEGER) override { return Unexpected(); }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return Unexpected();
  }
  HRESULT Commit(DWORD) override { return Unexpected(); }
  HRESULT Revert() override { return Unexpected(); }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return Unexpected(); }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return Unexpected(); }
  HRESULT Stat(STATSTG*, DWORD) override { return Unexpected(); }
  HRESULT Clone(IStream**) override { return Unexpected(); }

  // Public so that the test can set and check the position without going through Seek.
  size_t position_ = 0;

 private:
  // ADD_FAILURE does not stop the test, so the caller also gets an error code to act on.
  HRESULT Unexpected() {
    ADD_FAILURE() << "unexpected call";
    return E_NOTIMPL;
  }
  std::vector<BYTE> bytes_;
};

TEST(MemoryStream, BytesOfAnotherStreamImplementation) {
  std::vector<BYTE> content(10000);
  for (size_t i = 0; i < content.size(); ++i) {
    // 7 is odd, so the values repeat only after 256 bytes: index 37 gives 259, stored as 3. A lost
    // or shifted piece shows unless its length is a multiple of 256.
    content[i] = static_cast<BYTE>(i * 7);
  }
  ComPtr<TForeignStream> foreign = MakeObject<TForeignStream>(content);
  // Starting at 3 shows both halves of the rule: the first three bytes must still be in the
  // result, and the position must be 3 again afterwards.
  foreign->position_ = 3;
  EXPECT_EQ(MemoryStreamBytes(foreign.Get()), content);
  EXPECT_EQ(foreign->position_, 3u);
}

}  // namespace
