/*
 * Carries an error description from a failing call to its caller through a slot that each thread
 * has for itself. The failing side fills a TErrorInfo through ICreateErrorInfo, queries it for
 * IErrorInfo and stores it with SetErrorInfo; SetErrorInfoText does all of this in one call. The
 * caller must ask on the same thread, through GetErrorInfo or, for plain values, TakeErrorDetails.
 * A successful take empties the slot, so a second one finds nothing until another error is set.
 */
#include "errorinfo.h"

#include <mutex>

#include "comptr.h"
#include "object.h"
#include "text.h"

namespace {

// One object answers both sides: the creator fills it through ICreateErrorInfo and the
// caller reads it through IErrorInfo. A mutex keeps a read on one thread and a late write
// on another from tearing a text, since the object may be handed between threads.
class TErrorInfo final : public TComObject<IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) {
      return E_INVALIDARG;
    }
    std::lock_guard lock(mutex_);
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Read(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Read(description_, description); }
  HRESULT GetHelpFile(BSTR* helpFile) override { return Read(helpFile_, helpFile); }
  HRESULT GetHelpContext(DWORD* helpContext) override {
    if (helpContext == nullptr) {
      return E_INVALIDARG;
    }
    std::lock_guard lock(mutex_);
    *helpContext = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFGUID guid) override {
    std::lock_guard lock(mutex_);
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR source) override { return Write(source_, source); }
  HRESULT SetDescription(LPCOLESTR description) override {
    return Write(description_, description);
  }
  HRESULT SetHelpFile(LPCOLESTR helpFile) override { return Write(helpFile_, helpFile); }
  HRESULT SetHelpContext(DWORD helpContext) override {
    std::lock_guard lock(mutex_);
    helpContext_ = helpContext;
    return S_OK;
  }

 private:
  // The field comes in by reference, so the getters can name it without locking; its text is first
  // read under the lock here.
  HRESULT Read(const std::u16string& field, BSTR* out) {
    // IErrorInfo answers a null out-argument as the platform's does, for every field.
    if (out == nullptr) {
      return E_INVALIDARG;
    }
    std::lock_guard lock(mutex_);
    return CopyToBstr(field, out);
  }
  HRESULT Write(std::u16string& field, LPCOLESTR text) {
    try {
      // Null text is stored as empty. The copy is made before locking, so a failed allocation
      // leaves the old text in place and readers do not wait for it.
      std::u16string value = text == nullptr ? std::u16string() : std::u16string(text);
      std::lock_guard lock(mutex_);
      field = std::move(value);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  std::mutex mutex_;
  GUID guid_ = GUID_NULL;
  std::u16string source_;
  std::u16string description_;
  std::u16string helpFile_;
  DWORD helpContext_ = 0;
};

// Needs no lock, as no other thread reaches this slot; the mutex in TErrorInfo guards the object,
// not the slot.
thread_local ComPtr<IErrorInfo> tThreadErrorInfo;

// Calls one of the three text getters through a member pointer. A getter that fails yields an
// empty string, so one bad field does not cost the caller the others.
std::u16string ReadText(IErrorInfo* info, HRESULT (IErrorInfo::*getter)(BSTR*)) {
  BString text;
  if (FAILED((info->*getter)(text.Receive()))) {
    return {};
  }
  return std::u16string(text.View());
}

}  // namespace

// The cast holds because QueryInterface stores an ICreateErrorInfo pointer for this IID. The
// caller ends up with the one reference; a null `info` gives E_POINTER.
HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  return CreateObjectAs<TErrorInfo>(IID_ICreateErrorInfo, reinterpret_cast<void**>(info));
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  if (reserved != 0) {
    return E_INVALIDARG;
  }
  // The old object is released after the slot holds the new one, so that its release
  // cannot see a half-updated slot.
  ComPtr<IErrorInfo> previous = std::exchange(tThreadErrorInfo, ComPtr<IErrorInfo>(info));
  return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info) {
  if (info == nullptr) {
    return E_POINTER;
  }
  *info = nullptr;
  // Refused before the slot is touched: the caller gets null and the stored error stays available.
  if (reserved != 0) {
    return E_INVALIDARG;
  }
  *info = tThreadErrorInfo.Detach();
  // Detach gave the slot's reference to the caller, who must release it. S_FALSE counts as
  // success, so callers have to compare with S_OK to know there is an object.
  return *info == nullptr ? S_FALSE : S_OK;
}

// Returns `code` on every path, so trouble while recording the description cannot replace the
// error being reported.
HRESULT SetErrorInfoText(HRESULT code, std::u16string_view source,
                         std::u16string_view description) {
  ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.Receive()))) {
    return code;
  }
  // The fields take NUL-terminated text.
  try {
    // The temporary string lives until the call returns, which is enough because Write makes its
    // own copy. A view with an embedded NUL is stored only up to it.
    create->SetSource(std::u16string(source).c_str());
    create->SetDescription(std::u16string(description).c_str());
  } catch (const std::bad_alloc&) {
    return code;
  }
  ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(info))) {
    SetErrorInfo(0, info.Get());
  }
  return code;
}

HRESULT SetErrorInfoText(HRESULT code, std::string_view source, std::string_view description) {
  try {
    return SetErrorInfoText(code, NarrowToWide(source), NarrowToWide(description));
  } catch (const std::bad_alloc&) {
    return code;
  }
}

std::optional<TErrorDetails> TakeErrorDetails() {
  ComPtr<IErrorInfo> info;
  // FAILED would not do here: an empty slot answers S_FALSE, and `info` would be null below.
  if (GetErrorInfo(0, info.Receive()) != S_OK) {
    return std::nullopt;
  }
  TErrorDetails details;
  info->GetGUID(&details.guid);
  details.source = ReadText(info.Get(), &IErrorInfo::GetSource);
  details.description = ReadText(info.Get(), &IErrorInfo::GetDescription);
  details.helpFile = ReadText(info.Get(), &IErrorInfo::GetHelpFile);
  info->GetHelpContext(&details.helpContext);
  return details;
}
