// A stand-in for the connector control, registered in this process under CLSID_Vornic, so
// that TVornic2 (alone, or inside TForm1 built from its window description) creates it. It
// has every slot of IVornic, properties by DISPID through IDispatch, IPersistStreamInit,
// IOleObject and a connection point for DIID_IVornicEvents.
//
// It answers only what the test scripted: an operation or property read that nothing
// scripted fails the test and returns E_UNEXPECTED. Every operation and property access is
// logged in order with its arguments; the host's own set-up calls go to a log of their own.
//
//   TScriptedVornicClass vornic;                  // after Application->Initialize()
//   vornic.Script().SetProperty(VornicDispId::IsOpen, Variant::FromBool(true));
//   vornic.Script().Expect("Read", ReturnsText(u"abc"));
//   vornic.Script().Expect("GetReceivedBytes", ReturnsNumber(3));
//   ... click Read ...
//   EXPECT_EQ(vornic.Script().CallLog(),
//             (std::vector<std::string>{"get IsOpen", "Read(20, 5000)", "GetReceivedBytes"}));
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/connpt.h"
#include "com/safearray.h"
#include "support/scripted_ole_control.h"

class TScriptedVornic;

// What a failing operation leaves in the thread's error information.
struct TErrorReport {
  std::u16string Description;
  std::u16string Source;
  std::u16string HelpFile;
  DWORD HelpContext = 0;
};

// One operation or property access, as the control received it.
struct TCall {
  std::string Name;           // "Read", "get IsOpen", "put Device"
  std::vector<LONG> Numbers;  // the 32-bit arguments, in order
  std::u16string Text;        // the text argument (Write's data, a text put)
  Variant Value;              // the value of a put
  ULONG Refs = 0;             // the control's reference count during the call

  // "Read(20, 5000)", "Write(3, 2000, "abc")", "get IsOpen", "put IsOpen = -1".
  std::string Show() const;
};

// How one operation ends.
struct TOutcome {
  HRESULT Result = S_OK;
  std::u16string Text;  // a text result
  LONG Number = 0;      // a number result
  // Left in the thread's error information before returning (also on success, to play a
  // control that leaves stale information behind).
  std::optional<TErrorReport> Error;
  // Runs inside the call, before it returns: for looking at the window at that moment.
  std::function<void()> During;
};

TOutcome Ok();
TOutcome ReturnsText(std::u16string text);
TOutcome ReturnsNumber(LONG number);
TOutcome Fails(HRESULT code);
TOutcome Fails(HRESULT code, TErrorReport report);
TOutcome Fails(HRESULT code, std::u16string description, std::u16string source = u"Vornic");
TErrorReport Report(std::u16string description, std::u16string source = u"Vornic");

// How one property access ends.
struct TPropertyOutcome {
  HRESULT Result = S_OK;  // DISP_E_EXCEPTION: the report below goes into the EXCEPINFO
  Variant Value;
  HRESULT ExceptionCode = 0;
  std::u16string Description;
  std::u16string Source;
  // Leave the report's fields to the deferred fill-in function, as some controls do.
  bool Deferred = false;
};

TPropertyOutcome PropertyValue(Variant value);
TPropertyOutcome PropertyException(HRESULT code, std::u16string description,
                                   std::u16string source = u"Vornic");
TPropertyOutcome PropertyFailure(HRESULT result);

// The property's name for a DISPID ("IsOpen"), or the number as text.
std::string VornicPropertyName(DISPID id);

// What the controls made while it is registered do, and what they were asked.
// What Load answers and what the host side recorded (Loaded, ...) come from THostScript.
class TVornicScript : public THostScript {
 public:
  // ---- before the control is made
  bool HasVornic = true;       // answers QueryInterface for IVornic
  bool HasPersistence = true;  // answers QueryInterface for IPersistStreamInit
  HRESULT CreateResult = S_OK;
  std::optional<TErrorReport> CreateError;  // with a failing CreateResult
  // Runs as each control is made, before the host sees it.
  std::function<void()> OnCreate;
  // Property puts are taken (and logged) only when the test says so.
  bool AcceptPuts = false;

  // The next call of `operation` ends so; queued outcomes are used oldest first.
  void Expect(std::string_view operation, TOutcome outcome);
  // Every call of `operation` without a queued outcome ends as `respond` says.
  void Answer(std::string_view operation, std::function<TOutcome(const TCall&)> respond);
  // Reads of the property answer with this value (puts, when accepted, replace it).
  void SetProperty(DISPID id, Variant value);
  // The next access of the property ends so, before any value set above.
  void ExpectProperty(DISPID id, TPropertyOutcome outcome);
  // Whether every queued outcome was used.
  bool AllUsed() const;

  // ---- what happened
  std::vector<TCall> Calls;
  // Calls[i].Show() for every call, the compact form for assertions.
  std::vector<std::string> CallLog() const;
  // The host's set-up and tear-down: "QueryInterface IDispatch" (any interface but
  // IUnknown), "SetClientSite", "SetClientSite null", "Load", "InitNew",
  // "FindConnectionPoint events", "DoVerb in place", "DoVerb hide", "SetObjectRects",
  // "OLE Close" (IOleObject's, not the connection's Close).
  std::vector<std::string> HostLog;
  int VornicQueries = 0;  // QueryInterface calls for IVornic
  int Created = 0;
  int Advised() const;  // sinks connected to the current control's event point

  // The control made last, while it lives; null otherwise.
  TScriptedVornic* Current() const { return current_; }
  // Its reference count now.
  ULONG Refs() const;

  // ---- events of the current control, arguments in their natural order
  // Into the sinks on the calling thread; what the sinks returned.
  HRESULT Fire(DISPID event, std::vector<Variant> args);
  // From a thread of the control's own, as a device thread would; the host's sink posts it
  // to the window's apartment, where ProcessMessages runs it. What the sinks returned.
  HRESULT FireFromThread(DISPID event, std::vector<Variant> args);
  // Through the apartment's queue, as the real control delivers; false if it is gone.
  bool Post(DISPID event, std::vector<Variant> args);

 private:
  friend class TScriptedVornic;

  HRESULT Operation(TCall call, TOutcome* outcome);
  HRESULT Property(TCall call, DISPID id, TPropertyOutcome* outcome);

  std::map<std::string, std::deque<TOutcome>, std::less<>> outcomes_;
  std::map<std::string, std::function<TOutcome(const TCall&)>, std::less<>> answers_;
  std::map<DISPID, Variant> properties_;
  std::map<DISPID, std::deque<TPropertyOutcome>> propertyOutcomes_;
  TScriptedVornic* current_ = nullptr;
};

// Registers the scripted control under CLSID_Vornic for this process while it lives. The
// calling thread must be initialised (Application->Initialize()). The script outlives the
// registration as long as a control made from it lives.
class TScriptedVornicClass {
 public:
  TScriptedVornicClass();
  ~TScriptedVornicClass();
  TScriptedVornicClass(const TScriptedVornicClass&) = delete;
  TScriptedVornicClass& operator=(const TScriptedVornicClass&) = delete;

  TVornicScript& Script() { return *script_; }
  // Withdraws the registration early: CLSID_Vornic is then found as the build registers it.
  void Revoke();

 private:
  std::shared_ptr<TVornicScript> script_;
  DWORD cookie_ = 0;
};

// Event arguments.
Variant TextArg(std::u16string_view text);
Variant CodeArg(LONG code);
// A one-dimensional array of VT_I4 codes with its first index at `lowerBound`.
Variant StatusArray(const std::vector<LONG>& codes, LONG lowerBound = 0);
// A one-dimensional array of VT_VARIANT elements.
Variant VariantArray(std::vector<Variant> elements, LONG lowerBound = 0);
// A VT_BYREF | VT_VARIANT argument pointing at `target`, which must outlive the event.
Variant ByRef(Variant& target);
