// The numbers of the connector control's contract: class and interface IDs, the member
// numbers of its properties, methods and events, and the values some members carry. The
// control and the window both build on them, and depend on the component model only.
#pragma once

#include "VORNIC2Lib_TLB/VornicProperties.h"
#include "com/dispatch.h"

// {126C289A-607B-4251-BF31-1555A5951948}
inline constexpr CLSID CLSID_Vornic{
    0x126C289A, 0x607B, 0x4251, {0xBF, 0x31, 0x15, 0x55, 0xA5, 0x95, 0x19, 0x48}};
// {3891E81E-BA6A-4229-BE1F-C4C943DB801D}
inline constexpr IID IID_IVornic{
    0x3891E81E, 0xBA6A, 0x4229, {0xBE, 0x1F, 0xC4, 0xC9, 0x43, 0xDB, 0x80, 0x1D}};
// {64C80236-009D-4B0F-829B-FA5CC7184A60}
inline constexpr IID DIID_IVornicEvents{
    0x64C80236, 0x009D, 0x4B0F, {0x82, 0x9B, 0xFA, 0x5C, 0xC7, 0x18, 0x4A, 0x60}};

// Property member numbers, from the property table.
namespace VornicDispId {
#define VORNIC_DISPID(Name, id, ...) inline constexpr DISPID Name = id;
VORNIC_PROPERTIES(VORNIC_DISPID, VORNIC_DISPID)
#undef VORNIC_DISPID
}  // namespace VornicDispId

// Method member numbers, for late-bound callers.
namespace VornicMethodId {
inline constexpr DISPID AboutBox = -552;  // the usual number of an about box
inline constexpr DISPID Open = 101;
inline constexpr DISPID Read = 102;
inline constexpr DISPID Write = 103;
inline constexpr DISPID Close = 104;
inline constexpr DISPID StartListen = 105;
inline constexpr DISPID StopListen = 106;
inline constexpr DISPID ClearBuffers = 107;
inline constexpr DISPID GetBytesAvailable = 108;
inline constexpr DISPID Configure = 109;
inline constexpr DISPID GetErrorText = 110;
inline constexpr DISPID GetModemStatus = 111;
inline constexpr DISPID SetDTR = 112;
inline constexpr DISPID SetRTS = 113;
inline constexpr DISPID SendBreak = 114;
inline constexpr DISPID GetLastErrorCode = 115;
inline constexpr DISPID EnumPorts = 116;
inline constexpr DISPID GetReceivedBytes = 117;
inline constexpr DISPID GetStatusText = 118;
inline constexpr DISPID GetVersion = 119;
}  // namespace VornicMethodId

// Event member numbers on DIID_IVornicEvents, with the arguments each event passes to
// the sink's Invoke.
namespace VornicEventId {
inline constexpr DISPID OnData = 1;          // (BSTR Data)
inline constexpr DISPID OnClose = 2;         // ()
inline constexpr DISPID OnError = 3;         // (LONG hr)
inline constexpr DISPID OnStatusChange = 4;  // (VARIANT vStates: array of LONG codes)
}  // namespace VornicEventId

// The value of IOType.
enum TxIOType : LONG {
  ioTcpClient = 1,
  ioTcpServer = 2,
  ioSerial = 3,
};

// Bits of GetModemStatus.
namespace VornicModemLine {
inline constexpr LONG CTS = 0x01;
inline constexpr LONG DSR = 0x02;
inline constexpr LONG RI = 0x04;
inline constexpr LONG DCD = 0x08;
inline constexpr LONG DTR = 0x10;
inline constexpr LONG RTS = 0x20;
}  // namespace VornicModemLine
