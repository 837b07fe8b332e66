/*
 * Checks that list boxes, combo boxes and plain string lists keep their strings, their selected
 * index and their text in step. Some cases run on the widget alone; others show a form over a
 * recording backend and compare the peer's copy, or send events through the peer as a user would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/testing/recording_backend.h"

namespace {

TEST(ListBox, ItemsAndIndexFollowEachOther) {
  TComponent owner(nullptr);
  TListBox list(&owner);
  list.Items().Add("a");
  list.Items().Add("b");
  list.Items().Add("c");
  list.SetItemIndex(1);
  // The selection follows the string, not the number: inserting above "b" moves it from 1 to 2,
  // deleting that row moves it back, and deleting "b" itself leaves -1.
  list.Items().Insert(0, "z");
  EXPECT_EQ(list.ItemIndex(), 2);  // still "b"
  list.Items().Delete(0);
  EXPECT_EQ(list.ItemIndex(), 1);
  list.Items().Delete(1);
  EXPECT_EQ(list.ItemIndex(), -1);
  // An index past the end selects nothing instead of throwing, unlike Delete below.
  list.SetItemIndex(5);
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Items().ToVector(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list.Items().Text(), "a\nc\n");
  EXPECT_THROW(list.Items().Delete(2), EStringListError);
  EXPECT_THROW(list.SetItemHeight(0), EComponentError);
}

TEST(ListBox, AddSendsOneRowAndOldRowsStay) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  // The form belongs to owner and is freed with it. The backend is declared first, so it is still
  // there at that point.
  auto* form = new TForm(&owner);
  auto* list = new TListBox(form);
  list->SetParent(form);
  list->Items().Add("before");
  list->SetItemHeight(13);
  list->Font().SetCharset(ANSI_CHARSET);
  form->Show();
  // The record is looked up after Show, when the list has its peer. The row, height and font set
  // before arrive with the first push.
  TPeerRecord& peer = backend.RecordOf(*list);
  EXPECT_EQ(peer.Items, std::vector<std::string>{"before"});
  EXPECT_EQ(peer.ItemHeight, 13);
  EXPECT_EQ(peer.Font.Charset, ANSI_CHARSET);
  for (int i = 0; i < 1000; ++i) {
    list->Items().Add("- - - - - - - - -");
  }
  EXPECT_EQ(peer.CountOf("AddItem"), 1000);
  EXPECT_EQ(peer.CountOf("SetItems"), 1);  // the first push only
  EXPECT_EQ(peer.Items, list->Items().ToVector());
  list->Items().Put(0, "changed");
  list->Items().Insert(1, "inserted");
  list->Items().Delete(2);
  EXPECT_EQ(peer.Items, list->Items().ToVector());
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  // Stands for a click by the user: the index changes and OnClick runs once.
  peer.Events->PeerItemSelected(3);
  EXPECT_EQ(list->ItemIndex(), 3);
  EXPECT_EQ(clicks, 1);
  list->Items().Clear();
  EXPECT_TRUE(peer.Items.empty());
  EXPECT_EQ(list->ItemIndex(), -1);
}

TEST(ComboBox, DropDownListShowsOnlyItsItems) {
  TComponent owner(nullptr);
  TComboBox combo(&owner);
  combo.SetStyle(csDropDownList);
  combo.Items().Add("9600");
  combo.Items().Add("19200");
  // In this style, setting the text means selecting the item with that text. A text with no item
  // clears the selection and leaves the text empty.
  combo.SetText("19200");
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.SetText("57600");
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), "");
  combo.SetItemIndex(0);
  EXPECT_EQ(combo.Text(), "9600");
}

TEST(ComboBox, EditableTakesAnyTextAndMatchesItems) {
  TRecordingBackend backend;
  TComponent owner(nullptr);
  auto* form = new TForm(&owner);
  auto* combo = new TComboBox(form);
  combo->SetParent(form);
  combo->Items().Add("COM1");
  combo->Items().Add("/dev/ttyUSB0");
  std::vector<std::string> changes;
  int selects = 0;
  combo->OnChange = [&](TObject*) { changes.push_back(combo->Text()); };
  combo->OnSelect = [&](TObject*) { ++selects; };
  // Text set by code runs OnChange too, even before there is a peer, so this is the first of the
  // three changes.
  combo->SetText("/dev/ttyACM0");
  EXPECT_EQ(combo->ItemIndex(), -1);
  form->Show();
  TPeerRecord& peer = backend.RecordOf(*combo);
  EXPECT_EQ(peer.Text, "/dev/ttyACM0");
  EXPECT_EQ(peer.ComboStyle, csDropDown);
  // Picking an item sets the text and runs both OnSelect and OnChange, while typing runs just
  // OnChange, though it still finds the matching index.
  peer.Events->PeerItemSelected(1);
  EXPECT_EQ(combo->Text(), "/dev/ttyUSB0");
  EXPECT_EQ(selects, 1);
  peer.Events->PeerTextEdited("COM1");
  EXPECT_EQ(combo->ItemIndex(), 0);
  EXPECT_EQ(changes, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0", "COM1"}));
}

TEST(StringList, SetTextAndAssign) {
  TStringList list;
  // A carriage return with its line feed is one break, two breaks in a row keep an empty string,
  // and the last piece counts without a break.
  list.SetText("a\r\nb\n\nc");
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "", "c"}));
  TStringList copy{"x"};
  copy.Assign(list);
  EXPECT_EQ(copy.ToVector(), list.ToVector());
  EXPECT_EQ(copy.IndexOf("c"), 3);
  EXPECT_EQ(copy.IndexOf("d"), -1);
  // AddStrings appends, where Assign replaced the "x": 4 + 4 = 8.
  copy.AddStrings(list);
  EXPECT_EQ(copy.Count(), 8);
}

}  // namespace
