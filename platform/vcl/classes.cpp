/*
 * Implements ownership between components: an owner lists its components and destroys them newest
 * first, while a component destroyed on its own takes itself off that list. Names are checked
 * against the identifier rules and against the owner's other components, ignoring case. Whether a
 * new component is in design mode is settled at construction, from its owner and a per-thread
 * count of open design scopes.
 */
#include "vcl/classes.h"

#include <algorithm>

#include "vcl/properties.h"

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TObject, void>("TObject");
  return info;
}

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = TClassInfo::Of<TPersistent, TObject>("TPersistent");
  return info;
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo c = TClassInfo::Of<TComponent, TPersistent>("TComponent");
    // Name is set by the reader from the object line; Tag is the one plain property.
    c.AddProperty("Tag", [](TComponent& component, const TPropValue& value) {
      component.Tag = PropInt(value);
    });
    return c;
  }();
  return info;
}

namespace {
// A count rather than a flag, so that closing an inner scope does not end design mode for the
// outer one.
thread_local int t_designScopes = 0;
}

TDesignScope::TDesignScope() {
  ++t_designScopes;
}
TDesignScope::~TDesignScope() {
  --t_designScopes;
}
bool TDesignScope::Active() {
  return t_designScopes > 0;
}

TComponent::TComponent(TComponent* owner)
    : designing_(TDesignScope::Active() || (owner != nullptr && owner->designing_)) {
  if (owner != nullptr) {
    owner->Insert(this);
  }
}

TComponent::~TComponent() {
  destroying_ = true;
  // The derived parts of this object are gone by now. An owner whose components still need them
  // must call DestroyComponents earlier, as TApplication::Shutdown does.
  DestroyComponents();
  if (owner_ != nullptr) {
    owner_->Remove(this);
  }
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) {
    components_.erase(it);
  }
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    last->BeforeDestruction();
    // BeforeDestruction may have destroyed it (or others) already.
    if (!components_.empty() && components_.back() == last) {
      // Taken off the list first, which clears its owner, so its destructor does not call Remove
      // again.
      Remove(last);
      delete last;
    }
  }
}

void TComponent::Free() {
  BeforeDestruction();
  delete this;
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw EComponentError("Component index out of bounds (" + std::to_string(index) + ")");
  }
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components have an empty name, so an empty search would match the first of them, and
  // SetName could not clear a second component's name.
  if (name.empty()) {
    return nullptr;
  }
  for (TComponent* c : components_) {
    if (SameText(c->name_, name)) {
      return c;
    }
  }
  return nullptr;
}

void TComponent::SetName(std::string_view name) {
  if (name == name_) {
    return;
  }
  if (!name.empty() && !IsValidIdent(name)) {
    throw EComponentError("'" + std::string(name) + "' is not a valid component name");
  }
  if (owner_ != nullptr) {
    TComponent* other = owner_->FindComponent(name);
    // Finding itself is allowed, so a component can change just the case of its name, from
    // "button1" to "Button1".
    if (other != nullptr && other != this) {
      throw EComponentError("A component named " + std::string(name) + " already exists");
    }
  }
  // Assigned only after the checks, so a refused name leaves the old one in place.
  name_ = std::string(name);
  NameChanged();
}

bool SameText(std::string_view a, std::string_view b) {
  // Passing both ends makes texts of different lengths unequal instead of reading past the shorter
  // one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

bool IsValidIdent(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // A digit is accepted from the second character on: "Button1" passes, "1Button" fails at once.
    if (!letter && !(digit && i > 0)) {
      return false;
    }
  }
  return true;
}
