// The configuration dialog: every setting, with the ports that exist offered for Device
// (a typed path is taken too). Only the fields that apply to the chosen connection type and
// switches can be edited; the others keep their values. OK checks the values and keeps the
// dialog open on a refused one; the caller applies the result only after OK. The window
// itself is TConfigForm (config_form.h), built from its window description.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "settings/port_enum.h"
#include "settings/settings.h"

class TForm;

namespace connector {

class TConfigForm;

class TConfigDialog {
 public:
  TConfigDialog(const TSettings& settings, const std::vector<TPortInfo>& ports);
  TConfigDialog(const TConfigDialog&) = delete;
  TConfigDialog& operator=(const TConfigDialog&) = delete;
  ~TConfigDialog();

  // Shows the dialog modally; the settings it ended with after OK, nothing after Cancel.
  std::optional<TSettings> Run();

  // The settings as the controls hold them; throws TConnectorError for a refused value.
  TSettings Collect() const;
  TForm& Form() const;

 private:
  struct TFormFree {
    void operator()(TConfigForm* form) const;
  };
  std::unique_ptr<TConfigForm, TFormFree> form_;
};

}  // namespace connector
