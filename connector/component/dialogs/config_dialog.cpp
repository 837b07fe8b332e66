#include "config_dialog.h"

#include <climits>
#include <cstdint>

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/text.h"
#include "texts/error.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/stdctrls.h"

namespace connector {

namespace {

constexpr const char* kIOTypes[] = {"TCP client", "TCP server", "Serial port"};
constexpr const char* kBauds[] = {"300",   "1200",  "2400",   "4800",   "9600",   "19200",
                                  "38400", "57600", "115200", "230400", "460800", "921600"};
constexpr const char* kDataBits[] = {"5", "6", "7", "8"};
constexpr const char* kStopBits[] = {"1", "1.5", "2"};
// The parity as shown, and the letter it stands for.
constexpr struct {
  const char* shown;
  char16_t letter;
} kParities[] = {{"N - none", u'N'},
                 {"O - odd", u'O'},
                 {"E - even", u'E'},
                 {"M - mark", u'M'},
                 {"S - space", u'S'}};

template <class T>
T* Place(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
         int height) {
  T* c = new T(&form);
  c->SetName(name);
  c->SetBounds(left, top, width, height);
  c->SetParent(parent);
  return c;
}

TGroupBox* Group(TForm& form, const char* name, const char* caption, int left, int top, int width,
                 int height) {
  TGroupBox* g = Place<TGroupBox>(form, &form, name, left, top, width, height);
  g->SetCaption(caption);
  return g;
}

TLabel* Label(TForm& form, TWinControl* parent, const char* name, const char* caption, int left,
              int top) {
  TLabel* l = Place<TLabel>(form, parent, name, left, top, 90, 16);
  l->SetCaption(caption);
  return l;
}

TComboBox* Combo(TForm& form, TWinControl* parent, const char* name, int left, int top, int width,
                 TComboBoxStyle style, std::initializer_list<const char*> items) {
  TComboBox* c = Place<TComboBox>(form, parent, name, left, top, width, 22);
  c->SetStyle(style);
  for (const char* item : items) {
    c->Items().Add(item);
  }
  return c;
}

TCheckBox* Check(TForm& form, TWinControl* parent, const char* name, const char* caption, int left,
                 int top, int width = 150) {
  TCheckBox* c = Place<TCheckBox>(form, parent, name, left, top, width, 18);
  c->SetCaption(caption);
  return c;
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

void TConfigDialog::TFormFree::operator()(TForm* form) const {
  form->Free();
}

TConfigDialog::TConfigDialog(const TSettings& settings, const std::vector<TPortInfo>& ports)
    : base_(settings), ports_(ports) {
  form_.reset(new TForm(nullptr));
  TForm& f = *form_;
  f.SetName("VornicConfigDialog");
  f.SetCaption("Vornic connector - configuration");
  f.SetBorderStyle(bsDialog);
  f.SetPosition(poScreenCenter);
  f.SetClientWidth(520);
  f.SetClientHeight(408);

  TGroupBox* connection = Group(f, "GroupBoxConnection", " Connection ", 8, 8, 504, 80);
  Label(f, connection, "LabelIOType", "Type:", 12, 22);
  cbIOType_ = Combo(f, connection, "cbIOType", 100, 20, 150, csDropDownList,
                    {kIOTypes[0], kIOTypes[1], kIOTypes[2]});
  cbxReconnect_ =
      Check(f, connection, "cbxReconnect", "Reconnect when the link drops", 270, 22, 220);
  lbHost_ = Label(f, connection, "LabelHost", "Host:", 12, 50);
  eHost_ = Place<TEdit>(f, connection, "eHost", 100, 48, 190, 22);
  lbService_ = Label(f, connection, "LabelService", "Service (port):", 300, 50);
  eService_ = Place<TEdit>(f, connection, "eService", 400, 48, 90, 22);

  gbSerial_ = Group(f, "GroupBoxSerial", " Serial port ", 8, 96, 504, 132);
  TGroupBox* serial = gbSerial_;
  Label(f, serial, "LabelDevice", "Device:", 12, 22);
  cbDevice_ = Combo(f, serial, "cbDevice", 100, 20, 390, csDropDown, {});
  for (const TPortInfo& p : ports) {
    cbDevice_->Items().Add(p.label);
  }
  Label(f, serial, "LabelBaud", "Baud:", 12, 50);
  cbBaud_ = Combo(f, serial, "cbBaud", 100, 48, 100, csDropDown, {});
  for (const char* b : kBauds) {
    cbBaud_->Items().Add(b);
  }
  Label(f, serial, "LabelData", "Data bits:", 210, 50);
  cbData_ = Combo(f, serial, "cbData", 280, 48, 50, csDropDownList,
                  {kDataBits[0], kDataBits[1], kDataBits[2], kDataBits[3]});
  Label(f, serial, "LabelStop", "Stop bits:", 340, 50);
  cbStop_ = Combo(f, serial, "cbStop", 410, 48, 80, csDropDownList,
                  {kStopBits[0], kStopBits[1], kStopBits[2]});
  Label(f, serial, "LabelParity", "Parity:", 12, 78);
  cbParity_ = Combo(f, serial, "cbParity", 100, 76, 100, csDropDownList, {});
  for (const auto& p : kParities) {
    cbParity_->Items().Add(p.shown);
  }
  cbxXOnXOff_ = Check(f, serial, "cbxXOnXOff", "XON/XOFF", 210, 78, 90);
  cbxRTSCTS_ = Check(f, serial, "cbxRTSCTS", "RTS/CTS", 300, 78, 90);
  cbxDTRDSR_ = Check(f, serial, "cbxDTRDSR", "DTR/DSR", 390, 78, 90);
  cbxDTRDefault_ = Check(f, serial, "cbxDTRDefault", "DTR on at open", 100, 104);
  cbxRTSDefault_ = Check(f, serial, "cbxRTSDefault", "RTS on at open", 260, 104);

  TGroupBox* reception = Group(f, "GroupBoxReception", " Listening ", 8, 236, 504, 132);
  Label(f, reception, "LabelDelimiter", "Delimiter:", 12, 22);
  eDelimiter_ = Place<TEdit>(f, reception, "eDelimiter", 100, 20, 110, 22);
  cbxUseDelimiter_ = Check(f, reception, "cbxUseDelimiter", "Use delimiter", 220, 22, 120);
  cbxIncludeDelimiter_ = Check(f, reception, "cbxIncludeDelimiter", "Include it", 350, 22, 140);
  Label(f, reception, "LabelNoOfBytes", "Bytes per event:", 12, 50);
  eNoOfBytes_ = Place<TEdit>(f, reception, "eNoOfBytes", 100, 48, 70, 22);
  Label(f, reception, "LabelTimeout", "Quiet time (ms):", 190, 50);
  eTimeout_ = Place<TEdit>(f, reception, "eTimeout", 290, 48, 70, 22);
  cbxTimeoutInfinite_ = Check(f, reception, "cbxTimeoutInfinite", "Infinite", 370, 50, 110);
  cbxSendKeyStrokes_ =
      Check(f, reception, "cbxSendKeyStrokes", "Type received data as keystrokes", 12, 78, 300);
  lbPrefix_ = Label(f, reception, "LabelPrefix", "Prefix:", 12, 104);
  ePrefix_ = Place<TEdit>(f, reception, "ePrefix", 100, 102, 110, 22);
  lbPostfix_ = Label(f, reception, "LabelPostfix", "Postfix:", 230, 104);
  ePostfix_ = Place<TEdit>(f, reception, "ePostfix", 290, 102, 110, 22);

  btnOK_ = Place<TButton>(f, &f, "btnOK", 352, 376, 75, 25);
  btnOK_->SetCaption("OK");
  btnOK_->SetDefault(true);
  btnOK_->OnClick = [this](TObject*) { OkClick(); };
  btnCancel_ = Place<TButton>(f, &f, "btnCancel", 437, 376, 75, 25);
  btnCancel_->SetCaption("Cancel");
  btnCancel_->SetCancel(true);
  btnCancel_->SetModalResult(mrCancel);

  Fill(settings);
  cbIOType_->OnChange = [this](TObject*) { EnableWhatApplies(); };
  for (TCheckBox* box : {cbxUseDelimiter_, cbxTimeoutInfinite_, cbxSendKeyStrokes_}) {
    box->OnClick = [this](TObject*) { EnableWhatApplies(); };
  }
  EnableWhatApplies();
}

void TConfigDialog::EnableWhatApplies() {
  const bool tcp = cbIOType_->ItemIndex() + 1 != ioSerial;
  for (TControl* c : std::initializer_list<TControl*>{lbHost_, eHost_, lbService_, eService_}) {
    c->SetEnabled(tcp);
  }
  gbSerial_->SetEnabled(!tcp);
  eDelimiter_->SetEnabled(cbxUseDelimiter_->Checked());
  cbxIncludeDelimiter_->SetEnabled(cbxUseDelimiter_->Checked());
  eTimeout_->SetEnabled(!cbxTimeoutInfinite_->Checked());
  // Prefix and postfix frame the data only where they are typed as keystrokes.
  for (TControl* c : std::initializer_list<TControl*>{lbPrefix_, ePrefix_, lbPostfix_, ePostfix_}) {
    c->SetEnabled(cbxSendKeyStrokes_->Checked());
  }
}

std::u16string TConfigDialog::DeviceText() const {
  // The list shows what the user knows a port by; a chosen entry stands for the name the
  // port is opened by.
  const std::string text = cbDevice_->Text();
  for (const TPortInfo& p : ports_) {
    if (text == p.label) {
      return NarrowToWide(p.path);
    }
  }
  return NarrowToWide(text);
}

TConfigDialog::~TConfigDialog() = default;

void TConfigDialog::Fill(const TSettings& s) {
  cbIOType_->SetItemIndex(s.ioType >= 1 && s.ioType <= 3 ? s.ioType - 1 : 2);
  cbDevice_->SetText(WideToNarrow(s.device));
  cbBaud_->SetText(WideToNarrow(s.baud));
  cbData_->SetText(WideToNarrow(s.data));
  cbStop_->SetText(WideToNarrow(s.stop));
  for (int i = 0; i < static_cast<int>(std::size(kParities)); ++i) {
    if (!s.parity.empty() &&
        (s.parity[0] == kParities[i].letter || s.parity[0] == kParities[i].letter - u'A' + u'a')) {
      cbParity_->SetItemIndex(i);
    }
  }
  eHost_->SetText(WideToNarrow(s.host));
  eService_->SetText(WideToNarrow(s.service));
  cbxReconnect_->SetChecked(s.reconnect);
  cbxXOnXOff_->SetChecked(s.xonXoff);
  cbxRTSCTS_->SetChecked(s.rtsCts);
  cbxDTRDSR_->SetChecked(s.dtrDsr);
  cbxDTRDefault_->SetChecked(s.dtrDefault);
  cbxRTSDefault_->SetChecked(s.rtsDefault);
  eNoOfBytes_->SetText(std::to_string(s.noOfBytes));
  eTimeout_->SetText(std::to_string(s.timeout));
  cbxTimeoutInfinite_->SetChecked(s.timeoutInfinite);
  eDelimiter_->SetText(WideToNarrow(s.delimiter));
  cbxUseDelimiter_->SetChecked(s.useDelimiter);
  cbxIncludeDelimiter_->SetChecked(s.includeDelimiter);
  cbxSendKeyStrokes_->SetChecked(s.sendKeyStrokes);
  ePrefix_->SetText(WideToNarrow(s.prefix));
  ePostfix_->SetText(WideToNarrow(s.postfix));
}

TSettings TConfigDialog::Collect() const {
  TSettings s = base_;
  s.ioType = cbIOType_->ItemIndex() + 1;
  s.device = DeviceText();
  s.baud = NarrowToWide(cbBaud_->Text());
  s.data = NarrowToWide(cbData_->Text());
  s.stop = NarrowToWide(cbStop_->Text());
  int parity = cbParity_->ItemIndex();
  s.parity = parity >= 0 ? std::u16string(1, kParities[parity].letter) : std::u16string();
  s.host = NarrowToWide(eHost_->Text());
  s.service = NarrowToWide(eService_->Text());
  s.reconnect = cbxReconnect_->Checked();
  s.xonXoff = cbxXOnXOff_->Checked();
  s.rtsCts = cbxRTSCTS_->Checked();
  s.dtrDsr = cbxDTRDSR_->Checked();
  s.dtrDefault = cbxDTRDefault_->Checked();
  s.rtsDefault = cbxRTSDefault_->Checked();
  s.noOfBytes = Number(eNoOfBytes_->Text(), TErrorKind::BadNoOfBytes);
  s.timeout = Number(eTimeout_->Text(), TErrorKind::BadTimeout);
  s.timeoutInfinite = cbxTimeoutInfinite_->Checked();
  s.delimiter = NarrowToWide(eDelimiter_->Text());
  s.useDelimiter = cbxUseDelimiter_->Checked();
  s.includeDelimiter = cbxIncludeDelimiter_->Checked();
  s.sendKeyStrokes = cbxSendKeyStrokes_->Checked();
  s.prefix = NarrowToWide(ePrefix_->Text());
  s.postfix = NarrowToWide(ePostfix_->Text());
  CheckAll(s);
  if (s.useDelimiter && s.delimiter.empty()) {
    throw TConnectorError(TErrorKind::EmptyDelimiter, 0, "");
  }
  return s;
}

void TConfigDialog::OkClick() {
  try {
    Collect();
  } catch (const TConnectorError& e) {
    // The dialog stays open, with what the user typed, so it can be corrected.
    MessageDlg(e.what(), mtWarning, {mbOK}, 0);
    return;
  }
  form_->SetModalResult(mrOk);
}

std::optional<TSettings> TConfigDialog::Run() {
  if (form_->ShowModal() != mrOk) {
    return std::nullopt;
  }
  return Collect();
}

}  // namespace connector
