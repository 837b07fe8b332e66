#include "vcl/form_reader.h"

#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "com/text.h"
#include "vcl/classes.h"
#include "vcl/controls.h"

// The reader's access to the loading flag of the components it builds.
class TReader {
 public:
  static void SetLoading(TComponent& component, bool loading) { component.loading_ = loading; }
};

namespace {

std::string Where(std::string_view source, int line) {
  return source.empty() ? "line " + std::to_string(line)
                        : std::string(source) + ":" + std::to_string(line);
}

[[noreturn]] void Fail(std::string_view source, int line, const std::string& message) {
  throw EReadError(Where(source, line) + ": " + message, line);
}

// ---- syntax

enum class TTok { End, Ident, Integer, String, Symbol, Binary };

struct TToken {
  TTok Kind = TTok::End;
  std::string Text;  // identifier, string value, symbol character
  std::int64_t Integer = 0;
  std::vector<std::uint8_t> Bytes;
  int Line = 1;
};

class TLexer {
 public:
  TLexer(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  TToken Next() {
    SkipBlanks();
    TToken token;
    token.Line = line_;
    if (pos_ >= text_.size()) {
      return token;
    }
    const char c = text_[pos_];
    if (IsIdentStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
        ++pos_;
      }
      token.Kind = TTok::Ident;
      token.Text = std::string(text_.substr(start, pos_ - start));
      return token;
    }
    if (IsDigit(c) || c == '$' ||
        ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
         (IsDigit(text_[pos_ + 1]) || text_[pos_ + 1] == '$'))) {
      return Number(token);
    }
    if (c == '\'' || c == '#') {
      return String(token);
    }
    if (c == '{') {
      return Binary(token);
    }
    if (c == ':' || c == '=' || c == '(' || c == ')' || c == '[' || c == ']' || c == ',' ||
        c == '.' || c == '+') {
      ++pos_;
      token.Kind = TTok::Symbol;
      token.Text = std::string(1, c);
      return token;
    }
    Fail(source_, line_, "unexpected character " + Printable(c));
  }

 private:
  static bool IsIdentStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }
  static bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static std::string Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      return "'" + std::string(1, c) + "'";
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", u);
    return hex;
  }

  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') {
          ++pos_;
        }
      } else {
        return;
      }
    }
  }

  TToken Number(TToken& token) {
    bool negative = false;
    if (text_[pos_] == '-' || text_[pos_] == '+') {
      negative = text_[pos_] == '-';
      ++pos_;
    }
    const std::size_t start = pos_;
    // Magnitudes up to 2^63 - 1 (and 2^63 for a negative one) fit.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t value = 0;
    bool overflow = false;
    if (text_[pos_] == '$') {
      ++pos_;
      const std::size_t digits = pos_;
      while (pos_ < text_.size() && HexDigitValue(static_cast<unsigned char>(text_[pos_])) >= 0) {
        overflow = overflow || value > (limit >> 4);
        value = value * 16 +
                static_cast<std::uint64_t>(HexDigitValue(static_cast<unsigned char>(text_[pos_])));
        ++pos_;
      }
      if (pos_ == digits) {
        Fail(source_, line_, "'$' without hex digits");
      }
    } else {
      while (pos_ < text_.size() && IsDigit(text_[pos_])) {
        const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
        overflow = overflow || value > (limit - d) / 10;
        value = value * 10 + d;
        ++pos_;
      }
    }
    overflow = overflow || value > limit;
    if (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
      while (pos_ < text_.size() && IsIdentChar(text_[pos_])) {
        ++pos_;
      }
      Fail(source_, line_,
           "'" + std::string(text_.substr(start, pos_ - start)) + "' is not a number");
    }
    if (overflow) {
      Fail(source_, line_,
           "the number " + std::string(text_.substr(start, pos_ - start)) + " is too large");
    }
    token.Kind = TTok::Integer;
    token.Integer =
        negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return token;
  }

  // One string piece run: quoted parts and #nn codes written next to each other.
  TToken String(TToken& token) {
    token.Kind = TTok::String;
    while (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '#')) {
      if (text_[pos_] == '#') {
        ++pos_;
        std::uint32_t cp = 0;
        const std::size_t digits = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]) && cp <= 0x10FFFF) {
          cp = cp * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
          ++pos_;
        }
        if (pos_ == digits || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          Fail(source_, line_, "'#' needs a character code from 0 to 1114111, not a surrogate");
        }
        AppendUtf8(token.Text, cp);
        continue;
      }
      ++pos_;
      while (true) {
        if (pos_ >= text_.size() || text_[pos_] == '\n') {
          Fail(source_, token.Line, "string not closed on its line");
        }
        if (text_[pos_] == '\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            token.Text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        token.Text += text_[pos_++];
      }
    }
    return token;
  }

  TToken Binary(TToken& token) {
    token.Kind = TTok::Binary;
    ++pos_;
    int high = -1;
    while (true) {
      if (pos_ >= text_.size()) {
        Fail(source_, token.Line, "binary block not closed with '}'");
      }
      const char c = text_[pos_++];
      if (c == '}') {
        break;
      }
      if (c == '\n') {
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        continue;
      }
      const int d = HexDigitValue(static_cast<unsigned char>(c));
      if (d < 0) {
        Fail(source_, line_, Printable(c) + " in a binary block, which holds hex digits only");
      }
      if (high < 0) {
        high = d;
      } else {
        token.Bytes.push_back(static_cast<std::uint8_t>(high << 4 | d));
        high = -1;
      }
    }
    if (high >= 0) {
      Fail(source_, line_, "binary block with an odd number of hex digits");
    }
    return token;
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

class TParser {
 public:
  TParser(std::string_view text, std::string_view source) : lexer_(text, source), source_(source) {
    Advance();
  }

  TObjectNode Document() {
    if (!IsKeyword("object")) {
      Fail(source_, tok_.Line,
           "a description starts with 'object Name: TClass', not " + Describe());
    }
    TObjectNode root = Object(1);
    if (tok_.Kind != TTok::End) {
      Fail(source_, tok_.Line, Describe() + " after the last 'end'");
    }
    return root;
  }

 private:
  void Advance() { tok_ = lexer_.Next(); }
  bool IsSymbol(char c) const {
    return tok_.Kind == TTok::Symbol && tok_.Text.size() == 1 && tok_.Text[0] == c;
  }
  bool IsKeyword(std::string_view word) const {
    return tok_.Kind == TTok::Ident && SameText(tok_.Text, word);
  }
  std::string Describe() const {
    switch (tok_.Kind) {
      case TTok::End:
        return "the end of the text";
      case TTok::Ident:
        return "'" + tok_.Text + "'";
      case TTok::Integer:
        return "the number " + std::to_string(tok_.Integer);
      case TTok::String:
        return "a string";
      case TTok::Symbol:
        return "'" + tok_.Text + "'";
      case TTok::Binary:
        return "a binary block";
    }
    return "something else";
  }
  std::string Identifier(const char* what) {
    if (tok_.Kind != TTok::Ident) {
      Fail(source_, tok_.Line, std::string("expected ") + what + ", found " + Describe());
    }
    std::string name = tok_.Text;
    Advance();
    return name;
  }
  void Expect(char c) {
    if (!IsSymbol(c)) {
      Fail(source_, tok_.Line, "expected '" + std::string(1, c) + "', found " + Describe());
    }
    Advance();
  }

  TObjectNode Object(int depth) {
    if (depth > kMaxObjectDepth) {
      Fail(source_, tok_.Line, "objects nested deeper than " + std::to_string(kMaxObjectDepth));
    }
    TObjectNode node;
    node.Line = tok_.Line;
    Advance();  // 'object'
    node.Name = Identifier("the object's name");
    Expect(':');
    node.ClassName = Identifier("the object's class");
    while (!IsKeyword("end")) {
      if (tok_.Kind == TTok::End) {
        Fail(source_, tok_.Line,
             "'end' missing for object " + node.Name + " (line " + std::to_string(node.Line) + ")");
      }
      if (IsKeyword("object")) {
        node.Children.push_back(Object(depth + 1));
        continue;
      }
      node.Properties.push_back(Property());
    }
    Advance();  // 'end'
    return node;
  }

  TPropertyNode Property() {
    TPropertyNode prop;
    prop.Line = tok_.Line;
    prop.Name = Identifier("a property name, 'object' or 'end'");
    while (IsSymbol('.')) {
      Advance();
      prop.Name += '.';
      prop.Name += Identifier("a property name after '.'");
    }
    Expect('=');
    prop.Value = Value();
    return prop;
  }

  TPropValue Value() {
    TPropValue value;
    value.Line = tok_.Line;
    switch (tok_.Kind) {
      case TTok::Integer:
        value.Kind = TPropValue::vkInteger;
        value.Integer = tok_.Integer;
        Advance();
        return value;
      case TTok::String:
        value.Kind = TPropValue::vkString;
        value.Text = tok_.Text;
        Advance();
        while (IsSymbol('+')) {
          Advance();
          if (tok_.Kind != TTok::String) {
            Fail(source_, tok_.Line, "expected a string after '+', found " + Describe());
          }
          value.Text += tok_.Text;
          Advance();
        }
        return value;
      case TTok::Ident:
        value.Kind = TPropValue::vkIdentifier;
        value.Text = tok_.Text;
        Advance();
        return value;
      case TTok::Binary:
        value.Kind = TPropValue::vkBinary;
        value.Bytes = std::move(tok_.Bytes);
        Advance();
        return value;
      case TTok::Symbol:
        if (IsSymbol('[')) {
          value.Kind = TPropValue::vkSet;
          Advance();
          while (!IsSymbol(']')) {
            if (!value.Names.empty()) {
              Expect(',');
            }
            value.Names.push_back(Identifier("a set element"));
          }
          Advance();
          return value;
        }
        if (IsSymbol('(')) {
          value.Kind = TPropValue::vkList;
          Advance();
          while (!IsSymbol(')')) {
            if (tok_.Kind == TTok::End) {
              Fail(source_, value.Line, "list not closed with ')'");
            }
            if (IsSymbol('(')) {
              Fail(source_, tok_.Line, "lists do not nest");
            }
            value.Items.push_back(Value());
          }
          Advance();
          return value;
        }
        break;
      case TTok::End:
        break;
    }
    Fail(source_, tok_.Line, "expected a value, found " + Describe());
  }

  TLexer lexer_;
  std::string_view source_;
  TToken tok_;
};

// ---- meaning

class TApplier {
 public:
  TApplier(TComponent& root, const TReadOptions& options) : root_(root), options_(options) {}

  void Apply(const TObjectNode& tree) {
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
    for (const auto& [name, field] : rootClass.AllFields()) {
      if (fieldsAssigned_.count(name) == 0) {
        Fail(tree.Line, rootClass.Name() + " has a field " + name + " (" + field->ClassName +
                            ") that the description has no object for");
      }
    }
    for (TComponent* c : loaded_) {
      TReader::SetLoading(*c, false);
    }
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
      (*it)->Loaded();
    }
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const {
    ::Fail(options_.SourceName, line, message);
  }

  static std::string Label(const TComponent& c) {
    return (c.Name().empty() ? std::string("(unnamed)") : c.Name()) + " (" + c.ClassName() + ")";
  }

  void Loading(TComponent& c) {
    TReader::SetLoading(c, true);
    loaded_.push_back(&c);
  }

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
      Fail(node.Line, "creating " + node.Name + " (" + node.ClassName + "): " + e.Message());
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
  std::set<std::string, std::less<>> fieldsAssigned_;
};

}  // namespace

TObjectNode ParseWindowDescription(std::string_view text, std::string_view sourceName) {
  TParser parser(text, sourceName);
  return parser.Document();
}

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
    Fail(options.SourceName, tree.Line,
         "unknown root class '" + tree.ClassName + "' (not registered, or not creatable)");
  }
  TReadOptions design = options;
  design.Design = true;
  TDesignScope scope;
  std::unique_ptr<TComponent> root(cls->Construct(nullptr));
  ReadComponent(tree, *root, design);
}

int FormCheckMain(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argc > 0 ? argv[0] : "vornic-formcheck");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot be opened\n", argv[i]);
      status = 1;
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
      TReadOptions options;
      options.SourceName = argv[i];
      CheckWindowDescription(text.str(), options);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      status = 1;
    }
  }
  return status;
}
