// The control's life, its failures and its operations.
#include "component/vornic.h"

#include <new>

#include "com/errorinfo.h"
#include "com/safearray.h"
#include "com/text.h"
#include "component/dialogs/inplace_view.h"
#include "component/safe_vectors.h"
#include "settings/port_enum.h"
#include "texts/error_text.h"
#include "texts/status.h"

namespace connector {

TVornic::TVornic()
    : owner_(std::this_thread::get_id()),
      apartment_(TApartment::Current()),
      relay_(apartment_, *this, *static_cast<IVornic*>(this)),
      connection_(relay_) {
  events_ = points_.Add(this, DIID_IVornicEvents);
  // Closes the loop of flow control: once deliveries have made room in the hand-over, the
  // connection is told to read on.
  relay_.SetRoomCallback([this] { connection_.ResumeReading(); });
}

TVornic::~TVornic() {
  // Stops the I/O thread; what it posted and is still queued finds the relay gone.
  connection_.Close();
  // Comes after the connection is closed, so nothing new is posted, and before the sinks are
  // disconnected, so no queued delivery reaches a control that is half gone.
  relay_.EndDeliveries();
  points_.DisconnectAll();
}

HRESULT TVornic::Fail(const TConnectorError& error) {
  return FailCode(error.Code(), error.what());
}

// Records a failure in three places: the last code, the text kept for that code, and the thread's
// error info. A later failure with the same code replaces the earlier text.
HRESULT TVornic::FailCode(HRESULT code, const std::string& text) {
  lastError_ = code;
  // Keeping the text is optional: when memory runs out here, the caller still gets the original
  // code rather than a new failure.
  try {
    errorTexts_[code] = text;
  } catch (const std::bad_alloc&) {
  }
  return SetErrorInfoText(code, kVornicSource, NarrowToWide(text));
}

// An open connection names its own subject; the settings supply one only when the connection
// reports none.
std::string TVornic::CurrentSubject() const {
  std::string open = connection_.Subject();
  return open.empty() ? SubjectOf(settings_) : open;
}

HRESULT TVornic::GetStatusText(LONG status, BSTR* text) {
  return Guard(
      [&] { return CopyToBstr(NarrowToWide(StatusText(status, CurrentSubject())), text); });
}

// The text recorded when the code last occurred here wins, since it carries the details of that
// failure. A code that has not occurred gets a general text built around the current subject.
HRESULT TVornic::GetErrorText(LONG code, BSTR* text) {
  return Guard([&] {
    auto known = errorTexts_.find(code);
    std::string t =
        known != errorTexts_.end() ? known->second : ErrorTextForCode(code, CurrentSubject());
    return CopyToBstr(NarrowToWide(t), text);
  });
}

HRESULT TVornic::GetVersion(BSTR* version) {
  return Guard([&] { return CopyToBstr(NarrowToWide(VORNIC_CONNECTOR_VERSION), version); });
}

HRESULT TVornic::Open() {
  return Guard([&] {
    // Without an apartment the relay drops every event, so opening is refused before the
    // connection is touched.
    if (!apartment_) {
      throw TConnectorError(TErrorKind::NoApartment, 0, "");
    }
    connection_.Open(settings_);
    return S_OK;
  });
}

HRESULT TVornic::Close() {
  return Guard([&] {
    connection_.Close();
    return S_OK;
  });
}

HRESULT TVornic::Read(LONG count, LONG timeoutMs, BSTR* data) {
  return Guard([&] {
    // A null pointer is answered by a plain return, not a throw, so it changes neither the last
    // error code nor the error info.
    if (data == nullptr) {
      return E_POINTER;
    }
    *data = nullptr;
    std::string bytes = connection_.Read(count, timeoutMs);
    // Set only when the read did not throw; after a failed read the count of the previous one
    // stands. It counts the bytes before they are widened to text.
    receivedBytes_ = static_cast<LONG>(bytes.size());
    return CopyToBstr(NarrowToWide(bytes), data);
  });
}

// The count is zeroed before the connection is called, so a write that throws reports 0 and not a
// leftover value.
HRESULT TVornic::Write(LONG count, LONG timeoutMs, BSTR data, LONG* written) {
  return Guard([&] {
    if (written == nullptr) {
      return E_POINTER;
    }
    *written = 0;
    *written = connection_.Write(count, timeoutMs, WideToNarrow(BstrView(data)));
    return S_OK;
  });
}

HRESULT TVornic::StartListen() {
  return Guard([&] {
    connection_.StartListen(settings_);
    return S_OK;
  });
}

HRESULT TVornic::StopListen() {
  return Guard([&] {
    connection_.StopListen();
    return S_OK;
  });
}

HRESULT TVornic::ClearBuffers() {
  return Guard([&] {
    connection_.ClearBuffers();
    return S_OK;
  });
}

HRESULT TVornic::GetBytesAvailable(LONG* count) {
  return Guard([&] {
    if (count == nullptr) {
      return E_POINTER;
    }
    *count = static_cast<LONG>(connection_.BytesAvailable());
    return S_OK;
  });
}

HRESULT TVornic::GetModemStatus(LONG* lines) {
  return Guard([&] {
    if (lines == nullptr) {
      return E_POINTER;
    }
    *lines = connection_.ModemStatus();
    return S_OK;
  });
}

HRESULT TVornic::SetDTR(VARIANT_BOOL on) {
  return Guard([&] {
    // Anything but zero means on, so a caller passing 1 gets the same as with VARIANT_TRUE, which
    // is -1.
    connection_.SetDtr(on != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT TVornic::SetRTS(VARIANT_BOOL on) {
  return Guard([&] {
    connection_.SetRts(on != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT TVornic::SendBreak(LONG durationMs) {
  return Guard([&] {
    connection_.SendBreak(durationMs);
    return S_OK;
  });
}

HRESULT TVornic::GetLastErrorCode(LONG* code) {
  return Guard([&] {
    if (code == nullptr) {
      return E_POINTER;
    }
    *code = lastError_;
    return S_OK;
  });
}

HRESULT TVornic::EnumPorts(VARIANT* ports) {
  return Guard([&] {
    if (ports == nullptr) {
      return E_POINTER;
    }
    // Initialises without freeing, as for a pure out parameter: a caller must not pass a VARIANT
    // that still owns something. If listing the ports throws, the caller finds it empty.
    VariantInit(ports);
    std::vector<std::string> paths;
    for (const TPortInfo& port : EnumeratePorts()) {
      paths.push_back(port.path);
    }
    return TextArray(paths, ports);
  });
}

HRESULT TVornic::GetReceivedBytes(LONG* count) {
  return Guard([&] {
    if (count == nullptr) {
      return E_POINTER;
    }
    *count = receivedBytes_;
    return S_OK;
  });
}

}  // namespace connector
