/*
 * Keeps each control's state in the object itself and copies it to a native peer while one exists.
 * Setters store the value first and then push it; BuildWindow creates the peer and pushes the
 * whole state, and DestroyWindow drops the peer but keeps the state, so a window can be rebuilt
 * after a move. Input travels the other way: the Peer methods call the virtual User methods inside
 * Guarded. Fonts and colours flow down the parent chain to children that still follow their
 * parent. SetParent ties this together, because it relinks the child lists, inherits the look and
 * rebuilds the window.
 */
#include "vcl/controls.h"

#include <algorithm>
#include <unordered_map>

#include "vcl/application.h"
#include "vcl/forms.h"
#include "vcl/properties.h"

namespace {

// Holds the handles of built windows: BuildWindow adds an entry, DestroyWindow erases it and
// FindControl looks it up. The pointers do not own the controls.
std::unordered_map<HWND, TWinControl*>& HandleMap() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// Runs a reaction to user input; what escapes goes to the default error box, because the
// backend's loop called us and must not see an exception.
template <class F>
void Guarded(F&& reaction) {
  try {
    reaction();
  } catch (...) {
    HandleUncaughtException(std::current_exception());
  }
}

}  // namespace

// ---- TFont

void TFont::SetName(std::string_view name) {
  if (data_.Name != name) {
    data_.Name = std::string(name);
    Changed();
  }
}
void TFont::SetHeight(int height) {
  if (data_.Height != height) {
    data_.Height = height;
    Changed();
  }
}
int TFont::Size() const {
  // Integer division truncates: Height -11 gives 11 * 72 / 96 = 792 / 96 = 8. A positive Height
  // gives a negative result.
  return -data_.Height * 72 / 96;
}
void TFont::SetSize(int points) {
  // The 36 is half the divisor, so the quotient rounds to the nearest pixel: 8 points give -(768 +
  // 36) / 72 = -11, where plain truncation would give -10.
  SetHeight(-(points * 96 + 36) / 72);
}
void TFont::SetColor(TColor color) {
  if (data_.Color != color) {
    data_.Color = color;
    Changed();
  }
}
void TFont::SetCharset(TFontCharset charset) {
  if (data_.Charset != charset) {
    data_.Charset = charset;
    Changed();
  }
}
void TFont::SetStyle(TFontStyles style) {
  if (data_.Style != style) {
    data_.Style = style;
    Changed();
  }
}
// Calls Changed even when the data is equal, so the control stops following its parent's font in
// every case. The single setters do so only when their value differs.
void TFont::Assign(const TFontData& data) {
  data_ = data;
  Changed();
}
void TFont::Changed() {
  owner_.FontChanged(false);
}

// ---- TControl

const TClassInfo& TControl::StaticClass() {
  // Built once, on the first call. Of asks TComponent for its StaticClass, so the parent's
  // information exists before this one points to it.
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TControl, TComponent>("TControl");
    c.AddProperty("Left", IntProperty(&TControl::SetLeft));
    c.AddProperty("Top", IntProperty(&TControl::SetTop));
    c.AddProperty("Width", IntProperty(&TControl::SetWidth));
    c.AddProperty("Height", IntProperty(&TControl::SetHeight));
    c.AddProperty("Enabled", BoolProperty(&TControl::SetEnabled));
    c.AddProperty("Visible", BoolProperty(&TControl::SetVisible));
    c.AddProperty("Color", ColorProperty(&TControl::SetColor));
    c.AddProperty("ParentColor", BoolProperty(&TControl::SetParentColor));
    c.AddProperty("ParentFont", BoolProperty(&TControl::SetParentFont));
    // The font's setters belong to TFont and not to the control, so these dotted names need their
    // own lambdas to reach through Font().
    c.AddProperty("Font.Name", [](TComponent& comp, const TPropValue& v) {
      dynamic_cast<TControl&>(comp).Font().SetName(PropString(v));
    });
    c.AddProperty("Font.Height", [](TComponent& comp, const TPropValue& v) {
      dynamic_cast<TControl&>(comp).Font().SetHeight(PropInt(v));
    });
    c.AddProperty("Font.Color", [](TComponent& comp, const TPropValue& v) {
      dynamic_cast<TControl&>(comp).Font().SetColor(PropColor(v));
    });
    c.AddProperty("Font.Charset", [](TComponent& comp, const TPropValue& v) {
      TFontCharset charset = DEFAULT_CHARSET;
      if (v.Kind == TPropValue::vkInteger) {
        const int n = PropInt(v);
        // Checked before the cast, so that a number such as 256 is reported instead of being
        // converted to some other character set.
        if (n < 0 || n > 255) {
          throw Exception("a character set is a number from 0 to 255, not " + std::to_string(n));
        }
        charset = static_cast<TFontCharset>(n);
      } else {
        charset = PropEnum<TFontCharset>(v, {{"ANSI_CHARSET", ANSI_CHARSET},
                                             {"DEFAULT_CHARSET", DEFAULT_CHARSET},
                                             {"SYMBOL_CHARSET", SYMBOL_CHARSET},
                                             {"OEM_CHARSET", OEM_CHARSET}});
      }
      dynamic_cast<TControl&>(comp).Font().SetCharset(charset);
    });
    c.AddProperty("Font.Style", [](TComponent& comp, const TPropValue& v) {
      dynamic_cast<TControl&>(comp).Font().SetStyle(PropSet(v, {{"fsBold", fsBold},
                                                                {"fsItalic", fsItalic},
                                                                {"fsUnderline", fsUnderline},
                                                                {"fsStrikeOut", fsStrikeOut}}));
    });
    return c;
  }();
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Comes first because BuildWindow refuses to work once IsDestroying is true. SetParent(nullptr)
  // then takes the control out of its parent's lists, which would otherwise keep a dangling
  // pointer.
  Destroying();
  DestroyWindow();
  SetParent(nullptr);
}

void TControl::SetLeft(int left) {
  // The four edge setters go through the virtual SetBounds, so an override sees those changes too.
  SetBounds(left, bounds_.Top, bounds_.Width, bounds_.Height);
}
void TControl::SetTop(int top) {
  SetBounds(bounds_.Left, top, bounds_.Width, bounds_.Height);
}
void TControl::SetWidth(int width) {
  SetBounds(bounds_.Left, bounds_.Top, width, bounds_.Height);
}
void TControl::SetHeight(int height) {
  SetBounds(bounds_.Left, bounds_.Top, bounds_.Width, height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes become 0, while Left and Top may be negative. The comparison uses the clamped
  // values, so a width of -5 on a control already 0 wide changes nothing.
  const TBounds bounds{left, top, std::max(width, 0), std::max(height, 0)};
  if (bounds == bounds_) {
    return;
  }
  bounds_ = bounds;
  PushBounds();
}

void TControl::PushBounds() const {
  if (peer_) {
    peer_->SetBounds(bounds_);
  }
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) {
    return;
  }
  enabled_ = enabled;
  if (peer_) {
    peer_->SetEnabled(enabled);
  }
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) {
    return;
  }
  visible_ = visible;
  if (peer_) {
    peer_->SetVisible(visible);
  }
}

bool TControl::Showing() const {
  if (!visible_) {
    return false;
  }
  // A visible control at the top of the chain shows only if it is a top-level window; one that
  // merely lacks a parent does not.
  return parent_ == nullptr ? IsTopLevel() : parent_->Showing();
}

void TControl::SetText(std::string_view text) {
  if (text_ == text) {
    return;
  }
  text_ = std::string(text);
  // PushText sends text_, so the new text must be stored before this. TextChanged comes last and
  // finds the peer already updated.
  PushText();
  TextChanged();
}

void TControl::PushText() const {
  if (peer_) {
    peer_->SetText(text_);
  }
}

void TControl::SetParentFont(bool parentFont) {
  parentFont_ = parentFont;
  // Without a parent only the flag is set, and SetParent copies the font later. Turning the flag
  // off keeps the current font.
  if (parentFont && parent_ != nullptr) {
    ParentFontChanged(parent_->font_.data_);
  }
}

// Works with ParentFontChanged to carry a font down the tree. A child with its own font is
// skipped, and with it everything below that child.
void TControl::FontChanged(bool byParent) {
  if (!byParent) {
    parentFont_ = false;
  }
  if (peer_) {
    peer_->SetFont(font_.data_);
  }
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    for (TControl* child : win->controls_) {
      if (child->parentFont_) {
        child->ParentFontChanged(font_.data_);
      }
    }
  }
}

void TControl::ParentFontChanged(const TFontData& font) {
  if (font_.data_ == font) {
    return;
  }
  font_.data_ = font;
  FontChanged(true);
}

void TControl::SetColor(TColor color) {
  // Cleared before the comparison, so that assigning the colour the control already has still
  // makes it the control's own.
  parentColor_ = false;
  if (color_ == color) {
    return;
  }
  color_ = color;
  if (peer_) {
    peer_->SetColor(color);
  }
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    for (TControl* child : win->controls_) {
      if (child->parentColor_) {
        child->ParentColorChanged(color);
      }
    }
  }
}

void TControl::ParentColorChanged(TColor color) {
  SetColor(color);
  // SetColor has just cleared the flag, so it must be set again afterwards for the control to keep
  // following its parent.
  parentColor_ = true;
}

void TControl::SetParentColor(bool parentColor) {
  parentColor_ = parentColor;
  if (parentColor && parent_ != nullptr) {
    ParentColorChanged(parent_->color_);
  }
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) {
    return;
  }
  if (parent != nullptr) {
    // Climbs from the new parent to the top, which also catches a control given itself as parent.
    // It throws before anything is changed; a cycle would make Showing and ParentForm run without
    // end.
    for (const TControl* p = parent; p != nullptr; p = p->parent_) {
      if (p == this) {
        throw EComponentError("A control cannot be its own parent");
      }
    }
  }
  // The window goes while the old parent is still linked, since its peer was created under that
  // parent's peer.
  DestroyWindow();
  if (parent_ != nullptr) {
    parent_->RemoveControl(this);
  }
  // Must be set before InsertControl, which may apply a waiting tab order through SetTabOrder, and
  // that reads Parent(). Font and colour are inherited before BuildWindow so that PushState sends
  // the final values.
  parent_ = parent;
  if (parent_ == nullptr) {
    return;
  }
  parent_->InsertControl(this);
  if (parentFont_) {
    ParentFontChanged(parent_->font_.data_);
  }
  if (parentColor_) {
    ParentColorChanged(parent_->color_);
  }
  if (parent_->windowBuilt_) {
    BuildWindow();
  }
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_ != nullptr) {
    c = c->parent_;
  }
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::TabChainChanged() const {
  if (TForm* form = ParentForm()) {
    form->PushTabChain();
  }
}

std::unique_ptr<IControlPeer> TControl::CreatePeer(IWidgetBackend&, IControlPeer*) {
  return nullptr;
}

void TControl::NameChanged() {
  if (peer_) {
    peer_->SetName(Name());
  }
}

void TControl::PushState(IControlPeer& peer) {
  peer.SetName(Name());
  peer.SetBounds(bounds_);
  peer.SetEnabled(enabled_);
  peer.SetFont(font_.data_);
  peer.SetColor(color_);
  peer.SetText(text_);
}

// Returns without an error when there is nothing to do or the time has not come, so repeated calls
// are harmless. A control whose parent has no peer gets no window, even if the parent counts as
// built.
void TControl::BuildWindow() {
  if (windowBuilt_ || IsDestroying()) {
    return;
  }
  IWidgetBackend* backend = WidgetBackend();
  if (backend == nullptr) {
    return;
  }
  IControlPeer* parentPeer = nullptr;
  if (parent_ != nullptr) {
    parentPeer = parent_->peer_.get();
    if (!parent_->windowBuilt_ || parentPeer == nullptr) {
      return;
    }
  } else if (!IsTopLevel()) {
    return;
  }
  peer_ = CreatePeer(*backend, parentPeer);
  // Set even when CreatePeer returned null, and before the children are built, because their
  // BuildWindow checks this flag on the parent.
  windowBuilt_ = true;
  auto* win = dynamic_cast<TWinControl*>(this);
  if (peer_) {
    PushState(*peer_);
    if (win != nullptr && peer_->Handle() != nullptr) {
      HandleMap()[peer_->Handle()] = win;
    }
  }
  if (win != nullptr) {
    // A copy: building a child's window may run code that adds controls.
    const std::vector<TControl*> children = win->controls_;
    // A control added meanwhile is missing from the copy, but SetParent builds its window itself
    // because windowBuilt_ is already true.
    for (TControl* child : children) {
      child->BuildWindow();
    }
  }
  WindowBuilt();
  if (win != nullptr) {
    TabChainChanged();
  }
  if (peer_) {
    peer_->SetVisible(visible_);
  }
}

void TControl::DestroyWindow() {
  if (!windowBuilt_) {
    return;
  }
  if (auto* win = dynamic_cast<TWinControl*>(this)) {
    // Walks controls_ itself, so a child's WindowDestroying must not add or remove siblings. This
    // control's own WindowDestroying runs after the children's windows are gone but while its peer
    // still exists.
    for (TControl* child : win->controls_) {
      child->DestroyWindow();
    }
  }
  WindowDestroying();
  if (peer_ && peer_->Handle() != nullptr) {
    // The handle is read from the peer, so the entry must be erased before the peer is reset.
    HandleMap().erase(peer_->Handle());
  }
  peer_.reset();
  windowBuilt_ = false;
}

void TControl::UserTextEdited(std::string text) {
  if (text_ == text) {
    return;
  }
  // Not pushed back, since the peer is where the text came from. TextChanged still runs, as it
  // does for changes made by code.
  text_ = std::move(text);
  TextChanged();
}

void TControl::UserBoundsChanged(const TBounds& bounds) {
  bounds_ = bounds;
}

void TControl::PeerClick() {
  Guarded([&] { UserClick(); });
}
void TControl::PeerTextEdited(std::string text) {
  // The lambda may capture the parameter by reference and move from it because Guarded runs it
  // before returning.
  Guarded([&] { UserTextEdited(std::move(text)); });
}
void TControl::PeerSelectionEdited(std::size_t start, std::size_t length) {
  Guarded([&] { UserSelectionEdited(start, length); });
}
void TControl::PeerItemSelected(int index) {
  Guarded([&] { UserItemSelected(index); });
}
void TControl::PeerCheckedChanged(bool checked) {
  Guarded([&] { UserCheckedChanged(checked); });
}
void TControl::PeerCloseRequested() {
  Guarded([&] { UserCloseRequested(); });
}
void TControl::PeerBoundsChanged(const TBounds& bounds) {
  Guarded([&] { UserBoundsChanged(bounds); });
}

// ---- TGraphicControl

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TGraphicControl, TControl>("TGraphicControl");
  return info;
}

// ---- TWinControl

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TWinControl, TControl>("TWinControl");
    c.AddProperty("TabOrder", IntProperty(&TWinControl::SetTabOrder));
    c.AddProperty("TabStop", BoolProperty(&TWinControl::SetTabStop));
    return c;
  }();
  return info;
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  Destroying();
  // Done here as well as in the base destructor: there the object is no longer a TWinControl, so
  // the cast in DestroyWindow would give null and the children's windows would be missed.
  DestroyWindow();
  // The children belong to their owner; they only lose their place.
  while (!controls_.empty()) {
    // SetParent comes back through RemoveControl, which shrinks controls_ and so ends the loop. An
    // override of SetParent must call the base for that reason.
    controls_.back()->SetParent(nullptr);
  }
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) {
    throw EComponentError("Control index out of bounds (" + std::to_string(index) + ")");
  }
  return controls_[static_cast<std::size_t>(index)];
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  if (auto* win = dynamic_cast<TWinControl*>(control)) {
    tabList_.push_back(win);
    // A tab order set before the control had a parent is applied now. While the control is loading
    // it stays pending, and the parent's Loaded sorts by it.
    if (win->pendingTabOrder_ >= 0 && !win->IsLoading()) {
      const int order = win->pendingTabOrder_;
      win->pendingTabOrder_ = -1;
      win->SetTabOrder(order);
    }
  }
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  // A graphic control is not in this list, and then nothing is erased.
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
  TabChainChanged();
}

int TWinControl::TabOrder() const {
  if (Parent() == nullptr) {
    return -1;
  }
  const auto& list = Parent()->tabList_;
  // Counts windowed siblings whether or not their TabStop is set.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (order < 0) {
    throw EComponentError("TabOrder " + std::to_string(order) + " is negative");
  }
  if (Parent() == nullptr || IsLoading()) {
    pendingTabOrder_ = order;
    return;
  }
  auto& list = Parent()->tabList_;
  // Taken out first, so the position counts among the others and is capped at the end: in A, B, C,
  // giving C order 0 makes C, A, B, and giving A order 9 makes B, C, A.
  list.erase(std::find(list.begin(), list.end(), this));
  const std::size_t at = std::min(static_cast<std::size_t>(order), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
  TabChainChanged();
}

void TWinControl::SetTabStop(bool tabStop) {
  if (tabStop_ != tabStop) {
    tabStop_ = tabStop;
    TabChainChanged();
  }
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // The description gives each child its final position; children it leaves out keep
  // theirs, and equal positions keep the order in which the children were read.
  std::vector<std::pair<int, TWinControl*>> keyed;
  for (std::size_t i = 0; i < tabList_.size(); ++i) {
    TWinControl* child = tabList_[i];
    // A child without a given order uses its current index as key. If A, B, C have 2, none and 0,
    // the keys are 2, 1, 0 and the result is C, B, A.
    keyed.emplace_back(child->pendingTabOrder_ >= 0 ? child->pendingTabOrder_ : static_cast<int>(i),
                       child);
    // Cleared so that a later move to another parent does not apply the old order again.
    child->pendingTabOrder_ = -1;
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    tabList_[i] = keyed[i].second;
  }
  TabChainChanged();
}

HWND TWinControl::Handle() const {
  return Peer() != nullptr ? Peer()->Handle() : nullptr;
}

HWND TWinControl::HandleNeeded() {
  if (Parent() != nullptr) {
    // Parents come first, because BuildWindow does nothing until the parent's window exists.
    // Building a parent builds its children too, so the call below may find the work done. Without
    // a backend the result is null.
    Parent()->HandleNeeded();
  }
  BuildWindow();
  return Handle();
}

void TWinControl::SetFocus() {
  // Without a peer the request is dropped, not kept for when the window is built.
  if (Peer() != nullptr) {
    Peer()->SetFocus();
  }
}

TWinControl* FindControl(HWND handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  auto it = HandleMap().find(handle);
  return it == HandleMap().end() ? nullptr : it->second;
}
