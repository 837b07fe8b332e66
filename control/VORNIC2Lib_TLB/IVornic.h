// The connector control's contract: the function table of IVornic, and (VornicIds.h) the
// IDs and member numbers. Both sides build on this header: the control implements IVornic,
// the window calls it. It depends on the component model only.
#pragma once

#include "VORNIC2Lib_TLB/VornicIds.h"
#include "com/bstr.h"
#include "com/dispatch.h"
#include "com/variant.h"

// Dual interface: every member is reachable through this table and through IDispatch.
// The order of declaration is the order of slots; the slot numbers are part of the
// contract and a test reads each one back.
struct IVornic : IDispatch {
  // Slots 0 to 6 belong to the bases: three of IUnknown, then four of IDispatch. Moving or
  // inserting a member shifts every slot after it, and a caller built on the old table would then
  // call the wrong function.
  virtual HRESULT AboutBox() = 0;                                                   // 7
  // Carries a TxIOType value; a fresh control holds 3, ioSerial.
  virtual HRESULT get_IOType(LONG* value) = 0;                                      // 8
  virtual HRESULT put_IOType(LONG value) = 0;                                       // 9
  // As usual in COM, a text handed out through a BSTR* is the caller's to free, while a text
  // passed to a put stays the caller's own.
  virtual HRESULT get_Device(BSTR* value) = 0;                                      // 10
  virtual HRESULT put_Device(BSTR value) = 0;                                       // 11
  // The line parameters travel as text, not numbers: the rate is u"9600" in a fresh control, and a
  // put runs ParseBaud over the text before it is held.
  virtual HRESULT get_Baud(BSTR* value) = 0;                                        // 12
  virtual HRESULT put_Baud(BSTR value) = 0;                                         // 13
  virtual HRESULT get_Data(BSTR* value) = 0;                                        // 14
  virtual HRESULT put_Data(BSTR value) = 0;                                         // 15
  virtual HRESULT get_Stop(BSTR* value) = 0;                                        // 16
  virtual HRESULT put_Stop(BSTR value) = 0;                                         // 17
  virtual HRESULT get_Parity(BSTR* value) = 0;                                      // 18
  virtual HRESULT put_Parity(BSTR value) = 0;                                       // 19
  // Slot numbers and member numbers are separate series: Host has slots 20 and 21 here but the
  // single DISPID 8, which its get and put share.
  virtual HRESULT get_Host(BSTR* value) = 0;                                        // 20
  virtual HRESULT put_Host(BSTR value) = 0;                                         // 21
  virtual HRESULT get_Service(BSTR* value) = 0;                                     // 22
  virtual HRESULT put_Service(BSTR value) = 0;                                      // 23
  // A VARIANT_BOOL is -1 for true and 0 for false, so test it against VARIANT_FALSE rather than
  // comparing it with 1.
  virtual HRESULT get_XOnXOff(VARIANT_BOOL* value) = 0;                             // 24
  virtual HRESULT put_XOnXOff(VARIANT_BOOL value) = 0;                              // 25
  virtual HRESULT get_RTSCTS(VARIANT_BOOL* value) = 0;                              // 26
  virtual HRESULT put_RTSCTS(VARIANT_BOOL value) = 0;                               // 27
  virtual HRESULT get_DTRDSR(VARIANT_BOOL* value) = 0;                              // 28
  virtual HRESULT put_DTRDSR(VARIANT_BOOL value) = 0;                               // 29
  // From here to put_Postfix the settings may change on an open connection, though not while it is
  // listening. The ones before it need a closed connection.
  virtual HRESULT get_NoOfBytes(LONG* value) = 0;                                   // 30
  virtual HRESULT put_NoOfBytes(LONG value) = 0;                                    // 31
  virtual HRESULT get_Timeout(LONG* value) = 0;                                     // 32
  virtual HRESULT put_Timeout(LONG value) = 0;                                      // 33
  // A flag of its own beside Timeout: putting it leaves the Timeout number as it was, so clearing
  // the flag later brings no need to put the number again.
  virtual HRESULT get_Timeout_Infinite(VARIANT_BOOL* value) = 0;                    // 34
  virtual HRESULT put_Timeout_Infinite(VARIANT_BOOL value) = 0;                     // 35
  // The text is kept in its escaped form: the initial value is the eight characters \x0d\x0a, and
  // a get returns the escapes as they were put.
  virtual HRESULT get_Delimiter(BSTR* value) = 0;                                   // 36
  virtual HRESULT put_Delimiter(BSTR value) = 0;                                    // 37
  virtual HRESULT get_UseDelimiter(VARIANT_BOOL* value) = 0;                        // 38
  virtual HRESULT put_UseDelimiter(VARIANT_BOOL value) = 0;                         // 39
  virtual HRESULT get_IncludeDelimiter(VARIANT_BOOL* value) = 0;                    // 40
  virtual HRESULT put_IncludeDelimiter(VARIANT_BOOL value) = 0;                     // 41
  virtual HRESULT get_SendKeyStrokes(VARIANT_BOOL* value) = 0;                      // 42
  virtual HRESULT put_SendKeyStrokes(VARIANT_BOOL value) = 0;                       // 43
  virtual HRESULT get_Prefix(BSTR* value) = 0;                                      // 44
  virtual HRESULT put_Prefix(BSTR value) = 0;                                       // 45
  // A method between the slots of Prefix and Postfix. Grouping it with the other methods would
  // renumber everything from 47 on.
  virtual HRESULT GetStatusText(LONG status, BSTR* text) = 0;                       // 46
  virtual HRESULT get_Postfix(BSTR* value) = 0;                                     // 47
  virtual HRESULT put_Postfix(BSTR value) = 0;                                      // 48
  // Has no put slot, because it reports the connection's state and is not a setting.
  virtual HRESULT get_IsOpen(VARIANT_BOOL* value) = 0;                              // 49
  virtual HRESULT get_DTRDefault(VARIANT_BOOL* value) = 0;                          // 50
  virtual HRESULT put_DTRDefault(VARIANT_BOOL value) = 0;                           // 51
  // Unlike the other settings, this one is marked NotStored: the stored block does not carry it.
  virtual HRESULT get_RTSDefault(VARIANT_BOOL* value) = 0;                          // 52
  virtual HRESULT put_RTSDefault(VARIANT_BOOL value) = 0;                           // 53
  virtual HRESULT GetVersion(BSTR* version) = 0;                                    // 54
  // Settings marked Line in the property table have to be put before this call; once the
  // connection is open, a put that would change one is refused.
  virtual HRESULT Open() = 0;                                                       // 55
  // The bytes come back as a BSTR that the caller frees; the HRESULT tells only whether the call
  // succeeded.
  virtual HRESULT Read(LONG count, LONG timeoutMs, BSTR* data) = 0;                 // 56
  virtual HRESULT Write(LONG count, LONG timeoutMs, BSTR data, LONG* written) = 0;  // 57
  virtual HRESULT Close() = 0;                                                      // 58
  // While listening is on, a put that changes a setting marked Listen, such as Delimiter or
  // NoOfBytes, is refused; after StopListen it is accepted again.
  virtual HRESULT StartListen() = 0;                                                // 59
  virtual HRESULT StopListen() = 0;                                                 // 60
  virtual HRESULT ClearBuffers() = 0;  // 61: discards received bytes not yet handed over
  virtual HRESULT GetBytesAvailable(LONG* count) = 0;       // 62: received bytes waiting for Read
  virtual HRESULT Configure() = 0;                          // 63
  virtual HRESULT GetErrorText(LONG code, BSTR* text) = 0;  // 64
  // Several bits can be set at once: 0x31 means CTS (0x01), DTR (0x10) and RTS (0x20).
  virtual HRESULT GetModemStatus(LONG* lines) = 0;          // 65: VornicModemLine bits
  virtual HRESULT SetDTR(VARIANT_BOOL on) = 0;              // 66
  virtual HRESULT SetRTS(VARIANT_BOOL on) = 0;              // 67
  virtual HRESULT SendBreak(LONG durationMs) = 0;           // 68
  // The code asked for arrives in *code; the HRESULT is the outcome of this query itself.
  virtual HRESULT GetLastErrorCode(LONG* code) = 0;         // 69: the code of the last failure
  // The caller owns the VARIANT and clears it, which also frees the array and its strings.
  virtual HRESULT EnumPorts(VARIANT* ports) = 0;            // 70: array of BSTR device paths
  // The last slot. A new member goes after it, as 72, so that the existing numbers stay as they
  // are.
  virtual HRESULT GetReceivedBytes(LONG* count) = 0;        // 71
};
VORNIC_DECLARE_IID(IVornic, IID_IVornic);
