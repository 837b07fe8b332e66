// Building components from a window description's tree (vcl/form_parser.h has the format).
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

#include "vcl/exceptions.h"
#include "vcl/form_parser.h"

class TComponent;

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
