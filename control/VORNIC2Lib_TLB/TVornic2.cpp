/*
 * Forwards the window's calls to the connector control along two paths. Operations go through
 * Invoke, which calls a slot of the cached IVornic and turns a failed HRESULT into an exception;
 * properties go through the base class by DISPID and do not touch that cache. Events come the
 * other way: the control data lists their DISPIDs, and InitControlData pairs them with this
 * instance's event slots. RegisterVornic2Lib has to run before a window description that names the
 * class is read.
 */
#include "VORNIC2Lib_TLB/TVornic2.h"

#include "com/errorinfo.h"
#include "vcl/classinfo.h"
#include "vcl/exceptions.h"

namespace {

// The order matters: InitControlData lists the event slots in this same order, and EventCount
// below must equal the number of entries.
const DISPID kEventDispIDs[] = {VornicEventId::OnData, VornicEventId::OnClose,
                                VornicEventId::OnError, VornicEventId::OnStatusChange};

// One record for every instance; the host keeps the instance count in it.
TControlData gControlData{
    .ClassID = CLSID_Vornic,
    .EventIID = DIID_IVornicEvents,
    .EventCount = 4,
    .EventDispIDs = kEventDispIDs,
    .Flags = 0,
    .Version = 401,
};

}  // namespace

// The description is built once, on the first call, and shared from then on. The events are
// entered by name, so these strings must match the names used in window descriptions.
const TClassInfo& TVornic2::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TVornic2, TOleControl>("TVornic2");
    c.AddEvent("OnData", &TVornic2::OnData);
    c.AddEvent("OnClose", &TVornic2::OnClose);
    c.AddEvent("OnError", &TVornic2::OnError);
    c.AddEvent("OnStatusChange", &TVornic2::OnStatusChange);
    return c;
  }();
  return info;
}

void RegisterVornic2Lib() {
  RegisterClass(TVornic2::StaticClass());
}

TVornic2::TVornic2(TComponent* owner) : TOleControl(owner) {}

TControlDataBinding TVornic2::InitControlData() {
  // The record is shared, but the slot addresses belong to this instance. Position pairs them with
  // kEventDispIDs: the second address, OnClose, goes with DISPID 2.
  return {&gControlData, {&OnData, &OnClose, &OnError, &OnStatusChange}};
}

IVornic* TVornic2::DefaultInterface() {
  // Hands back the cached pointer without a reference for the caller, who must not release it;
  // Invoke takes its own for the length of a call.
  return ControlInterface(intf_);
}

template <class Call>
void TVornic2::Invoke(Call&& call) {
  IVornic* cached = DefaultInterface();
  HRESULT hr = S_OK;
  {
    // The extra reference keeps the control's interface alive if something that runs during the
    // call, such as an event handler, lets go of intf_.
    ComPtr<IVornic> intf(cached);
    // Whatever an earlier call left behind must not be taken for this call's report.
    SetErrorInfo(0, nullptr);
    hr = call(*intf.Get());
  }
  // Stands outside the block so that an exception leaves with the counted copy already released;
  // hr is declared before the block to outlive it.
  OleCheckWithErrorInfo(hr);
}

void TVornic2::AboutBox() {
  Invoke([](IVornic& v) { return v.AboutBox(); });
}

void TVornic2::Open() {
  Invoke([](IVornic& v) { return v.Open(); });
}

void TVornic2::Close() {
  Invoke([](IVornic& v) { return v.Close(); });
}

void TVornic2::StartListen() {
  Invoke([](IVornic& v) { return v.StartListen(); });
}

void TVornic2::StopListen() {
  Invoke([](IVornic& v) { return v.StopListen(); });
}

void TVornic2::Configure() {
  Invoke([](IVornic& v) { return v.Configure(); });
}

WideString TVornic2::Read(int Count, int TimeoutMs) {
  WideString data;
  // Receive() lends the string's storage as the out parameter, so data owns what the control
  // returns. If the call fails, Invoke throws and the caller gets no text at all.
  Invoke([&](IVornic& v) { return v.Read(Count, TimeoutMs, data.Receive()); });
  return data;
}

int TVornic2::Write(int Count, int TimeoutMs, const WideString& Data) {
  LONG written = 0;
  // The control borrows the BSTR only for the call. The count is returned on success alone: after
  // a failure the exception takes its place, even if written was set.
  Invoke([&](IVornic& v) { return v.Write(Count, TimeoutMs, Data.c_bstr(), &written); });
  return written;
}

WideString TVornic2::GetStatusText(int Status) {
  WideString text;
  Invoke([&](IVornic& v) { return v.GetStatusText(Status, text.Receive()); });
  return text;
}

WideString TVornic2::GetErrorText(int Code) {
  WideString text;
  Invoke([&](IVornic& v) { return v.GetErrorText(Code, text.Receive()); });
  return text;
}

int TVornic2::GetReceivedBytes() {
  LONG count = 0;
  // Goes through a LONG because the slot takes a LONG*, and starts at zero so the result is
  // defined even if the control leaves it unset.
  Invoke([&](IVornic& v) { return v.GetReceivedBytes(&count); });
  return count;
}

// ---- properties

namespace D = VornicDispId;

WideString TVornic2::Baud() {
  // D::Baud is the number in the property table, 3, and the setter uses the same one, so the pair
  // follows the table if a row changes.
  return GetWideStringProp(D::Baud);
}
void TVornic2::SetBaud(const WideString& value) {
  SetWideStringProp(D::Baud, value);
}
TxIOType TVornic2::IOType() {
  // The number becomes the enumerator of equal value, so 3 reads as ioSerial.
  return static_cast<TxIOType>(GetIntegerProp(D::IOType));
}
void TVornic2::SetIOType(TxIOType value) {
  SetIntegerProp(D::IOType, value);
}
WideString TVornic2::Device() {
  return GetWideStringProp(D::Device);
}
void TVornic2::SetDevice(const WideString& value) {
  SetWideStringProp(D::Device, value);
}
WideString TVornic2::Data() {
  return GetWideStringProp(D::Data);
}
void TVornic2::SetData(const WideString& value) {
  SetWideStringProp(D::Data, value);
}
WideString TVornic2::Stop() {
  return GetWideStringProp(D::Stop);
}
void TVornic2::SetStop(const WideString& value) {
  SetWideStringProp(D::Stop, value);
}
WideString TVornic2::Parity() {
  return GetWideStringProp(D::Parity);
}
void TVornic2::SetParity(const WideString& value) {
  SetWideStringProp(D::Parity, value);
}
WideString TVornic2::Host() {
  return GetWideStringProp(D::Host);
}
void TVornic2::SetHost(const WideString& value) {
  // As with the other Line settings, the control takes a different host only while the connection
  // is closed.
  SetWideStringProp(D::Host, value);
}
WideString TVornic2::Service() {
  return GetWideStringProp(D::Service);
}
void TVornic2::SetService(const WideString& value) {
  SetWideStringProp(D::Service, value);
}
bool TVornic2::XOnXOff() {
  return GetBoolProp(D::XOnXOff);
}
void TVornic2::SetXOnXOff(bool value) {
  SetBoolProp(D::XOnXOff, value);
}
bool TVornic2::RTSCTS() {
  return GetBoolProp(D::RTSCTS);
}
void TVornic2::SetRTSCTS(bool value) {
  SetBoolProp(D::RTSCTS, value);
}
bool TVornic2::DTRDSR() {
  return GetBoolProp(D::DTRDSR);
}
void TVornic2::SetDTRDSR(bool value) {
  SetBoolProp(D::DTRDSR, value);
}
int TVornic2::NoOfBytes() {
  // Starts at 100 in a fresh control, and can be changed while open but not while listening.
  return GetIntegerProp(D::NoOfBytes);
}
void TVornic2::SetNoOfBytes(int value) {
  SetIntegerProp(D::NoOfBytes, value);
}
int TVornic2::Timeout() {
  return GetIntegerProp(D::Timeout);
}
void TVornic2::SetTimeout(int value) {
  SetIntegerProp(D::Timeout, value);
}
bool TVornic2::Timeout_Infinite() {
  return GetBoolProp(D::Timeout_Infinite);
}
void TVornic2::SetTimeout_Infinite(bool value) {
  SetBoolProp(D::Timeout_Infinite, value);
}
WideString TVornic2::Delimiter() {
  return GetWideStringProp(D::Delimiter);
}
void TVornic2::SetDelimiter(const WideString& value) {
  // Takes the escaped notation, such as \x0d\x0a written out as eight characters, not the raw
  // control characters.
  SetWideStringProp(D::Delimiter, value);
}
bool TVornic2::UseDelimiter() {
  return GetBoolProp(D::UseDelimiter);
}
void TVornic2::SetUseDelimiter(bool value) {
  SetBoolProp(D::UseDelimiter, value);
}
bool TVornic2::IncludeDelimiter() {
  return GetBoolProp(D::IncludeDelimiter);
}
void TVornic2::SetIncludeDelimiter(bool value) {
  SetBoolProp(D::IncludeDelimiter, value);
}
bool TVornic2::SendKeyStrokes() {
  return GetBoolProp(D::SendKeyStrokes);
}
void TVornic2::SetSendKeyStrokes(bool value) {
  SetBoolProp(D::SendKeyStrokes, value);
}
bool TVornic2::IsOpen() {
  // Asks the control each time; no copy of the state is kept here that could go stale.
  return GetBoolProp(D::IsOpen);
}
void TVornic2::SetIsOpen(bool value) {
  SetBoolProp(D::IsOpen, value);
}
WideString TVornic2::Prefix() {
  return GetWideStringProp(D::Prefix);
}
void TVornic2::SetPrefix(const WideString& value) {
  SetWideStringProp(D::Prefix, value);
}
WideString TVornic2::Postfix() {
  return GetWideStringProp(D::Postfix);
}
void TVornic2::SetPostfix(const WideString& value) {
  SetWideStringProp(D::Postfix, value);
}
bool TVornic2::DTRDefault() {
  return GetBoolProp(D::DTRDefault);
}
void TVornic2::SetDTRDefault(bool value) {
  SetBoolProp(D::DTRDefault, value);
}
bool TVornic2::RTSDefault() {
  return GetBoolProp(D::RTSDefault);
}
void TVornic2::SetRTSDefault(bool value) {
  // The control's stored block leaves this value out, so a window that needs it true has to set it
  // on each new control, before opening.
  SetBoolProp(D::RTSDefault, value);
}
