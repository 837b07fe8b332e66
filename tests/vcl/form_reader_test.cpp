/*
 * Exercises the path from a window description in text to live widgets: the text is parsed into a
 * tree of objects and properties, and the tree is applied to a form through the fields and
 * handlers its class registers by name. Good input is checked on the shared sample form, on a
 * parsed tree and on an embedded description. Faulty input runs through one parameterised body
 * that compares the line number, the message and the source name of the error. No backend or
 * presenter is set up, so the checks look at state the widgets hold themselves.
 */
#include "vcl/form_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"
#include "vcl/testing/sample_form.h"

namespace {

// The smallest form class as later layers declare them, for the faults below: fields for
// two widgets and published handlers. The good description is the shared sample form's.
class TTestForm : public TForm {
  VCL_DECLARE_CLASS(TTestForm)

  explicit TTestForm(TComponent* owner) : TForm(owner) {}

  // Both fields start as null and are filled by the reader from the objects of the same name. Once
  // registered, a field must have its object in the description, as the FieldWithoutObject case
  // shows.
  TButton* btnOpen = nullptr;
  TMemo* meData = nullptr;

  void btnOpenClick(TObject* Sender) {
    Clicks.push_back(dynamic_cast<TComponent*>(Sender)->Name());
  }
  // The extra int makes this handler unfit for OnClick, which passes just the sender; the
  // WrongSignature case binds it by name to get the refusal.
  void TakesAnInt(TObject*, int) {}

  std::vector<std::string> Clicks;
};

// The info is a function-local static, built on the first call, so registration during static
// initialisation can use it whatever the order. The strings given here are the names a description
// must use.
const TClassInfo& TTestForm::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TTestForm, TForm>("TTestForm");
    c.AddField("btnOpen", &TTestForm::btnOpen);
    c.AddField("meData", &TTestForm::meData);
    c.AddHandler("btnOpenClick", &TTestForm::btnOpenClick);
    c.AddHandler("TakesAnInt", &TTestForm::TakesAnInt);
    return c;
  }();
  return info;
}

// Registered once for the checker, as a layer registers its classes at start-up.
const bool kRegistered = [] {
  RegisterClass(TTestForm::StaticClass());
  return true;
}();

// The form is constructed directly, which leaves the reading to the explicit call below; the
// widgets and fields checked afterwards come from that call.
TEST(FormReader, ReadsEveryKindOfWidgetAndValue) {
  TComponent owner(nullptr);
  TSampleForm form(&owner);
  ReadComponentFromText(SampleFormDescription(), form);
  EXPECT_EQ(form.Name(), "SampleForm");
  // TBounds lists left, top, width and height, not the right and bottom edges.
  EXPECT_EQ(form.BoundsRect(), (TBounds{238, 176, 546, 514}));
  // String pieces joined with + across lines.
  EXPECT_EQ(form.Caption(), "Sample - Vornic ActiveX 2.2 Demo");
  EXPECT_EQ(form.Font().Data(), TFontData{});
  // ASSERT rather than EXPECT, because the lines below go through these pointers and a null one
  // would end the whole run.
  ASSERT_NE(form.btnOpen, nullptr);
  ASSERT_NE(form.meNotes, nullptr);
  EXPECT_EQ(form.btnOpen->Parent(), form.GroupBox1);
  EXPECT_EQ(form.btnOpen->BoundsRect(), (TBounds{16, 24, 97, 25}));
  // Hexadecimal 120 is 1 * 256 + 2 * 16 = 288.
  EXPECT_EQ(form.eBytes->Left(), 288) << "written as $120";
  EXPECT_EQ(form.GroupBox2->Caption(), " It's quoted\tand tabbed ");
  EXPECT_EQ(form.meNotes->Text(), "first\nsecond\n");
  EXPECT_TRUE(form.meNotes->ReadOnly());
  EXPECT_EQ(form.cbPort->Text(), "COM2");
  EXPECT_TRUE(form.cbFlow->Checked());
  EXPECT_FALSE(form.lbStatus->ParentFont());
  EXPECT_EQ(form.lbStatus->Font().Charset(), ANSI_CHARSET);
  const TBitmapData& picture = form.Image1->Picture();
  EXPECT_EQ(picture.Width, 2);
  EXPECT_EQ(picture.Pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(picture.Pixel(1, 0), 0xFF000000u);

  // Tab orders were given before all siblings existed; they apply once all are read.
  EXPECT_EQ(form.btnOpen->TabOrder(), 0);
  EXPECT_EQ(form.btnClose->TabOrder(), 1);
  EXPECT_EQ(form.GroupBox1->TabOrder(), 0);
  EXPECT_EQ(form.GroupBox3->TabOrder(), 1);
  EXPECT_EQ(form.GroupBox2->TabOrder(), 2);
  EXPECT_EQ(form.lbStatus->TabOrder(), 1);

  // Events reach the root's handlers, with the right sender.
  form.btnOpen->Click();
  form.btnClose->Click();
  EXPECT_EQ(form.Clicks, (std::vector<std::string>{"btnOpen", "btnClose"}));
}

TEST(FormReader, AFormReadsItsDescriptionThenRunsOnCreate) {
  TComponent owner(nullptr);
  // There is no read call here: CreateComponent itself has to read the description and then run
  // the creation handler, which needs the widgets to exist by then.
  auto* form = CreateComponent<TSampleForm>(&owner);
  EXPECT_TRUE(form->CreatedWithButton);
}

TEST(FormReader, CheckerAcceptsTheGoodDescription) {
  // The checker gets no form object, just the text, and has to find the root's class by the name
  // in the first line.
  EXPECT_NO_THROW(CheckWindowDescription(SampleFormDescription()));
}

// One faulty description and the error it must give. The text is read as if it came from a file,
// with lines counted from 1.
struct TBadCase {
  const char* name;
  const char* text;
  // The line the error must name, which for a faulty property is the property's own line and not
  // that of its object.
  int line;
  const char* message;  // must appear in the error
};

// GoogleTest finds this overload by argument lookup and prints the case name for a failure. The
// cases are otherwise numbered, so without it the output would not say which description failed.
void PrintTo(const TBadCase& c, std::ostream* os) {
  *os << c.name;
}

// One body serves both lists below: Meaning for text that parses but does not fit the classes,
// Syntax for text that cannot be parsed.
class FormReaderRefuses : public testing::TestWithParam<TBadCase> {};

TEST_P(FormReaderRefuses, NamingWhatIsWrongAndWhere) {
  const TBadCase& c = GetParam();
  // The owner is declared before the form and so destroyed after it. The other way round, the
  // owner would try to free a form that lives on the stack.
  TComponent owner(nullptr);
  TTestForm form(&owner);
  try {
    TReadOptions options;
    options.SourceName = "test.vform";
    ReadComponentFromText(c.text, form, options);
    // FAIL records the failure and returns from the body; it throws nothing the catch below could
    // take for the expected error.
    FAIL() << "read without error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Line(), c.line) << e.Message();
    EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().rfind("test.vform:" + std::to_string(c.line) + ": ", 0), 0u)
        << e.Message();
  }
}

// Each case is the minimal form (a button and a memo, the fields' objects) with one fault.
#define FORM_START "object Form1: TTestForm\n"
#define BUTTON "  object btnOpen: TButton\n  end\n"
#define MEMO "  object meData: TMemo\n  end\n"

INSTANTIATE_TEST_SUITE_P(
    Meaning, FormReaderRefuses,
    testing::Values(
        TBadCase{"UnknownClass", FORM_START BUTTON MEMO "  object X: TButon\n  end\nend\n", 6,
                 "unknown class 'TButon' of X"},
        TBadCase{"UnknownProperty",
                 FORM_START "  object btnOpen: TButton\n    Captoin = 'Open'\n  end\n" MEMO "end\n",
                 3, "unknown property 'Captoin' of btnOpen (TButton)"},
        TBadCase{"PropertyOfAnotherClass",
                 FORM_START BUTTON "  object meData: TMemo\n    ItemHeight = 13\n  end\nend\n", 5,
                 "unknown property 'ItemHeight' of meData (TMemo)"},
        TBadCase{"UnknownHandler",
                 FORM_START "  object btnOpen: TButton\n    OnClick = btnOpenClik\n  end\n" MEMO
                            "end\n",
                 3, "unknown handler 'btnOpenClik' for btnOpen.OnClick"},
        TBadCase{"WrongSignature",
                 FORM_START "  object btnOpen: TButton\n    OnClick = TakesAnInt\n  end\n" MEMO
                            "end\n",
                 3,
                 "handler TakesAnInt is void (TObject*, int), but btnOpen.OnClick needs void "
                 "(TObject*)"},
        TBadCase{"HandlerAsString",
                 FORM_START "  object btnOpen: TButton\n    OnClick = 'btnOpenClick'\n  end\n" MEMO
                            "end\n",
                 3, "btnOpen.OnClick takes a handler name, not the string 'btnOpenClick'"},
        TBadCase{"WrongValueType",
                 FORM_START "  object btnOpen: TButton\n    Left = 'abc'\n  end\n" MEMO "end\n", 3,
                 "btnOpen.Left: expected an integer, found the string 'abc'"},
        TBadCase{"IntegerTooWide",
                 FORM_START "  object btnOpen: TButton\n    Left = 99999999999\n  end\n" MEMO
                            "end\n",
                 3, "does not fit in 32 bits"},
        TBadCase{"UnknownEnum",
                 FORM_START BUTTON
                 "  object meData: TMemo\n    ScrollBars = ssDiagonal\n  end\nend\n",
                 5,
                 "expected one of ssNone, ssHorizontal, ssVertical, ssBoth, found the identifier "
                 "ssDiagonal"},
        TBadCase{"UnknownColour", FORM_START "  Color = clPink\n" BUTTON MEMO "end\n", 2,
                 "unknown colour clPink"},
        TBadCase{"NotABoolean",
                 FORM_START "  object btnOpen: TButton\n    Enabled = Yes\n  end\n" MEMO "end\n", 3,
                 "expected True or False"},
        TBadCase{"UnknownSetElement",
                 FORM_START "  Font.Style = [fsBold, fsWide]\n" BUTTON MEMO "end\n", 2,
                 "unknown set element fsWide"},
        TBadCase{"DuplicateName", FORM_START BUTTON MEMO "  object btnopen: TLabel\n  end\nend\n",
                 6, "a component named btnopen exists already"},
        TBadCase{"ControlInsideAButton",
                 FORM_START
                 "  object btnOpen: TButton\n    object Label1: TLabel\n    end\n  end\n" MEMO
                 "end\n",
                 3, "btnOpen (TButton) cannot hold controls such as Label1"},
        TBadCase{"OtherRootClass", "object Form1: TOtherForm\nend\n", 1,
                 "the description is for a TOtherForm, not a TTestForm"},
        TBadCase{"FieldOfAnotherType", FORM_START "  object btnOpen: TEdit\n  end\n" MEMO "end\n",
                 2, "field btnOpen of TTestForm is a TButton, the description makes a TEdit"},
        TBadCase{"FieldWithoutObject", FORM_START MEMO "end\n", 1,
                 "TTestForm has a field btnOpen (TButton) that the description has no object for"},
        TBadCase{"LayoutNotAt96", FORM_START "  PixelsPerInch = 120\n" BUTTON MEMO "end\n", 2,
                 "PixelsPerInch is 120"},
        TBadCase{"BadPicture",
                 FORM_START BUTTON MEMO
                 "  object Image1: TImage\n    Picture = { 0100 0100 }\n  end\nend\n",
                 7, "Image1.Picture: A 16-colour picture needs at least 52 bytes"},
        TBadCase{"ListOfNumbers",
                 FORM_START BUTTON "  object meData: TMemo\n    Lines = ( 1 2 )\n  end\nend\n", 5,
                 "expected a string in the list, found the integer 1"}));

INSTANTIATE_TEST_SUITE_P(
    Syntax, FormReaderRefuses,
    testing::Values(
        TBadCase{"NoObject", "Left = 1\n", 1, "a description starts with 'object Name: TClass'"},
        TBadCase{"MissingEnd", FORM_START BUTTON MEMO, 6,
                 "'end' missing for object Form1 (line 1)"},
        TBadCase{"MissingColon", "object Form1 TTestForm\nend\n", 1,
                 "expected ':', found 'TTestForm'"},
        TBadCase{"MissingEquals", FORM_START "  Left 5\nend\n", 2,
                 "expected '=', found the number 5"},
        TBadCase{"TextAfterEnd", FORM_START BUTTON MEMO "end\nend\n", 7,
                 "'end' after the last 'end'"},
        TBadCase{"UnclosedString", FORM_START "  Caption = 'open\nend\n", 2,
                 "string not closed on its line"},
        TBadCase{"BadCharacterCode", FORM_START "  Caption = #55296\nend\n", 2,
                 "'#' needs a character code"},
        TBadCase{"StrayCharacter", FORM_START "  Left = 5;\nend\n", 2, "unexpected character ';'"},
        TBadCase{"NumberWithLetters", FORM_START "  Left = 5px\nend\n", 2, "'5px' is not a number"},
        TBadCase{"NumberTooLarge", FORM_START "  Left = 99999999999999999999\nend\n", 2,
                 "is too large"},
        TBadCase{"DollarAlone", FORM_START "  Left = $\nend\n", 2, "'$' without hex digits"},
        TBadCase{"OddHex", FORM_START "  Tag = { ABC }\nend\n", 2, "odd number of hex digits"},
        TBadCase{"NotHex", FORM_START "  Tag = {\n  0G }\nend\n", 3, "'G' in a binary block"},
        TBadCase{"UnclosedHex", FORM_START "  Tag = { 00\n", 2, "binary block not closed"},
        TBadCase{"UnclosedList", FORM_START "  Tag = ( 'a'\n", 2, "list not closed with ')'"},
        TBadCase{"NestedList", FORM_START "  Tag = ( ( 'a' ) )\nend\n", 2, "lists do not nest"},
        TBadCase{"SetWithoutComma", FORM_START "  Font.Style = [fsBold fsItalic]\nend\n", 2,
                 "expected ',', found 'fsItalic'"},
        TBadCase{"PlusWithoutString", FORM_START "  Caption = 'a' + 5\nend\n", 2,
                 "expected a string after '+'"},
        TBadCase{"ControlCharacter", FORM_START "  Left = \x01\nend\n", 2,
                 "unexpected character 0x01"}));

TEST(FormReader, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  // The loop includes the limit, so it opens kMaxObjectDepth + 1 objects, one more than allowed.
  // None is closed, so the depth has to be refused before the missing 'end' lines are noticed.
  for (int i = 0; i <= kMaxObjectDepth; ++i) {
    text += "object G" + std::to_string(i) + ": TGroupBox\n";
  }
  try {
    ParseWindowDescription(text);
    FAIL() << "parsed";
  } catch (const EReadError& e) {
    // The message is checked because the missing 'end' lines would raise the same exception type.
    EXPECT_NE(e.Message().find("nested deeper than"), std::string::npos) << e.Message();
  }
}

// Parsing alone checks no property against a class: Names and Blob are kept in the tree as
// written, in the order of the text.
TEST(FormReader, ParsesIntoATree) {
  const TObjectNode tree = ParseWindowDescription(
      "object A: TForm\n  Tag = -$10\n  Caption = #72'i'#33\n  Names = [x, y]\n"
      "  Blob = { 0a FF }\n  object B: TButton\n  end\nend\n");
  EXPECT_EQ(tree.Name, "A");
  EXPECT_EQ(tree.ClassName, "TForm");
  ASSERT_EQ(tree.Properties.size(), 4u);
  // The minus sign applies to the hexadecimal number: $10 is 16, so the value is -16.
  EXPECT_EQ(tree.Properties[0].Value.Integer, -16);
  // Character codes and quoted pieces that touch form one string without a plus: #72 is H and #33
  // is the exclamation mark.
  EXPECT_EQ(tree.Properties[1].Value.Text, "Hi!");
  EXPECT_EQ(tree.Properties[2].Value.Names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(tree.Properties[3].Value.Bytes, (std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(tree.Properties[3].Line, 5);
  ASSERT_EQ(tree.Children.size(), 1u);
  EXPECT_EQ(tree.Children[0].ClassName, "TButton");
  EXPECT_EQ(tree.Children[0].Line, 6);
}

TEST(FormReader, CheckerNeedsARegisteredRoot) {
  EXPECT_THROW(CheckWindowDescription("object F: TNobody\nend\n"), EReadError);
  // A button without a field of its name in the class is accepted; the rule runs the other way,
  // from a registered field to an object.
  EXPECT_NO_THROW(CheckWindowDescription("object F: TForm\n  object B: TButton\n  end\nend\n"));
}

}  // namespace

// Declared between the two unnamed namespaces on purpose: inside one of them this would name
// another variable, local to this translation unit, and would not link to the real definition.
extern const std::string_view kEmbeddedGoodDescription;

namespace {

TEST(FormReader, AnEmbeddedDescriptionIsTheFileByteForByte) {
  // Must stop the test on failure, since back() on an empty view is undefined.
  ASSERT_FALSE(kEmbeddedGoodDescription.empty());
  // The leading comment and the final line break must survive the embedding, and the parser has to
  // skip the comment to reach the root object.
  EXPECT_EQ(kEmbeddedGoodDescription.substr(0, 2), "//");
  EXPECT_EQ(kEmbeddedGoodDescription.back(), '\n');
  const TObjectNode tree = ParseWindowDescription(kEmbeddedGoodDescription);
  EXPECT_EQ(tree.Name, "Dialog");
  ASSERT_EQ(tree.Children.size(), 2u);
  EXPECT_EQ(tree.Children[1].Name, "btnOK");
}

}  // namespace
