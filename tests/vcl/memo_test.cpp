/*
 * Checks the memo's single text and the views on it: lines, selection and the copy held by its
 * peer. Editing through any of them changes the same text, and the line index has to follow. The
 * headless cases check the text rules; those with a peer also count which calls reach the backend,
 * so that appending stays cheap and does not send the whole text again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/forms.h"
#include "vcl/memo.h"
#include "vcl/testing/recording_backend.h"

namespace {

// A memo on a form; a backend, when there is one, must outlive the form.
struct TMemoFixture : testing::Test {
  // Members are destroyed in reverse order: owner goes first and takes the form with it, then the
  // backend.
  std::unique_ptr<TRecordingBackend> backend;
  TComponent owner{nullptr};
  TForm* form = new TForm(&owner);
  TMemo* memo = new TMemo(form);
  explicit TMemoFixture(bool withBackend = false)
      : backend(withBackend ? std::make_unique<TRecordingBackend>() : nullptr) {
    memo->SetParent(form);
  }
};

using MemoHeadless = TMemoFixture;

TEST_F(MemoHeadless, LinesSplitAtLineFeedsWithCarriageReturnsInTheBreak) {
  memo->SetText("one\r\ntwo\n\nfour");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"one", "two", "", "four"}));
  memo->SetText("a\n");
  // A final break ends the line before it and starts no new one, so "a\n" is one line and "\n" is
  // one empty line.
  EXPECT_EQ(memo->Lines().Count(), 1);
  memo->SetText("\n");
  EXPECT_EQ(memo->Lines().ToVector(), std::vector<std::string>{""});
  memo->SetText("");
  EXPECT_EQ(memo->Lines().Count(), 0);
  memo->SetText("lone\rreturn");
  // A carriage return without a line feed is ordinary text.
  EXPECT_EQ(memo->Lines().ToVector(), std::vector<std::string>{"lone\rreturn"});
}

TEST_F(MemoHeadless, LinesEditTheTextExactly) {
  memo->Lines().Add("first");
  memo->Lines().Add("");
  memo->Lines().Add("third");
  EXPECT_EQ(memo->Text(), "first\n\nthird\n");
  memo->SetText("no break");
  // The text had no final break, so Add first closes the open line and then writes its own with a
  // break.
  memo->Lines().Add("next");
  EXPECT_EQ(memo->Text(), "no break\nnext\n");
  memo->Lines().Insert(0, "zero");
  EXPECT_EQ(memo->Text(), "zero\nno break\nnext\n");
  memo->Lines().Put(1, "middle");
  EXPECT_EQ(memo->Text(), "zero\nmiddle\nnext\n");
  memo->Lines().Delete(2);
  EXPECT_EQ(memo->Text(), "zero\nmiddle\n");
  memo->Lines().Delete(0);
  EXPECT_EQ(memo->Lines().ToVector(), std::vector<std::string>{"middle"});
  EXPECT_THROW(memo->Lines().Get(1), EStringListError);
  EXPECT_THROW(memo->Lines().Insert(3, "x"), EStringListError);
  memo->Lines().Clear();
  EXPECT_EQ(memo->Text(), "");
}

TEST_F(MemoHeadless, AppendingKeepsTheLineIndexRight) {
  // The index grows with the text; a break split over two appends still counts once.
  memo->SetText("a\r");
  EXPECT_EQ(memo->Lines().Count(), 1);
  memo->SetSelStart(static_cast<int>(memo->Text().size()));
  // The line feed joins the carriage return already at the end, so "a\r" and "\nb" give two lines,
  // not three.
  memo->SetSelText("\nb");
  EXPECT_EQ(memo->Text(), "a\r\nb");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"a", "b"}));
  // The old last line was still open, so the appended "c" continues "b" to "bc".
  memo->SetText(memo->Text() + "c\nd");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"a", "bc", "d"}));
  // A change in the middle invalidates the index from there on.
  memo->SetSelStart(0);
  memo->SetSelLength(1);
  memo->SetSelText("x\ny");
  EXPECT_EQ(memo->Text(), "x\ny\r\nbc\nd");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"x", "y", "bc", "d"}));
}

TEST_F(MemoHeadless, SelectionStaysInsideTheTextOnCharacterBoundaries) {
  memo->SetText("aé");  // 'é' is two bytes
  // Positions are bytes. Offset 2 lies inside the two-byte character that begins at 1, so the
  // start moves back to 1; a length that ends there is shortened the same way.
  memo->SetSelStart(2);
  EXPECT_EQ(memo->SelStart(), 1);
  memo->SetSelStart(100);
  EXPECT_EQ(memo->SelStart(), 3);
  memo->SetSelStart(0);
  memo->SetSelLength(2);
  EXPECT_EQ(memo->SelLength(), 1);
  EXPECT_EQ(memo->SelText(), "a");
  memo->SelectAll();
  EXPECT_EQ(memo->SelText(), "aé");
  memo->SetSelText("z");
  EXPECT_EQ(memo->Text(), "z");
  // After a replacement the caret stands behind the new text with nothing selected.
  EXPECT_EQ(memo->SelStart(), 1);
}

TEST_F(MemoHeadless, NewTextPutsTheCaretAtTheStartAndRunsOnChange) {
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  memo->SetText("abc");
  memo->SetSelStart(3);
  memo->SetText("abcdef");  // appended
  EXPECT_EQ(memo->SelStart(), 0);
  memo->SetSelStart(6);
  memo->SetText("xyz");  // replaced
  EXPECT_EQ(memo->SelStart(), 0);
  // Setting the same text again is no change, so the count stays at three.
  memo->SetText("xyz");
  EXPECT_EQ(changes, 3);
}

struct MemoWithPeer : TMemoFixture {
  TPeerRecord* peer = nullptr;
  MemoWithPeer() : TMemoFixture(true) {}
  // The peer exists once the form is shown, so the record cannot be fetched in the constructor.
  void SetUp() override {
    form->Show();
    peer = &backend->RecordOf(*memo);
  }
};

TEST_F(MemoWithPeer, AppendsSendOnlyTheNewPart) {
  memo->SetText("(5)5 Bytes: hello");
  // Showing the form and the first text may already have sent calls, so the checks compare with
  // these counts.
  const int fullTexts = peer->CountOf("SetText");
  const int appends = peer->CountOf("AppendText");
  for (int i = 0; i < 100; ++i) {
    // The listening handler's way: the text plus more, then the caret to the end.
    memo->SetText(memo->Text() + "(2)2 Bytes: AB");
    memo->SetSelStart(static_cast<int>(memo->Text().size()));
    // And the cheap way: replace the empty selection at the end.
    memo->SetSelText("CD");
    memo->Lines().Add("line");
  }
  EXPECT_EQ(peer->CountOf("SetText"), fullTexts);
  // Each round makes three appends: the longer text, the replaced empty selection and the added
  // line.
  EXPECT_EQ(peer->CountOf("AppendText"), appends + 300);
  EXPECT_EQ(peer->Text, memo->Text());
  EXPECT_EQ(peer->SelStart, static_cast<std::size_t>(memo->SelStart()));
  // Each round leaves "...ABCD" and "line"; the first round's data follows "hello".
  EXPECT_EQ(memo->Lines().Count(), 200);
  EXPECT_EQ(memo->Lines().Get(0), "(5)5 Bytes: hello(2)2 Bytes: ABCD");
  EXPECT_EQ(memo->Lines().Get(198), "(2)2 Bytes: ABCD");
  EXPECT_EQ(memo->Lines().Get(199), "line");
}

TEST_F(MemoWithPeer, OtherChangesReplaceTheWholeText) {
  memo->SetText("abc");
  const int appends = peer->CountOf("AppendText");
  memo->SetText("xbc");
  memo->SetSelStart(1);
  // The insertion at 1 turns "xbc" into "x!bc" and leaves the caret at 2. It is not at the end, so
  // it may not go out as an append.
  memo->SetSelText("!");
  EXPECT_EQ(peer->Text, "x!bc");
  EXPECT_EQ(peer->CountOf("AppendText"), appends);
  EXPECT_EQ(peer->SelStart, 2u);
}

TEST_F(MemoWithPeer, SettingsReachThePeer) {
  memo->SetReadOnly(true);
  memo->SetScrollBars(ssVertical);
  memo->SetWordWrap(false);
  EXPECT_TRUE(peer->ReadOnly);
  EXPECT_EQ(peer->ScrollBars, ssVertical);
  EXPECT_FALSE(peer->WordWrap);
}

TEST_F(MemoWithPeer, UserEditsKeepTheIndexBeforeTheChange) {
  memo->SetText("a\nb\nc");
  // Asking for the count builds the index before the edit, so the next check would show entries
  // left over from the old text.
  EXPECT_EQ(memo->Lines().Count(), 3);
  peer->Events->PeerTextEdited("a\nb\nX\nc");
  EXPECT_EQ(memo->Lines().ToVector(), (std::vector<std::string>{"a", "b", "X", "c"}));
  EXPECT_EQ(peer->Text, "a\nb\nc");  // no echo: the peer shows what the user typed
}

}  // namespace
