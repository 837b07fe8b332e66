// A widget backend for tests: its peers draw nothing and record what vcl told them, so a
// test can check what a real backend would have shown, and a test can play the user by
// calling a peer's Events(). Its loop runs queued "input" and the watched descriptors the
// way a real loop does, one input event at a time with the posted calls in between.
//
//   TRecordingBackend backend;                 // installs itself; uninstalls when destroyed
//   form->Show();                              // builds the peers
//   TPeerRecord& button = backend.RecordOf(*form->btnOpen);
//   EXPECT_EQ(button.Text, "Open");
//   button.Events->PeerClick();                // the user clicks
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vcl/peer.h"
#include "vcl/presenter.h"

class TControl;

// Everything one peer was told, kept after the peer is gone.
struct TPeerRecord {
  std::string Kind;  // "form", "button", "label", "groupbox", "edit", "memo", "listbox"...
  TPeerRecord* Parent = nullptr;
  IPeerEvents* Events = nullptr;
  HWND Handle = nullptr;
  bool Alive = true;

  std::string Name;
  TBounds Bounds;
  bool Visible = false;
  bool Enabled = true;
  std::string Text;
  TFontData Font;
  TColor Color = 0;

  bool ReadOnly = false;
  std::size_t SelStart = 0;
  std::size_t SelLength = 0;
  TScrollStyle ScrollBars = ssNone;
  bool WordWrap = false;
  std::vector<std::string> Items;
  int ItemIndex = -1;
  int ItemHeight = 0;
  TComboBoxStyle ComboStyle = csDropDown;
  bool Checked = false;
  bool Default = false;
  TAlignment Alignment = taLeftJustify;
  TBitmapData Picture;
  bool Stretch = false;
  bool Center = false;
  TFormBorderStyle BorderStyle = bsSizeable;
  std::vector<TPeerRecord*> TabChain;
  bool Modal = false;

  // Each call by name, in order ("SetText", "AppendText", "AddItem", "SetItems"...).
  std::vector<std::string> Calls;
  int CountOf(const std::string& call) const;
};

class TRecordingBackend final : public IWidgetBackend {
 public:
  TRecordingBackend();
  ~TRecordingBackend() override;
  TRecordingBackend(const TRecordingBackend&) = delete;
  TRecordingBackend& operator=(const TRecordingBackend&) = delete;

  // The record of a control's current peer; fails the test (throws) when it has none.
  TPeerRecord& RecordOf(const TControl& control);
  // Every peer ever created, oldest first.
  const std::vector<std::unique_ptr<TPeerRecord>>& Records() const { return records_; }
  // The kinds of the peers destroyed, in the order they went.
  std::vector<std::string> DestroyedKinds;

  // Input for the loop: each is one user event, run from Run, RunModal or
  // ProcessPendingEvents.
  void QueueInput(std::function<void()> input) { input_.push_back(std::move(input)); }
  // What each peer's RunModal does before its loop; it may queue input or end the form.
  std::function<void(TPeerRecord& form)> OnRunModal;
  TFrameExtents Frame{4, 23, 4, 4};
  // The desktop forms are centred on; empty: the backend cannot tell.
  TBounds Desktop;
  // Boxes the backend's own presenter was asked to show.
  std::vector<TMessageBox> Boxes;

  std::unique_ptr<IFormPeer> CreateFormPeer(IPeerEvents& events) override;
  std::unique_ptr<IButtonPeer> CreateButtonPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<ILabelPeer> CreateLabelPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IGroupBoxPeer> CreateGroupBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<IEditPeer> CreateEditPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IMemoPeer> CreateMemoPeer(IControlPeer& parent, IPeerEvents& events) override;
  std::unique_ptr<IListBoxPeer> CreateListBoxPeer(IControlPeer& parent,
                                                  IPeerEvents& events) override;
  std::unique_ptr<IComboBoxPeer> CreateComboBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<ICheckBoxPeer> CreateCheckBoxPeer(IControlPeer& parent,
                                                    IPeerEvents& events) override;
  std::unique_ptr<IImagePeer> CreateImagePeer(IControlPeer& parent, IPeerEvents& events) override;

  void Run() override;
  void Quit() override { quit_ = true; }
  void ProcessPendingEvents() override;
  void WatchReadable(int fd, std::function<void()> onReadable) override;
  void UnwatchReadable(int fd) override;
  IPresenter& Presenter() override;
  TFrameExtents FrameExtents() const override { return Frame; }
  TBounds DesktopBounds() const override { return Desktop; }

  // One turn of the loop: one input event if there is one, then the watched descriptors
  // that are readable; waits for a descriptor when `block` and there is no input.
  void Step(bool block);
  bool Quitting() const { return quit_; }
  int WatchCount() const { return static_cast<int>(watched_.size()); }

 private:
  class TPresenter;

  TPeerRecord& NewRecord(const char* kind, IControlPeer* parent, IPeerEvents& events);

  std::vector<std::unique_ptr<TPeerRecord>> records_;
  std::deque<std::function<void()>> input_;
  std::map<int, std::function<void()>> watched_;
  std::unique_ptr<TPresenter> presenter_;
  bool quit_ = false;
};
