// The stored state: Load takes the whole block or nothing, Save writes it back unchanged.
#include "com/text.h"
#include "component/vornic.h"
#include "settings/stored_state.h"

namespace connector {

namespace {

// More than any valid block needs, so that a stream without end cannot exhaust memory.
constexpr std::size_t kMaxBlock = 21 * (6 + kMaxStoredTextBytes) + 4;

}  // namespace

HRESULT TVornic::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) {
    return E_POINTER;
  }
  *clsid = CLSID_Vornic;
  return S_OK;
}

HRESULT TVornic::IsDirty() {
  return Guard([&] { return dirty_ ? S_OK : S_FALSE; });
}

HRESULT TVornic::Load(IStream* stream) {
  return Guard([&] {
    if (stream == nullptr) {
      return E_POINTER;
    }
    std::vector<std::uint8_t> block;
    std::uint8_t chunk[4096];
    for (;;) {
      ULONG got = 0;
      HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
      if (FAILED(hr)) {
        throw TConnectorError(TErrorKind::StreamRead, 0, "",
                              "the stream failed with " + HResultHex(hr) + " after " +
                                  std::to_string(block.size()) + " bytes");
      }
      block.insert(block.end(), chunk, chunk + got);
      if (block.size() > kMaxBlock) {
        throw TConnectorError(TErrorKind::BadBlock, 0, "",
                              "the stream holds more than " + std::to_string(kMaxBlock) +
                                  " bytes, far more than any stored state");
      }
      if (got == 0) {
        break;
      }
    }
    TSettings next = DecodeState(block, settings_);
    ReplaceSettings(next);
    dirty_ = false;
    return S_OK;
  });
}

HRESULT TVornic::Save(IStream* stream, BOOL clearDirty) {
  return Guard([&] {
    if (stream == nullptr) {
      return E_POINTER;
    }
    std::vector<std::uint8_t> block = EncodeState(settings_);
    ULONG written = 0;
    HRESULT hr = stream->Write(block.data(), static_cast<ULONG>(block.size()), &written);
    if (FAILED(hr) || written != block.size()) {
      throw TConnectorError(TErrorKind::StreamWrite, 0, "",
                            FAILED(hr) ? "the stream failed with " + HResultHex(hr)
                                       : "the stream took " + std::to_string(written) + " of " +
                                             std::to_string(block.size()) + " bytes");
    }
    if (clearDirty != FALSE) {
      dirty_ = false;
    }
    return S_OK;
  });
}

HRESULT TVornic::GetSizeMax(ULARGE_INTEGER* size) {
  return Guard([&] {
    if (size == nullptr) {
      return E_POINTER;
    }
    size->QuadPart = EncodeState(settings_).size();
    return S_OK;
  });
}

HRESULT TVornic::InitNew() {
  return Guard([&] {
    ReplaceSettings(TSettings{});
    dirty_ = false;
    return S_OK;
  });
}

HRESULT TVornic::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return points_.EnumConnectionPoints(points);
}

HRESULT TVornic::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return points_.FindConnectionPoint(riid, point);
}

}  // namespace connector
