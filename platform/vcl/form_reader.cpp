#include "vcl/form_reader.h"

#include <exception>
#include <memory>
#include <set>

#include "vcl/classes.h"
#include "vcl/controls.h"

// The reader's access to the loading flag of the components it builds.
class TReader {
 public:
  static void SetLoading(TComponent& component, bool loading) { component.loading_ = loading; }
};

namespace {

class TApplier {
 public:
  TApplier(TComponent& root, const TReadOptions& options) : root_(root), options_(options) {}

  void Apply(const TObjectNode& tree) {
    // Lives until Apply returns, so creation, the setters and the Loaded calls all run inside the
    // design scope.
    std::unique_ptr<TDesignScope> design;
    if (options_.Design) {
      design = std::make_unique<TDesignScope>();
    }
    const TClassInfo& rootClass = root_.ClassType();
    if (tree.ClassName != rootClass.Name()) {
      Fail(tree.Line, "the description is for a " + tree.ClassName + ", not a " + rootClass.Name());
    }
    Named(root_, tree.Name, tree.Line);
    Loading(root_);
    Properties(root_, tree);
    for (const TObjectNode& child : tree.Children) {
      Object(child, root_);
    }
    // Checked before any Loaded call, so a description that lacks an object fails before
    // components act on being complete.
    for (const auto& [name, field] : rootClass.AllFields()) {
      if (fieldsAssigned_.count(name) == 0) {
        Fail(tree.Line, rootClass.Name() + " has a field " + name + " (" + field->ClassName +
                            ") that the description has no object for");
      }
    }
    // A loop of its own, so that no component is still marked as loading when the first Loaded
    // runs.
    for (TComponent* c : loaded_) {
      TReader::SetLoading(*c, false);
    }
    // loaded_ lists parents before their children, so going backwards finishes children first and
    // the root last: Form1, Panel1, Button1 are called as Button1, Panel1, Form1.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
      (*it)->Loaded();
    }
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw EReadError(options_.SourceName, line, message);
  }

  static std::string Label(const TComponent& c) {
    return (c.Name().empty() ? std::string("(unnamed)") : c.Name()) + " (" + c.ClassName() + ")";
  }

  void Loading(TComponent& c) {
    TReader::SetLoading(c, true);
    loaded_.push_back(&c);
  }

  // SetName can throw without knowing the place in the description; the line is added here.
  void Named(TComponent& c, const std::string& name, int line) {
    try {
      c.SetName(name);
    } catch (const Exception& e) {
      Fail(line, e.Message());
    }
  }

  void Object(const TObjectNode& node, TComponent& container) {
    const TClassInfo* cls = FindClass(node.ClassName);
    if (cls == nullptr) {
      Fail(node.Line, "unknown class '" + node.ClassName + "' of " + node.Name);
    }
    if (!cls->CanCreate()) {
      Fail(node.Line, "class " + node.ClassName + " of " + node.Name + " cannot be created");
    }
    if (root_.FindComponent(node.Name) != nullptr || SameText(root_.Name(), node.Name)) {
      Fail(node.Line, "a component named " + node.Name + " exists already");
    }
    auto* parent = dynamic_cast<TWinControl*>(&container);
    const bool isControl = cls->InheritsFrom(TControl::StaticClass());
    if (isControl && (parent == nullptr || !parent->AcceptsControls())) {
      Fail(node.Line, Label(container) + " cannot hold controls such as " + node.Name);
    }
    TComponent* component = nullptr;
    try {
      component = cls->Create(&root_);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      // The cause stays reachable (std::rethrow_if_nested) for a caller that explains it.
      std::throw_with_nested(
          EReadError(options_.SourceName, node.Line,
                     "creating " + node.Name + " (" + node.ClassName + "): " + e.Message()));
    }
    Named(*component, node.Name, node.Line);
    Loading(*component);
    if (isControl) {
      dynamic_cast<TControl&>(*component).SetParent(parent);
    }
    if (const TClassInfo::TFieldInfo* field = root_.ClassType().FindField(node.Name)) {
      if (!field->Assign(root_, *component)) {
        Fail(node.Line, "field " + node.Name + " of " + root_.ClassName() + " is a " +
                            field->ClassName + ", the description makes a " + node.ClassName);
      }
      fieldsAssigned_.insert(node.Name);
    }
    Properties(*component, node);
    for (const TObjectNode& child : node.Children) {
      Object(child, *component);
    }
  }

  void Properties(TComponent& c, const TObjectNode& node) {
    const TClassInfo& cls = c.ClassType();
    for (const TPropertyNode& prop : node.Properties) {
      // Events are looked up first, so an event would win over a property of the same name. Dotted
      // names such as Font.Style are looked up whole.
      if (const TClassInfo::TEventInfo* event = cls.FindEvent(prop.Name)) {
        Event(c, prop, *event);
        continue;
      }
      const TClassInfo::TSetter* setter = cls.FindProperty(prop.Name);
      if (setter == nullptr) {
        Fail(prop.Line, "unknown property '" + prop.Name + "' of " + Label(c));
      }
      try {
        (*setter)(c, prop.Value);
      } catch (const EReadError&) {
        throw;
      } catch (const Exception& e) {
        Fail(prop.Line, c.Name() + "." + prop.Name + ": " + e.Message());
      }
    }
  }

  // Binds to a method of the root, even when the event belongs to a nested component. The types
  // are compared before Bind, so a handler with other parameters is refused with both signatures
  // in the message.
  void Event(TComponent& c, const TPropertyNode& prop, const TClassInfo::TEventInfo& event) {
    const std::string where = c.Name() + "." + prop.Name;
    if (prop.Value.Kind != TPropValue::vkIdentifier) {
      Fail(prop.Line, where + " takes a handler name, not " + prop.Value.Describe());
    }
    const std::string& handlerName = prop.Value.Text;
    const TClassInfo::THandlerInfo* handler = root_.ClassType().FindHandler(handlerName);
    if (handler == nullptr) {
      Fail(prop.Line, "unknown handler '" + handlerName + "' for " + where + ": " +
                          root_.ClassName() + " has no published method of that name");
    }
    if (handler->Type != event.Type) {
      Fail(prop.Line, "handler " + handlerName + " is " + handler->Signature + ", but " + where +
                          " needs " + event.Signature);
    }
    event.Assign(c, handler->Bind(root_));
  }

  TComponent& root_;
  const TReadOptions& options_;
  std::vector<TComponent*> loaded_;
  // Names of the fields filled so far; Apply compares them with the class's full list at the end.
  std::set<std::string, std::less<>> fieldsAssigned_;
};

}  // namespace

void ReadComponent(const TObjectNode& tree, TComponent& root, const TReadOptions& options) {
  TApplier(root, options).Apply(tree);
}

void ReadComponentFromText(std::string_view text, TComponent& root, const TReadOptions& options) {
  ReadComponent(ParseWindowDescription(text, options.SourceName), root, options);
}

void CheckWindowDescription(std::string_view text, const TReadOptions& options) {
  const TObjectNode tree = ParseWindowDescription(text, options.SourceName);
  const TClassInfo* cls = FindClass(tree.ClassName);
  if (cls == nullptr || !cls->CanCreate()) {
    throw EReadError(
        options.SourceName, tree.Line,
        "unknown root class '" + tree.ClassName + "' (not registered, or not creatable)");
  }
  TReadOptions design = options;
  design.Design = true;
  // Opened here because the root is constructed before ReadComponent opens its own scope. Declared
  // before root, it also outlasts the root's destruction.
  TDesignScope scope;
  // Built without an owner, so the unique_ptr deletes it, also when reading throws.
  std::unique_ptr<TComponent> root(cls->Construct(nullptr));
  ReadComponent(tree, *root, design);
}
