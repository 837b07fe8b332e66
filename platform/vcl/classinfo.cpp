/*
 * Holds what is known about a class at run time: its parent, an optional factory, and tables of
 * properties, events, handlers and fields by name. Lookups start at the class itself and climb the
 * parent chain, so an entry in a derived class hides one of the same name in an ancestor. The Add
 * functions change only the class's own tables and take no lock; TComponent::StaticClass calls
 * AddProperty while its static info is being initialized.
 */
#include "vcl/classinfo.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "vcl/classes.h"
#include "vcl/exceptions.h"

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  // The demangler returns memory from malloc, hence free as the deleter. If it fails, the raw type
  // name is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, TFactory factory)
    : name_(std::move(name)), parent_(parent), factory_(factory) {}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    // Classes are compared by address, so there must be one info object per class. A class counts
    // as inheriting from itself.
    if (c == &other) {
      return true;
    }
  }
  return false;
}

TComponent* TClassInfo::Create(TComponent* owner) const {
  if (factory_ == nullptr) {
    throw EComponentError("Class " + name_ + " cannot be created");
  }
  // Holds the component until AfterConstruction has succeeded; if that throws, the component is
  // destroyed and its destructor takes it off the owner's list.
  std::unique_ptr<TComponent> component(factory_(owner));
  component->AfterConstruction();
  return component.release();
}

TComponent* TClassInfo::Construct(TComponent* owner) const {
  if (factory_ == nullptr) {
    throw EComponentError("Class " + name_ + " cannot be created");
  }
  // AfterConstruction has not run yet; calling it is left to the caller, unlike in Create.
  return factory_(owner);
}

const TClassInfo::TSetter* TClassInfo::FindProperty(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (auto it = c->properties_.find(name); it != c->properties_.end()) {
      return &it->second;
    }
  }
  return nullptr;
}

const TClassInfo::TEventInfo* TClassInfo::FindEvent(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (auto it = c->events_.find(name); it != c->events_.end()) {
      return &it->second;
    }
  }
  return nullptr;
}

const TClassInfo::THandlerInfo* TClassInfo::FindHandler(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (auto it = c->handlers_.find(name); it != c->handlers_.end()) {
      return &it->second;
    }
  }
  return nullptr;
}

const TClassInfo::TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    if (auto it = c->fields_.find(name); it != c->fields_.end()) {
      return &it->second;
    }
  }
  return nullptr;
}

std::map<std::string, const TClassInfo::TFieldInfo*, std::less<>> TClassInfo::AllFields() const {
  std::map<std::string, const TFieldInfo*, std::less<>> all;
  for (const TClassInfo* c = this; c != nullptr; c = c->parent_) {
    for (const auto& [name, info] : c->fields_) {
      // emplace keeps an existing entry, so when a class and its ancestor both have a field of one
      // name, the derived one stays, just as FindField would choose.
      all.emplace(name, &info);
    }
  }
  return all;
}

void TClassInfo::AddProperty(std::string name, TSetter setter) {
  // Adding a name a second time to the same class replaces the first setter; an ancestor's entry
  // is only hidden, not changed.
  properties_.insert_or_assign(std::move(name), std::move(setter));
}
void TClassInfo::AddEventInfo(std::string name, TEventInfo info) {
  events_.insert_or_assign(std::move(name), std::move(info));
}
void TClassInfo::AddHandlerInfo(std::string name, THandlerInfo info) {
  handlers_.insert_or_assign(std::move(name), std::move(info));
}
void TClassInfo::AddFieldInfo(std::string name, TFieldInfo info) {
  fields_.insert_or_assign(std::move(name), std::move(info));
}
