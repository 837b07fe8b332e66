// What a control and its host need to embed the control in a window: the client site the
// host offers, and a deliberate subset of IOleObject for showing the control in place inside
// a native parent window and moving it there. Slots the host never calls (monikers, data
// advise, clipboard, verbs enumeration) are left out; this is our own binary layout.
#pragma once

#include "unknown.h"

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;

  friend constexpr bool operator==(const RECT&, const RECT&) = default;
};
struct SIZE {
  LONG cx;
  LONG cy;

  friend constexpr bool operator==(const SIZE&, const SIZE&) = default;
};
using SIZEL = SIZE;
struct POINT {
  LONG x;
  LONG y;

  friend constexpr bool operator==(const POINT&, const POINT&) = default;
};

constexpr LONG RectWidth(const RECT& r) {
  return r.right - r.left;
}
constexpr LONG RectHeight(const RECT& r) {
  return r.bottom - r.top;
}

// A native window, opaque here: the toolkit layer maps it to and from its widgets.
struct HWND__;
using HWND = HWND__*;

struct IMoniker;       // not provided: sites answer E_NOTIMPL
struct IOleContainer;  // not provided: sites answer E_NOINTERFACE

// {00000118-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleClientSite{
    0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000112-0000-0000-C000-000000000046}
inline constexpr IID IID_IOleObject{
    0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr DWORD OLEGETMONIKER_ONLYIFTHERE = 1;
inline constexpr DWORD OLEWHICHMK_CONTAINER = 1;
inline constexpr DWORD OLEWHICHMK_OBJREL = 2;
inline constexpr DWORD OLEWHICHMK_OBJFULL = 3;

// The host's side of an embedding, through which the control talks to its container.
struct IOleClientSite : IUnknown {
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};
VORNIC_DECLARE_IID(IOleClientSite, IID_IOleClientSite);

inline constexpr LONG OLEIVERB_PRIMARY = 0;
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_OPEN = -2;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

inline constexpr DWORD DVASPECT_CONTENT = 1;

inline constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
inline constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// The control's side: the host gives it a site, names, a size, and then a verb that shows it
// in place inside `parent` at `position` (in the parent's coordinates).
struct IOleObject : IUnknown {
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  // The site given last, AddRef'd, or null.
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
  // Leaves the running state: deactivates, destroys the control's windows, and with
  // OLECLOSE_SAVEIFDIRTY asks the site to save first.
  virtual HRESULT Close(DWORD saveOption) = 0;
  // OLEIVERB_SHOW and OLEIVERB_INPLACEACTIVATE show the control inside `parent`;
  // OLEIVERB_HIDE hides it. A verb the control does not know gives E_NOTIMPL.
  virtual HRESULT DoVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // The control's size for aspect DVASPECT_CONTENT, in pixels (not the usual hundredths of
  // a millimetre: every host here is a widget toolkit that lays out in pixels).
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  // Moves an active control within its parent; OLE_E_NOTRUNNING before activation.
  virtual HRESULT SetObjectRects(const RECT* position) = 0;
};
VORNIC_DECLARE_IID(IOleObject, IID_IOleObject);
