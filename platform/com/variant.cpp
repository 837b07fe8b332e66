/*
 * Initialises, frees, copies and converts tagged values, and backs the class that owns one of
 * them. Copies run through CopyValue, which duplicates a string or array and adds a reference to
 * an interface. A by-reference source is first turned by Dereference into a plain value that only
 * borrows, so it may be copied but must not be cleared. Conversions go on to ToLong, ToBool or
 * ToText, and the last two fall back on ToLong for types they do not treat themselves. VariantCopy
 * clears dest before copying; the by-reference path of VariantCopyInd and VariantChangeType build
 * the new value first.
 */
#include "variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string>

#include "dispatch.h"
#include "safearray.h"
#include "text.h"

// Overwrites without releasing, so it suits raw storage or a variant whose contents have moved
// elsewhere; on a live one it would leak. Zeroing dblVal also makes the pointer members read as
// null.
void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) {
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  // With VT_BYREF set the storage belongs to someone else, so only the tag and the pointer are
  // wiped.
  if ((v->vt & VT_BYREF) == 0) {
    // The array bit is tested first because it is combined with the element type: an array of
    // strings is tagged 0x2008, which is not equal to VT_BSTR.
    if ((v->vt & VT_ARRAY) != 0) {
      hr = SafeArrayDestroy(v->parray);
    } else if (v->vt == VT_BSTR) {
      SysFreeString(v->bstrVal);
    } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal != nullptr) {
      v->punkVal->Release();
    }
  }
  // An array that could not be destroyed keeps its tag and pointer, so the caller still holds it.
  if (FAILED(hr)) {
    return hr;
  }
  VariantInit(v);
  return S_OK;
}

namespace {

// Copies src's value into dest, which must be empty.
HRESULT CopyValue(VARIANT* dest, const VARIANT* src) {
  *dest = *src;
  // For a by-reference source the bitwise copy is the whole job: both variants now point at the
  // same foreign storage.
  if ((src->vt & VT_BYREF) != 0) {
    return S_OK;
  }
  if ((src->vt & VT_ARRAY) != 0) {
    // The bitwise copy made dest share src's array; the pointer is dropped so that dest does not
    // pass for a second owner.
    dest->parray = nullptr;
    if (src->parray == nullptr) {
      return S_OK;
    }
    HRESULT hr = SafeArrayCopy(src->parray, &dest->parray);
    if (FAILED(hr)) {
      VariantInit(dest);
    }
    return hr;
  }
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // The length is passed in bytes, so embedded nulls and an odd last byte are kept.
    dest->bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                          SysStringByteLen(src->bstrVal));
    if (dest->bstrVal == nullptr) {
      VariantInit(dest);
      return E_OUTOFMEMORY;
    }
  } else if ((src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  return S_OK;
}

// The value a by-reference variant points at, as a plain variant that borrows its storage.
HRESULT Dereference(const VARIANT* src, VARIANT* plain) {
  VariantInit(plain);
  if (src->byref == nullptr) {
    return E_INVALIDARG;
  }
  VARTYPE base = src->vt & ~VT_BYREF;
  if ((base & VT_ARRAY) != 0) {
    plain->vt = base;
    plain->parray = *src->pparray;
    return S_OK;
  }
  switch (base) {
    case VT_I2:
      plain->iVal = *src->piVal;
      break;
    case VT_I4:
    case VT_ERROR:
      plain->lVal = *src->plVal;
      break;
    case VT_UI4:
      plain->ulVal = *src->pulVal;
      break;
    case VT_R8:
      plain->dblVal = *src->pdblVal;
      break;
    case VT_UI1:
      plain->bVal = *src->pbVal;
      break;
    case VT_BOOL:
      plain->boolVal = *src->pboolVal;
      break;
    case VT_BSTR:
      plain->bstrVal = *src->pbstrVal;
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      plain->punkVal = *src->ppunkVal;
      break;
    case VT_VARIANT:
      // Only one level is followed. The inner variant brings its own tag with the assignment,
      // which is why this case returns before the tag is set to base.
      if (src->pvarVal == nullptr || (src->pvarVal->vt & VT_BYREF) != 0) {
        return DISP_E_BADVARTYPE;
      }
      *plain = *src->pvarVal;
      return S_OK;
    default:
      return DISP_E_BADVARTYPE;
  }
  plain->vt = base;
  return S_OK;
}

std::u16string Ascii(const char* text) {
  std::u16string wide;
  for (; *text != 0; ++text) {
    wide += static_cast<char16_t>(*text);
  }
  return wide;
}

// Reads a decimal number with spaces allowed around it: " +42 " gives 42, while "", "4 2" and
// "1.5" are type mismatches. *out is written only on success.
HRESULT ParseLong(std::u16string_view text, LONG* out) {
  std::string narrow = WideToNarrow(text);
  size_t begin = narrow.find_first_not_of(' ');
  size_t end = narrow.find_last_not_of(' ');
  if (begin == std::string::npos) {
    return DISP_E_TYPEMISMATCH;
  }
  const char* first = narrow.data() + begin;
  const char* last = narrow.data() + end + 1;
  // from_chars takes a minus sign only; a plus is ours to skip, once and before digits.
  if (*first == '+' && first + 1 < last && first[1] != '-') {
    ++first;
  }
  // Parsing in 64 bits lets 2147483648 be read whole and then rejected by the range check below;
  // from_chars itself reports numbers too long even for that.
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    return DISP_E_OVERFLOW;
  }
  if (ec != std::errc() || ptr != last) {
    return DISP_E_TYPEMISMATCH;
  }
  if (value < std::numeric_limits<LONG>::min() || value > std::numeric_limits<LONG>::max()) {
    return DISP_E_OVERFLOW;
  }
  *out = static_cast<LONG>(value);
  return S_OK;
}

HRESULT ToLong(const VARIANT& v, LONG* out) {
  switch (v.vt) {
    case VT_EMPTY:
      *out = 0;
      return S_OK;
    case VT_I2:
      *out = v.iVal;
      return S_OK;
    case VT_I4:
      *out = v.lVal;
      return S_OK;
    case VT_UI1:
      *out = v.bVal;
      return S_OK;
    case VT_UI4:
      if (v.ulVal > static_cast<ULONG>(std::numeric_limits<LONG>::max())) {
        return DISP_E_OVERFLOW;
      }
      *out = static_cast<LONG>(v.ulVal);
      return S_OK;
    // True becomes -1, the value of VARIANT_TRUE, and not 1.
    case VT_BOOL:
      *out = v.boolVal != 0 ? -1 : 0;
      return S_OK;
    case VT_R8: {
      // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
      // 4.
      double rounded = std::nearbyint(v.dblVal);
      // Negating the range test also catches NaN, for which both comparisons are false; casting it
      // to LONG would be undefined.
      if (!(rounded >= std::numeric_limits<LONG>::min() &&
            rounded <= std::numeric_limits<LONG>::max())) {
        return DISP_E_OVERFLOW;
      }
      *out = static_cast<LONG>(rounded);
      return S_OK;
    }
    case VT_BSTR:
      return ParseLong(BstrView(v.bstrVal), out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToBool(const VARIANT& v, VARIANT_BOOL* out) {
  // Any value other than zero is true, also one too large for a LONG or between 0 and 1.
  if (v.vt == VT_BOOL || v.vt == VT_R8 || v.vt == VT_UI4) {
    bool value = v.vt == VT_BOOL ? v.boolVal != 0 : v.vt == VT_R8 ? v.dblVal != 0 : v.ulVal != 0;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  if (v.vt == VT_BSTR) {
    std::string text = WideToNarrow(BstrView(v.bstrVal));
    for (char& c : text) {
      // tolower is undefined for negative arguments other than EOF, which UTF-8 bytes above 127
      // would be where char is signed.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (text == "true") {
      *out = VARIANT_TRUE;
      return S_OK;
    }
    if (text == "false") {
      *out = VARIANT_FALSE;
      return S_OK;
    }
  }
  // Other text has to be a whole number: "2" is true, "0" is false and "yes" is a type mismatch.
  LONG number = 0;
  HRESULT hr = ToLong(v, &number);
  if (SUCCEEDED(hr)) {
    *out = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  }
  return hr;
}

HRESULT ToText(const VARIANT& v, WORD flags, BSTR* out) {
  std::u16string text;
  if (v.vt == VT_BSTR) {
    text = BstrView(v.bstrVal);
  } else if (v.vt == VT_BOOL && (flags & VARIANT_ALPHABOOL) != 0) {
    text = Ascii(v.boolVal != 0 ? "True" : "False");
  } else if (v.vt == VT_R8) {
    // The shortest text that reads back as the same number, with a point whatever the
    // locale says (printf's %f would give "1,500000" under a German locale).
    char buf[32];
    // One byte is held back for the terminator that Ascii looks for.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, v.dblVal);
    if (ec != std::errc()) {
      return DISP_E_OVERFLOW;
    }
    *end = '\0';
    text = Ascii(buf);
  } else if (v.vt == VT_UI4) {
    text = Ascii(std::to_string(v.ulVal).c_str());
  } else {
    // A boolean without VARIANT_ALPHABOOL arrives here and becomes "-1" or "0". VT_EMPTY passes
    // ToLong as 0 but ends as empty text.
    LONG number = 0;
    HRESULT hr = ToLong(v, &number);
    if (FAILED(hr)) {
      return hr;
    }
    text = v.vt == VT_EMPTY ? std::u16string() : Ascii(std::to_string(number).c_str());
  }
  return CopyToBstr(text, out);
}

}  // namespace

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) {
    return E_INVALIDARG;
  }
  // Clearing dest would destroy the source here.
  if (dest == src) {
    return S_OK;
  }
  // If the copy fails after this, dest stays empty and its old value is gone.
  HRESULT hr = VariantClear(dest);
  return FAILED(hr) ? hr : CopyValue(dest, src);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if (dest == nullptr || src == nullptr) {
    return E_INVALIDARG;
  }
  if ((src->vt & VT_BYREF) == 0) {
    return VariantCopy(dest, src);
  }
  VARIANT plain;
  HRESULT hr = Dereference(src, &plain);
  if (FAILED(hr)) {
    return hr;
  }
  // The copy is complete before dest is cleared, since src may point into storage that dest owns
  // or be dest itself. When dereferencing or copying fails, dest keeps its old value.
  VARIANT copy;
  hr = CopyValue(&copy, &plain);
  if (FAILED(hr)) {
    return hr;
  }
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) {
    return E_INVALIDARG;
  }
  // Either way plain only borrows what src holds, so no path clears it.
  VARIANT plain;
  if ((src->vt & VT_BYREF) != 0) {
    HRESULT hr = Dereference(src, &plain);
    if (FAILED(hr)) {
      return hr;
    }
  } else {
    plain = *src;
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  // Whole tags are compared, so this also copies types that have no conversion, such as VT_NULL to
  // VT_NULL or an array to its own type.
  if (plain.vt == vt) {
    hr = CopyValue(&result, &plain);
  } else if (vt == VT_I4) {
    result.vt = VT_I4;
    hr = ToLong(plain, &result.lVal);
  } else if (vt == VT_BOOL) {
    result.vt = VT_BOOL;
    hr = ToBool(plain, &result.boolVal);
  } else if (vt == VT_BSTR) {
    result.vt = VT_BSTR;
    hr = ToText(plain, flags, &result.bstrVal);
  } else {
    hr = DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) {
    return hr;
  }
  // Cleared only now: dest may be src, and the source had to stay intact until here.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}

Variant::Variant(const Variant& other) {
  // VariantCopy clears its destination first; with an indeterminate tag that could free a garbage
  // pointer.
  VariantInit(&v_);
  if (FAILED(VariantCopy(&v_, &other.v_))) {
    throw std::bad_alloc();
  }
}

Variant::Variant(Variant&& other) noexcept : v_(other.v_) {
  // The bits now live in v_, so the source must forget them or both destructors would free the
  // same value.
  VariantInit(&other.v_);
}

Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    // The copy is made before the old value is touched, so a throw leaves this object unchanged.
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    VariantClear(&v_);
    v_ = other.v_;
    VariantInit(&other.v_);
  }
  return *this;
}

Variant Variant::FromInt(LONG value) {
  Variant v;
  v.v_.vt = VT_I4;
  v.v_.lVal = value;
  return v;
}

Variant Variant::FromBool(bool value) {
  Variant v;
  v.v_.vt = VT_BOOL;
  v.v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

Variant Variant::FromText(std::u16string_view text) {
  Variant v;
  BString s(text);
  v.v_.vt = VT_BSTR;
  // From here v's destructor frees the string.
  v.v_.bstrVal = s.Detach();
  return v;
}

Variant Variant::Attach(VARIANT& raw) {
  Variant v;
  // v is still empty, so overwriting it leaks nothing.
  v.v_ = raw;
  VariantInit(&raw);
  return v;
}
