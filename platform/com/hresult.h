// Result codes of the component model: 32-bit, negative on failure.
#pragma once

#include <string>

#include "types.h"

using HRESULT = std::int32_t;

// Packs severity into bit 31, the facility into bits 16 to 28 and the code into the low 16 bits;
// bits 29 and 30 stay 0. Severity 1 makes the result negative, hence a failure. MakeHResult(1, 7,
// 0x0E) gives 0x8007000E, the value of E_OUTOFMEMORY. Facility and code are masked, so larger
// values lose their upper bits instead of spilling into neighbouring fields.
constexpr HRESULT MakeHResult(unsigned severity, unsigned facility, unsigned code) {
  return static_cast<HRESULT>((severity << 31) | ((facility & 0x1fffu) << 16) | (code & 0xffffu));
}
// True for S_FALSE as well as S_OK; where the two differ in meaning, compare with S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// The mask drops the severity bit and the two bits below it: 0x80020005 shifts down to 0x8002,
// which leaves 2, FACILITY_DISPATCH.
constexpr unsigned HRESULT_FACILITY(HRESULT hr) {
  return (static_cast<std::uint32_t>(hr) >> 16) & 0x1fffu;
}
// The low word means something only together with its facility: E_INVALIDARG gives 0x57 here, a
// Win32 error number and not an errno.
constexpr unsigned HRESULT_CODE(HRESULT hr) { return static_cast<std::uint32_t>(hr) & 0xffffu; }

// The facility shows in the third to fourth hex digits of the constants below: 0x8000.... is 0,
// 0x8002.... is 2, 0x8004.... is 4 and 0x8007.... is 7.
inline constexpr unsigned FACILITY_NULL = 0;
inline constexpr unsigned FACILITY_DISPATCH = 2;
// Codes of this facility get their meaning from the interface that returned them, so the same
// number may stand for different errors elsewhere.
inline constexpr unsigned FACILITY_ITF = 4;
inline constexpr unsigned FACILITY_WIN32 = 7;
// Operating-system errors carry errno in the low word. A facility of its own keeps them
// apart from the Win32-based codes above (E_OUTOFMEMORY would otherwise be EFAULT).
inline constexpr unsigned FACILITY_ERRNO = 0x100;

inline constexpr HRESULT S_OK = 0;
// Positive, so FAILED does not catch it. GetErrorInfo returns it for an empty slot and IsDirty for
// an unchanged object.
inline constexpr HRESULT S_FALSE = 1;
// The literal is too large for a signed 32-bit integer; the cast keeps its bits and makes the
// value negative, which is what FAILED tests.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);
inline constexpr HRESULT REGDB_E_INVALIDVALUE = static_cast<HRESULT>(0x80040153);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);
inline constexpr HRESULT CO_E_OBJNOTREG = static_cast<HRESULT>(0x800401FB);
// The 0x8001.... and 0x8003.... codes have facilities 1 and 3, which have no named constant above.
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);
inline constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);
inline constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004);
inline constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005);
inline constexpr HRESULT OLE_E_INVALIDRECT = static_cast<HRESULT>(0x8004000D);
inline constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001E);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);

// An operating-system error number as a result code.
constexpr HRESULT HResultFromErrno(int err) {
  // Zero needs its own case, since packing it with severity 1 would give 0x81000000, a failure.
  // Error 2 becomes 0x81000002, from which HRESULT_CODE gets the 2 back.
  return err == 0 ? S_OK : MakeHResult(1, FACILITY_ERRNO, static_cast<unsigned>(err));
}

// The platform's text for a result code, for error boxes: the known codes by name and
// meaning, errno-based ones through strerror, anything else as its hex value.
std::string HResultText(HRESULT hr);

// "0x80004005": the code in the form the error texts show it.
std::string HResultHex(HRESULT hr);
