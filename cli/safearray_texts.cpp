/*
 * Copies the elements of a one-dimensional SAFEARRAY into a vector. Each public function names the
 * element type it accepts and gives EachIndex a callback that fetches one element per index. An
 * element that cannot be fetched is skipped, so a result may be shorter than its array.
 */
#include "safearray_texts.h"

#include "com/bstr.h"
#include "com/safearray.h"
#include "com/text.h"

namespace cli {

namespace {

// Calls take(i) for each index of `array` when it is a one-dimensional array of `type`.
template <class F>
void EachIndex(const VARIANT& array, VARTYPE type, F&& take) {
  // The type must match exactly, so a VT_BYREF array is refused too; it is tested first because
  // parray means something only for an array.
  if (array.vt != (VT_ARRAY | type) || SafeArrayGetDim(array.parray) != 1) {
    return;
  }
  LONG lo = 0;
  // Both bounds are inclusive, so starting with hi below lo means no calls unless real bounds are
  // stored.
  LONG hi = -1;
  SafeArrayGetLBound(array.parray, 1, &lo);
  SafeArrayGetUBound(array.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    take(i);
  }
}

}  // namespace

std::vector<std::string> TextsOf(const VARIANT& array) {
  std::vector<std::string> texts;
  EachIndex(array, VT_BSTR, [&](LONG i) {
    BString text;
    if (SUCCEEDED(SafeArrayGetElement(array.parray, &i, text.Receive()))) {
      texts.push_back(WideToNarrow(text.View()));
    }
  });
  return texts;
}

std::vector<Variant> ElementsOf(const VARIANT& array) {
  std::vector<Variant> elements;
  EachIndex(array, VT_VARIANT, [&](LONG i) {
    Variant element;
    if (SUCCEEDED(SafeArrayGetElement(array.parray, &i, element.Receive()))) {
      elements.push_back(std::move(element));
    }
  });
  return elements;
}

std::vector<LONG> LongsOf(const VARIANT& array) {
  std::vector<LONG> longs;
  EachIndex(array, VT_I4, [&](LONG i) {
    LONG value = 0;
    if (SUCCEEDED(SafeArrayGetElement(array.parray, &i, &value))) {
      longs.push_back(value);
    }
  });
  return longs;
}

}  // namespace cli
