/*
 * Checks how ComPtr counts references, using objects that are given the address of a bool, which
 * turns false when they are destroyed. The tests share, copy and move a pointer, take over and
 * give up raw references, and finally query for other interfaces with As, including a query whose
 * target is its own source. Counts are read between the steps, so a missing or surplus reference
 * shows up at the step that caused it.
 */
#include "com/comptr.h"

#include <gtest/gtest.h>

#include <utility>

#include "com/persist.h"
#include "counted.h"

namespace {

class TPersistent final : public TComObject<IPersist> {
 public:
  explicit TPersistent(bool* alive) : alive_(alive) { *alive_ = true; }
  ~TPersistent() override { *alive_ = false; }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = GUID_NULL;
    return S_OK;
  }
  // Release returns what is left after undoing the AddRef, which is the present count. Call it
  // only while a reference is held, or this Release would be the last one.
  ULONG Count() {
    AddRef();
    return Release();
  }

 private:
  // Borrowed from the test. The destructor writes through it, so the bool must outlive the object.
  bool* alive_;
};

TEST(ComPtr, SharingCopyingAndMovingCountReferences) {
  bool alive = false;
  auto* object = new TCounted(&alive);
  {
    // Constructing from a raw pointer adds a reference to the creator's own: 1 + 1 = 2.
    ComPtr<IUnknown> shared(object);
    EXPECT_EQ(object->Count(), 2u);
    ComPtr<IUnknown> copy = shared;
    EXPECT_EQ(object->Count(), 3u);
    ComPtr<IUnknown> moved = std::move(copy);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(object->Count(), 3u);
    ComPtr<IUnknown> assigned;
    assigned = shared;
    EXPECT_EQ(object->Count(), 4u);
    assigned = nullptr;
    EXPECT_EQ(object->Count(), 3u);
    EXPECT_TRUE(shared == moved);
  }
  EXPECT_EQ(object->Count(), 1u);
  // The creator's reference was not given to a ComPtr and has to be released by hand.
  object->Release();
  EXPECT_FALSE(alive);
}

TEST(ComPtr, AttachDetachReceive) {
  bool alive = false;
  auto* object = new TCounted(&alive);
  {
    ComPtr<IUnknown> owner = ComPtr<IUnknown>::Attach(object);  // takes the creator's reference
    EXPECT_EQ(object->Count(), 1u);
    // Detach gives the reference to `raw` without releasing it. The Attach below takes it back;
    // otherwise the object would leak.
    IUnknown* raw = owner.Detach();
    EXPECT_EQ(owner.Get(), nullptr);
    EXPECT_FALSE(owner);
    owner = ComPtr<IUnknown>::Attach(raw);
    EXPECT_TRUE(owner);
    IUnknown** slot = owner.Receive();
    EXPECT_FALSE(alive) << "Receive released what was held";
    EXPECT_EQ(*slot, nullptr);
  }
}

TEST(ComPtr, AsQueriesAndEmptiesOnFailure) {
  bool alive = false;
  ComPtr<TPersistent> object = MakeObject<TPersistent>(&alive);
  ComPtr<IPersist> persist;
  EXPECT_EQ(object.As(persist), S_OK);
  EXPECT_EQ(object->Count(), 2u);

  ComPtr<IPersistStreamInit> missing = ComPtr<IPersistStreamInit>();
  EXPECT_EQ(persist.As(missing), E_NOINTERFACE);
  EXPECT_FALSE(missing);

  ComPtr<IPersist> empty;
  ComPtr<IUnknown> out;
  EXPECT_EQ(empty.As(out), E_POINTER);
  EXPECT_FALSE(out);
}

TEST(ComPtr, AsIntoItselfKeepsTheObjectAlive) {
  bool alive = false;
  ComPtr<IPersist> p;
  {
    ComPtr<TPersistent> object = MakeObject<TPersistent>(&alive);
    ASSERT_EQ(object.As(p), S_OK);
  }
  // p holds the only reference; asking it for its own interface into itself must not free
  // the object before the query.
  ASSERT_EQ(p.As(p), S_OK);
  EXPECT_TRUE(alive);
  CLSID clsid{};
  EXPECT_EQ(p->GetClassID(&clsid), S_OK);
  p.Reset();
  EXPECT_FALSE(alive);
}

}  // namespace
