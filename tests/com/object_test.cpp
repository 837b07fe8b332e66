/*
 * Exercises the reference count and interface lookup that TComObject gives a class, along with the
 * helpers MakeObject and CreateObjectAs. The test objects add to a counter in their destructor, so
 * a test can tell the exact call that deletes them. Counts are read from the return value of
 * AddRef, with a Release after it to restore the balance.
 */
#include "com/object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "com/comptr.h"
#include "com/dispatch.h"

namespace {

// {6A3D0C51-2B7E-4C1A-9B7E-0A1B2C3D4E01} and neighbours: test-only interfaces.
inline constexpr IID IID_IBase{
    0x6A3D0C51, 0x2B7E, 0x4C1A, {0x9B, 0x7E, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x01}};
// The four IIDs differ only in their last byte, so a lookup that compares less than the whole
// value would confuse them.
inline constexpr IID IID_IDerived{
    0x6A3D0C51, 0x2B7E, 0x4C1A, {0x9B, 0x7E, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x02}};
inline constexpr IID IID_IOther{
    0x6A3D0C51, 0x2B7E, 0x4C1A, {0x9B, 0x7E, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x03}};
inline constexpr IID IID_IMissing{
    0x6A3D0C51, 0x2B7E, 0x4C1A, {0x9B, 0x7E, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x04}};

struct IBase : IUnknown {
  virtual int BaseValue() = 0;
};
struct IDerived : IBase {
  virtual int DerivedValue() = 0;
};
struct IOther : IUnknown {
  virtual int OtherValue() = 0;
};
// TSample does not list this interface, which makes it the one to ask for when a query has to
// fail.
struct IMissing : IUnknown {};

}  // namespace

// These tie each type to its IID, so that calls such as IIDOf<IMissing>() work from the type
// alone. They stand at global scope, which is why the unnamed namespace is closed above and opened
// again below.
VORNIC_DECLARE_IID(IBase, IID_IBase);
VORNIC_DECLARE_IID(IDerived, IID_IDerived);
VORNIC_DECLARE_IID(IOther, IID_IOther);
VORNIC_DECLARE_IID(IMissing, IID_IMissing);

namespace {

// Counts its destructions so that a test sees exactly when Release deletes it.
class TSample final : public TComObject<IDerived, IOther, IBase> {
 public:
  // The counter belongs to the test and must outlive the object, because the destructor writes to
  // it.
  explicit TSample(int* destroyed) : destroyed_(destroyed) {}
  ~TSample() override { ++*destroyed_; }

  int BaseValue() override { return 1; }
  int DerivedValue() override { return 2; }
  int OtherValue() override { return 3; }

 private:
  int* destroyed_;
};

class TThrowing final : public TComObject<IOther> {
 public:
  // Stands in for an allocation that fails while the object is being built.
  TThrowing() { throw std::bad_alloc(); }
  int OtherValue() override { return 0; }
};

TEST(ComObject, CountStartsAtOneAndReleaseDeletesAtZero) {
  int destroyed = 0;
  auto* object = new TSample(&destroyed);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  // This Release takes the count from 1 to 0 and deletes the object, so the pointer must not be
  // used afterwards.
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, MakeObjectHoldsTheOnlyReference) {
  int destroyed = 0;
  {
    ComPtr<TSample> object = MakeObject<TSample>(&destroyed);
    // A count of 2 means MakeObject passed on the starting reference without adding another.
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, AnswersEveryListedInterfaceAndCountsTheAnswer) {
  int destroyed = 0;
  ComPtr<TSample> object = MakeObject<TSample>(&destroyed);

  struct Case {
    const char* name;
    const IID& iid;
    void* expected;
  };
  // IUnknown can be reached through both IDerived and IOther, so the cast has to name a path. The
  // pointers are compared as raw addresses, which tells the two apart.
  const Case cases[] = {
      {"IDerived", IID_IDerived, object->As<IDerived>()},
      {"IBase through IDerived", IID_IBase, static_cast<IBase*>(object->As<IDerived>())},
      {"IOther", IID_IOther, object->As<IOther>()},
      {"IUnknown is the first interface", IID_IUnknown,
       static_cast<IUnknown*>(object->As<IDerived>())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* answer = nullptr;
    ASSERT_EQ(object->QueryInterface(c.iid, &answer), S_OK);
    EXPECT_EQ(answer, c.expected);
    // One reference is held by `object`, one by the answer and one by this AddRef. The As calls in
    // the table took none, or the count would be higher.
    EXPECT_EQ(object->AddRef(), 3u) << "QueryInterface took a reference";
    object->Release();
    static_cast<IUnknown*>(answer)->Release();
  }
  EXPECT_EQ(destroyed, 0);
}

TEST(ComObject, CallsLandOnTheRightSlotsThroughEachInterface) {
  int destroyed = 0;
  ComPtr<TSample> object = MakeObject<TSample>(&destroyed);
  ComPtr<IBase> base;
  ComPtr<IOther> other;
  ASSERT_EQ(object.As(base), S_OK);
  ASSERT_EQ(object.As(other), S_OK);
  EXPECT_EQ(base->BaseValue(), 1);
  // This downcast is valid only because the IBase that was returned is the one inside IDerived.
  EXPECT_EQ(static_cast<IDerived*>(base.Get())->DerivedValue(), 2);
  EXPECT_EQ(other->OtherValue(), 3);
}

TEST(ComObject, IdentityIsTheSameFromEveryInterface) {
  int destroyed = 0;
  ComPtr<TSample> object = MakeObject<TSample>(&destroyed);
  ComPtr<IOther> other;
  ComPtr<IBase> base;
  ASSERT_EQ(object.As(other), S_OK);
  ASSERT_EQ(object.As(base), S_OK);
  ComPtr<IUnknown> fromOther;
  ComPtr<IUnknown> fromBase;
  ASSERT_EQ(other.As(fromOther), S_OK);
  ASSERT_EQ(base.As(fromBase), S_OK);
  // COM compares objects by their IUnknown pointer, so each route must end at the same address.
  EXPECT_EQ(fromOther.Get(), fromBase.Get());
  EXPECT_EQ(fromOther.Get(), object->Identity());
}

TEST(ComObject, RefusesOtherInterfacesAndNullSlots) {
  int destroyed = 0;
  ComPtr<TSample> object = MakeObject<TSample>(&destroyed);
  // A non-null marker, so the null below proves that the refused query cleared it.
  void* answer = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(object->QueryInterface(IIDOf<IMissing>(), &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, &answer), E_NOINTERFACE);
  EXPECT_EQ(object->QueryInterface(IID_IBase, nullptr), E_POINTER);
  EXPECT_EQ(object->AddRef(), 2u) << "a refused query took no reference";
  object->Release();
}

TEST(ComObject, CountIsSafeAcrossThreads) {
  int destroyed = 0;
  auto* object = new TSample(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([object] {
      // 8 threads make 10,000 pairs each. The test's own reference keeps the count at 1 or more,
      // so nothing may be deleted before the last Release; a lost update would leave that Release
      // with a result other than 0.
      for (int i = 0; i < 10000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, CreateObjectAsHandsOutTheInterfaceOrFreesTheObject) {
  int destroyed = 0;
  IOther* other = nullptr;
  ASSERT_EQ(CreateObjectAs<TSample>(IID_IOther, reinterpret_cast<void**>(&other), &destroyed),
            S_OK);
  EXPECT_EQ(other->OtherValue(), 3);
  // A result of 0 shows that the caller holds the only reference once creation is over.
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(destroyed, 1);

  void* missing = reinterpret_cast<void*>(0x1);
  // The object is built first and queried after, so the refusal has to delete it and the counter
  // goes from 1 to 2.
  EXPECT_EQ(CreateObjectAs<TSample>(IID_IMissing, &missing, &destroyed), E_NOINTERFACE);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(destroyed, 2) << "the unanswered object was freed";

  EXPECT_EQ(CreateObjectAs<TSample>(IID_IOther, nullptr, &destroyed), E_POINTER);
  EXPECT_EQ(destroyed, 2) << "nothing was made for a null slot";

  void* failed = reinterpret_cast<void*>(0x1);
  // The exception from the constructor must arrive as an error code and not pass through the call.
  EXPECT_EQ(CreateObjectAs<TThrowing>(IID_IOther, &failed), E_OUTOFMEMORY);
  EXPECT_EQ(failed, nullptr);
}

}  // namespace
