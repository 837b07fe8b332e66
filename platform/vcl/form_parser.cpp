/*
 * A recursive-descent parser with one token of lookahead. tok_ holds the next unread token:
 * Object, Property and Value start with it on the first token of their construct and leave it on
 * the first one after. Only syntax is checked; whether a class, property or handler exists is for
 * the form reader to decide. The first error ends the parse with an EReadError.
 */
#include "vcl/form_parser.h"

#include "com/text.h"
#include "vcl/classes.h"
#include "vcl/exceptions.h"
#include "vcl/form_lexer.h"

namespace {

class TParser {
 public:
  // Reads the first token at once, so a lexical error there is thrown from the constructor. The
  // text and source are kept as views and must outlive the parser.
  TParser(std::string_view text, std::string_view source) : lexer_(text, source), source_(source) {
    Advance();
  }

  TObjectNode Document() {
    if (!IsKeyword("object")) {
      Fail(tok_.Line, "a description starts with 'object Name: TClass', not " + Describe());
    }
    // The root counts as depth 1, so kMaxObjectDepth includes it.
    TObjectNode root = Object(1);
    if (tok_.Kind != TTok::End) {
      Fail(tok_.Line, Describe() + " after the last 'end'");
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
  // Any identifier will do, the words 'object' and 'end' included; they act as keywords only where
  // IsKeyword is asked.
  std::string Identifier(const char* what) {
    if (tok_.Kind != TTok::Ident) {
      Fail(tok_.Line, std::string("expected ") + what + ", found " + Describe());
    }
    // Copied before Advance replaces tok_.
    std::string name = tok_.Text;
    Advance();
    return name;
  }
  void Expect(char c) {
    if (!IsSymbol(c)) {
      Fail(tok_.Line, "expected '" + std::string(1, c) + "', found " + Describe());
    }
    Advance();
  }

  TObjectNode Object(int depth) {
    // Checked before the recursion goes on, which bounds the stack used by hostile or broken
    // nesting: with a limit of 64, the 65th level fails on its 'object' token.
    if (depth > kMaxObjectDepth) {
      Fail(tok_.Line, "objects nested deeper than " + std::to_string(kMaxObjectDepth));
    }
    TObjectNode node;
    node.Line = tok_.Line;
    Advance();  // 'object'
    node.Name = Identifier("the object's name");
    Expect(':');
    node.ClassName = Identifier("the object's class");
    // Properties and nested objects may be mixed freely, but they go into separate lists, so their
    // order relative to each other is lost. The reader applies an object's properties first and
    // then its children.
    while (!IsKeyword("end")) {
      if (tok_.Kind == TTok::End) {
        Fail(tok_.Line,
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
    // The name is rebuilt from tokens, so "Font . Style" also becomes "Font.Style".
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
        // The '+' is what separates one value from two in a list: ( 'one' 'two' ) has two items, (
        // 'one' + 'two' ) has the single item onetwo.
        while (IsSymbol('+')) {
          Advance();
          if (tok_.Kind != TTok::String) {
            Fail(tok_.Line, "expected a string after '+', found " + Describe());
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
        // Moved, so a large block is not copied; Advance replaces the emptied token right after.
        value.Bytes = std::move(tok_.Bytes);
        Advance();
        return value;
      case TTok::Symbol:
        if (IsSymbol('[')) {
          value.Kind = TPropValue::vkSet;
          Advance();
          // [] gives an empty set. A comma is required between elements and none may trail: in
          // [fsBold,] Identifier meets ']' and fails. A missing ']' also ends in an error, from
          // Expect or Identifier.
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
            // Reports the line of the opening bracket, which is more use than the end of the text.
            if (tok_.Kind == TTok::End) {
              Fail(value.Line, "list not closed with ')'");
            }
            // Refusing an inner '(' here keeps Value from recursing more than one level. Items
            // need no commas, and sets are allowed as items.
            if (IsSymbol('(')) {
              Fail(tok_.Line, "lists do not nest");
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
    // Reached by the end of the text and by symbols that start no value, such as ')' or ','.
    Fail(tok_.Line, "expected a value, found " + Describe());
  }

  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw EReadError(source_, line, message);
  }

  TLexer lexer_;
  std::string_view source_;
  TToken tok_;
};

}  // namespace

// The name is used only in error messages. The tree holds its own strings, so the text may go once
// this returns.
TObjectNode ParseWindowDescription(std::string_view text, std::string_view sourceName) {
  TParser parser(text, sourceName);
  return parser.Document();
}
