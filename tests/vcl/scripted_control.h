// A small control for the host's tests, in the shape of the real one: IDispatch properties
// by DISPID, IPersistStreamInit, IOleObject and one connection point for its events. It
// logs the calls the host makes, answers from a script, and fails the test on any call a
// host has no business making.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/connpt.h"
#include "com/dispatch.h"
#include "com/ole.h"
#include "com/persist.h"
#include "com/variant.h"
#include "support/scripted_ole_control.h"

// {6A1E3C52-0D41-4E7B-9A55-3F0C7B2D9E11}
inline constexpr CLSID CLSID_ScriptedControl{
    0x6A1E3C52, 0x0D41, 0x4E7B, {0x9A, 0x55, 0x3F, 0x0C, 0x7B, 0x2D, 0x9E, 0x11}};
// {6A1E3C52-0D41-4E7B-9A55-3F0C7B2D9E12}: offers IDispatch only, no stream persistence.
inline constexpr CLSID CLSID_UnpersistableControl{
    0x6A1E3C52, 0x0D41, 0x4E7B, {0x9A, 0x55, 0x3F, 0x0C, 0x7B, 0x2D, 0x9E, 0x12}};
// {6A1E3C52-0D41-4E7B-9A55-3F0C7B2D9E13}: registered nowhere.
inline constexpr CLSID CLSID_UnregisteredControl{
    0x6A1E3C52, 0x0D41, 0x4E7B, {0x9A, 0x55, 0x3F, 0x0C, 0x7B, 0x2D, 0x9E, 0x13}};
// {6A1E3C52-0D41-4E7B-9A55-3F0C7B2D9E20}
inline constexpr IID DIID_ScriptedEvents{
    0x6A1E3C52, 0x0D41, 0x4E7B, {0x9A, 0x55, 0x3F, 0x0C, 0x7B, 0x2D, 0x9E, 0x20}};
// {6A1E3C52-0D41-4E7B-9A55-3F0C7B2D9E21}: an interface the control does not have.
inline constexpr IID IID_IMissing{
    0x6A1E3C52, 0x0D41, 0x4E7B, {0x9A, 0x55, 0x3F, 0x0C, 0x7B, 0x2D, 0x9E, 0x21}};

struct IMissing : IUnknown {
  virtual HRESULT Nothing() = 0;
};
VORNIC_DECLARE_IID(IMissing, IID_IMissing);

class TScriptedControl;

// What the test sets before the control is made and reads afterwards.
// The host side's answers and record (LoadResult, Loaded, ActivatedIn, ...) come from
// THostScript; Log holds the host's calls and the property accesses in order.
struct TControlScript : THostScript {
  std::vector<std::string> Log;
  std::map<DISPID, Variant> Properties;
  // A property access that fails with this code.
  std::map<DISPID, HRESULT> Failures;
  // A property access that reports an exception: code and description.
  std::map<DISPID, std::pair<HRESULT, std::u16string>> Exceptions;
  TScriptedControl* Current = nullptr;

  // Raises an event on the current control's sinks; the arguments in their natural order.
  HRESULT Fire(DISPID event, std::vector<VARIANT> args);
  // The current control's connection point for its events.
  TConnectionPoint* Events() const;
};

// The script the controls made now follow; the test fixture owns it.
extern TControlScript* Script;

// Registers both control classes in this process; revokes them when destroyed.
class TScriptedControlRegistration {
 public:
  TScriptedControlRegistration();
  ~TScriptedControlRegistration();

 private:
  DWORD cookies_[2] = {0, 0};
};
