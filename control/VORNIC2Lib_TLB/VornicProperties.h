// The connector control's properties, each described once, in member-number order. The
// contract takes the member numbers from here (VornicDispId); the control derives its
// settings, their checks, its property accessors, its late-bound member table and its stored
// block from the same rows. Adding a property means a row here, its slots in IVornic and
// its accessors in the wrapper.
//
//   VORNIC_PROPERTIES(SETTING, STATE) calls
//     SETTING(Name, DISPID, Type, field, initial, Fixed, Stored, check) for a setting and
//     STATE(Name, DISPID, Type) for a read-only property that reports the control's state.
//
//   Type     the type of the IVornic slots: LONG, BSTR (a text) or VARIANT_BOOL.
//   field    the member of the control's settings that holds the value,
//   initial  its value in a fresh control (the shipped stored state holds the same).
//   Fixed    Line: the open connection uses it, so it changes only while closed;
//            Listen: it changes while open, but not while listening.
//   Stored   Stored: an entry of the stored block, in the order of the rows;
//            NotStored: the block does not carry it.
//   check    the control's check of a new value; it throws on a value that is refused.
#pragma once

// clang-format off
#define VORNIC_PROPERTIES(SETTING, STATE)                                                                          \
  SETTING(IOType,           1,  LONG,         ioType,           3,             Line,   Stored,    CheckIOType)     \
  SETTING(Device,           2,  BSTR,         device,           u"COM1",       Line,   Stored,    CheckDevice)     \
  SETTING(Baud,             3,  BSTR,         baud,             u"9600",       Line,   Stored,    ParseBaud)       \
  SETTING(Data,             4,  BSTR,         data,             u"8",          Line,   Stored,    ParseData)       \
  SETTING(Stop,             5,  BSTR,         stop,             u"1",          Line,   Stored,    ParseStop)       \
  SETTING(Parity,           6,  BSTR,         parity,           u"N",          Line,   Stored,    ParseParity)     \
  SETTING(Host,             8,  BSTR,         host,             u"",           Line,   Stored,    CheckHost)       \
  SETTING(Service,          9,  BSTR,         service,          u"",           Line,   Stored,    ParseService)    \
  SETTING(XOnXOff,          17, VARIANT_BOOL, xonXoff,          false,         Line,   Stored,    AnyBool)         \
  SETTING(RTSCTS,           18, VARIANT_BOOL, rtsCts,           false,         Line,   Stored,    AnyBool)         \
  SETTING(DTRDSR,           19, VARIANT_BOOL, dtrDsr,           false,         Line,   Stored,    AnyBool)         \
  SETTING(NoOfBytes,        20, LONG,         noOfBytes,        100,           Listen, Stored,    CheckNoOfBytes)  \
  SETTING(Timeout,          21, LONG,         timeout,          1000,          Listen, Stored,    CheckTimeout)    \
  SETTING(Timeout_Infinite, 22, VARIANT_BOOL, timeoutInfinite,  false,         Listen, Stored,    AnyBool)         \
  SETTING(Delimiter,        23, BSTR,         delimiter,        u"\\x0d\\x0a", Listen, Stored,    DecodeDelimiter) \
  SETTING(UseDelimiter,     24, VARIANT_BOOL, useDelimiter,     false,         Listen, Stored,    AnyBool)         \
  SETTING(IncludeDelimiter, 26, VARIANT_BOOL, includeDelimiter, false,         Listen, Stored,    AnyBool)         \
  SETTING(SendKeyStrokes,   28, VARIANT_BOOL, sendKeyStrokes,   false,         Listen, Stored,    AnyBool)         \
  SETTING(Prefix,           31, BSTR,         prefix,           u"",           Listen, Stored,    DecodePrefix)    \
  SETTING(Postfix,          32, BSTR,         postfix,          u"",           Listen, Stored,    DecodePostfix)   \
  STATE(  IsOpen,           34, VARIANT_BOOL)                                                                      \
  SETTING(DTRDefault,       42, VARIANT_BOOL, dtrDefault,       false,         Line,   Stored,    AnyBool)         \
  SETTING(RTSDefault,       43, VARIANT_BOOL, rtsDefault,       false,         Line,   NotStored, AnyBool)
// clang-format on
