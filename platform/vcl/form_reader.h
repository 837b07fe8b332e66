// The window description: a readable text form of a component tree.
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
//
// Reading creates each nested object through the class registry (vcl/classinfo.h), sets its
// name, its parent and its properties in the order written, stores it in the root class's
// published field of that name, and binds each event to the root's published handler after
// checking the handler's signature fits. Every published field must receive an object.
// Then each component's Loaded runs. Anything unknown or ill-typed is an EReadError that
// names it and the line: "main.vdf:12: unknown property 'Captoin' of btnOpen (TButton)".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/exceptions.h"
#include "vcl/propvalue.h"

class TComponent;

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

// The syntax alone: the tree of objects and values. Throws EReadError.
TObjectNode ParseWindowDescription(std::string_view text, std::string_view sourceName = {});

struct TReadOptions {
  // For messages: the file the text came from.
  std::string SourceName;
  // Components are created in design mode (TComponent::IsDesigning): controls that would
  // reach outside the window (a hosted control's component object) only keep their
  // settings. For the build-time checker.
  bool Design = false;
};

// Reads the description into `root`, an instance of the description's root class.
void ReadComponent(const TObjectNode& tree, TComponent& root, const TReadOptions& options = {});
void ReadComponentFromText(std::string_view text, TComponent& root,
                           const TReadOptions& options = {});

// Checks a description as the program would read it, in design mode: the root class is
// created from the registry without running its own set-up, the text read into it, and the
// result thrown away. Throws EReadError (or the error of a component's own checks).
void CheckWindowDescription(std::string_view text, const TReadOptions& options = {});

// The checker's command line: vornic-formcheck FILE...; prints each error as
// "file:line: message" and returns 1 if any file has one. Layers with classes of their own
// link them into a checker of their own that calls this.
int FormCheckMain(int argc, char** argv);
