// What the configuration dialog gives a user, for hosts that show no dialog: its port list,
// the resolution of a device name and what the device map says, and its reconnect and
// recording switches.
#include <optional>
#include <string>
#include <vector>

#include "com/safearray.h"
#include "com/text.h"
#include "component/safe_vectors.h"
#include "component/vornic.h"
#include "settings/device_name.h"
#include "settings/port_enum.h"
#include "settings/settings.h"

namespace connector {

namespace {

TPortRoots RootsUnder(const std::string& root) {
  if (root.empty()) {
    return {};
  }
  return {root + "/dev/serial/by-id", root + "/sys/class/tty", root + "/dev"};
}

// One problem as the fields of TxDeviceMapProblemField, in their order.
HRESULT ProblemRow(const TDeviceMapProblem& problem, bool inTheWay, Variant* row) {
  const std::vector<Variant> fields = {
      Variant::FromText(NarrowToWide(problem.comName)),
      Variant::FromText(NarrowToWide(problem.where)),
      Variant::FromInt(problem.line),
      Variant::FromText(NarrowToWide(problem.reason)),
      Variant::FromText(NarrowToWide(DeviceMapProblemText(problem))),
      Variant::FromBool(inTheWay),
  };
  static_assert(dmfCount == 6, "a field for each of TxDeviceMapProblemField");
  return VariantArray(fields, row->Receive());
}

bool SamePlace(const TDeviceMapProblem& a, const TDeviceMapProblem& b) {
  return a.where == b.where && a.line == b.line;
}

LONG OriginOf(TResolvedDevice::TOrigin origin) {
  switch (origin) {
    case TResolvedDevice::Variable:
      return doVariable;
    case TResolvedDevice::MapFile:
      return doMapFile;
    case TResolvedDevice::Default:
      return doDefault;
    case TResolvedDevice::AsGiven:
      break;
  }
  return doAsGiven;
}

}  // namespace

HRESULT TVornic::ListPorts(BSTR root, VARIANT* devices, VARIANT* labels) {
  return Guard([&] {
    if (devices == nullptr || labels == nullptr) {
      return E_POINTER;
    }
    VariantInit(devices);
    VariantInit(labels);
    // The same list as the dialog's: mapped names, and names whose mapping is bad.
    const TDeviceMapContent map = ReadDeviceMap();
    const std::vector<TPortInfo> ports =
        EnumeratePorts(RootsUnder(WideToNarrow(BstrView(root))), map.mappings, map.problems);
    std::vector<std::string> paths;
    std::vector<std::string> texts;
    for (const TPortInfo& port : ports) {
      paths.push_back(port.path);
      texts.push_back(port.label);
    }
    if (HRESULT hr = TextArray(paths, devices); FAILED(hr)) {
      return hr;
    }
    if (HRESULT hr = TextArray(texts, labels); FAILED(hr)) {
      VariantClear(devices);
      return hr;
    }
    return S_OK;
  });
}

HRESULT TVornic::ResolveDevice(BSTR name, BSTR* target, LONG* origin, BSTR* where) {
  return Guard([&] {
    if (target == nullptr || origin == nullptr || where == nullptr) {
      return E_POINTER;
    }
    *target = nullptr;
    *where = nullptr;
    const TResolvedDevice resolved = connector::ResolveDevice(BstrView(name));
    *origin = OriginOf(resolved.origin);
    if (HRESULT hr = CopyToBstr(NarrowToWide(resolved.target), target); FAILED(hr)) {
      return hr;
    }
    if (HRESULT hr = CopyToBstr(NarrowToWide(resolved.where), where); FAILED(hr)) {
      SysFreeString(*target);
      *target = nullptr;
      return hr;
    }
    return S_OK;
  });
}

HRESULT TVornic::get_Reconnect(VARIANT_BOOL* on) {
  return Guard([&] {
    if (on == nullptr) {
      return E_POINTER;
    }
    *on = settings_.reconnect ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT TVornic::put_Reconnect(VARIANT_BOOL on) {
  return Guard([&] {
    if (connection_.IsOpen()) {
      throw TConnectorError(TErrorKind::SettingWhileOpen, 0, connection_.Subject(), "Reconnect");
    }
    // Like the dialog's switch, an instance's own: the stored block does not carry it.
    settings_.reconnect = on != VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT TVornic::get_CapturePath(BSTR* path) {
  return Guard([&] {
    if (path == nullptr) {
      return E_POINTER;
    }
    *path = nullptr;
    return CopyToBstr(NarrowToWide(settings_.capture ? settings_.capturePath : ""), path);
  });
}

HRESULT TVornic::put_CapturePath(BSTR path) {
  return Guard([&] {
    if (connection_.IsOpen()) {
      throw TConnectorError(TErrorKind::SettingWhileOpen, 0, connection_.Subject(), "CapturePath");
    }
    // Like the reconnect switch, an instance's own.
    settings_.capturePath = WideToNarrow(BstrView(path));
    settings_.capture = !settings_.capturePath.empty();
    return S_OK;
  });
}

HRESULT TVornic::get_ServerPort(LONG* port) {
  return Guard([&] {
    if (port == nullptr) {
      return E_POINTER;
    }
    *port = connection_.ServerPort();
    return S_OK;
  });
}

HRESULT TVornic::DecodeEscapes(BSTR text, BSTR* bytes) {
  return Guard([&] {
    if (bytes == nullptr) {
      return E_POINTER;
    }
    *bytes = nullptr;
    return CopyToBstr(NarrowToWide(DecodeDelimiter(BstrView(text))), bytes);
  });
}

HRESULT TVornic::ListDeviceMap(BSTR name, VARIANT* names, VARIANT* problems) {
  return Guard([&] {
    if (names == nullptr || problems == nullptr) {
      return E_POINTER;
    }
    VariantInit(names);
    VariantInit(problems);
    const TDeviceMapContent map = ReadDeviceMap();
    const std::optional<TDeviceMapProblem> refusing = DeviceMapProblemOf(BstrView(name));
    std::vector<std::string> mapped;
    for (const TDeviceMapping& m : map.mappings) {
      mapped.push_back(m.comName);
    }
    std::vector<Variant> rows(map.problems.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TDeviceMapProblem& p = map.problems[i];
      if (HRESULT hr = ProblemRow(p, refusing && SamePlace(p, *refusing), &rows[i]); FAILED(hr)) {
        return hr;
      }
    }
    if (HRESULT hr = TextArray(mapped, names); FAILED(hr)) {
      return hr;
    }
    if (HRESULT hr = VariantArray(rows, problems); FAILED(hr)) {
      VariantClear(names);
      return hr;
    }
    return S_OK;
  });
}

}  // namespace connector
