// Embedding: the client site, and activation in place, where the control shows its icon.
#include "component/dialogs/inplace_view.h"
#include "component/vornic.h"

namespace connector {

HRESULT TVornic::SetClientSite(IOleClientSite* site) {
  return Guard([&] {
    site_ = ComPtr<IOleClientSite>(site);
    return S_OK;
  });
}

HRESULT TVornic::GetClientSite(IOleClientSite** site) {
  return Guard([&] {
    if (site == nullptr) {
      return E_POINTER;
    }
    *site = ComPtr<IOleClientSite>(site_).Detach();
    return S_OK;
  });
}

HRESULT TVornic::SetHostNames(LPCOLESTR, LPCOLESTR) {
  return Guard([&] { return S_OK; });
}

HRESULT TVornic::Close(DWORD saveOption) {
  return Guard([&] {
    view_.reset();
    active_ = false;
    if (saveOption == OLECLOSE_SAVEIFDIRTY && dirty_ && site_) {
      site_->SaveObject();
    }
    return S_OK;
  });
}

HRESULT TVornic::DoVerb(LONG verb, IOleClientSite* site, HWND parent, const RECT* position) {
  return Guard([&] {
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
      case OLEIVERB_UIACTIVATE:
        break;
      case OLEIVERB_HIDE:
        if (view_) {
          view_->SetVisible(false);
        }
        return S_OK;
      default:
        return E_NOTIMPL;
    }
    if (position == nullptr || position->right < position->left ||
        position->bottom < position->top) {
      return OLE_E_INVALIDRECT;
    }
    if (site != nullptr && !site_) {
      site_ = ComPtr<IOleClientSite>(site);
    }
    // Without a window (a host with no widget backend) there is nothing to draw into; the
    // control is active all the same.
    if (parent != nullptr) {
      if (!view_) {
        view_ = std::make_unique<TInPlaceView>(parent, *position);
      } else {
        view_->Move(*position);
      }
      view_->SetVisible(true);
    }
    active_ = true;
    if (site_) {
      site_->ShowObject();
    }
    return S_OK;
  });
}

HRESULT TVornic::GetUserClassID(CLSID* clsid) {
  return GetClassID(clsid);
}

HRESULT TVornic::SetExtent(DWORD aspect, SIZEL* size) {
  return Guard([&] {
    if (size == nullptr) {
      return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
      return E_INVALIDARG;
    }
    extent_ = *size;
    return S_OK;
  });
}

HRESULT TVornic::GetExtent(DWORD aspect, SIZEL* size) {
  return Guard([&] {
    if (size == nullptr) {
      return E_POINTER;
    }
    if (aspect != DVASPECT_CONTENT) {
      return E_INVALIDARG;
    }
    *size = extent_;
    return S_OK;
  });
}

HRESULT TVornic::GetMiscStatus(DWORD aspect, DWORD* status) {
  return Guard([&] {
    if (status == nullptr) {
      return E_POINTER;
    }
    (void)aspect;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
              OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
    return S_OK;
  });
}

HRESULT TVornic::SetObjectRects(const RECT* position) {
  return Guard([&] {
    if (position == nullptr) {
      return E_POINTER;
    }
    if (!active_) {
      return OLE_E_NOTRUNNING;
    }
    if (view_) {
      view_->Move(*position);
    }
    return S_OK;
  });
}

}  // namespace connector
