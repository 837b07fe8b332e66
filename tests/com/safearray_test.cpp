/*
 * Exercises the SAFEARRAY functions on one-dimensional arrays, from creation and bounds through
 * element access to copying, locking and destroying. Elements are reached by indices that start at
 * the array's lower bound, and the tests look into pvData only where the stored pointers matter.
 * BSTR and VARIANT elements belong to the array, so values are copied on the way in and out.
 * ArrayOwner frees the arrays, except where destroying is itself under test.
 */
#include "com/safearray.h"

#include <gtest/gtest.h>

#include <limits>

#include "com/bstr.h"
#include "counted.h"

namespace {

// Frees an array at the end of a test, also when an assertion ends it early.
struct ArrayOwner {
  // Null when creation was refused. An array may have one owner only, since every owner destroys
  // what it holds.
  SAFEARRAY* array;
  ~ArrayOwner() {
    if (array != nullptr) {
      // A locked array refuses to be destroyed, so locks left by a test that ended early are taken
      // off first.
      while (array->cLocks > 0) {
        SafeArrayUnlock(array);
      }
      SafeArrayDestroy(array);
    }
  }
};

TEST(SafeArray, VectorsHaveTheBoundsAskedFor) {
  struct Case {
    const char* name;
    VARTYPE vt;
    LONG lower;
    ULONG count;
    LONG upper;
  };
  // The upper bound is lower + count - 1: -5 with three elements ends at -3, and an empty array
  // ends one below its start, so -2 gives -3. In the last case lower + count no longer fits a LONG
  // although the upper bound does, so the order of that sum matters.
  const Case cases[] = {
      {"I4 from 0", VT_I4, 0, 3, 2},
      {"I4 from 1", VT_I4, 1, 3, 3},
      {"negative lower bound", VT_I4, -5, 3, -3},
      {"empty from 0", VT_I4, 0, 0, -1},
      {"empty from 1", VT_BSTR, 1, 0, 0},
      {"empty from negative", VT_VARIANT, -2, 0, -3},
      {"BOOL", VT_BOOL, 0, 4, 3},
      {"BSTR", VT_BSTR, 10, 2, 11},
      {"VARIANT", VT_VARIANT, 0, 1, 0},
      {"ends at the last index", VT_I4, std::numeric_limits<LONG>::max(), 1,
       std::numeric_limits<LONG>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayOwner owner{SafeArrayCreateVector(c.vt, c.lower, c.count)};
    ASSERT_NE(owner.array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(owner.array), 1u);
    VARTYPE vt = 0;
    EXPECT_EQ(SafeArrayGetVartype(owner.array, &vt), S_OK);
    EXPECT_EQ(vt, c.vt);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(owner.array, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(owner.array, 1, &upper), S_OK);
    EXPECT_EQ(lower, c.lower);
    EXPECT_EQ(upper, c.upper);
  }
}

TEST(SafeArray, RefusesWhatItCannotHold) {
  EXPECT_EQ(SafeArrayCreateVector(VT_R8, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_UNKNOWN, 0, 1), nullptr);
  // The last index would be 4294967294, beyond what a LONG can hold.
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, std::numeric_limits<ULONG>::max()), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_I4, std::numeric_limits<LONG>::max(), 2), nullptr)
      << "the second element would have no index";
  SAFEARRAYBOUND two[2] = {{2, 0}, {2, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_I4, 2, two), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
  // The same bounds are accepted for one dimension, so the refusal above comes from the count of
  // dimensions.
  ArrayOwner one{SafeArrayCreate(VT_I4, 1, two)};
  EXPECT_NE(one.array, nullptr);
}

// Dimensions are numbered from 1, so 0 and 2 are both bad indices here, while a null pointer is an
// invalid argument. SafeArrayGetDim has no status to return and answers 0 for null.
TEST(SafeArray, BoundsQueriesCheckTheirArguments) {
  ArrayOwner owner{SafeArrayCreateVector(VT_I4, 0, 1)};
  LONG bound = 0;
  EXPECT_EQ(SafeArrayGetLBound(owner.array, 2, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(owner.array, 0, &bound), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &bound), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetUBound(owner.array, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
  VARTYPE vt = 0;
  EXPECT_EQ(SafeArrayGetVartype(nullptr, &vt), E_INVALIDARG);
}

TEST(SafeArray, I4ElementsByIndexWithinTheBounds) {
  ArrayOwner owner{SafeArrayCreateVector(VT_I4, -2, 4)};
  for (LONG i = -2; i <= 1; ++i) {
    LONG value = i * 100;
    ASSERT_EQ(SafeArrayPutElement(owner.array, &i, &value), S_OK);
  }
  for (LONG i = -2; i <= 1; ++i) {
    LONG value = 0;
    ASSERT_EQ(SafeArrayGetElement(owner.array, &i, &value), S_OK);
    EXPECT_EQ(value, i * 100);
  }
  struct Case {
    const char* name;
    LONG index;
  };
  // The valid indices are -2 to 1, so -3 and 2 are the nearest ones outside. Taking the lower
  // bound from the largest LONG, as max - (-2), overflows a LONG, so the range check must not rely
  // on that difference.
  const Case outside[] = {{"below", -3},
                          {"above", 2},
                          {"far below", std::numeric_limits<LONG>::min()},
                          {"far above", std::numeric_limits<LONG>::max()}};
  for (const Case& c : outside) {
    SCOPED_TRACE(c.name);
    LONG value = 7;
    EXPECT_EQ(SafeArrayGetElement(owner.array, &c.index, &value), DISP_E_BADINDEX);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(SafeArrayPutElement(owner.array, &c.index, &value), DISP_E_BADINDEX);
  }
}

TEST(SafeArray, NewElementsAreZeroAndEmptyArraysHaveNone) {
  ArrayOwner numbers{SafeArrayCreateVector(VT_I4, 0, 2)};
  LONG index = 1;
  LONG value = 5;
  ASSERT_EQ(SafeArrayGetElement(numbers.array, &index, &value), S_OK);
  EXPECT_EQ(value, 0);

  ArrayOwner empty{SafeArrayCreateVector(VT_I4, 0, 0)};
  index = 0;
  EXPECT_EQ(SafeArrayGetElement(empty.array, &index, &value), DISP_E_BADINDEX);
  // An empty array from 0 has the upper bound -1, which is still no valid index.
  index = -1;
  EXPECT_EQ(SafeArrayGetElement(empty.array, &index, &value), DISP_E_BADINDEX);
}

TEST(SafeArray, ElementCallsCheckTheirArguments) {
  ArrayOwner owner{SafeArrayCreateVector(VT_I4, 0, 1)};
  LONG index = 0;
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(nullptr, &index, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(owner.array, nullptr, &value), E_INVALIDARG);
  EXPECT_EQ(SafeArrayGetElement(owner.array, &index, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(owner.array, &index, nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayPutElement(nullptr, &index, &value), E_INVALIDARG);
}

TEST(SafeArray, BstrElementsAreCopiedInAndOut) {
  ArrayOwner owner{SafeArrayCreateVector(VT_BSTR, 1, 2)};
  LONG first = 1;
  LONG second = 2;
  BString text(u"COM1 open");
  // The BSTR itself is passed in, as for every BSTR array.
  ASSERT_EQ(SafeArrayPutElement(owner.array, &first, text.Get()), S_OK);
  BString out;
  ASSERT_EQ(SafeArrayGetElement(owner.array, &first, out.Receive()), S_OK);
  // Different pointers show that the reader gets a copy of its own.
  EXPECT_NE(out.Get(), text.Get());
  EXPECT_EQ(out.View(), u"COM1 open");

  // Replacing frees the old text; a null BSTR stores the empty text.
  BString replacement(u"closed");
  ASSERT_EQ(SafeArrayPutElement(owner.array, &first, replacement.Get()), S_OK);
  ASSERT_EQ(SafeArrayPutElement(owner.array, &second, nullptr), S_OK);
  ASSERT_EQ(SafeArrayGetElement(owner.array, &first, out.Receive()), S_OK);
  EXPECT_EQ(out.View(), u"closed");
  ASSERT_EQ(SafeArrayGetElement(owner.array, &second, out.Receive()), S_OK);
  EXPECT_TRUE(out.Empty());

  // An element put onto itself survives.
  BSTR* slot = static_cast<BSTR*>(owner.array->pvData);
  // The new value is the stored pointer itself, so the put has to copy it before freeing the old
  // one.
  ASSERT_EQ(SafeArrayPutElement(owner.array, &first, slot[0]), S_OK);
  ASSERT_EQ(SafeArrayGetElement(owner.array, &first, out.Receive()), S_OK);
  EXPECT_EQ(out.View(), u"closed");
}

TEST(SafeArray, VariantElementsOwnTheirValues) {
  bool alive = false;
  auto* object = new TCounted(&alive);
  {
    ArrayOwner owner{SafeArrayCreateVector(VT_VARIANT, 0, 2)};
    LONG index = 0;
    // A plain VARIANT that borrows the test's reference. It is not cleared, as that would release
    // a reference the test still needs.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    ASSERT_EQ(SafeArrayPutElement(owner.array, &index, &v), S_OK);
    EXPECT_EQ(object->Count(), 2u) << "the array holds its own reference";

    index = 1;
    Variant text = Variant::FromText(u"status");
    ASSERT_EQ(SafeArrayPutElement(owner.array, &index, text.Get()), S_OK);
    Variant out;
    ASSERT_EQ(SafeArrayGetElement(owner.array, &index, out.Receive()), S_OK);
    EXPECT_EQ(out.Type(), VT_BSTR);
    EXPECT_NE(out.Get()->bstrVal, text.Get()->bstrVal);
    EXPECT_EQ(BstrView(out.Get()->bstrVal), u"status");
  }
  EXPECT_EQ(object->Count(), 1u) << "destroying the array released its reference";
  object->Release();
  EXPECT_FALSE(alive);
}

TEST(SafeArray, CopyIsDeepWithTheSameBounds) {
  ArrayOwner owner{SafeArrayCreateVector(VT_BSTR, -1, 2)};
  LONG index = -1;
  BString text(u"first");
  SafeArrayPutElement(owner.array, &index, text.Get());

  // Only receives each new array; the owner made from it takes over, so raw can be used again.
  SAFEARRAY* raw = nullptr;
  ASSERT_EQ(SafeArrayCopy(owner.array, &raw), S_OK);
  ArrayOwner copy{raw};
  LONG lower = 0;
  LONG upper = 0;
  SafeArrayGetLBound(copy.array, 1, &lower);
  SafeArrayGetUBound(copy.array, 1, &upper);
  EXPECT_EQ(lower, -1);
  EXPECT_EQ(upper, 0);
  // Index -1 is slot 0. Slot 1 was never filled, and its null stays null in the copy.
  BSTR original = static_cast<BSTR*>(owner.array->pvData)[0];
  BSTR copied = static_cast<BSTR*>(copy.array->pvData)[0];
  EXPECT_NE(original, copied);
  EXPECT_EQ(BstrView(copied), u"first");
  EXPECT_EQ(static_cast<BSTR*>(copy.array->pvData)[1], nullptr);

  ArrayOwner empty{SafeArrayCreateVector(VT_I4, 5, 0)};
  ASSERT_EQ(SafeArrayCopy(empty.array, &raw), S_OK);
  ArrayOwner emptyCopy{raw};
  SafeArrayGetUBound(emptyCopy.array, 1, &upper);
  EXPECT_EQ(upper, 4);
  EXPECT_EQ(SafeArrayCopy(nullptr, &raw), E_INVALIDARG);
  EXPECT_EQ(SafeArrayCopy(empty.array, nullptr), E_INVALIDARG);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
  // Has no ArrayOwner, because the test destroys the array itself and an owner would destroy it a
  // second time.
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  ASSERT_EQ(SafeArrayLock(array), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);
  EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED) << "locks are counted";
  ASSERT_EQ(SafeArrayUnlock(array), S_OK);
  EXPECT_EQ(SafeArrayUnlock(array), E_UNEXPECTED) << "more unlocks than locks";
  EXPECT_EQ(SafeArrayDestroy(array), S_OK);
  // Destroying null succeeds with nothing to do, though locking null is an error.
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
}

}  // namespace
