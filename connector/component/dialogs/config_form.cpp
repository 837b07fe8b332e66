#include "component/dialogs/config_form.h"

#include <climits>
#include <cstdint>
#include <variant>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/text.h"
#include "texts/error.h"
#include "vcl/classinfo.h"
#include "vcl/dialogs.h"
#include "vcl/exceptions.h"

// The window description compiled in (vornic_embed_text).
extern const std::string_view kConfigFormDescription;

namespace connector {

namespace {

// The fields that show one setting each, by their names in config_form.vform. A new field
// is an object there and a row here; a field only a switch gives a use also gets a row in
// kFollowers.
const struct {
  const char* box;
  bool TSettings::*setting;
} kChecked[] = {
    {"cbxReconnect", &TSettings::reconnect},
    {"cbxCapture", &TSettings::capture},
    {"cbxXOnXOff", &TSettings::xonXoff},
    {"cbxRTSCTS", &TSettings::rtsCts},
    {"cbxDTRDSR", &TSettings::dtrDsr},
    {"cbxDTRDefault", &TSettings::dtrDefault},
    {"cbxRTSDefault", &TSettings::rtsDefault},
    {"cbxTimeoutInfinite", &TSettings::timeoutInfinite},
    {"cbxUseDelimiter", &TSettings::useDelimiter},
    {"cbxIncludeDelimiter", &TSettings::includeDelimiter},
    {"cbxSendKeyStrokes", &TSettings::sendKeyStrokes},
};

// Text as typed, into an edit or a combo box.
const struct {
  const char* field;
  std::variant<std::u16string TSettings::*, std::string TSettings::*> setting;
} kTyped[] = {
    {"cbBaud", &TSettings::baud},
    {"cbData", &TSettings::data},
    {"cbStop", &TSettings::stop},
    {"eHost", &TSettings::host},
    {"eService", &TSettings::service},
    {"eDelimiter", &TSettings::delimiter},
    {"ePrefix", &TSettings::prefix},
    {"ePostfix", &TSettings::postfix},
    {"eCapturePath", &TSettings::capturePath},
};

// Whole numbers; a text that is none is refused as `refused` says.
const struct {
  const char* field;
  LONG TSettings::*setting;
  TErrorKind refused;
} kNumbers[] = {
    {"eNoOfBytes", &TSettings::noOfBytes, TErrorKind::BadNoOfBytes},
    {"eTimeout", &TSettings::timeout, TErrorKind::BadTimeout},
};

// Fields that only a switch gives a use: editable exactly while the box is `checked`.
const struct {
  const char* box;
  bool checked;
  std::initializer_list<const char*> fields;
} kFollowers[] = {
    {"cbxUseDelimiter", true, {"eDelimiter", "cbxIncludeDelimiter"}},
    {"cbxCapture", true, {"eCapturePath"}},
    {"cbxTimeoutInfinite", false, {"eTimeout"}},
    // Prefix and postfix frame the data only where they are typed as keystrokes.
    {"cbxSendKeyStrokes", true, {"LabelPrefix", "ePrefix", "LabelPostfix", "ePostfix"}},
};

// Fields of a TCP connection; the serial port's are the group GroupBoxSerial.
constexpr const char* kTcpFields[] = {"LabelHost", "eHost", "LabelService", "eService"};

// The field of that name and class in the form; the description must have it.
template <class T>
T& Field(const TForm& form, const char* name) {
  auto* field = dynamic_cast<T*>(form.FindComponent(name));
  if (field == nullptr) {
    throw Exception(form.Name() + " (" + form.ClassName() + ") has no " + T::StaticClass().Name() +
                    " named " + name + ", which config_form.cpp binds to a setting");
  }
  return *field;
}

// A whole number as typed; the field's name goes into the refusal.
LONG Number(const std::string& text, TErrorKind kind) {
  std::size_t used = 0;
  long long n = 0;
  bool ok = !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
  try {
    n = ok ? std::stoll(text, &used) : 0;
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok || used != text.size() || n < INT32_MIN || n > INT32_MAX) {
    throw TConnectorError(kind, 0, "", text);
  }
  return static_cast<LONG>(n);
}

}  // namespace

const TClassInfo& TConfigForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TConfigForm, TForm>("TConfigForm");
    c.AddField("cbIOType", &TConfigForm::cbIOType);
    c.AddField("cbDevice", &TConfigForm::cbDevice);
    c.AddField("cbParity", &TConfigForm::cbParity);
    c.AddField("GroupBoxSerial", &TConfigForm::GroupBoxSerial);
    c.AddHandler("IOTypeChange", &TConfigForm::IOTypeChange);
    c.AddHandler("btnOKClick", &TConfigForm::btnOKClick);
    return c;
  }();
  return info;
}

TConfigForm::TConfigForm(TComponent* owner) : TForm(owner) {}

std::string_view TConfigForm::WindowDescription() const {
  return kConfigFormDescription;
}

void TConfigForm::Loaded() {
  TForm::Loaded();
  for (const auto& row : kChecked) {
    Field<TCheckBox>(*this, row.box);
  }
  for (const auto& row : kTyped) {
    Field<TControl>(*this, row.field);
  }
  for (const auto& row : kNumbers) {
    Field<TControl>(*this, row.field);
  }
  for (const char* name : kTcpFields) {
    Field<TControl>(*this, name);
  }
  for (const auto& row : kFollowers) {
    for (const char* name : row.fields) {
      Field<TControl>(*this, name);
    }
    Field<TCheckBox>(*this, row.box).OnClick = [this](TObject*) { EnableWhatApplies(); };
  }
}

void TConfigForm::Fill(const TSettings& s, const std::vector<TPortInfo>& ports) {
  base_ = s;
  ports_ = ports;
  for (const TPortInfo& p : ports) {
    cbDevice->Items().Add(p.label);
  }
  const int types = cbIOType->Items().Count();
  cbIOType->SetItemIndex(s.ioType >= 1 && s.ioType <= types ? s.ioType - 1 : ioSerial - 1);
  cbDevice->SetText(WideToNarrow(s.device));
  for (int i = 0; i < cbParity->Items().Count(); ++i) {
    const char letter = cbParity->Items().Get(i).front();
    if (!s.parity.empty() && (s.parity[0] == letter || s.parity[0] == letter - 'A' + 'a')) {
      cbParity->SetItemIndex(i);
    }
  }
  for (const auto& row : kChecked) {
    Field<TCheckBox>(*this, row.box).SetChecked(s.*row.setting);
  }
  for (const auto& row : kTyped) {
    TControl& field = Field<TControl>(*this, row.field);
    if (const auto* wide = std::get_if<std::u16string TSettings::*>(&row.setting)) {
      field.SetText(WideToNarrow(s.**wide));
    } else {
      field.SetText(s.*std::get<std::string TSettings::*>(row.setting));
    }
  }
  for (const auto& row : kNumbers) {
    Field<TControl>(*this, row.field).SetText(std::to_string(s.*row.setting));
  }
  EnableWhatApplies();
}

TSettings TConfigForm::Collect() const {
  TSettings s = base_;
  s.ioType = cbIOType->ItemIndex() + 1;
  s.device = DeviceText();
  const int parity = cbParity->ItemIndex();
  s.parity =
      parity >= 0 ? std::u16string(1, cbParity->Items().Get(parity).front()) : std::u16string();
  for (const auto& row : kChecked) {
    s.*row.setting = Field<TCheckBox>(*this, row.box).Checked();
  }
  for (const auto& row : kTyped) {
    const std::string& text = Field<TControl>(*this, row.field).Text();
    if (const auto* wide = std::get_if<std::u16string TSettings::*>(&row.setting)) {
      s.** wide = NarrowToWide(text);
    } else {
      s.*std::get<std::string TSettings::*>(row.setting) = text;
    }
  }
  for (const auto& row : kNumbers) {
    s.*row.setting = Number(Field<TControl>(*this, row.field).Text(), row.refused);
  }
  CheckAll(s);
  if (s.useDelimiter && s.delimiter.empty()) {
    throw TConnectorError(TErrorKind::EmptyDelimiter, 0, "");
  }
  if (s.capture && s.capturePath.empty()) {
    throw TConnectorError(TErrorKind::NoCapturePath, 0, "");
  }
  return s;
}

void TConfigForm::EnableWhatApplies() {
  const bool tcp = cbIOType->ItemIndex() + 1 != ioSerial;
  for (const char* name : kTcpFields) {
    Field<TControl>(*this, name).SetEnabled(tcp);
  }
  GroupBoxSerial->SetEnabled(!tcp);
  for (const auto& row : kFollowers) {
    const bool on = Field<TCheckBox>(*this, row.box).Checked() == row.checked;
    for (const char* name : row.fields) {
      Field<TControl>(*this, name).SetEnabled(on);
    }
  }
}

void TConfigForm::IOTypeChange(TObject*) {
  EnableWhatApplies();
}

std::u16string TConfigForm::DeviceText() const {
  // The list shows what the user knows a port by; a chosen entry stands for the name the
  // port is opened by.
  const std::string& text = cbDevice->Text();
  for (const TPortInfo& p : ports_) {
    if (text == p.label) {
      return NarrowToWide(p.path);
    }
  }
  return NarrowToWide(text);
}

void TConfigForm::btnOKClick(TObject*) {
  try {
    Collect();
  } catch (const TConnectorError& e) {
    // The dialog stays open, with what the user typed, so it can be corrected.
    MessageDlg(e.what(), mtWarning, {mbOK}, 0);
    return;
  }
  SetModalResult(mrOk);
}

}  // namespace connector
