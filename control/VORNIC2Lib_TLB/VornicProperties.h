// The connector control's properties, each described once, in member-number order. The
// contract takes the member numbers from here (VornicDispId); the control derives its
// settings, their checks, its property accessors, its late-bound member table, its stored
// block and the words its texts name a setting by from the same rows. Adding a property
// means a row here, its slots in IVornic and its accessors in the wrapper.
//
//   VORNIC_PROPERTIES(SETTING, STATE) calls
//     SETTING(Name, DISPID, Type, field, initial, Fixed, Stored, check, words) for a
//     setting, and STATE(Name, DISPID, Type) for a read-only property that reports the
//     control's state.
//
//   Type     the type of the IVornic slots: LONG, BSTR (a text) or VARIANT_BOOL.
//   field    the member of the control's settings that holds the value,
//   initial  its value in a fresh control (the shipped stored state holds the same).
//   Fixed    Line: the open connection uses it, so it changes only while closed;
//            Listen: it changes while open, but not while listening.
//   Stored   Stored: an entry of the stored block, in the order of the rows;
//            NotStored: the block does not carry it.
//   check    the control's check of a new value; it throws on a value that is refused.
//   words    what a text calls the setting, as it reads inside a sentence ("the baud rate").
#pragma once

// clang-format off
#define VORNIC_PROPERTIES(SETTING, STATE)                                                                                                                 \
  SETTING(IOType,           1,  LONG,         ioType,           3,             Line,   Stored,    CheckIOType,     "the connection type")                 \
  SETTING(Device,           2,  BSTR,         device,           u"COM1",       Line,   Stored,    CheckDevice,     "the device")                          \
  SETTING(Baud,             3,  BSTR,         baud,             u"9600",       Line,   Stored,    ParseBaud,       "the baud rate")                       \
  SETTING(Data,             4,  BSTR,         data,             u"8",          Line,   Stored,    ParseData,       "the number of data bits")             \
  SETTING(Stop,             5,  BSTR,         stop,             u"1",          Line,   Stored,    ParseStop,       "the number of stop bits")             \
  SETTING(Parity,           6,  BSTR,         parity,           u"N",          Line,   Stored,    ParseParity,     "the parity")                          \
  SETTING(Host,             8,  BSTR,         host,             u"",           Line,   Stored,    CheckHost,       "the host")                            \
  SETTING(Service,          9,  BSTR,         service,          u"",           Line,   Stored,    ParseService,    "the service")                         \
  SETTING(XOnXOff,          17, VARIANT_BOOL, xonXoff,          false,         Line,   Stored,    AnyBool,         "the XON/XOFF handshake")              \
  SETTING(RTSCTS,           18, VARIANT_BOOL, rtsCts,           false,         Line,   Stored,    AnyBool,         "the RTS/CTS handshake")               \
  SETTING(DTRDSR,           19, VARIANT_BOOL, dtrDsr,           false,         Line,   Stored,    AnyBool,         "the DTR/DSR handshake")               \
  SETTING(NoOfBytes,        20, LONG,         noOfBytes,        100,           Listen, Stored,    CheckNoOfBytes,  "the number of bytes per event")       \
  SETTING(Timeout,          21, LONG,         timeout,          1000,          Listen, Stored,    CheckTimeout,    "the time-out")                        \
  SETTING(Timeout_Infinite, 22, VARIANT_BOOL, timeoutInfinite,  false,         Listen, Stored,    AnyBool,         "the endless time-out")                \
  SETTING(Delimiter,        23, BSTR,         delimiter,        u"\\x0d\\x0a", Listen, Stored,    DecodeDelimiter, "the delimiter")                       \
  SETTING(UseDelimiter,     24, VARIANT_BOOL, useDelimiter,     false,         Listen, Stored,    AnyBool,         "cutting at the delimiter")            \
  SETTING(IncludeDelimiter, 26, VARIANT_BOOL, includeDelimiter, false,         Listen, Stored,    AnyBool,         "keeping the delimiter")               \
  SETTING(SendKeyStrokes,   28, VARIANT_BOOL, sendKeyStrokes,   false,         Listen, Stored,    AnyBool,         "typing received data as keystrokes")  \
  SETTING(Prefix,           31, BSTR,         prefix,           u"",           Listen, Stored,    DecodePrefix,    "the prefix")                          \
  SETTING(Postfix,          32, BSTR,         postfix,          u"",           Listen, Stored,    DecodePostfix,   "the postfix")                         \
  STATE(  IsOpen,           34, VARIANT_BOOL)                                                                                                             \
  SETTING(DTRDefault,       42, VARIANT_BOOL, dtrDefault,       false,         Line,   Stored,    AnyBool,         "DTR at open")                         \
  SETTING(RTSDefault,       43, VARIANT_BOOL, rtsDefault,       false,         Line,   NotStored, AnyBool,         "RTS at open")
// clang-format on
