/*
 * Turns parsed description values into the C++ values that property setters take. Each reading
 * checks the kind first and throws an Exception naming what it found, so a setter does not run on
 * a value of the wrong kind. The templates in the header call these readings from the setters they
 * build, and the enum and set readings work from name tables passed in by the caller.
 */
#include "vcl/properties.h"

#include <limits>

#include "vcl/classes.h"
#include "vcl/strings.h"

namespace {

// Being noreturn, it can end a reading that returns a value without a return after it.
[[noreturn]] void Expected(const char* what, const TPropValue& value) {
  throw Exception(std::string("expected ") + what + ", found " + value.Describe());
}

}  // namespace

std::string TPropValue::Describe() const {
  switch (Kind) {
    case vkInteger:
      return "the integer " + std::to_string(Integer);
    case vkString:
      return "the string '" + Text + "'";
    case vkIdentifier:
      return "the identifier " + Text;
    case vkSet:
      return "a set";
    case vkList:
      return "a list";
    case vkBinary:
      return "a binary block";
  }
  return "a value";
}

int PropInt(const TPropValue& value) {
  if (value.Kind != TPropValue::vkInteger) {
    Expected("an integer", value);
  }
  // Integer holds 64 bits, so the range is checked before the cast: 2147483648 is refused instead
  // of turning negative.
  if (value.Integer < std::numeric_limits<int>::min() ||
      value.Integer > std::numeric_limits<int>::max()) {
    throw Exception("the integer " + std::to_string(value.Integer) + " does not fit in 32 bits");
  }
  return static_cast<int>(value.Integer);
}

std::string PropString(const TPropValue& value) {
  if (value.Kind != TPropValue::vkString) {
    Expected("a string", value);
  }
  return value.Text;
}

bool PropBool(const TPropValue& value) {
  if (value.Kind == TPropValue::vkIdentifier) {
    if (SameText(value.Text, "True")) {
      return true;
    }
    if (SameText(value.Text, "False")) {
      return false;
    }
  }
  Expected("True or False", value);
}

TColor PropColor(const TPropValue& value) {
  // Takes the signed and the unsigned spelling of 32 bits: -1 and 4294967295 both pass through
  // $FFFFFFFF. An integer outside that range falls to the last line and throws.
  if (value.Kind == TPropValue::vkInteger && value.Integer >= std::numeric_limits<int>::min() &&
      value.Integer <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<TColor>(static_cast<std::uint32_t>(value.Integer));
  }
  if (value.Kind == TPropValue::vkIdentifier) {
    if (std::optional<TColor> color = ColorFromName(value.Text)) {
      return *color;
    }
    throw Exception("unknown colour " + value.Text);
  }
  Expected("a colour name or number", value);
}

std::vector<std::string> PropStrings(const TPropValue& value) {
  if (value.Kind != TPropValue::vkList) {
    Expected("a list of strings ( 'one' 'two' )", value);
  }
  std::vector<std::string> lines;
  for (const TPropValue& item : value.Items) {
    // One wrong item rejects the whole list before AssignStrings runs, so the target keeps its old
    // contents.
    if (item.Kind != TPropValue::vkString) {
      Expected("a string in the list", item);
    }
    lines.push_back(item.Text);
  }
  return lines;
}

std::vector<std::uint8_t> PropBytes(const TPropValue& value) {
  if (value.Kind != TPropValue::vkBinary) {
    Expected("a binary block { ... }", value);
  }
  return value.Bytes;
}

// The result indexes the caller's own table, so names must keep that table's order. A miss throws
// instead of returning -1.
int PropEnumIndex(const TPropValue& value, const std::vector<std::string>& names) {
  if (value.Kind == TPropValue::vkIdentifier) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (SameText(names[i], value.Text)) {
        return static_cast<int>(i);
      }
    }
  }
  std::string choices;
  for (const std::string& n : names) {
    choices += (choices.empty() ? "" : ", ") + n;
  }
  // For the alignment names and the integer 2 this reads: expected one of taLeftJustify,
  // taRightJustify, taCenter, found the integer 2.
  Expected(("one of " + choices).c_str(), value);
}

unsigned PropSet(const TPropValue& value, TEnumNames<unsigned> bits) {
  if (value.Kind != TPropValue::vkSet) {
    Expected("a set [ ... ]", value);
  }
  unsigned result = 0;
  for (const std::string& name : value.Names) {
    bool found = false;
    for (const auto& bit : bits) {
      if (SameText(bit.first, name)) {
        // Bits are or-ed, so a repeated name changes nothing; an empty set gives 0.
        result |= bit.second;
        found = true;
      }
    }
    if (!found) {
      throw Exception("unknown set element " + name);
    }
  }
  return result;
}

void AssignStrings(TStrings& target, const std::vector<std::string>& lines) {
  target.Clear();
  for (const std::string& line : lines) {
    target.Add(line);
  }
}
