// Self-describing values passed through IDispatch: a type tag and a union. A VARIANT owns
// what it holds (a BSTR, an interface reference, an array) unless VT_BYREF is set, in
// which case it points at storage that someone else owns.
#pragma once

#include "bstr.h"
#include "hresult.h"
#include "types.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_UI1 = 17,
  VT_UI4 = 19,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0fff,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    std::int16_t iVal;
    BYTE bVal;
    ULONG ulVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    LONG* plVal;
    ULONG* pulVal;
    double* pdblVal;
    SCODE* pscode;
    std::int16_t* piVal;
    BYTE* pbVal;
    VARIANT_BOOL* pboolVal;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
  };
};
using VARIANTARG = VARIANT;

// Flags of VariantChangeType.
inline constexpr WORD VARIANT_NOVALUEPROP = 0x01;
inline constexpr WORD VARIANT_ALPHABOOL = 0x02;

void VariantInit(VARIANT* v);
// Releases what the variant owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Deep copy: a new BSTR, an AddRef'd interface, a copied array; by-reference stays by-reference.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);
// Like VariantCopy, but a by-reference source is copied as the value it points at.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src);
// Converts to VT_I4, VT_BOOL, VT_BSTR (and the identity) from the scalar types, through one
// level of VT_BYREF. dest may be src. DISP_E_TYPEMISMATCH when no conversion exists,
// DISP_E_OVERFLOW when the value does not fit.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, WORD flags, VARTYPE vt);

// The VARTYPE that holds a value of the automation type T (LONG, BSTR, VARIANT_BOOL).
template <class T>
inline constexpr VARTYPE kVarTypeOf = VT_EMPTY;
template <>
inline constexpr VARTYPE kVarTypeOf<LONG> = VT_I4;
template <>
inline constexpr VARTYPE kVarTypeOf<BSTR> = VT_BSTR;
template <>
inline constexpr VARTYPE kVarTypeOf<VARIANT_BOOL> = VT_BOOL;

// Owns one VARIANT and clears it at the end of its scope.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept;
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { VariantClear(&v_); }

  static Variant FromInt(LONG value);
  static Variant FromBool(bool value);
  static Variant FromText(std::u16string_view text);
  // Takes over what `raw` holds and leaves `raw` empty.
  static Variant Attach(VARIANT& raw);

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  // Clears and hands out the VARIANT for an out-argument.
  VARIANT* Receive() {
    VariantClear(&v_);
    return &v_;
  }
  VARTYPE Type() const { return v_.vt; }

 private:
  VARIANT v_;
};
