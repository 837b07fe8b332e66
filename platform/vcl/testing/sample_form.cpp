/*
 * Ties a form described in text to the C++ members that stand for its widgets and events. The text
 * names the objects and handlers, StaticClass() lists the same names with pointers to members, and
 * WindowDescription() hands out the text. The handlers only write to Clicks and CreatedWithButton,
 * which a test reads afterwards. Renaming a widget or handler therefore takes the same change in
 * the text, in the class table and in the class.
 */
#include "vcl/testing/sample_form.h"

#include "vcl/classinfo.h"

namespace {

// Order of appearance and tab order differ here: btnClose is written before btnOpen but has
// TabOrder 1 against 0, and GroupBox2 has 2 while the later GroupBox3 has 1. A test that mixes up
// the two orders shows it. The form's Caption is two literals joined by a plus sign, $120 is
// hexadecimal for 288 (the same Left as cbFlow), a doubled quote inside a literal means one quote,
// and #9 is a tab. The // line at the top lies inside the raw string, so it is part of the
// description.
constexpr const char* kDescription = R"(// every kind of widget and value
object SampleForm: TSampleForm
  Left = 238
  Top = 176
  Width = 546
  Height = 514
  Caption = 'Sample - ' +
    'Vornic ActiveX 2.2 Demo'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  OnCreate = FormCreate
  object GroupBox1: TGroupBox
    Left = 8
    Top = 8
    Width = 513
    Height = 97
    Caption = ' Open and Close the Device '
    TabOrder = 0
    object btnClose: TButton
      Left = 16
      Top = 56
      Width = 97
      Height = 25
      Caption = 'Close'
      TabOrder = 1
      OnClick = btnCloseClick
    end
    object btnOpen: TButton
      Left = 16
      Top = 24
      Width = 97
      Height = 25
      Caption = 'Open'
      TabOrder = 0
      OnClick = btnOpenClick
    end
    object Label1: TLabel
      Left = 128
      Top = 32
      Width = 137
      Height = 13
      Caption = 'Opens the configured device'
    end
    object eBytes: TEdit
      Left = $120
      Top = 26
      Width = 81
      Height = 21
      TabOrder = 2
      Text = '20'
    end
    object cbFlow: TCheckBox
      Left = 288
      Top = 60
      Width = 97
      Height = 17
      Caption = 'RTS/CTS'
      Checked = True
      TabOrder = 3
    end
    object cbPort: TComboBox
      Left = 400
      Top = 26
      Width = 97
      Height = 21
      Style = csDropDownList
      Items = ( 'COM1' 'COM2' )
      ItemIndex = 1
      TabOrder = 4
    end
  end
  object GroupBox2: TGroupBox
    Left = 8
    Top = 112
    Width = 513
    Height = 105
    Caption = ' It''s quoted'#9'and tabbed '
    TabOrder = 2
    object meNotes: TMemo
      Left = 16
      Top = 24
      Width = 481
      Height = 65
      Lines = (
        'first'
        'second' )
      ReadOnly = True
      ScrollBars = ssVertical
      TabOrder = 0
    end
  end
  object GroupBox3: TGroupBox
    Left = 8
    Top = 224
    Width = 513
    Height = 185
    Caption = ' Asynchron Mode (Events) '
    TabOrder = 1
    object meListenData: TMemo
      Left = 16
      Top = 96
      Width = 369
      Height = 73
      ReadOnly = True
      ScrollBars = ssVertical
      TabOrder = 0
    end
    object lbStatus: TListBox
      Left = 400
      Top = 40
      Width = 97
      Height = 129
      ItemHeight = 13
      Font.Charset = ANSI_CHARSET
      Font.Height = -11
      Font.Name = 'MS Sans Serif'
      ParentFont = False
      TabOrder = 1
    end
  end
  object Image1: TImage
    Left = 13
    Top = 423
    Width = 153
    Height = 49
    Picture = {
      0200 0100
      000000 FFFFFF 000000 000000 000000 000000 000000 000000
      000000 000000 000000 000000 000000 000000 000000 000000
      10
    }
  end
  object Label9: TLabel
    Left = 173
    Top = 423
    Width = 158
    Height = 13
    Caption = 'Example && Sons'
  end
end
)";

}  // namespace

const TClassInfo& TSampleForm::StaticClass() {
  // Built on the first call and kept for the rest of the program. Being local to the function, it
  // is ready even when that first call comes from another initializer during start-up, such as the
  // registration below.
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TSampleForm, TForm>("TSampleForm");
    // The string has to match the object's name in the description letter for letter, because a
    // compiler cannot check one against the other. The same holds for the handler names given to
    // AddHandler.
    c.AddField("GroupBox1", &TSampleForm::GroupBox1);
    c.AddField("btnOpen", &TSampleForm::btnOpen);
    c.AddField("btnClose", &TSampleForm::btnClose);
    c.AddField("Label1", &TSampleForm::Label1);
    c.AddField("eBytes", &TSampleForm::eBytes);
    c.AddField("cbFlow", &TSampleForm::cbFlow);
    c.AddField("cbPort", &TSampleForm::cbPort);
    c.AddField("GroupBox2", &TSampleForm::GroupBox2);
    c.AddField("meNotes", &TSampleForm::meNotes);
    c.AddField("GroupBox3", &TSampleForm::GroupBox3);
    c.AddField("meListenData", &TSampleForm::meListenData);
    c.AddField("lbStatus", &TSampleForm::lbStatus);
    c.AddField("Image1", &TSampleForm::Image1);
    c.AddField("Label9", &TSampleForm::Label9);
    c.AddHandler("btnOpenClick", &TSampleForm::btnOpenClick);
    c.AddHandler("btnCloseClick", &TSampleForm::btnCloseClick);
    c.AddHandler("FormCreate", &TSampleForm::FormCreate);
    return c;
  }();
  return info;
}

// Known to the class registry, so that the build-time checker can make the root.
const bool kRegistered = [] {
  // Runs while the program's static objects are initialized, before any test asks for the class by
  // name.
  RegisterClass(TSampleForm::StaticClass());
  return true;
}();

std::string_view SampleFormDescription() {
  // The view points into a string literal, so it stays valid for the whole run and callers need
  // not copy it.
  return kDescription;
}

std::string_view TSampleForm::WindowDescription() const {
  return SampleFormDescription();
}

void TSampleForm::btnOpenClick(TObject* Sender) {
  // Takes the name from Sender instead of writing a fixed one, so a test sees which component the
  // event really came from. Both click handlers add to the same list, which keeps the order of
  // clicks across the buttons.
  Clicks.push_back(dynamic_cast<TComponent*>(Sender)->Name());
}

void TSampleForm::btnCloseClick(TObject* Sender) {
  Clicks.push_back(dynamic_cast<TComponent*>(Sender)->Name());
}

void TSampleForm::FormCreate(TObject*) {
  // btnOpen starts as null, so true means that this field was already filled in when OnCreate ran.
  CreatedWithButton = btnOpen != nullptr;
}
