// Typed readings of description values and the setters that property tables are made of.
// Each reading throws Exception saying what was expected and what was found; the reader
// adds the line, the component and the property.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vcl/classinfo.h"
#include "vcl/graphics.h"
#include "vcl/propvalue.h"

class TStrings;

int PropInt(const TPropValue& value);
std::string PropString(const TPropValue& value);
bool PropBool(const TPropValue& value);
TColor PropColor(const TPropValue& value);
std::vector<std::string> PropStrings(const TPropValue& value);
std::vector<std::uint8_t> PropBytes(const TPropValue& value);

template <class E>
using TEnumNames = std::initializer_list<std::pair<const char*, E>>;

int PropEnumIndex(const TPropValue& value, const std::vector<std::string>& names);

template <class E>
E PropEnum(const TPropValue& value, TEnumNames<E> names) {
  std::vector<std::string> list;
  for (const auto& n : names) {
    list.emplace_back(n.first);
  }
  return (names.begin() + PropEnumIndex(value, list))->second;
}

// A set of identifiers, each one a bit: [fsBold, fsItalic].
unsigned PropSet(const TPropValue& value, TEnumNames<unsigned> bits);

template <class C, class Arg>
TClassInfo::TSetter IntProperty(void (C::*set)(Arg)) {
  return [set](TComponent& c, const TPropValue& v) { (dynamic_cast<C&>(c).*set)(PropInt(v)); };
}
template <class C, class Arg>
TClassInfo::TSetter StringProperty(void (C::*set)(Arg)) {
  return [set](TComponent& c, const TPropValue& v) { (dynamic_cast<C&>(c).*set)(PropString(v)); };
}
template <class C>
TClassInfo::TSetter BoolProperty(void (C::*set)(bool)) {
  return [set](TComponent& c, const TPropValue& v) { (dynamic_cast<C&>(c).*set)(PropBool(v)); };
}
template <class C>
TClassInfo::TSetter ColorProperty(void (C::*set)(TColor)) {
  return [set](TComponent& c, const TPropValue& v) { (dynamic_cast<C&>(c).*set)(PropColor(v)); };
}
template <class C, class E>
TClassInfo::TSetter EnumProperty(void (C::*set)(E), TEnumNames<E> names) {
  std::vector<std::pair<std::string, E>> table(names.begin(), names.end());
  return [set, table](TComponent& c, const TPropValue& v) {
    std::vector<std::string> list;
    for (const auto& n : table) {
      list.push_back(n.first);
    }
    (dynamic_cast<C&>(c).*set)(table[static_cast<std::size_t>(PropEnumIndex(v, list))].second);
  };
}
// A string list such as Items or Lines: ( 'one' 'two' ) replaces the contents.
template <class C>
TClassInfo::TSetter StringsProperty(TStrings& (C::*get)()) {
  return [get](TComponent& c, const TPropValue& v) {
    AssignStrings((dynamic_cast<C&>(c).*get)(), PropStrings(v));
  };
}
template <class C, class Arg>
TClassInfo::TSetter BinaryProperty(void (C::*set)(Arg)) {
  return [set](TComponent& c, const TPropValue& v) { (dynamic_cast<C&>(c).*set)(PropBytes(v)); };
}

void AssignStrings(TStrings& target, const std::vector<std::string>& lines);
