// The function tables of the interfaces are shared between separately built libraries (the
// program and the in-process servers it loads), so every slot must stay where it is. Each
// case reads a method's slot back from its member-function pointer (Itanium C++ ABI: a
// virtual member pointer holds 1 + the slot's byte offset).
#include <gtest/gtest.h>

#include "support/vtable_slots.h"

#include <cstring>

#include "com/classfactory.h"
#include "com/connpt.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/stream.h"

namespace {

// Slots count from zero. IUnknown fills 0 to 2, so the methods an interface adds to it start at 3.
// With 8-byte pointers, Invoke in slot 6 lies at byte 48 and its member pointer holds 49. A
// failure here means that a caller built against the old order would land in a different method.
TEST(InterfaceLayout, UnknownAndDispatch) {
  ExpectSlots({
      {"QueryInterface", SlotOf(&IUnknown::QueryInterface), 0},
      {"AddRef", SlotOf(&IUnknown::AddRef), 1},
      {"Release", SlotOf(&IUnknown::Release), 2},
      {"GetTypeInfoCount", SlotOf(&IDispatch::GetTypeInfoCount), 3},
      {"GetTypeInfo", SlotOf(&IDispatch::GetTypeInfo), 4},
      {"GetIDsOfNames", SlotOf(&IDispatch::GetIDsOfNames), 5},
      {"Invoke", SlotOf(&IDispatch::Invoke), 6},
  });
}

// Both interfaces derive from IUnknown separately, so each has its own table and each starts again
// at 3. GetGUID and SetGUID share a number without clashing, even when one object offers both.
TEST(InterfaceLayout, ErrorInfo) {
  ExpectSlots({
      {"GetGUID", SlotOf(&IErrorInfo::GetGUID), 3},
      {"GetSource", SlotOf(&IErrorInfo::GetSource), 4},
      {"GetDescription", SlotOf(&IErrorInfo::GetDescription), 5},
      {"GetHelpFile", SlotOf(&IErrorInfo::GetHelpFile), 6},
      {"GetHelpContext", SlotOf(&IErrorInfo::GetHelpContext), 7},
      {"SetGUID", SlotOf(&ICreateErrorInfo::SetGUID), 3},
      {"SetSource", SlotOf(&ICreateErrorInfo::SetSource), 4},
      {"SetDescription", SlotOf(&ICreateErrorInfo::SetDescription), 5},
      {"SetHelpFile", SlotOf(&ICreateErrorInfo::SetHelpFile), 6},
      {"SetHelpContext", SlotOf(&ICreateErrorInfo::SetHelpContext), 7},
  });
}

// CreateInstance must directly follow the three IUnknown methods, because a program creates
// objects from a loaded server through this table.
TEST(InterfaceLayout, ClassFactory) {
  ExpectSlots({
      {"CreateInstance", SlotOf(&IClassFactory::CreateInstance), 3},
      {"LockServer", SlotOf(&IClassFactory::LockServer), 4},
  });
}

// For the two enumerators only the first and last of their own methods are listed. Clone at 6
// still guards the two slots between: a method added or removed there would move it.
TEST(InterfaceLayout, ConnectionPoints) {
  ExpectSlots({
      {"EnumConnectionPoints", SlotOf(&IConnectionPointContainer::EnumConnectionPoints), 3},
      {"FindConnectionPoint", SlotOf(&IConnectionPointContainer::FindConnectionPoint), 4},
      {"GetConnectionInterface", SlotOf(&IConnectionPoint::GetConnectionInterface), 3},
      {"GetConnectionPointContainer", SlotOf(&IConnectionPoint::GetConnectionPointContainer), 4},
      {"Advise", SlotOf(&IConnectionPoint::Advise), 5},
      {"Unadvise", SlotOf(&IConnectionPoint::Unadvise), 6},
      {"EnumConnections", SlotOf(&IConnectionPoint::EnumConnections), 7},
      {"IEnumConnections::Next", SlotOf(&IEnumConnections::Next), 3},
      {"IEnumConnections::Clone", SlotOf(&IEnumConnections::Clone), 6},
      {"IEnumConnectionPoints::Next", SlotOf(&IEnumConnectionPoints::Next), 3},
      {"IEnumConnectionPoints::Clone", SlotOf(&IEnumConnectionPoints::Clone), 6},
  });
}

// Two chains of inheritance are checked. ISequentialStream takes 3 and 4, so IStream goes on at 5;
// IPersist takes 3, so IPersistStreamInit goes on at 4. A method added to either base would shift
// every later slot of the interface derived from it.
TEST(InterfaceLayout, StreamsAndPersistence) {
  ExpectSlots({
      {"Read", SlotOf(&ISequentialStream::Read), 3},
      {"Write", SlotOf(&ISequentialStream::Write), 4},
      {"Seek", SlotOf(&IStream::Seek), 5},
      {"SetSize", SlotOf(&IStream::SetSize), 6},
      {"CopyTo", SlotOf(&IStream::CopyTo), 7},
      {"Commit", SlotOf(&IStream::Commit), 8},
      {"Revert", SlotOf(&IStream::Revert), 9},
      {"LockRegion", SlotOf(&IStream::LockRegion), 10},
      {"UnlockRegion", SlotOf(&IStream::UnlockRegion), 11},
      {"Stat", SlotOf(&IStream::Stat), 12},
      {"Clone", SlotOf(&IStream::Clone), 13},
      {"GetClassID", SlotOf(&IPersist::GetClassID), 3},
      {"IsDirty", SlotOf(&IPersistStreamInit::IsDirty), 4},
      {"Load", SlotOf(&IPersistStreamInit::Load), 5},
      {"Save", SlotOf(&IPersistStreamInit::Save), 6},
      {"GetSizeMax", SlotOf(&IPersistStreamInit::GetSizeMax), 7},
      {"InitNew", SlotOf(&IPersistStreamInit::InitNew), 8},
  });
}

// The order is the one this program declares, not the one in the Windows headers: there IOleObject
// has SetMoniker in slot 7, where DoVerb stands here. Servers therefore have to be built against
// these declarations. New methods belong at the end, after SetObjectRects or
// RequestNewObjectLayout, where they move no existing slot.
TEST(InterfaceLayout, OleEmbedding) {
  ExpectSlots({
      {"SaveObject", SlotOf(&IOleClientSite::SaveObject), 3},
      {"GetMoniker", SlotOf(&IOleClientSite::GetMoniker), 4},
      {"GetContainer", SlotOf(&IOleClientSite::GetContainer), 5},
      {"ShowObject", SlotOf(&IOleClientSite::ShowObject), 6},
      {"OnShowWindow", SlotOf(&IOleClientSite::OnShowWindow), 7},
      {"RequestNewObjectLayout", SlotOf(&IOleClientSite::RequestNewObjectLayout), 8},
      {"SetClientSite", SlotOf(&IOleObject::SetClientSite), 3},
      {"GetClientSite", SlotOf(&IOleObject::GetClientSite), 4},
      {"SetHostNames", SlotOf(&IOleObject::SetHostNames), 5},
      {"Close", SlotOf(&IOleObject::Close), 6},
      {"DoVerb", SlotOf(&IOleObject::DoVerb), 7},
      {"GetUserClassID", SlotOf(&IOleObject::GetUserClassID), 8},
      {"SetExtent", SlotOf(&IOleObject::SetExtent), 9},
      {"GetExtent", SlotOf(&IOleObject::GetExtent), 10},
      {"GetMiscStatus", SlotOf(&IOleObject::GetMiscStatus), 11},
      {"SetObjectRects", SlotOf(&IOleObject::SetObjectRects), 12},
  });
}

TEST(OleTypes, RectanglesMeasureAndCompare) {
  // The fields run left, top, right, bottom, so the width is 110 - 10 = 100 and the height 70 - 20
  // = 50.
  constexpr RECT r{10, 20, 110, 70};
  // Checked while compiling, which also requires both helpers to stay constexpr.
  static_assert(RectWidth(r) == 100 && RectHeight(r) == 50);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(r, (RECT{10, 20, 110, 70}));
  // Only the last field differs, so a comparison that leaves out the bottom edge fails here.
  EXPECT_NE(r, (RECT{10, 20, 110, 71}));
  EXPECT_EQ((SIZE{3, 4}), (SIZE{3, 4}));
  // The same two numbers swapped must not compare equal.
  EXPECT_NE((POINT{1, 2}), (POINT{2, 1}));
  // 2 - 5 = -3: the width is not clamped to zero, so code that needs a real size has to test the
  // sign itself.
  EXPECT_EQ(RectWidth(RECT{5, 0, 2, 0}), -3) << "an inverted rectangle has a negative width";
}

}  // namespace
