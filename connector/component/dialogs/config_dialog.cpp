#include "component/dialogs/config_dialog.h"

#include "component/dialogs/config_form.h"
#include "vcl/classes.h"

namespace connector {

void TConfigDialog::TFormFree::operator()(TConfigForm* form) const {
  form->Free();
}

TConfigDialog::TConfigDialog(const TSettings& settings, const std::vector<TPortInfo>& ports)
    : form_(CreateComponent<TConfigForm>(nullptr)) {
  form_->Fill(settings, ports);
}

TConfigDialog::~TConfigDialog() = default;

TForm& TConfigDialog::Form() const {
  return *form_;
}

TSettings TConfigDialog::Collect() const {
  return form_->Collect();
}

std::optional<TSettings> TConfigDialog::Run() {
  if (form_->ShowModal() != mrOk) {
    return std::nullopt;
  }
  return Collect();
}

}  // namespace connector
