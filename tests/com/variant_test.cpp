/*
 * Checks the VARIANT functions and the Variant wrapper: initialising, clearing, copying, following
 * references and converting between types. The lower-level tests set the type tag and the matching
 * union member by hand, then look at the tag, the payload and who owns it; TCounted's reference
 * count does this for interfaces. One rule runs through them: a VARIANT owns what it holds
 * directly and must be cleared, while one tagged VT_BYREF only borrows storage that its owner
 * frees. The conversion tests are mostly tables of Conversion rows, which ExpectConversion runs
 * one at a time.
 */
#include "com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "com/comptr.h"
#include "com/safearray.h"
#include "counted.h"

namespace {

// The result holds a plain number and owns nothing, so it can be returned by value and needs no
// VariantClear.
VARIANT I4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

TEST(VariantBasics, InitIsEmpty) {
  VARIANT v;
  // A stale tag and value, so that the checks below fail unless VariantInit overwrites both.
  v.vt = VT_I4;
  v.lVal = 7;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(v.lVal, 0);
}

TEST(VariantBasics, ClearReleasesWhatItOwns) {
  bool alive = false;
  auto* object = new TCounted(&alive);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object;
  // Storing the pointer in the union adds no reference, so the variant's share is counted by hand.
  // The count goes from 1 to 2 here, and VariantClear brings it back to 1, the test's own
  // reference.
  object->AddRef();
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
  EXPECT_EQ(object->Count(), 1u) << "the variant's reference was released";

  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"freed by clear");  // ASan reports it if it leaks
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // By reference: the storage belongs to someone else and stays.
  BSTR owned = SysAllocString(u"owned elsewhere");
  v.vt = VT_BSTR | VT_BYREF;
  v.pbstrVal = &owned;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(BstrView(owned), u"owned elsewhere");
  // The string is still the test's to free; a clear that followed the reference would make this a
  // second free.
  SysFreeString(owned);

  object->Release();
  EXPECT_FALSE(alive);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

// A locked array cannot be destroyed, so the clear has to fail without touching the tag. If it
// reset the tag to VT_EMPTY, the second clear would find nothing to free and the array would leak.
TEST(VariantBasics, ClearOfALockedArrayFailsAndKeepsIt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I4;
  v.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  SafeArrayLock(v.parray);
  EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(v.vt, VT_ARRAY | VT_I4);
  SafeArrayUnlock(v.parray);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantCopying, CopyIsDeep) {
  bool alive = false;
  auto* object = new TCounted(&alive);

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"COM1");
  VARIANT unknown;
  VariantInit(&unknown);
  unknown.vt = VT_UNKNOWN;
  // No AddRef here: the variant takes over the reference from creation. The count is 1 now, 2
  // after the copy, 1 once the copy is cleared, and clearing this variant at the end destroys the
  // object.
  unknown.punkVal = object;

  VARIANT copy;
  // VariantCopy releases what the destination holds before filling it, so the destination needs a
  // valid tag first; an uninitialised one could make it free a garbage pointer.
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(BstrView(copy.bstrVal), u"COM1");

  // Copying over a BSTR frees it first; the interface gains a reference.
  ASSERT_EQ(VariantCopy(&copy, &unknown), S_OK);
  EXPECT_EQ(copy.punkVal, object);
  EXPECT_EQ(object->Count(), 2u);
  VariantClear(&copy);
  EXPECT_EQ(object->Count(), 1u);

  VariantClear(&text);
  VariantClear(&unknown);
  EXPECT_FALSE(alive);
}

TEST(VariantCopying, CopyOfAnArrayCopiesTheElements) {
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_BSTR;
  // One element with lower bound 1, so index 1 is both the first and the last valid index.
  array.parray = SafeArrayCreateVector(VT_BSTR, 1, 1);
  LONG index = 1;
  BString element(u"status");
  // For a BSTR array the string itself is passed, not its address. The array stores its own copy,
  // so element still frees its string separately.
  ASSERT_EQ(SafeArrayPutElement(array.parray, &index, element.Get()), S_OK);

  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &array), S_OK);
  EXPECT_NE(copy.parray, array.parray);
  BString read;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &index, read.Receive()), S_OK);
  EXPECT_EQ(read.View(), u"status");
  VariantClear(&array);
  VariantClear(&copy);
}

// Only the pointer is copied: both variants refer to the same LONG, which must outlive them.
// Neither owns anything, so there is no clear at the end.
TEST(VariantCopying, ByReferenceStaysByReference) {
  LONG value = 5;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &value;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_I4 | VT_BYREF);
  EXPECT_EQ(copy.plVal, &value);
}

// Releasing the destination first would free the very string about to be copied. The unchanged
// pointer shows that the string was not even reallocated.
TEST(VariantCopying, CopyOntoItselfChangesNothing) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"same");
  BSTR before = v.bstrVal;
  EXPECT_EQ(VariantCopy(&v, &v), S_OK);
  EXPECT_EQ(v.bstrVal, before);
  EXPECT_EQ(BstrView(v.bstrVal), u"same");
  VariantClear(&v);
  EXPECT_EQ(VariantCopy(nullptr, &v), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(&v, nullptr), E_INVALIDARG);
}

// The target pointer goes in through byref, which shares its storage with plVal, pbstrVal and the
// other typed pointers, so one loop serves each type. A reference to a whole VARIANT gives the
// type found inside it: the last row yields VT_I4 from I4(99), not VT_VARIANT. The loop compares
// types only; the block after it checks the text and its ownership.
TEST(VariantCopying, CopyIndTakesTheValueBehindAReference) {
  LONG number = -7;
  VARIANT_BOOL flag = VARIANT_TRUE;
  BSTR text = SysAllocString(u"by ref");
  VARIANT inner = I4(99);

  struct Case {
    const char* name;
    VARTYPE vt;
    void* target;
    VARTYPE expectedVt;
  };
  const Case cases[] = {
      {"I4", VT_I4, &number, VT_I4},
      {"BOOL", VT_BOOL, &flag, VT_BOOL},
      {"BSTR", VT_BSTR, &text, VT_BSTR},
      {"VARIANT", VT_VARIANT, &inner, VT_I4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = c.vt | VT_BYREF;
    ref.byref = c.target;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(copy.vt, c.expectedVt);
    VariantClear(&copy);
  }

  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &text;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_NE(copy.bstrVal, text) << "a copy of the text, not the referenced BSTR";
  EXPECT_EQ(BstrView(copy.bstrVal), u"by ref");
  VariantClear(&copy);
  SysFreeString(text);
}

// Source and destination are the same, so the reference has to be followed before the variant is
// overwritten. Afterwards v has turned from a borrower into an owner, which is why both v and text
// are freed.
TEST(VariantCopying, CopyIndInPlaceReplacesTheReferenceWithAValue) {
  BSTR text = SysAllocString(u"in place");
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR | VT_BYREF;
  v.pbstrVal = &text;
  ASSERT_EQ(VariantCopyInd(&v, &v), S_OK);
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_NE(v.bstrVal, text);
  EXPECT_EQ(BstrView(v.bstrVal), u"in place");
  EXPECT_EQ(BstrView(text), u"in place") << "the referenced text is untouched";
  VariantClear(&v);
  SysFreeString(text);
}

TEST(VariantCopying, CopyIndRefusesBadReferences) {
  VARIANT nested = I4(1);
  VARIANT refToNested;
  VariantInit(&refToNested);
  refToNested.vt = VT_I4 | VT_BYREF;
  LONG n = 1;
  refToNested.plVal = &n;
  VARIANT doubleRef;
  VariantInit(&doubleRef);
  // Two levels: this variant refers to a VARIANT that is itself a reference to n. CopyInd follows
  // one level and refuses the second.
  doubleRef.vt = VT_VARIANT | VT_BYREF;
  doubleRef.pvarVal = &refToNested;

  VARIANT nullRef;
  VariantInit(&nullRef);
  nullRef.vt = VT_I4 | VT_BYREF;
  nullRef.plVal = nullptr;

  VARIANT unknownType;
  VariantInit(&unknownType);
  unknownType.vt = 0x0FFF | VT_BYREF;
  // A valid pointer, so that the refusal can only come from the type and not from a null check.
  unknownType.byref = &nested;

  struct Case {
    const char* name;
    VARIANT* src;
    HRESULT expected;
  };
  const Case cases[] = {
      {"reference to a reference", &doubleRef, DISP_E_BADVARTYPE},
      {"null reference", &nullRef, E_INVALIDARG},
      {"unknown type", &unknownType, DISP_E_BADVARTYPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made afresh for each row with a recognisable value, so a destination cleared or half written
    // before the failure shows up.
    VARIANT dest = I4(3);
    EXPECT_EQ(VariantCopyInd(&dest, c.src), c.expected);
    EXPECT_EQ(dest.vt, VT_I4) << "the destination is unchanged";
    EXPECT_EQ(dest.lVal, 3);
  }
}

// Conversions, one row each: source, target type, expected result or failure.
struct Conversion {
  const char* name;
  Variant source;
  VARTYPE target;
  HRESULT expected;
  // Rows that expect a failure put Failed() here, and it is not read for them.
  Variant value;  // what a success gives
  WORD flags;
};

// Fills the value column of a failing row; ExpectConversion returns before it would compare it.
Variant Failed() {
  return Variant();
}

// Builds a source of a type that the Variant factories used here do not cover. A double carries
// each 32-bit integer exactly, as well as fractions and NaN, so one parameter type is enough. For
// the integer types the value must fit once truncated, since an out-of-range cast from double is
// undefined. Types without a case, such as VT_NULL, get the tag alone.
Variant Make(VARTYPE vt, double value) {
  Variant v;
  v.Get()->vt = vt;
  switch (vt) {
    case VT_I2:
      v.Get()->iVal = static_cast<std::int16_t>(value);
      break;
    case VT_UI1:
      v.Get()->bVal = static_cast<BYTE>(value);
      break;
    case VT_UI4:
      v.Get()->ulVal = static_cast<ULONG>(value);
      break;
    case VT_R8:
      v.Get()->dblVal = value;
      break;
    default:
      break;
  }
  return v;
}

// Runs one row into an empty result. A failure must leave that result empty, so there is nothing
// to clear on the early return. A failed ASSERT leaves only this function, and the caller's loop
// goes on with the next row.
void ExpectConversion(const Conversion& c) {
  SCOPED_TRACE(c.name);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(VariantChangeType(&result, c.source.Get(), c.flags, c.target), c.expected);
  if (FAILED(c.expected)) {
    EXPECT_EQ(result.vt, VT_EMPTY);
    return;
  }
  ASSERT_EQ(result.vt, c.target);
  // Guards the table itself: with a mistyped expected value, the branches below would read the
  // wrong union member.
  ASSERT_EQ(c.value.Type(), c.target) << "the row's expected value has the target type";
  // These branches cover the targets that succeed in the tables. A successful row for another
  // target type needs its own branch, or only its type is compared.
  if (c.target == VT_I4) {
    EXPECT_EQ(result.lVal, c.value.Get()->lVal);
  } else if (c.target == VT_BOOL) {
    EXPECT_EQ(result.boolVal, c.value.Get()->boolVal);
  } else if (c.target == VT_BSTR) {
    EXPECT_EQ(BstrView(result.bstrVal), BstrView(c.value.Get()->bstrVal));
  }
  VariantClear(&result);
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. UI1 200 must
// stay 200, not turn into -56 as a signed byte would. The largest LONG, 2147483647, marks the
// edge: UI4 and text both overflow at 2147483648, and NaN counts as an overflow too.
TEST(VariantChangeType, ToI4) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Text fails in two ways: a number out of range is an overflow, even with twenty digits, while
  // text that is no number is a type mismatch. Spaces around the number and a single leading plus
  // are accepted. "+-5" guards against dropping the plus and then parsing "-5" as valid.
  const Conversion cases[] = {
      {"I4 identity", Variant::FromInt(-5), VT_I4, S_OK, Variant::FromInt(-5), 0},
      {"empty is 0", Variant(), VT_I4, S_OK, Variant::FromInt(0), 0},
      {"I2", Make(VT_I2, -300), VT_I4, S_OK, Variant::FromInt(-300), 0},
      {"UI1", Make(VT_UI1, 200), VT_I4, S_OK, Variant::FromInt(200), 0},
      {"UI4 largest that fits", Make(VT_UI4, 2147483647.0), VT_I4, S_OK,
       Variant::FromInt(2147483647), 0},
      {"UI4 too large", Make(VT_UI4, 2147483648.0), VT_I4, DISP_E_OVERFLOW, Failed(), 0},
      {"true is -1", Variant::FromBool(true), VT_I4, S_OK, Variant::FromInt(-1), 0},
      {"false is 0", Variant::FromBool(false), VT_I4, S_OK, Variant::FromInt(0), 0},
      {"R8 rounds half to even down", Make(VT_R8, 2.5), VT_I4, S_OK, Variant::FromInt(2), 0},
      {"R8 rounds half to even up", Make(VT_R8, 3.5), VT_I4, S_OK, Variant::FromInt(4), 0},
      {"R8 negative", Make(VT_R8, -2.5), VT_I4, S_OK, Variant::FromInt(-2), 0},
      {"R8 too large", Make(VT_R8, 1e10), VT_I4, DISP_E_OVERFLOW, Failed(), 0},
      {"R8 NaN", Make(VT_R8, nan), VT_I4, DISP_E_OVERFLOW, Failed(), 0},
      {"text", Variant::FromText(u"42"), VT_I4, S_OK, Variant::FromInt(42), 0},
      {"text with spaces", Variant::FromText(u"  -17 "), VT_I4, S_OK, Variant::FromInt(-17), 0},
      {"text with plus", Variant::FromText(u"+7"), VT_I4, S_OK, Variant::FromInt(7), 0},
      {"text smallest", Variant::FromText(u"-2147483648"), VT_I4, S_OK,
       Variant::FromInt(std::numeric_limits<LONG>::min()), 0},
      {"text just too large", Variant::FromText(u"2147483648"), VT_I4, DISP_E_OVERFLOW, Failed(),
       0},
      {"text far too large", Variant::FromText(u"99999999999999999999"), VT_I4, DISP_E_OVERFLOW,
       Failed(), 0},
      {"text not a number", Variant::FromText(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"text with trailing letters", Variant::FromText(u"4x"), VT_I4, DISP_E_TYPEMISMATCH, Failed(),
       0},
      {"empty text", Variant::FromText(u""), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"blank text", Variant::FromText(u"   "), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"plus alone", Variant::FromText(u"+"), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"plus then minus", Variant::FromText(u"+-5"), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"two pluses", Variant::FromText(u"++5"), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"null", Make(VT_NULL, 0), VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
  };
  for (const Conversion& c : cases) {
    ExpectConversion(c);
  }
}

// Whether a number is zero must be decided on the original value, not after a conversion to LONG:
// 0.4 would round to 0 and give false, while 1e12 and 4e9 would overflow. Text may be a number or
// the words for true and false, in differing case; other words are a mismatch.
TEST(VariantChangeType, ToBool) {
  const Conversion cases[] = {
      {"zero", Variant::FromInt(0), VT_BOOL, S_OK, Variant::FromBool(false), 0},
      {"non-zero", Variant::FromInt(5), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"identity keeps true as -1", Variant::FromBool(true), VT_BOOL, S_OK, Variant::FromBool(true),
       0},
      {"text True", Variant::FromText(u"True"), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"text FALSE", Variant::FromText(u"FALSE"), VT_BOOL, S_OK, Variant::FromBool(false), 0},
      {"text 0", Variant::FromText(u"0"), VT_BOOL, S_OK, Variant::FromBool(false), 0},
      {"text -1", Variant::FromText(u"-1"), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"text yes", Variant::FromText(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"R8 between 0 and 1 is true", Make(VT_R8, 0.4), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"R8 beyond a LONG is true", Make(VT_R8, 1e12), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"R8 zero", Make(VT_R8, 0.0), VT_BOOL, S_OK, Variant::FromBool(false), 0},
      {"UI4 beyond a LONG is true", Make(VT_UI4, 4e9), VT_BOOL, S_OK, Variant::FromBool(true), 0},
      {"empty", Variant(), VT_BOOL, S_OK, Variant::FromBool(false), 0},
  };
  for (const Conversion& c : cases) {
    ExpectConversion(c);
  }
}

// 4e9 is beyond the signed range and would read "-294967296" if it passed through a LONG.
// VARIANT_ALPHABOOL switches a boolean from its number to a word. An empty source succeeds with
// empty text, whereas VT_NULL is refused.
TEST(VariantChangeType, ToBstr) {
  const Conversion cases[] = {
      {"I4", Variant::FromInt(-12), VT_BSTR, S_OK, Variant::FromText(u"-12"), 0},
      {"UI1", Make(VT_UI1, 200), VT_BSTR, S_OK, Variant::FromText(u"200"), 0},
      {"UI4 beyond a LONG", Make(VT_UI4, 4e9), VT_BSTR, S_OK, Variant::FromText(u"4000000000"), 0},
      {"bool as number", Variant::FromBool(true), VT_BSTR, S_OK, Variant::FromText(u"-1"), 0},
      {"bool as word", Variant::FromBool(true), VT_BSTR, S_OK, Variant::FromText(u"True"),
       VARIANT_ALPHABOOL},
      {"false as word", Variant::FromBool(false), VT_BSTR, S_OK, Variant::FromText(u"False"),
       VARIANT_ALPHABOOL},
      {"R8 shortest", Make(VT_R8, 1.5), VT_BSTR, S_OK, Variant::FromText(u"1.5"), 0},
      {"R8 whole", Make(VT_R8, 100.0), VT_BSTR, S_OK, Variant::FromText(u"100"), 0},
      {"empty", Variant(), VT_BSTR, S_OK, Variant::FromText(u""), 0},
      {"text identity", Variant::FromText(u"COM1"), VT_BSTR, S_OK, Variant::FromText(u"COM1"), 0},
      {"null", Make(VT_NULL, 0), VT_BSTR, DISP_E_TYPEMISMATCH, Failed(), 0},
  };
  for (const Conversion& c : cases) {
    ExpectConversion(c);
  }
}

// An I4 is not even wrapped into an array of its own type; the source is a valid number in each
// row, so the refusal is down to the target.
TEST(VariantChangeType, UnsupportedTargetIsAMismatch) {
  const Conversion cases[] = {
      {"to R8", Variant::FromInt(1), VT_R8, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"to UNKNOWN", Variant::FromInt(1), VT_UNKNOWN, DISP_E_TYPEMISMATCH, Failed(), 0},
      {"to array", Variant::FromInt(1), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, Failed(), 0},
  };
  for (const Conversion& c : cases) {
    ExpectConversion(c);
  }
}

TEST(VariantChangeType, ThroughAReference) {
  LONG number = 42;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &number;
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(result.bstrVal), u"42");
  VariantClear(&result);

  BSTR text = SysAllocString(u"17");
  // ref can be retagged without a clear because it only borrows. result is reused as well: it was
  // cleared above, and the I4 it receives next owns nothing.
  ref.vt = VT_BSTR | VT_BYREF;
  ref.pbstrVal = &text;
  ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(result.lVal, 17);
  // The same type through a reference gives an owned copy.
  ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_BSTR), S_OK);
  EXPECT_NE(result.bstrVal, text);
  EXPECT_EQ(BstrView(result.bstrVal), u"17");
  VariantClear(&result);
  SysFreeString(text);

  double real = 2.0;
  ref.vt = VT_R8 | VT_BYREF;
  ref.pdblVal = &real;
  ASSERT_EQ(VariantChangeType(&result, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(result.lVal, 2);
}

// The new value must be complete before the old one is released, since both live in the same
// variant. The text "12" becomes the number 12, then text again, and the last call converts text
// to text, where freeing first would lose the source.
TEST(VariantChangeType, InPlace) {
  Variant v = Variant::FromText(u"12");
  ASSERT_EQ(VariantChangeType(v.Get(), v.Get(), 0, VT_I4), S_OK);
  EXPECT_EQ(v.Type(), VT_I4);
  EXPECT_EQ(v.Get()->lVal, 12);

  ASSERT_EQ(VariantChangeType(v.Get(), v.Get(), 0, VT_BSTR), S_OK);
  EXPECT_EQ(BstrView(v.Get()->bstrVal), u"12");
  ASSERT_EQ(VariantChangeType(v.Get(), v.Get(), 0, VT_BSTR), S_OK) << "identity in place";
  EXPECT_EQ(BstrView(v.Get()->bstrVal), u"12");
}

// The destination owns a string of its own, which a failed conversion must neither free nor
// replace. The same holds when source and destination are one variant, so a caller can still use
// the original text after the error.
TEST(VariantChangeType, FailureLeavesTheDestinationAlone) {
  Variant dest = Variant::FromText(u"kept");
  Variant bad = Variant::FromText(u"not a number");
  EXPECT_EQ(VariantChangeType(dest.Get(), bad.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(BstrView(dest.Get()->bstrVal), u"kept");
  EXPECT_EQ(VariantChangeType(bad.Get(), bad.Get(), 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(BstrView(bad.Get()->bstrVal), u"not a number");
  EXPECT_EQ(VariantChangeType(nullptr, bad.Get(), 0, VT_I4), E_INVALIDARG);
}

TEST(VariantClass, FactoriesCopiesAndMoves) {
  Variant text = Variant::FromText(u"data");
  Variant copy = text;
  EXPECT_NE(copy.Get()->bstrVal, text.Get()->bstrVal);
  EXPECT_EQ(BstrView(copy.Get()->bstrVal), u"data");

  // The move hands over the string and leaves the source empty, so that only one of the two frees
  // it.
  Variant moved = std::move(copy);
  EXPECT_EQ(copy.Type(), VT_EMPTY);
  EXPECT_EQ(BstrView(moved.Get()->bstrVal), u"data");

  Variant assigned = Variant::FromInt(1);
  assigned = text;
  EXPECT_EQ(BstrView(assigned.Get()->bstrVal), u"data");
  // An assignment that cleared its target before copying would lose the text here, because source
  // and target are the same object.
  Variant& alias = assigned;
  assigned = alias;
  EXPECT_EQ(BstrView(assigned.Get()->bstrVal), u"data");

  EXPECT_EQ(Variant::FromBool(true).Get()->boolVal, VARIANT_TRUE);
  EXPECT_EQ(Variant::FromBool(false).Get()->boolVal, VARIANT_FALSE);
  EXPECT_EQ(Variant::FromInt(-3).Get()->lVal, -3);
}

TEST(VariantClass, AttachTakesOverAndReceiveClears) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = SysAllocString(u"taken");
  // Attach empties raw as it takes the string, which leaves a single owner; raw needs no clear of
  // its own.
  Variant owner = Variant::Attach(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(BstrView(owner.Get()->bstrVal), u"taken");
  // Receive gives out the slot for a function to fill, so it first releases the held value;
  // otherwise the overwritten string would leak.
  VARIANT* slot = owner.Receive();
  EXPECT_EQ(slot->vt, VT_EMPTY);
}

}  // namespace
