// The window as built from its description: every widget of the layout table under its
// name, kind and parent, at its place, with its text and settings, as the form holds it and
// as the backend was told; the window's own settings, the tab orders and the initial state.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

// One row of the layout table. A null text is the maker's own, checked on its own below.
struct Widget {
  const char* name;
  const char* kind;
  const char* parent;
  // Relative to the parent, not to the window: btnOpen and btnRead both stand at 16, 24, each in
  // its own group box.
  int left, top, width, height;
  // Null skips the comparison, while an empty string demands an empty caption.
  const char* text;
};

// The table is compared with the form in both directions, so a widget added to the description
// needs a row here, and one removed must lose its row. Rows are looked up by name; their order
// carries no meaning and is not the tab order, which has a test of its own.
const Widget kLayout[] = {
    {"Image1", "TImage", "Form1", 13, 423, 153, 49, ""},
    {"Label9", "TLabel", "Form1", 173, 423, 158, 13, nullptr},
    {"Label10", "TLabel", "Form1", 173, 439, 104, 13, nullptr},
    {"Label11", "TLabel", "Form1", 173, 455, 139, 13, nullptr},
    {"GroupBox1", "TGroupBox", "Form1", 8, 8, 513, 97, " Open and Close the Device "},
    {"btnOpen", "TButton", "GroupBox1", 16, 24, 97, 25, "Open"},
    {"btnClose", "TButton", "GroupBox1", 16, 56, 97, 25, "Close"},
    {"Label1", "TLabel", "GroupBox1", 128, 32, 137, 13, "Opens the configured device"},
    {"Label2", "TLabel", "GroupBox1", 128, 64, 213, 13,
     "Closes an already opened device connection"},
    {"btnConfiguration", "TButton", "GroupBox1", 288, 24, 105, 25, "Configuration"},
    {"btnAbout", "TButton", "GroupBox1", 408, 56, 89, 25, "About..."},
    {"GroupBox2", "TGroupBox", "Form1", 8, 112, 513, 97, " Synchron Read and Write "},
    {"btnRead", "TButton", "GroupBox2", 16, 24, 97, 25, "Read"},
    {"btnWrite", "TButton", "GroupBox2", 16, 56, 97, 25, "Write"},
    {"Label3", "TLabel", "GroupBox2", 128, 32, 26, 13, "Read"},
    {"eBytes", "TEdit", "GroupBox2", 160, 26, 81, 21, "20"},
    {"Label4", "TLabel", "GroupBox2", 248, 32, 55, 13, "bytes within"},
    {"eTimeout", "TEdit", "GroupBox2", 312, 26, 81, 21, "5"},
    {"Label5", "TLabel", "GroupBox2", 400, 32, 40, 13, "seconds"},
    {"Label6", "TLabel", "GroupBox2", 128, 64, 25, 13, "Write"},
    {"eWriteData", "TEdit", "GroupBox2", 160, 58, 281, 21, ""},
    {"Vornic2", "TVornic2", "GroupBox2", 464, 24, 32, 32, ""},
    {"GroupBox3", "TGroupBox", "Form1", 8, 224, 513, 185, " Asynchron Mode (Events) "},
    {"btnStartListen", "TButton", "GroupBox3", 16, 24, 97, 25, "Start Listen"},
    {"btnStopListen", "TButton", "GroupBox3", 16, 56, 97, 25, "Stop Listen"},
    {"Label7", "TLabel", "GroupBox3", 128, 32, 233, 13,
     "Start listen in async mode (wait for OnData event)"},
    {"Label8", "TLabel", "GroupBox3", 128, 64, 211, 13,
     "Stop listen in async mode (no OnData event)"},
    {"Label14", "TLabel", "GroupBox3", 402, 16, 68, 13, "Status events:"},
    {"meListenData", "TMemo", "GroupBox3", 16, 96, 369, 73, ""},
    {"lbStatus", "TListBox", "GroupBox3", 400, 40, 97, 129, ""},
    {"GroupBox4", "TGroupBox", "Form1", 344, 416, 177, 57, "Vornic Demo... "},
    {"Label12", "TLabel", "GroupBox4", 9, 18, 128, 13, "Import ActiveX Vornic"},
    {"Label13", "TLabel", "GroupBox4", 9, 34, 126, 13, nullptr},
};

// InitialState looks these names up and requires a click handler of each, so a new button is
// covered there only once it is listed here.
const std::set<std::string> kButtons = {"btnOpen", "btnClose", "btnConfiguration", "btnAbout",
                                        "btnRead", "btnWrite", "btnStartListen",   "btnStopListen"};

// Turns controls into their names, keeping the order, so that tab lists can be compared with plain
// lists and a mismatch prints readable names. The pointers must not be null.
std::vector<std::string> Names(const std::vector<TWinControl*>& controls) {
  std::vector<std::string> names;
  for (const TWinControl* c : controls) {
    names.push_back(c->Name());
  }
  return names;
}

}  // namespace

// Works in two passes: each row must find its widget in the form, then each component of the form
// must be found among the rows. The names gathered in the first pass serve the second.
TEST_F(WindowTest, EveryWidgetOfTheLayoutTableAndNoOther) {
  TForm1& form = CreateWindow();
  std::set<std::string> listed;
  for (const Widget& w : kLayout) {
    SCOPED_TRACE(w.name);
    listed.insert(w.name);
    // The cast gives null both for a missing name and for a component that is no control; the
    // assertion then stops the test before the pointer is used.
    auto* control = dynamic_cast<TControl*>(form.FindComponent(w.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->Name(), w.name);
    EXPECT_EQ(control->ClassName(), w.kind);
    ASSERT_NE(control->Parent(), nullptr);
    EXPECT_EQ(control->Parent()->Name(), w.parent);
    // The last two numbers are width and height, not the right and bottom edges.
    EXPECT_EQ(control->BoundsRect(), (TBounds{w.left, w.top, w.width, w.height}));
    if (w.text != nullptr) {
      EXPECT_EQ(control->Caption(), w.text);
    }
    EXPECT_TRUE(control->Visible());
    EXPECT_TRUE(control->Enabled());
    // A control may have no peer, and then there is no backend side to compare, so the form's own
    // values above are all that is checked for it.
    if (control->Peer() != nullptr) {
      // What the screen shows: the same place and text, inside the same parent.
      TPeerRecord& peer = backend.RecordOf(*control);
      EXPECT_EQ(peer.Bounds, (TBounds{w.left, w.top, w.width, w.height}));
      // Compared with the form's caption instead of the row's text, so the rows with a null text
      // are covered here as well.
      EXPECT_EQ(peer.Text, control->Caption());
      ASSERT_NE(peer.Parent, nullptr);
      EXPECT_EQ(peer.Parent, &backend.RecordOf(*control->Parent()));
      EXPECT_TRUE(peer.Visible);
      EXPECT_TRUE(peer.Enabled);
    }
  }
  // The form owns the widgets inside the group boxes too, so the count is that of all 33 rows and
  // not just of those whose parent is Form1.
  EXPECT_EQ(form.ComponentCount(), static_cast<int>(std::size(kLayout)));
  for (int i = 0; i < form.ComponentCount(); ++i) {
    EXPECT_EQ(listed.count(form.Components(i)->Name()), 1u)
        << form.Components(i)->Name() << " is not in the layout table";
  }
}

// Compares pointers, because class alone would not tell two fields apart: Label1 and Label2 are
// both TLabel, and if they were swapped each would still hold a valid label.
TEST_F(WindowTest, PublishedFieldsHoldTheirWidgets) {
  TForm1& form = CreateWindow();
  const std::pair<const char*, TComponent*> fields[] = {
      {"Image1", form.Image1},
      {"Label9", form.Label9},
      {"Label10", form.Label10},
      {"Label11", form.Label11},
      {"GroupBox1", form.GroupBox1},
      {"btnOpen", form.btnOpen},
      {"btnClose", form.btnClose},
      {"Label1", form.Label1},
      {"Label2", form.Label2},
      {"btnConfiguration", form.btnConfiguration},
      {"btnAbout", form.btnAbout},
      {"GroupBox2", form.GroupBox2},
      {"btnRead", form.btnRead},
      {"btnWrite", form.btnWrite},
      {"Label3", form.Label3},
      {"eBytes", form.eBytes},
      {"Label4", form.Label4},
      {"eTimeout", form.eTimeout},
      {"Label5", form.Label5},
      {"Label6", form.Label6},
      {"eWriteData", form.eWriteData},
      {"Vornic2", form.Vornic2},
      {"GroupBox3", form.GroupBox3},
      {"btnStartListen", form.btnStartListen},
      {"btnStopListen", form.btnStopListen},
      {"Label7", form.Label7},
      {"Label8", form.Label8},
      {"Label14", form.Label14},
      {"meListenData", form.meListenData},
      {"lbStatus", form.lbStatus},
      {"GroupBox4", form.GroupBox4},
      {"Label12", form.Label12},
      {"Label13", form.Label13},
  };
  for (const auto& [name, field] : fields) {
    EXPECT_EQ(field, form.FindComponent(name)) << name;
  }
}

TEST_F(WindowTest, WindowSettings) {
  TForm1& form = CreateWindow();
  EXPECT_EQ(&form, Application->MainForm());
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(form.ClassName(), "TForm1");
  EXPECT_EQ(form.BoundsRect(), (TBounds{238, 176, 546, 514}));
  EXPECT_EQ(form.Color(), clBtnFace);
  EXPECT_EQ(form.Font().Name(), "MS Sans Serif");
  // A negative height measures the characters without the internal leading, in pixels. At 96 dots
  // per inch, 8 points are 8 * 96 / 72 = 10.67, rounded to 11.
  EXPECT_EQ(form.Font().Height(), -11);
  EXPECT_EQ(form.Font().Color(), clWindowText);
  EXPECT_EQ(form.TextHeight(), 13);
  // The same settings once more as the backend received them, since a value held by the form alone
  // would not reach the screen.
  TPeerRecord& peer = backend.RecordOf(form);
  EXPECT_EQ(peer.Kind, "form");
  EXPECT_EQ(peer.Text, form.Caption());
  EXPECT_EQ(peer.Bounds, (TBounds{238, 176, 546, 514}));
  EXPECT_EQ(peer.Color, clBtnFace);
  EXPECT_EQ(peer.Font.Name, "MS Sans Serif");
  EXPECT_EQ(peer.Font.Height, -11);
  EXPECT_EQ(peer.Font.Color, clWindowText);
  EXPECT_TRUE(peer.Visible);
}

TEST_F(WindowTest, CaptionAndLabelsNameTheSameMaker) {
  TForm1& form = CreateWindow();
  // The spaces at both ends belong to the separator. A caption "X Vornic ActiveX 2.2 Demo - Y"
  // thus splits into exactly "X" and "Y", which can be compared with the labels without trimming.
  const std::string middle = " Vornic ActiveX 2.2 Demo - ";
  const std::string& caption = form.Caption();
  const std::string& web = form.Label10->Caption();
  const std::size_t at = caption.find(middle);
  // Must stop the test here: with npos, the first substr would take the whole caption as the
  // maker, and at + middle.size() would wrap round to 26.
  ASSERT_NE(at, std::string::npos) << caption;
  const std::string maker = caption.substr(0, at);
  EXPECT_FALSE(maker.empty());
  EXPECT_EQ(caption.substr(at + middle.size()), web);
  // Label9 may go on after the maker's name, so only its beginning is compared; the web address in
  // Label10 has to match the caption's in full.
  EXPECT_TRUE(form.Label9->Caption().starts_with(maker)) << form.Label9->Caption();
  EXPECT_TRUE(web.ends_with(".example")) << web;
  const std::string& support = form.Label11->Caption();
  ASSERT_TRUE(support.starts_with("Support: ")) << support;
  // 9 is the length of "Support: " with its trailing space; the assertion above guarantees that
  // the text is at least that long.
  const std::string mail = support.substr(9);
  EXPECT_NE(mail.find('@'), std::string::npos) << mail;
  EXPECT_TRUE(mail.ends_with(".example")) << mail;
  EXPECT_FALSE(form.Label13->Caption().empty());
}

TEST_F(WindowTest, LogoIsA16ColourBitmapOf153By44) {
  TForm1& form = CreateWindow();
  const TBitmapData& logo = form.Image1->Picture();
  // The bitmap is as wide as Image1 but 5 rows shorter than its height of 49 in the layout table,
  // so the two sizes must not be taken for one another.
  EXPECT_EQ(logo.Width, 153);
  EXPECT_EQ(logo.Height, 44);
  // The set keeps one entry for each distinct pixel value. More than one rules out a blank
  // picture, and 16 is the most that a 4-bit palette can give.
  const std::set<std::uint32_t> colours(logo.Pixels.begin(), logo.Pixels.end());
  EXPECT_GT(colours.size(), 1u);
  EXPECT_LE(colours.size(), 16u);
  // Compares the whole picture, so the backend must have been given the same size and pixels that
  // the form holds.
  EXPECT_EQ(backend.RecordOf(*form.Image1).Picture, logo);
}

TEST_F(WindowTest, TabOrders) {
  TForm1& form = CreateWindow();
  // TabList covers direct children only: the group boxes appear here, and their contents in their
  // own lists below. Labels and the image are in none of these lists.
  EXPECT_EQ(Names(form.TabList()), (Log{"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"}));
  EXPECT_EQ(Names(form.GroupBox1->TabList()),
            (Log{"btnOpen", "btnClose", "btnConfiguration", "btnAbout"}));
  // The control sits in the group too, after the fields, and takes no focus.
  EXPECT_EQ(Names(form.GroupBox2->TabList()),
            (Log{"btnRead", "btnWrite", "eBytes", "eTimeout", "eWriteData", "Vornic2"}));
  // This is why Vornic2 is in its group's list but missing from the chain below, which goes from
  // eWriteData straight to btnStartListen.
  EXPECT_FALSE(form.Vornic2->TabStop());
  EXPECT_EQ(Names(form.GroupBox3->TabList()),
            (Log{"btnStartListen", "btnStopListen", "meListenData", "lbStatus"}));
  // Tab moves through the groups in their order and through each group in its own.
  EXPECT_EQ(Names(form.TabChain()),
            (Log{"btnOpen", "btnClose", "btnConfiguration", "btnAbout", "btnRead", "btnWrite",
                 "eBytes", "eTimeout", "eWriteData", "btnStartListen", "btnStopListen",
                 "meListenData", "lbStatus"}));
  // The backend keeps its chain as peer records, not as controls, so both chains are reduced to
  // names before they are compared, order included.
  std::vector<std::string> pushed;
  for (const TPeerRecord* peer : backend.RecordOf(form).TabChain) {
    pushed.push_back(peer->Name);
  }
  EXPECT_EQ(pushed, Names(form.TabChain()));
}

TEST_F(WindowTest, MemoAndStatusListSettings) {
  TForm1& form = CreateWindow();
  EXPECT_TRUE(form.meListenData->ReadOnly());
  EXPECT_EQ(form.meListenData->ScrollBars(), ssVertical);
  // The record is checked as well because it is the backend's widget that must refuse typing and
  // show the scroll bar.
  TPeerRecord& memo = backend.RecordOf(*form.meListenData);
  EXPECT_TRUE(memo.ReadOnly);
  EXPECT_EQ(memo.ScrollBars, ssVertical);

  EXPECT_EQ(form.lbStatus->ItemHeight(), 13);
  // The list has a font of its own, so it does not follow the form's, although name, height and
  // colour are the same in both. A change to the form's font has to be repeated here.
  EXPECT_FALSE(form.lbStatus->ParentFont());
  const TFontData& font = form.lbStatus->Font().Data();
  EXPECT_EQ(font.Name, "MS Sans Serif");
  EXPECT_EQ(font.Height, -11);
  EXPECT_EQ(font.Charset, ANSI_CHARSET);
  EXPECT_EQ(font.Color, clWindowText);
  TPeerRecord& list = backend.RecordOf(*form.lbStatus);
  EXPECT_EQ(list.ItemHeight, 13);
  // Compares the whole font at once, so the character set has to reach the backend too.
  EXPECT_EQ(list.Font, font);
}

TEST_F(WindowTest, InitialState) {
  TForm1& form = CreateWindow();
  for (const std::string& name : kButtons) {
    // The cast gives null for a name that is missing or belongs to another kind of widget, so a
    // misspelt entry in kButtons fails here by name.
    auto* button = dynamic_cast<TButton*>(form.FindComponent(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->Enabled()) << name;
    EXPECT_TRUE(static_cast<bool>(button->OnClick)) << name << " has no click handler";
  }
  // With the labels around them the two fields read "Read 20 bytes within 5 seconds", so a click
  // on Read has usable numbers without any typing.
  EXPECT_EQ(form.eBytes->Text(), "20");
  EXPECT_EQ(form.eTimeout->Text(), "5");
  EXPECT_EQ(form.eWriteData->Text(), "");
  EXPECT_EQ(form.meListenData->Text(), "");
  // The list must start empty on both sides, in the form's count and in the items the backend was
  // given.
  EXPECT_EQ(form.lbStatus->Count(), 0);
  EXPECT_TRUE(backend.RecordOf(*form.lbStatus).Items.empty());
  // The control's events, OnClose left alone.
  EXPECT_TRUE(form.Vornic2->OnData.Assigned());
  EXPECT_TRUE(form.Vornic2->OnError.Assigned());
  EXPECT_TRUE(form.Vornic2->OnStatusChange.Assigned());
  EXPECT_FALSE(form.Vornic2->OnClose.Assigned());
  // Creating the window must not have raised a message box either.
  EXPECT_TRUE(presenter.Boxes.empty());
}
