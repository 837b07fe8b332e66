// The window description: a readable text form of a component tree, and its syntax alone:
// the text read into a tree of objects and values (vcl/form_reader.h builds components
// from the tree).
//
//   object Form1: TForm1
//     Left = 238                      integer (decimal, or hex after $)
//     Caption = 'Vornic ' + 'Demo'    string: '...' with '' for a quote, #nn character codes
//                                     (#13#10), pieces joined with + across lines
//     Color = clBtnFace               identifier (colours, True/False, enumerations)
//     Font.Style = [fsBold]           set of identifiers
//     OnCreate = FormCreate           event bound to a published handler of the root class
//     object lbStatus: TListBox       nested object: owned by the root, placed in its parent
//       Items = ( 'one' 'two' )       list of strings
//     end
//     object Vornic2: TVornic2
//       ControlData = {               binary block: hex digits, blanks and line breaks free
//         00030000 0300 ...
//       }
//     end
//   end
//
// '//' starts a comment to the end of the line. Keywords (object, end) and component names
// compare without case; class, property and handler names are exact.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/propvalue.h"

struct TPropertyNode {
  std::string Name;  // dotted: Font.Name
  TPropValue Value;
  int Line = 0;
};

struct TObjectNode {
  std::string Name;
  std::string ClassName;
  int Line = 0;
  std::vector<TPropertyNode> Properties;
  std::vector<TObjectNode> Children;
};

// Objects may nest this deep; deeper is an error, not a stack overflow.
inline constexpr int kMaxObjectDepth = 64;

// The tree of objects and values the text describes. Throws EReadError naming the line.
TObjectNode ParseWindowDescription(std::string_view text, std::string_view sourceName = {});
