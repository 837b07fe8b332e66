/*
 * Runs the life of a top-level window: building it from its description, placing and showing it,
 * running it modally, closing it and destroying it. Settings are stored in the form first and
 * passed on if a peer exists; PushState hands the stored border style to a peer. A modal run goes
 * from ShowModal to the presenter, for which RunModalForm does the work, and SetModalResult ends
 * the peer's loop. Close settles the outcome and leaves the rest to SetModalResult, Terminate,
 * Release or Hide.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <unordered_set>

#include "com/apartment.h"
#include "vcl/application.h"
#include "vcl/form_reader.h"
#include "vcl/properties.h"

namespace {

// Forms that exist, so that a deferred Release can tell whether its form is still there.
std::unordered_set<const TForm*>& LiveForms() {
  // Filled by the constructor and emptied by the destructor, so a pointer found here belongs to a
  // form that has not been destroyed.
  static std::unordered_set<const TForm*> forms;
  return forms;
}

// Puts a control before its own children, and goes into a control even when it is no tab stop
// itself. If A is a stop holding the stop A1, and B is no stop but holds the stop B1, the chain is
// A, A1, B1.
void CollectTabChain(const TWinControl& parent, std::vector<TWinControl*>& chain) {
  for (TWinControl* child : parent.TabList()) {
    if (child->TabStop()) {
      chain.push_back(child);
    }
    CollectTabChain(*child, chain);
  }
}

}  // namespace

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TForm, TWinControl>("TForm");
    c.AddProperty("Caption", StringProperty(&TForm::SetCaption));
    c.AddProperty("ClientWidth", IntProperty(&TForm::SetClientWidth));
    c.AddProperty("ClientHeight", IntProperty(&TForm::SetClientHeight));
    c.AddProperty("Position",
                  EnumProperty(&TForm::SetPosition, {{"poDesigned", poDesigned},
                                                     {"poDefault", poDefault},
                                                     {"poDefaultPosOnly", poDefaultPosOnly},
                                                     {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                     {"poScreenCenter", poScreenCenter},
                                                     {"poDesktopCenter", poDesktopCenter},
                                                     {"poMainFormCenter", poMainFormCenter},
                                                     {"poOwnerFormCenter", poOwnerFormCenter}}));
    c.AddProperty("BorderStyle", EnumProperty(&TForm::SetBorderStyle, {{"bsNone", bsNone},
                                                                       {"bsSingle", bsSingle},
                                                                       {"bsSizeable", bsSizeable},
                                                                       {"bsDialog", bsDialog}}));
    c.AddProperty("PixelsPerInch", IntProperty(&TForm::SetPixelsPerInch));
    c.AddProperty("TextHeight", IntProperty(&TForm::SetTextHeight));
    c.AddEvent("OnCreate", &TForm::OnCreate);
    c.AddEvent("OnDestroy", &TForm::OnDestroy);
    c.AddEvent("OnShow", &TForm::OnShow);
    c.AddEvent("OnHide", &TForm::OnHide);
    c.AddEvent("OnClose", &TForm::OnClose);
    c.AddEvent("OnCloseQuery", &TForm::OnCloseQuery);
    return c;
  }();
  return info;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  // These are defaults that a description can override, since it is read later, in
  // AfterConstruction. The form starts hidden, which ShowModal requires.
  StoreVisible(false);
  StoreBounds({0, 0, 320, 240});
  SetDefaultTabStop(false);
  LiveForms().insert(this);
}

TForm::~TForm() {
  Destroying();
  LiveForms().erase(this);
  DestroyWindow();
}

void TForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  const std::string_view description = WindowDescription();
  if (!description.empty()) {
    ReadComponentFromText(description, *this);
  }
  // Tested only after the description has been read, because that may be what binds OnCreate.
  if (OnCreate) {
    OnCreate(this);
  }
}

void TForm::BeforeDestruction() {
  if (OnDestroy) {
    OnDestroy(this);
  }
  TWinControl::BeforeDestruction();
}

TFrameExtents TForm::FrameExtents() const {
  if (IWidgetBackend* backend = WidgetBackend()) {
    return backend->FrameExtents();
  }
  return kHeadlessFrameExtents;
}

int TForm::ClientWidth() const {
  const TFrameExtents frame = FrameExtents();
  // An outer width smaller than the frame gives 0, not a negative width.
  return std::max(0, Width() - frame.Left - frame.Right);
}

int TForm::ClientHeight() const {
  const TFrameExtents frame = FrameExtents();
  return std::max(0, Height() - frame.Top - frame.Bottom);
}

void TForm::SetClientWidth(int width) {
  const TFrameExtents frame = FrameExtents();
  // With a frame of 4 on the left and 4 on the right, a client width of 312 makes an outer width
  // of 320.
  SetWidth(width + frame.Left + frame.Right);
}

void TForm::SetClientHeight(int height) {
  const TFrameExtents frame = FrameExtents();
  SetHeight(height + frame.Top + frame.Bottom);
}

void TForm::SetVisible(bool visible) {
  if (visible == Visible()) {
    return;
  }
  if (visible) {
    // Placing comes before the base class makes the form visible, so that it does not appear at
    // its old position first.
    PlaceByPosition();
  }
  TWinControl::SetVisible(visible);
  if (visible) {
    BuildWindow();
  }
  // While the form is loading, a change of visibility fires neither OnShow nor OnHide.
  if (IsLoading()) {
    return;
  }
  if (visible && OnShow) {
    OnShow(this);
  } else if (!visible && OnHide) {
    OnHide(this);
  }
}

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) {
    OnCloseQuery(this, canClose);
  }
  if (!canClose) {
    return;
  }
  // OnClose is not asked for a modal form: the result ends the loop, and ShowModal hides the form
  // afterwards.
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  const bool isMain = Application != nullptr && Application->MainForm() == this;
  TCloseAction action = isMain ? caFree : caHide;
  if (OnClose) {
    OnClose(this, action);
  }
  if (action == caNone) {
    return;
  }
  // For the main form every action except caNone ends the application, even if OnClose changed it
  // to caHide.
  if (isMain) {
    Application->Terminate();
  } else if (action == caFree) {
    Release();
  } else {
    Hide();
  }
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) {
    throw EComponentError("Cannot make a visible window modal");
  }
  modal_ = true;
  // Cleared so that the result of an earlier modal run cannot be taken for this one.
  modalResult_ = mrNone;
  TModalResult result = mrNone;
  try {
    result = Presenter().ShowModal(*this);
  } catch (...) {
    // The flag is reset on failure too; otherwise the next ShowModal would be refused.
    modal_ = false;
    Hide();
    throw;
  }
  modal_ = false;
  Hide();
  // The presenter's result comes first, then the one stored by SetModalResult, then mrCancel, so
  // the caller does not get mrNone.
  if (result == mrNone) {
    result = modalResult_ != mrNone ? modalResult_ : mrCancel;
  }
  modalResult_ = result;
  return result;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (modal_ && result != mrNone) {
    if (auto* peer = PeerAs<IFormPeer>()) {
      peer->EndModal();
    }
  }
}

void TForm::Release() {
  Hide();
  if (Application == nullptr || Application->Apartment() == nullptr) {
    return;  // nothing runs later: the owner destroys it with the rest
  }
  // The owner may destroy the form before this runs, so the pointer is only looked up in LiveForms
  // and is not followed unless it is found.
  Application->Apartment()->Post([form = this] {
    if (LiveForms().count(form) != 0) {
      const_cast<TForm*>(form)->Free();
    }
  });
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  if (auto* peer = PeerAs<IFormPeer>()) {
    peer->SetBorderStyle(style);
  }
}

void TForm::SetPixelsPerInch(int pixelsPerInch) {
  // Nothing is stored; the value is only checked.
  if (pixelsPerInch != 96) {
    throw EComponentError("PixelsPerInch is " + std::to_string(pixelsPerInch) +
                          "; layouts are made at 96");
  }
}

std::vector<TWinControl*> TForm::TabChain() const {
  std::vector<TWinControl*> chain;
  CollectTabChain(*this, chain);
  return chain;
}

void TForm::PushTabChain() const {
  auto* peer = PeerAs<IFormPeer>();
  // Nothing is sent before the form has a peer or once its destruction has begun. Controls without
  // a peer are left out below, as the order is passed as peers.
  if (peer == nullptr || IsDestroying()) {
    return;
  }
  std::vector<IControlPeer*> order;
  for (TWinControl* control : TabChain()) {
    if (control->Peer() != nullptr) {
      order.push_back(control->Peer());
    }
  }
  peer->SetTabChain(order);
}

std::unique_ptr<IControlPeer> TForm::CreatePeer(IWidgetBackend& backend, IControlPeer*) {
  return backend.CreateFormPeer(Events());
}

void TForm::PushState(IControlPeer& peer) {
  TWinControl::PushState(peer);
  static_cast<IFormPeer&>(peer).SetBorderStyle(borderStyle_);
}

// Picks an area to centre in and leaves the bounds alone if there is none. poOwnerFormCenter turns
// to the main form when the owner is no form, and a form that would be centred on itself uses the
// desktop. On a 1920 by 1080 desktop starting at 0, 0, a 320 by 240 form goes to 800, 420.
void TForm::PlaceByPosition() {
  const TForm* around = nullptr;
  if (position_ == poOwnerFormCenter) {
    around = dynamic_cast<const TForm*>(Owner());
  }
  if ((position_ == poMainFormCenter || (position_ == poOwnerFormCenter && around == nullptr)) &&
      Application != nullptr) {
    around = Application->MainForm();
  }
  TBounds area;
  if (around != nullptr && around != this) {
    area = {around->Left(), around->Top(), around->Width(), around->Height()};
  } else if (position_ != poDesigned && position_ != poDefault && position_ != poDefaultPosOnly &&
             position_ != poDefaultSizeOnly && WidgetBackend() != nullptr) {
    area = WidgetBackend()->DesktopBounds();
  }
  if (area.Width <= 0 || area.Height <= 0) {
    return;
  }
  SetBounds(area.Left + (area.Width - Width()) / 2, area.Top + (area.Height - Height()) / 2,
            Width(), Height());
}

TModalResult RunModalForm(TForm& form) {
  form.PlaceByPosition();
  form.HandleNeeded();
  auto* peer = form.PeerAs<IFormPeer>();
  if (peer == nullptr) {
    return mrCancel;
  }
  // StoreVisible does not go through SetVisible, so this function places the form, gets its window
  // and fires OnShow itself.
  form.StoreVisible(true);
  if (form.OnShow) {
    form.OnShow(&form);
  }
  peer->RunModal();
  return form.ModalResult() != mrNone ? form.ModalResult() : mrCancel;
}
