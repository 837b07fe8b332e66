// The configuration dialog's window. Its widgets, their places and texts come from the
// window description config_form.vform; this class fills them from the settings, collects
// them back and keeps editable only the fields that apply to the chosen connection type
// and switches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/port_enum.h"
#include "settings/settings.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/stdctrls.h"

namespace connector {

class TConfigForm : public TForm {
  VCL_DECLARE_CLASS(TConfigForm)

  explicit TConfigForm(TComponent* owner);

  std::string_view WindowDescription() const override;
  // Finds every field the binding tables name (a missing one fails the build-time check)
  // and binds the switches that other fields follow.
  void Loaded() override;

  // Shows `settings`, offering `ports` for the device.
  void Fill(const TSettings& settings, const std::vector<TPortInfo>& ports);
  // The settings as the fields hold them, over those the form was filled with (what it does
  // not show stays as it was); throws TConnectorError for a refused value.
  TSettings Collect() const;

  // The fields with rules of their own; the others are bound by name in the tables.
  TComboBox* cbIOType = nullptr;
  TComboBox* cbDevice = nullptr;
  TComboBox* cbParity = nullptr;
  TGroupBox* GroupBoxSerial = nullptr;

  void IOTypeChange(TObject* Sender);
  // Closes the dialog with mrOk, or keeps it open with a warning on a refused value.
  void btnOKClick(TObject* Sender);

 private:
  void EnableWhatApplies();
  std::u16string DeviceText() const;

  TSettings base_;
  std::vector<TPortInfo> ports_;
};

}  // namespace connector
