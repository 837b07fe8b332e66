/*
 * Follows controls from their properties to the peers that a backend creates for them, and back
 * from peer events to handlers. TSmallForm supplies the same little tree to the tests. Without a
 * backend the properties work alone; with a TRecordingBackend, Show builds the peers, later
 * changes are pushed to them, and the records keep what arrived. Tests play the user by calling a
 * record's Events. The backend is declared before the owner, so that it is still there when the
 * controls release their peers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/recording_backend.h"

namespace {

// A small form built in code: a group box holding a button, an edit and a label.
struct TSmallForm {
  // Plain pointers, since this struct owns nothing: the form belongs to the owner passed in and
  // the other controls belong to the form. Ownership is separate from parentage; the button is
  // owned by the form but sits in the group box, which is its parent.
  TForm* form;
  TGroupBox* group;
  TButton* button;
  TEdit* edit;
  TLabel* label;

  explicit TSmallForm(TComponent* owner) {
    form = new TForm(owner);
    form->SetName("Form1");
    form->SetBounds(238, 176, 546, 514);
    form->SetCaption("Demo");
    group = new TGroupBox(form);
    group->SetName("GroupBox1");
    group->SetParent(form);
    group->SetBounds(8, 8, 513, 97);
    group->SetCaption(" Open and Close the Device ");
    button = new TButton(form);
    button->SetName("btnOpen");
    button->SetParent(group);
    button->SetBounds(16, 24, 97, 25);
    button->SetCaption("Open");
    edit = new TEdit(form);
    edit->SetName("eBytes");
    edit->SetParent(group);
    edit->SetBounds(160, 26, 81, 21);
    edit->SetText("20");
    label = new TLabel(form);
    label->SetName("Label1");
    label->SetParent(group);
    label->SetCaption("Opens the configured device");
  }
};

TEST(ControlsHeadless, WorkWithoutPeers) {
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.form->Show();
  EXPECT_EQ(f.form->Peer(), nullptr);
  EXPECT_EQ(f.button->Handle(), nullptr);
  // Asking for a handle cannot force a peer into being when no backend is installed.
  EXPECT_EQ(f.button->HandleNeeded(), nullptr);
  f.button->SetEnabled(false);
  EXPECT_FALSE(f.button->Enabled());
  EXPECT_EQ(f.edit->Text(), "20");
  EXPECT_TRUE(f.button->Showing());
  // Showing depends on the parents as well as the control, so hiding the group is enough to change
  // the button's answer while its own visibility stays untouched.
  f.group->Hide();
  EXPECT_FALSE(f.button->Showing());
  // Headless forms assume a fixed frame around the client area.
  EXPECT_EQ(f.form->ClientWidth(), 546 - kHeadlessFrameExtents.Left - kHeadlessFrameExtents.Right);
  EXPECT_EQ(f.form->ClientHeight(), 514 - kHeadlessFrameExtents.Top - kHeadlessFrameExtents.Bottom);
}

TEST(ControlsWithBackend, ShowingBuildsPeersWithTheWholeStateVisibleLast) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  EXPECT_EQ(f.form->Peer(), nullptr);  // nothing before the form is shown
  f.form->Show();

  TPeerRecord& form = backend.RecordOf(*f.form);
  TPeerRecord& group = backend.RecordOf(*f.group);
  TPeerRecord& button = backend.RecordOf(*f.button);
  TPeerRecord& edit = backend.RecordOf(*f.edit);
  TPeerRecord& label = backend.RecordOf(*f.label);
  EXPECT_EQ(form.Kind, "form");
  EXPECT_EQ(form.Bounds, (TBounds{238, 176, 546, 514}));
  EXPECT_EQ(form.Text, "Demo");
  EXPECT_TRUE(form.Visible);
  EXPECT_EQ(group.Parent, &form);
  EXPECT_EQ(group.Text, " Open and Close the Device ");
  EXPECT_EQ(button.Parent, &group);
  EXPECT_EQ(button.Bounds, (TBounds{16, 24, 97, 25}));
  EXPECT_EQ(button.Text, "Open");
  EXPECT_EQ(button.Name, "btnOpen");
  EXPECT_EQ(edit.Text, "20");
  EXPECT_EQ(edit.Color, clWindow);
  EXPECT_EQ(label.Kind, "label");
  EXPECT_EQ(label.Color, clBtnFace);  // a label takes its parent's colour
  for (const TPeerRecord* r : {&form, &group, &button, &edit, &label}) {
    // Visibility has to come last, after text, bounds and font, or a control could appear half set
    // up.
    ASSERT_FALSE(r->Calls.empty());
    EXPECT_EQ(r->Calls.back(), "SetVisible") << r->Kind;
    // No font was set in the tree, so every peer must have received the default one.
    EXPECT_EQ(r->Font, TFontData{}) << r->Kind;
  }
  // Handles are distinct and lead back to the controls.
  EXPECT_NE(f.button->Handle(), nullptr);
  EXPECT_NE(f.button->Handle(), f.edit->Handle());
  EXPECT_EQ(FindControl(f.button->Handle()), f.button);
  EXPECT_EQ(FindControl(f.form->Handle()), f.form);
  EXPECT_EQ(FindControl(nullptr), nullptr);
  // The backend's frame decides the client area.
  EXPECT_EQ(f.form->ClientWidth(), 546 - backend.Frame.Left - backend.Frame.Right);
}

TEST(ControlsWithBackend, ChangesArePushedAsTheyHappen) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.form->Show();
  // The record stays the same object while the peer lives, so one reference shows all the later
  // changes.
  TPeerRecord& button = backend.RecordOf(*f.button);
  f.button->SetEnabled(false);
  f.button->SetCaption("Opened");
  f.button->SetBounds(1, 2, 3, 4);
  f.button->Hide();
  f.button->SetName("btnOpen2");
  EXPECT_EQ(button.Name, "btnOpen2");
  EXPECT_FALSE(button.Enabled);
  EXPECT_EQ(button.Text, "Opened");
  EXPECT_EQ(button.Bounds, (TBounds{1, 2, 3, 4}));
  EXPECT_FALSE(button.Visible);
  // Setting what is already there pushes nothing.
  const std::size_t calls = button.Calls.size();
  f.button->SetCaption("Opened");
  f.button->SetEnabled(false);
  EXPECT_EQ(button.Calls.size(), calls);
}

TEST(ControlsWithBackend, UserInputReachesTheHandlersWithoutEcho) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  int clicks = 0;
  std::vector<std::string> changes;
  f.button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, f.button);
    ++clicks;
  };
  f.edit->OnChange = [&](TObject*) { changes.push_back(f.edit->Text()); };
  f.form->Show();
  TPeerRecord& button = backend.RecordOf(*f.button);
  TPeerRecord& edit = backend.RecordOf(*f.edit);
  button.Events->PeerClick();
  EXPECT_EQ(clicks, 1);
  // Showing the form has already pushed the text, so the count is taken now and compared after the
  // edit. Sending typed text back to its own peer would raise it.
  const int pushes = edit.CountOf("SetText");
  edit.Events->PeerTextEdited("205");
  edit.Events->PeerSelectionEdited(3, 0);
  EXPECT_EQ(f.edit->Text(), "205");
  EXPECT_EQ(f.edit->SelStart(), 3);
  // The selection event moved the caret without changing the text, so OnChange ran once, not
  // twice.
  EXPECT_EQ(changes, std::vector<std::string>{"205"});
  EXPECT_EQ(edit.CountOf("SetText"), pushes);
}

TEST(ControlsWithBackend, ModalResultOfAButtonGoesToItsForm) {
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.button->SetModalResult(mrOk);
  // Click is called directly, as there is no peer. The button's parent is the group box, so the
  // result has to pass beyond it to reach the form.
  f.button->Click();
  EXPECT_EQ(f.form->ModalResult(), mrOk);
}

TEST(ControlsWithBackend, PeersGoChildrenFirst) {
  TRecordingBackend backend;
  {
    // The inner block destroys the controls while the backend is still alive to record the order.
    TComponent owner(nullptr);
    TSmallForm f(&owner);
    f.form->Show();
    backend.DestroyedKinds.clear();
  }
  // Button, edit and label come first in an order left open here; then their parent at index 3,
  // and the form last at index 4.
  ASSERT_EQ(backend.DestroyedKinds.size(), 5u);
  EXPECT_EQ(backend.DestroyedKinds.back(), "form");
  EXPECT_EQ(backend.DestroyedKinds[3], "groupbox");
  for (const auto& record : backend.Records()) {
    EXPECT_FALSE(record->Alive);
  }
}

TEST(ControlsWithBackend, ReparentingRebuildsUnderTheNewParent) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.form->Show();
  // A record outlives its peer and is then marked as not alive, so this reference stays usable
  // after the move.
  TPeerRecord& before = backend.RecordOf(*f.button);
  f.button->SetParent(f.form);
  EXPECT_FALSE(before.Alive);
  TPeerRecord& after = backend.RecordOf(*f.button);
  EXPECT_EQ(after.Parent, &backend.RecordOf(*f.form));
  // The new peer starts empty and gets the control's whole state again, caption included.
  EXPECT_EQ(after.Text, "Open");
  f.button->SetParent(nullptr);
  EXPECT_EQ(f.button->Peer(), nullptr);
  // Edit and label remain in the group after the button has left it.
  EXPECT_EQ(f.group->ControlCount(), 2);
  // A control inside itself would make the parent chain endless.
  EXPECT_THROW(f.group->SetParent(f.group), EComponentError);
}

TEST(Fonts, ChildrenFollowTheirParentUntilTheyHaveTheirOwn) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.form->Show();
  // Changing the control's own font object is what cuts the link to the parent; no separate call
  // is needed.
  f.edit->Font().SetName("Courier New");  // the edit now has a font of its own
  EXPECT_FALSE(f.edit->ParentFont());
  f.form->Font().SetHeight(-13);
  EXPECT_EQ(f.group->Font().Height(), -13);
  EXPECT_EQ(f.button->Font().Height(), -13);
  EXPECT_EQ(backend.RecordOf(*f.label).Font.Height, -13);
  // The edit left its parent when the height was still the default -11, so the form's change to
  // -13 passes it by.
  EXPECT_EQ(f.edit->Font().Height(), -11);
  EXPECT_EQ(backend.RecordOf(*f.edit).Font.Name, "Courier New");
  // Rejoining the parent drops the edit's own name and height in favour of the parent's current
  // ones.
  f.edit->SetParentFont(true);
  EXPECT_EQ(f.edit->Font().Name(), "MS Sans Serif");
  EXPECT_EQ(f.edit->Font().Height(), -13);
  EXPECT_EQ(backend.RecordOf(*f.edit).Font.Height, -13);
  // At 96 pixels per inch 8 points are 8 x 96 / 72 = 10.67 pixels, rounded to 11; the minus sign
  // marks a character height. Read back, 11 x 72 / 96 = 8.25 gives 8 again.
  f.form->Font().SetSize(8);
  EXPECT_EQ(f.form->Font().Height(), -11);
  EXPECT_EQ(f.form->Font().Size(), 8);
}

TEST(Colors, ParentColorFollowsAndOwnColorStops) {
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  f.form->SetColor(clRed);
  EXPECT_EQ(f.group->Color(), clRed);
  EXPECT_EQ(f.label->Color(), clRed);
  // A button does not take up the form's colour, unlike the group box and the label.
  EXPECT_EQ(f.button->Color(), clBtnFace);
  f.label->SetColor(clBlue);
  f.form->SetColor(clGreen);
  EXPECT_EQ(f.label->Color(), clBlue);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
  // A TColor keeps red in its lowest byte, while the ARGB value has it above green and blue, so
  // the conversion swaps the two ends and adds full opacity.
  EXPECT_EQ(ColorToArgb(clRed), 0xFFFF0000u);
  EXPECT_EQ(ColorFromName("clWindowText"), clWindowText);
  EXPECT_EQ(ColorToName(clBtnFace), "clBtnFace");
  // A colour without a constant is written as eight hexadecimal digits after a dollar sign.
  EXPECT_EQ(ColorToName(0x123456), "$00123456");
}

TEST(TabOrder, MovesSiblingsAndChainsDepthFirst) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  auto* second = new TGroupBox(f.form);
  second->SetParent(f.form);
  auto* read = new TButton(f.form);
  read->SetName("btnRead");
  read->SetParent(second);
  f.form->Show();
  // Tab positions are counted within one parent: button and edit are 0 and 1 in the group, while
  // the two group boxes are 0 and 1 in the form.
  EXPECT_EQ(f.button->TabOrder(), 0);
  EXPECT_EQ(f.edit->TabOrder(), 1);
  EXPECT_EQ(f.group->TabOrder(), 0);
  EXPECT_EQ(second->TabOrder(), 1);
  // The chain walks into the group boxes but does not list them, and the label has no place in it.
  EXPECT_EQ(f.form->TabChain(), (std::vector<TWinControl*>{f.button, f.edit, read}));
  f.edit->SetTabOrder(0);
  EXPECT_EQ(f.button->TabOrder(), 1);
  // Moving a whole group box carries its contents along, so read now precedes both controls of the
  // first group.
  second->SetTabOrder(0);
  EXPECT_EQ(f.form->TabChain(), (std::vector<TWinControl*>{read, f.edit, f.button}));
  const auto& chain = backend.RecordOf(*f.form).TabChain;
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0], &backend.RecordOf(*read));
  EXPECT_EQ(chain[2], &backend.RecordOf(*f.button));
  f.edit->SetTabStop(false);
  // Losing its tab stop removes the edit from the chain at once, without the form being shown
  // again.
  EXPECT_EQ(backend.RecordOf(*f.form).TabChain.size(), 2u);
  f.button->SetTabOrder(99);  // past the end: last
  // The group has two tab positions, so 99 is cut down to 1; a negative position is refused
  // instead.
  EXPECT_EQ(f.button->TabOrder(), 1);
  EXPECT_THROW(f.button->SetTabOrder(-1), EComponentError);
}

TEST(CheckBox, EveryChangeRunsOnClickOnce) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  auto* check = new TCheckBox(f.form);
  check->SetParent(f.group);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  f.form->Show();
  // The user's change comes in through the peer, the ones below from code. Both run OnClick, but
  // setting the value already held does not.
  backend.RecordOf(*check).Events->PeerCheckedChanged(true);
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(clicks, 1);
  check->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  check->SetChecked(false);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(backend.RecordOf(*check).Checked);
}

TEST(Image, PicturePushedToItsPeer) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  TSmallForm f(&owner);
  auto* image = new TImage(f.form);
  image->SetParent(f.form);
  TBitmapData picture;
  picture.Width = 2;
  picture.Height = 1;
  picture.Pixels = {0xFF000000u, 0xFFFFFFFFu};
  // Set before a peer exists, the picture arrives when Show builds one; the stretch flag below is
  // pushed straight to the living peer.
  image->SetPicture(picture);
  f.form->Show();
  EXPECT_EQ(backend.RecordOf(*image).Picture, picture);
  image->SetStretch(true);
  EXPECT_TRUE(backend.RecordOf(*image).Stretch);
}

}  // namespace
