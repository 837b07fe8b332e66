/*
 * Exercises raw BSTR allocation and the owning BString wrapper. The first tests allocate strings,
 * read back character counts, byte counts and terminators, then turn to null input, refused sizes
 * and reallocation; the later ones follow a pointer through copies, moves, Attach, Detach and
 * Receive. Raw strings are freed by hand, while a BString frees what it holds, so SysFreeString is
 * called on a wrapper's text only after Detach or Copy has given it out. A null BSTR and an
 * allocated empty one both have length zero but remain distinguishable by their pointer.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

TEST(Bstr, AllocStringCopiesUpToTheNul) {
  BSTR s = SysAllocString(u"COM1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 4u);
  // Four UTF-16 characters of two bytes each make 8; the terminator is in neither count.
  EXPECT_EQ(SysStringByteLen(s), 8u);
  EXPECT_EQ(s[4], u'\0');
  EXPECT_EQ(BstrView(s), u"COM1");
  SysFreeString(s);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Bstr, AllocStringLenKeepsEmbeddedNulsAndTerminates) {
  const char16_t text[] = u"ab\0cd";
  // The array has six characters, the literal's own NUL included. A length of 5 leaves that one
  // out, so the NUL expected at s[5] has to be added by the allocation.
  BSTR s = SysAllocStringLen(text, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(BstrView(s), std::u16string_view(text, 5));
  EXPECT_EQ(s[5], u'\0');
  SysFreeString(s);
}

TEST(Bstr, AllocStringLenWithoutTextReservesTerminatedStorage) {
  BSTR s = SysAllocStringLen(nullptr, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(s[3], u'\0');
  s[0] = u'x';
  SysFreeString(s);

  BSTR empty = SysAllocStringLen(nullptr, 0);
  ASSERT_NE(empty, nullptr) << "an empty text is an allocation, unlike null";
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], u'\0');
  SysFreeString(empty);
}

TEST(Bstr, ByteLengthsMayBeOdd) {
  struct Case {
    UINT bytes;
    UINT chars;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {8, 4}, {9, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    BSTR s = SysAllocStringByteLen("abcdefghij", c.bytes);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringByteLen(s), c.bytes);
    // The character count rounds down: 9 bytes hold 4 whole characters, and 1 byte holds none.
    EXPECT_EQ(SysStringLen(s), c.chars);
    EXPECT_EQ(std::memcmp(s, "abcdefghij", c.bytes), 0);
    // A full NUL character follows the bytes, also after an odd count.
    const char* bytes = reinterpret_cast<const char*>(s);
    EXPECT_EQ(bytes[c.bytes], '\0');
    // The index rounds up instead, to the first character after all the bytes. For 3 bytes it is
    // (3 + 1) / 2 = 2, and byte 3, checked just above, is the zero half of character 1.
    EXPECT_EQ(s[(c.bytes + 1) / 2], u'\0');
    SysFreeString(s);
  }
}

TEST(Bstr, NullIsTheEmptyText) {
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  EXPECT_TRUE(BstrView(nullptr).empty());
  SysFreeString(nullptr);
}

TEST(Bstr, TooLongIsRefused) {
  EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
  // 0x7FFFFFFF characters are 0xFFFFFFFE bytes, which still fit 32 bits, but adding the two-byte
  // terminator would wrap to 0.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFFu), nullptr);
}

TEST(Bstr, ReAllocReplacesTheText) {
  BSTR s = SysAllocString(u"old text");
  ASSERT_EQ(SysReAllocStringLen(&s, u"new", 3), TRUE);
  EXPECT_EQ(BstrView(s), u"new");
  // From a part of itself: the source is read before the old storage goes.
  ASSERT_EQ(SysReAllocStringLen(&s, s + 1, 2), TRUE);
  EXPECT_EQ(BstrView(s), u"ew");
  SysFreeString(s);

  BSTR fromNull = nullptr;
  ASSERT_EQ(SysReAllocStringLen(&fromNull, u"x", 1), TRUE);
  EXPECT_EQ(BstrView(fromNull), u"x");
  SysFreeString(fromNull);

  EXPECT_EQ(SysReAllocStringLen(nullptr, u"x", 1), FALSE);
  BSTR kept = SysAllocString(u"kept");
  EXPECT_EQ(SysReAllocStringLen(&kept, nullptr, 0x7FFFFFFFu), FALSE);
  EXPECT_EQ(BstrView(kept), u"kept") << "a failed reallocation leaves the text alone";
  SysFreeString(kept);
}

TEST(BString, OwnsAndFrees) {
  BString s(u"COM1");
  EXPECT_EQ(s.View(), u"COM1");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_FALSE(s.Empty());
  BString empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_TRUE(empty.Empty());
  BString fromEmptyView{std::u16string_view()};
  // Empty() is true for both kinds of empty string, so only the pointer shows that an empty view
  // was allocated and a default BString was not.
  EXPECT_NE(fromEmptyView.Get(), nullptr);
  EXPECT_TRUE(fromEmptyView.Empty());
}

TEST(BString, CopiesAreSeparateAllocations) {
  BString a(u"data");
  BString b(a);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(b.View(), u"data");
  BString c;
  c = a;
  EXPECT_NE(c.Get(), a.Get());
  EXPECT_EQ(c.View(), u"data");
  BString& alias = c;
  // This is a self-assignment through a reference. Freeing the old text before copying it would
  // read freed storage here.
  c = alias;
  EXPECT_EQ(c.View(), u"data");

  BString null;
  BString nullCopy(null);
  EXPECT_EQ(nullCopy.Get(), nullptr);

  BSTR raw = a.Copy();
  EXPECT_NE(raw, a.Get());
  EXPECT_EQ(BstrView(raw), u"data");
  SysFreeString(raw);
}

TEST(BString, MovesTransferOwnership) {
  BString a(u"moved");
  BSTR held = a.Get();
  BString b(std::move(a));
  // The same address shows that the move handed over the allocation instead of copying it.
  EXPECT_EQ(b.Get(), held);
  EXPECT_EQ(a.Get(), nullptr);
  BString c;
  c = std::move(b);
  EXPECT_EQ(c.Get(), held);
}

TEST(BString, AttachDetachAndReceive) {
  BString s = BString::Attach(SysAllocString(u"attached"));
  EXPECT_EQ(s.View(), u"attached");
  BSTR raw = s.Detach();
  EXPECT_EQ(s.Get(), nullptr);
  EXPECT_EQ(BstrView(raw), u"attached");
  SysFreeString(raw);

  BString out(u"previous");
  // Whatever is stored through the slot belongs to `out` from then on, so the test does not free
  // it.
  BSTR* slot = out.Receive();
  EXPECT_EQ(*slot, nullptr) << "the previous text was freed and the slot cleared";
  *slot = SysAllocString(u"result");
  EXPECT_EQ(out.View(), u"result");
}

// The one way a text leaves through an out-argument, for the control and its hosts alike.
TEST(Bstr, CopyToBstrHandsOutAFreshCopyOrRefusesANullSlot) {
  EXPECT_EQ(CopyToBstr(u"COM1", nullptr), E_POINTER);
  // The length 3 is given because a constructor that takes only the pointer would stop at the
  // embedded NUL and keep just "a".
  const std::u16string withNul(u"a\0b", 3);
  for (const std::u16string& text : {std::u16string(), withNul}) {
    BString out;
    ASSERT_EQ(CopyToBstr(text, out.Receive()), S_OK) << text.size() << " characters";
    EXPECT_NE(out.Get(), nullptr) << "an empty text is an allocated empty BSTR";
    EXPECT_EQ(out.View(), text);
  }
}

}  // namespace
