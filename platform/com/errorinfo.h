// The thread's error information: a failing call may leave a description of what went
// wrong, which the caller picks up right after the call. Each thread has one slot; taking
// the information out empties it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bstr.h"
#include "unknown.h"

// {1CF2B120-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_IErrorInfo{
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// {22F03340-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_ICreateErrorInfo{
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

struct IErrorInfo : IUnknown {
  // The interface that defined the error, GUID_NULL when none.
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;
};
VORNIC_DECLARE_IID(IErrorInfo, IID_IErrorInfo);

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;
};
VORNIC_DECLARE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);

// A new, empty error object; query it for IErrorInfo to hand it to SetErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** info);
// Replaces the calling thread's error information; null clears it. reserved must be 0.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Hands the calling thread's error information over and clears the slot: S_OK with the
// object, or S_FALSE and null when there is none. reserved must be 0.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

// For component authors: sets error information with this source and description and
// returns `code`, so a failing method can end with `return SetErrorInfoText(E_FAIL, ...)`.
HRESULT SetErrorInfoText(HRESULT code, std::u16string_view source, std::u16string_view description);
// The same with 8-bit (UTF-8) texts, converted as at every other crossing.
HRESULT SetErrorInfoText(HRESULT code, std::string_view source, std::string_view description);

// What an error object says, as plain values.
struct TErrorDetails {
  GUID guid = GUID_NULL;
  std::u16string source;
  std::u16string description;
  std::u16string helpFile;
  DWORD helpContext = 0;
};

// Takes the thread's error information (clearing the slot) and reads it out; nothing when
// the slot was empty.
std::optional<TErrorDetails> TakeErrorDetails();
