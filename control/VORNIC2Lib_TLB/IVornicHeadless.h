// What a host without the configuration dialog takes from the control in its place: the
// dialog's port list with its labels, the device resolution Open uses, the dialog's
// reconnect and recording switches, and the escape notation of its Delimiter field for data to
// send. A second interface of the same object, found with QueryInterface; it depends on the
// component model only.
#pragma once

#include "com/bstr.h"
#include "com/unknown.h"
#include "com/variant.h"

// {0EEE02D1-196F-42DB-A35F-EB2B3EFA0B8C}
inline constexpr IID IID_IVornicHeadless{
    0x0EEE02D1, 0x196F, 0x42DB, {0xA3, 0x5F, 0xEB, 0x2B, 0x3E, 0xFA, 0x0B, 0x8C}};

// Where the target of a device name came from.
enum TxDeviceOrigin : LONG {
  doAsGiven = 0,   // a path or a remote port's URL, used as it is
  doVariable = 1,  // a VORNIC_DEVICE_COMn variable; `where` names it
  doMapFile = 2,   // the devices file; `where` is its path
  doDefault = 3,   // COMn that nothing maps: /dev/ttyS{n-1}
};

// The fields of one problem that ListDeviceMap gives, in this order.
enum TxDeviceMapProblemField : LONG {
  dmfName = 0,      // BSTR: the COMn name it is a problem for; empty when that cannot be told
  dmfWhere = 1,     // BSTR: the devices file's path, or "The variable VORNIC_DEVICE_COMn"
  dmfLine = 2,      // I4: the line, from 1; 0 for a variable or the file as a whole
  dmfReason = 3,    // BSTR: what is wrong, quoting at most a short piece of the line
  dmfText = 4,      // BSTR: the place and the reason in one sentence, as errors name them
  dmfInTheWay = 5,  // BOOL: whether this is what refuses the name asked about
  dmfCount = 6,
};

struct IVornicHeadless : IUnknown {
  // The ports the configuration dialog lists, in its order, as two arrays of BSTR of one
  // length: what to put into Device, and what the list shows for it. `root` is the folder
  // under which the system's /dev and /sys are looked for; empty or null for this system's.
  virtual HRESULT ListPorts(BSTR root, VARIANT* devices, VARIANT* labels) = 0;
  // What a device name stands for as Open resolves it, and where that came from. A name or
  // mapping that is refused fails as Open would, with the control's code and text.
  virtual HRESULT ResolveDevice(BSTR name, BSTR* target, LONG* origin, BSTR* where) = 0;
  // The dialog's reconnect switch: whether a lost link is waited for and taken up again.
  // It changes only while the connection is closed.
  virtual HRESULT get_Reconnect(VARIANT_BOOL* on) = 0;
  virtual HRESULT put_Reconnect(VARIANT_BOOL on) = 0;
  // The bytes that `text` in the escape notation of Delimiter stands for (\x0d, \r, \\), one
  // character a byte as Write takes them. A malformed text fails as such a Delimiter would.
  virtual HRESULT DecodeEscapes(BSTR text, BSTR* bytes) = 0;
  // The dialog's recording switch and file: the path the session is recorded to (pcapng,
  // see the README's "Record and replay"), empty while recording is off. It changes only
  // while the connection is closed.
  virtual HRESULT get_CapturePath(BSTR* path) = 0;
  virtual HRESULT put_CapturePath(BSTR path) = 0;
  // What the VORNIC_DEVICE_COMn variables and the devices file say, read as the port list
  // reads them: `names`, the COMn names they map (an array of BSTR, in number order), and
  // `problems`, every line or variable that maps nothing and the file itself when it cannot
  // be read (an array of VARIANT, each an array of VARIANT of dmfCount fields). A problem is
  // marked dmfInTheWay when it is the one for which `name` is refused as Open would refuse
  // it; `name` may be empty.
  virtual HRESULT ListDeviceMap(BSTR name, VARIANT* names, VARIANT* problems) = 0;
  // The TCP port a server listens on while the connection is open, also the one the system
  // chose when Service is 0; -1 when no TCP server is open.
  virtual HRESULT get_ServerPort(LONG* port) = 0;
};
VORNIC_DECLARE_IID(IVornicHeadless, IID_IVornicHeadless);
