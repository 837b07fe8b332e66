// The control's own modal dialogs, shown through the application's presenter.
#include "com/text.h"
#include "component/dialogs/config_dialog.h"
#include "component/vornic.h"
#include "settings/device_name.h"
#include "settings/port_enum.h"
#include "vcl/presenter.h"

namespace connector {

HRESULT TVornic::AboutBox() {
  return Guard([&] {
    TMessageBox box;
    box.Kind = mtInformation;
    box.Title = std::string("About ") + kVornicName;
    box.Text = std::string(kVornicName) + "\nVersion " + VORNIC_CONNECTOR_VERSION +
               "\n\nTalks to a device over a serial port, or as a TCP client or server.";
    box.Buttons = {mbOK};
    Presenter().MessageBox(box);
    return S_OK;
  });
}

HRESULT TVornic::Configure() {
  return Guard([&] {
    // Checked before any dialog appears, so the user is not asked for settings that an open
    // connection could not take.
    if (connection_.IsOpen()) {
      throw TConnectorError(TErrorKind::NoSettingsWhileOpen, 0, connection_.Subject());
    }
    // Read once, so that the port list is built from mappings and problems of the same reading.
    const TDeviceMapContent map = ReadDeviceMap();
    TConfigDialog dialog(settings_, EnumeratePorts({}, map.mappings, map.problems));
    std::optional<TSettings> chosen = dialog.Run();
    // No result, or settings equal to the current ones, leaves the control as it was; in
    // particular it is not marked dirty, so the host sees no change to save.
    if (chosen && *chosen != settings_) {
      ReplaceSettings(*chosen);
      dirty_ = true;
    }
    return S_OK;
  });
}

}  // namespace connector
