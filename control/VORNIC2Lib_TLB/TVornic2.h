// TVornic2: the window's proxy for one connector control. It tells the control host which
// control to create and how the control's events map to its slots, offers the control's
// operations as methods that raise EOleException on failure, and its properties by DISPID.
#pragma once

#include <functional>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/comptr.h"
#include "vcl/olectrls.h"
#include "vcl/oleevent.h"
#include "vcl/widestring.h"

class TObject;

// Event signatures; Sender is always the wrapper that raised the event.
using TVornic2OnData = std::function<void(TObject* Sender, const WideString& Data)>;
using TVornic2OnError = std::function<void(TObject* Sender, int hr)>;
using TVornic2OnStatusChange = std::function<void(TObject* Sender, VARIANT& vStates)>;

class TVornic2 : public TOleControl {
  VCL_DECLARE_CLASS(TVornic2)

  explicit TVornic2(TComponent* owner);

  // Operations, each through its slot of IVornic.
  void AboutBox();
  void Open();
  void Close();
  void StartListen();
  void StopListen();
  void Configure();
  WideString Read(int Count, int TimeoutMs);
  int Write(int Count, int TimeoutMs, const WideString& Data);
  WideString GetStatusText(int Status);
  WideString GetErrorText(int Code);
  int GetReceivedBytes();

  // The control's default interface, queried on first use and kept.
  IVornic* DefaultInterface();

  // Properties, read and written through IDispatch by DISPID, in declaration order.
  WideString Baud();
  void SetBaud(const WideString& value);
  TxIOType IOType();
  void SetIOType(TxIOType value);
  WideString Device();
  void SetDevice(const WideString& value);
  WideString Data();
  void SetData(const WideString& value);
  WideString Stop();
  void SetStop(const WideString& value);
  WideString Parity();
  void SetParity(const WideString& value);
  WideString Host();
  void SetHost(const WideString& value);
  WideString Service();
  void SetService(const WideString& value);
  bool XOnXOff();
  void SetXOnXOff(bool value);
  bool RTSCTS();
  void SetRTSCTS(bool value);
  bool DTRDSR();
  void SetDTRDSR(bool value);
  int NoOfBytes();
  void SetNoOfBytes(int value);
  int Timeout();
  void SetTimeout(int value);
  bool Timeout_Infinite();
  void SetTimeout_Infinite(bool value);
  WideString Delimiter();
  void SetDelimiter(const WideString& value);
  bool UseDelimiter();
  void SetUseDelimiter(bool value);
  bool IncludeDelimiter();
  void SetIncludeDelimiter(bool value);
  bool SendKeyStrokes();
  void SetSendKeyStrokes(bool value);
  bool IsOpen();
  void SetIsOpen(bool value);
  WideString Prefix();
  void SetPrefix(const WideString& value);
  WideString Postfix();
  void SetPostfix(const WideString& value);
  bool DTRDefault();
  void SetDTRDefault(bool value);
  bool RTSDefault();
  void SetRTSDefault(bool value);

  // Event slots, in the order of the control data's DISPIDs 1 to 4.
  TOleEvent<void(TObject* Sender, const WideString& Data)> OnData;
  TOleEvent<void(TObject* Sender)> OnClose;
  TOleEvent<void(TObject* Sender, int hr)> OnError;
  TOleEvent<void(TObject* Sender, VARIANT& vStates)> OnStatusChange;

 protected:
  TControlDataBinding InitControlData() override;

 private:
  // Calls one slot on a counted copy of the cached interface; the copy is released when
  // the call returns, before the result is checked.
  template <class Call>
  void Invoke(Call&& call);

  ComPtr<IVornic> intf_;
};

// Makes TVornic2 known to the window description reader.
void RegisterVornic2Lib();
