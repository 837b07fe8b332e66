// The component model of the window: TObject with its class information, TPersistent, and
// TComponent, which has a name and an owner and destroys the components it owns.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/classinfo.h"
#include "vcl/exceptions.h"

class TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const TClassInfo& info) const { return ClassType().InheritsFrom(info); }
};

class TPersistent : public TObject {
  VCL_DECLARE_CLASS(TPersistent)
};

// A name that is taken, not an identifier, or an owner relation that cannot be.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

class TComponent : public TPersistent {
  VCL_DECLARE_CLASS(TComponent)

  // Joins `owner`'s components, if there is one; the owner destroys it.
  explicit TComponent(TComponent* owner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  // Destroys the owned components, newest first, then leaves the owner.
  ~TComponent() override;

  // The second construction phase, run by CreateComponent, the reader and CreateForm right
  // after the constructor, when virtual calls reach the most derived class.
  virtual void AfterConstruction() {}
  // Called on each component once the reader has read the whole description it belongs to.
  virtual void Loaded() {}
  // The first step of Free, while the whole object still exists (a form's OnDestroy).
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete. Owners destroy their components this way.
  void Free();

  const std::string& Name() const { return name_; }
  // An identifier (letters, digits, '_', not starting with a digit), or empty; unique among
  // the owner's components regardless of case. Throws EComponentError otherwise.
  void SetName(std::string_view name);

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;
  // The owned component of this name (case-insensitive), or null.
  TComponent* FindComponent(std::string_view name) const;
  // Destroys every owned component, newest first.
  void DestroyComponents();

  bool IsLoading() const { return loading_; }
  bool IsDestroying() const { return destroying_; }
  // Made to check a description rather than to run: set for components constructed while a
  // TDesignScope is open, and for the components they own.
  bool IsDesigning() const { return designing_; }
  int Tag = 0;

 protected:
  // After the name changed.
  virtual void NameChanged() {}
  // Marks the start of destruction, so that a component about to go can skip work (pushing
  // state to a peer that is going too). Derived destructors call it first.
  void Destroying() { destroying_ = true; }

 private:
  friend class TReader;
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  std::string name_;
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  bool loading_ = false;
  bool destroying_ = false;
  bool designing_ = false;
};

// While one lives on the thread, new components are in design mode.
class TDesignScope {
 public:
  TDesignScope();
  ~TDesignScope();
  TDesignScope(const TDesignScope&) = delete;
  TDesignScope& operator=(const TDesignScope&) = delete;
  static bool Active();
};

// Creates a component the two-phase way: the constructor, then AfterConstruction; if that
// throws, the component is destroyed and the exception passes on. Classes that do their
// set-up in AfterConstruction (TOleControl) must be created through this or the reader.
template <class T>
T* CreateComponent(TComponent* owner) {
  std::unique_ptr<T> component(new T(owner));
  component->AfterConstruction();
  return component.release();
}

// Case-insensitive comparison of ASCII identifiers, as component names compare.
bool SameText(std::string_view a, std::string_view b);
bool IsValidIdent(std::string_view name);
