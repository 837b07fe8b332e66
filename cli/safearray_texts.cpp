#include "safearray_texts.h"

#include "com/bstr.h"
#include "com/safearray.h"
#include "com/text.h"

namespace cli {

std::vector<std::string> TextsOf(const VARIANT& array) {
  std::vector<std::string> texts;
  if (array.vt != (VT_ARRAY | VT_BSTR) || SafeArrayGetDim(array.parray) != 1) {
    return texts;
  }
  LONG lo = 0;
  LONG hi = -1;
  SafeArrayGetLBound(array.parray, 1, &lo);
  SafeArrayGetUBound(array.parray, 1, &hi);
  for (LONG i = lo; i <= hi; ++i) {
    BString text;
    if (SUCCEEDED(SafeArrayGetElement(array.parray, &i, text.Receive()))) {
      texts.push_back(WideToNarrow(text.View()));
    }
  }
  return texts;
}

}  // namespace cli
