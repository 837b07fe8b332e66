#include "vcl/testing/recording_backend.h"

#include <poll.h>

#include <algorithm>
#include <stdexcept>

#include "vcl/controls.h"
#include "vcl/forms.h"

int TPeerRecord::CountOf(const std::string& call) const {
  return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

namespace {

// Lets RecordOf find the record behind any peer.
struct TRecordHolder {
  // The virtual destructor makes the type polymorphic, which the dynamic_casts from IControlPeer
  // to this unrelated base need.
  virtual ~TRecordHolder() = default;
  TPeerRecord* Record = nullptr;
  std::vector<std::string>* Destroyed = nullptr;
};

template <class I>
class TPeer : public I, public TRecordHolder {
 public:
  TPeer(TPeerRecord& record, std::vector<std::string>& destroyed) {
    Record = &record;
    Destroyed = &destroyed;
  }
  // The peer writes to the backend's record and list as it dies, so the backend must outlive all
  // its peers. DestroyedKinds thereby shows the order of destruction.
  ~TPeer() override {
    Record->Alive = false;
    Destroyed->push_back(Record->Kind);
  }
  HWND Handle() const override { return Record->Handle; }
  void SetBounds(const TBounds& bounds) override {
    Log("SetBounds");
    Record->Bounds = bounds;
  }
  void SetVisible(bool visible) override {
    Log("SetVisible");
    Record->Visible = visible;
  }
  void SetEnabled(bool enabled) override {
    Log("SetEnabled");
    Record->Enabled = enabled;
  }
  void SetText(std::string_view text) override {
    Log("SetText");
    Record->Text = std::string(text);
  }
  void SetFont(const TFontData& font) override {
    Log("SetFont");
    Record->Font = font;
  }
  void SetColor(TColor color) override {
    Log("SetColor");
    Record->Color = color;
  }
  void SetFocus() override { Log("SetFocus"); }
  void SetName(std::string_view name) override {
    Log("SetName");
    Record->Name = std::string(name);
  }

 protected:
  void Log(const char* call) { Record->Calls.emplace_back(call); }
};

class TFormPeer final : public TPeer<IFormPeer> {
 public:
  TFormPeer(TPeerRecord& record, std::vector<std::string>& destroyed, TRecordingBackend& backend)
      : TPeer(record, destroyed), backend_(backend) {}
  void SetTabChain(const std::vector<IControlPeer*>& order) override {
    Log("SetTabChain");
    Record->TabChain.clear();
    for (IControlPeer* peer : order) {
      // Peers are translated to records so the chain can be compared after the peers are gone.
      // Each entry must be a non-null peer of this backend; a foreign one makes the cast throw
      // std::bad_cast.
      Record->TabChain.push_back(dynamic_cast<TRecordHolder&>(*peer).Record);
    }
  }
  void SetBorderStyle(TFormBorderStyle style) override {
    Log("SetBorderStyle");
    Record->BorderStyle = style;
  }
  void RunModal() override {
    Log("RunModal");
    Record->Modal = true;
    Record->Visible = true;
    // Cleared before the hook runs, so OnRunModal may call EndModal itself; the loop below is then
    // skipped. It also lets the same form be run modally again.
    ended_ = false;
    if (backend_.OnRunModal) {
      backend_.OnRunModal(*Record);
    }
    // Modal loops nest: an input run by Step may open another form, whose loop then takes from the
    // same queue. Quitting ends every level, as each loop tests it on return.
    while (!ended_ && !backend_.Quitting()) {
      backend_.Step(true);
    }
    Record->Modal = false;
    Record->Visible = false;
  }
  void EndModal() override {
    Log("EndModal");
    // Only raises the flag; RunModal returns once the Step in progress has finished, so the rest
    // of the current handler still runs.
    ended_ = true;
  }

 private:
  TRecordingBackend& backend_;
  bool ended_ = false;
};

class TButtonPeer final : public TPeer<IButtonPeer> {
 public:
  using TPeer::TPeer;
  void SetDefault(bool isDefault) override {
    Log("SetDefault");
    Record->Default = isDefault;
  }
};

class TLabelPeer final : public TPeer<ILabelPeer> {
 public:
  using TPeer::TPeer;
  void SetAlignment(TAlignment alignment) override {
    Log("SetAlignment");
    Record->Alignment = alignment;
  }
  void SetWordWrap(bool wrap) override {
    Log("SetWordWrap");
    Record->WordWrap = wrap;
  }
};

class TGroupBoxPeer final : public TPeer<IGroupBoxPeer> {
 public:
  using TPeer::TPeer;
};

template <class I>
class TEditPeerOf : public TPeer<I> {
 public:
  using TPeer<I>::TPeer;
  void SetReadOnly(bool readOnly) override {
    this->Log("SetReadOnly");
    this->Record->ReadOnly = readOnly;
  }
  void SetSelection(std::size_t start, std::size_t length) override {
    this->Log("SetSelection");
    this->Record->SelStart = start;
    this->Record->SelLength = length;
  }
};

class TEditPeer final : public TEditPeerOf<IEditPeer> {
 public:
  using TEditPeerOf::TEditPeerOf;
};

class TMemoPeer final : public TEditPeerOf<IMemoPeer> {
 public:
  using TEditPeerOf::TEditPeerOf;
  // The record keeps its own copy, to show what the peer was told.
  void ReadTextFrom(const std::string& /*text*/) override {}
  void TextChanging() override {}
  void AppendText(std::string_view text) override {
    Log("AppendText");
    Record->Text.append(text);
  }
  void SetScrollBars(TScrollStyle scrollBars) override {
    Log("SetScrollBars");
    Record->ScrollBars = scrollBars;
  }
  void SetWordWrap(bool wrap) override {
    Log("SetWordWrap");
    Record->WordWrap = wrap;
  }
};

// Mirrors the item list for list boxes and combo boxes. ItemIndex is not adjusted when items are
// inserted or deleted; it changes only through SetItemIndex.
template <class I>
class TListPeerOf : public TPeer<I> {
 public:
  using TPeer<I>::TPeer;
  void SetItems(const std::vector<std::string>& items) override {
    this->Log("SetItems");
    this->Record->Items = items;
  }
  void AddItem(std::string_view item) override {
    this->Log("AddItem");
    this->Record->Items.emplace_back(item);
  }
  void InsertItem(int index, std::string_view item) override {
    this->Log("InsertItem");
    auto& items = this->Record->Items;
    // The index must lie between 0 and the item count, the count itself meaning the end. It is not
    // checked here, unlike in SetItem, where at() throws std::out_of_range.
    items.insert(items.begin() + index, std::string(item));
  }
  void SetItem(int index, std::string_view item) override {
    this->Log("SetItem");
    this->Record->Items.at(static_cast<std::size_t>(index)) = std::string(item);
  }
  void DeleteItem(int index) override {
    this->Log("DeleteItem");
    auto& items = this->Record->Items;
    items.erase(items.begin() + index);
  }
  void SetItemIndex(int index) override {
    this->Log("SetItemIndex");
    this->Record->ItemIndex = index;
  }
};

class TListBoxPeer final : public TListPeerOf<IListBoxPeer> {
 public:
  using TListPeerOf::TListPeerOf;
  // The record keeps its own copy, to show what the peer was told.
  void ReadItemsFrom(const TPackedStrings& /*items*/) override {}
  void SetItemHeight(int height) override {
    Log("SetItemHeight");
    Record->ItemHeight = height;
  }
};

class TComboBoxPeer final : public TListPeerOf<IComboBoxPeer> {
 public:
  using TListPeerOf::TListPeerOf;
  void SetStyle(TComboBoxStyle style) override {
    Log("SetStyle");
    Record->ComboStyle = style;
  }
};

class TCheckBoxPeer final : public TPeer<ICheckBoxPeer> {
 public:
  using TPeer::TPeer;
  void SetChecked(bool checked) override {
    Log("SetChecked");
    Record->Checked = checked;
  }
};

class TImagePeer final : public TPeer<IImagePeer> {
 public:
  using TPeer::TPeer;
  void SetPicture(const TBitmapData& picture) override {
    Log("SetPicture");
    Record->Picture = picture;
  }
  void SetStretch(bool stretch) override {
    Log("SetStretch");
    Record->Stretch = stretch;
  }
  void SetCenter(bool center) override {
    Log("SetCenter");
    Record->Center = center;
  }
};

}  // namespace

// Boxes are recorded and answered with their first button; modal forms run in the
// backend's modal loop.
class TRecordingBackend::TPresenter final : public IPresenter {
 public:
  explicit TPresenter(TRecordingBackend& backend) : backend_(backend) {}
  TModalResult MessageBox(const TMessageBox& box) override {
    backend_.Boxes.push_back(box);
    // The first button is the lowest in the enumeration's order, not the order in which the caller
    // named them. Help is never the answer, and a box with no other button yields mrOk.
    for (int b = mbYes; b <= mbClose; ++b) {
      if (b != mbHelp && box.Buttons.Contains(static_cast<TMsgDlgBtn>(b))) {
        return ModalResultOf(static_cast<TMsgDlgBtn>(b));
      }
    }
    return mrOk;
  }
  TModalResult ShowModal(TForm& form) override { return RunModalForm(form); }

 private:
  TRecordingBackend& backend_;
};

TRecordingBackend::TRecordingBackend() : presenter_(std::make_unique<TPresenter>(*this)) {
  // Construction installs this object as the current widget backend, so it must exist before
  // controls create their peers.
  SetWidgetBackend(this);
}

TRecordingBackend::~TRecordingBackend() {
  // Unregisters only if still current, so destroying an older backend leaves a newer one
  // installed.
  if (WidgetBackend() == this) {
    SetWidgetBackend(nullptr);
  }
}

TPeerRecord& TRecordingBackend::NewRecord(const char* kind, IControlPeer* parent,
                                          IPeerEvents& events) {
  auto record = std::make_unique<TPeerRecord>();
  record->Kind = kind;
  record->Events = &events;
  // Forms pass no parent and get a null one. Any other parent must be a peer made by this backend.
  record->Parent = parent != nullptr ? dynamic_cast<TRecordHolder&>(*parent).Record : nullptr;
  // The record's own address serves as a unique, non-null handle; it names no real window. It
  // stays valid because records_ holds pointers, so growth of the container does not move the
  // records.
  record->Handle = reinterpret_cast<HWND>(record.get());
  records_.push_back(std::move(record));
  return *records_.back();
}

TPeerRecord& TRecordingBackend::RecordOf(const TControl& control) {
  // The cast gives null both for a control without a peer and for a peer of another backend, so
  // either case throws.
  auto* holder = dynamic_cast<TRecordHolder*>(control.Peer());
  if (holder == nullptr) {
    throw std::logic_error(control.Name() + " has no peer");
  }
  return *holder->Record;
}

std::unique_ptr<IFormPeer> TRecordingBackend::CreateFormPeer(IPeerEvents& events) {
  // As in the other factories below, the record is made first and the peer then bound to it. The
  // form's peer also receives the backend, because its modal loop has to call Step.
  return std::make_unique<TFormPeer>(NewRecord("form", nullptr, events), DestroyedKinds, *this);
}
std::unique_ptr<IButtonPeer> TRecordingBackend::CreateButtonPeer(IControlPeer& parent,
                                                                 IPeerEvents& events) {
  return std::make_unique<TButtonPeer>(NewRecord("button", &parent, events), DestroyedKinds);
}
std::unique_ptr<ILabelPeer> TRecordingBackend::CreateLabelPeer(IControlPeer& parent,
                                                               IPeerEvents& events) {
  return std::make_unique<TLabelPeer>(NewRecord("label", &parent, events), DestroyedKinds);
}
std::unique_ptr<IGroupBoxPeer> TRecordingBackend::CreateGroupBoxPeer(IControlPeer& parent,
                                                                     IPeerEvents& events) {
  return std::make_unique<TGroupBoxPeer>(NewRecord("groupbox", &parent, events), DestroyedKinds);
}
std::unique_ptr<IEditPeer> TRecordingBackend::CreateEditPeer(IControlPeer& parent,
                                                             IPeerEvents& events) {
  return std::make_unique<TEditPeer>(NewRecord("edit", &parent, events), DestroyedKinds);
}
std::unique_ptr<IMemoPeer> TRecordingBackend::CreateMemoPeer(IControlPeer& parent,
                                                             IPeerEvents& events) {
  return std::make_unique<TMemoPeer>(NewRecord("memo", &parent, events), DestroyedKinds);
}
std::unique_ptr<IListBoxPeer> TRecordingBackend::CreateListBoxPeer(IControlPeer& parent,
                                                                   IPeerEvents& events) {
  return std::make_unique<TListBoxPeer>(NewRecord("listbox", &parent, events), DestroyedKinds);
}
std::unique_ptr<IComboBoxPeer> TRecordingBackend::CreateComboBoxPeer(IControlPeer& parent,
                                                                     IPeerEvents& events) {
  return std::make_unique<TComboBoxPeer>(NewRecord("combobox", &parent, events), DestroyedKinds);
}
std::unique_ptr<ICheckBoxPeer> TRecordingBackend::CreateCheckBoxPeer(IControlPeer& parent,
                                                                     IPeerEvents& events) {
  return std::make_unique<TCheckBoxPeer>(NewRecord("checkbox", &parent, events), DestroyedKinds);
}
std::unique_ptr<IImagePeer> TRecordingBackend::CreateImagePeer(IControlPeer& parent,
                                                               IPeerEvents& events) {
  return std::make_unique<TImagePeer>(NewRecord("image", &parent, events), DestroyedKinds);
}

// Runs at most one queued input, then the callbacks of the descriptors that are readable. With
// block set it may wait for a descriptor, but only if no input was run.
void TRecordingBackend::Step(bool block) {
  if (!input_.empty()) {
    // The input leaves the queue before it runs, since it may queue more input or enter a nested
    // Step, which would otherwise run it again.
    std::function<void()> input = std::move(input_.front());
    input_.pop_front();
    input();
    block = false;
  }
  std::vector<pollfd> fds;
  for (const auto& [fd, callback] : watched_) {
    fds.push_back({fd, POLLIN, 0});
  }
  if (fds.empty()) {
    return;
  }
  const bool wait = block && input_.empty();
  // A timeout of -1 waits indefinitely and 0 only looks. Zero or a negative result, such as an
  // interrupted wait, ends this step, and the caller's loop decides whether to go on.
  if (poll(fds.data(), fds.size(), wait ? -1 : 0) <= 0) {
    return;
  }
  for (const pollfd& p : fds) {
    if ((p.revents & POLLIN) != 0) {
      // Looked up again because an earlier callback in this pass may have stopped watching the
      // descriptor.
      auto it = watched_.find(p.fd);
      if (it != watched_.end()) {
        // Called through a copy, so a callback may unwatch or replace itself without destroying
        // the function being executed.
        std::function<void()> callback = it->second;
        callback();
      }
    }
  }
}

void TRecordingBackend::Run() {
  // A quit requested before Run starts is forgotten; only one made during the loop ends it.
  quit_ = false;
  while (!quit_) {
    if (input_.empty() && watched_.empty()) {
      break;  // nothing could ever happen: a real loop would wait forever
    }
    Step(true);
  }
}

void TRecordingBackend::ProcessPendingEvents() {
  // Input queued by the inputs themselves is run too, so the queue is empty when the loop ends.
  // The final Step polls the descriptors once even if there was no input at all.
  while (!input_.empty()) {
    Step(false);
  }
  Step(false);
}

void TRecordingBackend::WatchReadable(int fd, std::function<void()> onReadable) {
  // One callback per descriptor: watching the same one again replaces the earlier callback.
  watched_[fd] = std::move(onReadable);
}

void TRecordingBackend::UnwatchReadable(int fd) {
  watched_.erase(fd);
}

IPresenter& TRecordingBackend::Presenter() {
  return *presenter_;
}
