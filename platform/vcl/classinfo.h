// Class information for the form reader: each component class has one TClassInfo with its
// name, its parent class, a factory, and tables of what a window description may set on it:
// properties, events, and (for form classes) published fields and handler methods. Lookups
// search the parent classes too, so a table lists only what its class adds.
//
// A component class declares its information with VCL_DECLARE_CLASS inside the class and
// defines StaticClass() in its .cpp:
//
//   const TClassInfo& TButton::StaticClass() {
//     static const TClassInfo info = [] {
//       TClassInfo c = TClassInfo::Of<TButton, TWinControl>("TButton");
//       c.AddProperty("Caption", StringProperty(&TButton::SetCaption));
//       c.AddEvent("OnClick", &TButton::OnClick);
//       return c;
//     }();
//     return info;
//   }
#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

struct TPropValue;
class TComponent;

// The readable name of a type, for messages ("void (TObject*)").
std::string DemangledName(const std::type_info& type);

// Lets a class's StaticClass() be named from the macro below.
#define VCL_DECLARE_CLASS(Class)                 \
 public:                                         \
  static const TClassInfo& StaticClass();        \
  const TClassInfo& ClassType() const override { \
    return StaticClass();                        \
  }

class TClassInfo {
 public:
  using TFactory = TComponent* (*)(TComponent* owner);
  // Applies a value to a component; throws Exception with what is wrong with the value.
  using TSetter = std::function<void(TComponent& component, const TPropValue& value)>;

  struct TEventInfo {
    std::type_index Type;   // of the handler closure the slot takes
    std::string Signature;  // readable, for messages
    std::function<void(TComponent& component, const std::any& handler)> Assign;
  };
  struct THandlerInfo {
    std::type_index Type;
    std::string Signature;
    // A closure that calls the method on `root`.
    std::function<std::any(TComponent& root)> Bind;
  };
  struct TFieldInfo {
    std::string ClassName;  // of the field's type
    // Stores the component in the field of `root`; false when it is not of the field's type.
    std::function<bool(TComponent& root, TComponent& value)> Assign;
  };

  // Information for class C whose parent class is P (void for the root of the hierarchy);
  // concrete classes get a factory that runs C(owner).
  template <class C, class P>
  static TClassInfo Of(std::string name) {
    const TClassInfo* parent = nullptr;
    if constexpr (!std::is_void_v<P>) {
      parent = &P::StaticClass();
    }
    TFactory factory = nullptr;
    if constexpr (!std::is_abstract_v<C> && std::is_constructible_v<C, TComponent*>) {
      factory = [](TComponent* owner) -> TComponent* { return new C(owner); };
    }
    return TClassInfo(std::move(name), parent, factory);
  }

  TClassInfo(std::string name, const TClassInfo* parent, TFactory factory);

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  bool InheritsFrom(const TClassInfo& other) const;
  bool CanCreate() const { return factory_ != nullptr; }
  // Constructs an instance and runs its AfterConstruction; if that throws, the instance is
  // destroyed and the exception passes on.
  TComponent* Create(TComponent* owner) const;
  // The constructor alone, without AfterConstruction: for checking a description against
  // a root class without the set-up the class does for itself.
  TComponent* Construct(TComponent* owner) const;

  const TSetter* FindProperty(std::string_view name) const;
  const TEventInfo* FindEvent(std::string_view name) const;
  const THandlerInfo* FindHandler(std::string_view name) const;
  const TFieldInfo* FindField(std::string_view name) const;
  // Every published field, this class's and its parents'.
  std::map<std::string, const TFieldInfo*, std::less<>> AllFields() const;

  void AddProperty(std::string name, TSetter setter);

  // An event slot held as a std::function member.
  template <class C, class Sig>
  void AddEvent(std::string name, std::function<Sig> C::*slot) {
    using F = std::function<Sig>;
    AddEventInfo(std::move(name), TEventInfo{std::type_index(typeid(F)), DemangledName(typeid(Sig)),
                                             [slot](TComponent& c, const std::any& h) {
                                               dynamic_cast<C&>(c).*slot =
                                                   std::any_cast<const F&>(h);
                                             }});
  }
  // An event slot of a class type that names its closure type as Function and takes it by
  // assignment (the control host's typed event slots).
  template <class C, class S>
  requires requires { typename S::Function; }
  void AddEvent(std::string name, S C::*slot) {
    using F = typename S::Function;
    AddEventInfo(std::move(name), TEventInfo{std::type_index(typeid(F)),
                                             DemangledName(typeid(typename S::Signature)),
                                             [slot](TComponent& c, const std::any& h) {
                                               dynamic_cast<C&>(c).*slot =
                                                   std::any_cast<const F&>(h);
                                             }});
  }

  // A published handler method of a form class, bound by name from the description.
  template <class C, class R, class... A>
  void AddHandler(std::string name, R (C::*method)(A...)) {
    using F = std::function<R(A...)>;
    AddHandlerInfo(std::move(name),
                   THandlerInfo{std::type_index(typeid(F)), DemangledName(typeid(R(A...))),
                                [method](TComponent& root) -> std::any {
                                  C* self = &dynamic_cast<C&>(root);
                                  return F([self, method](A... args) -> R {
                                    return (self->*method)(std::forward<A>(args)...);
                                  });
                                }});
  }

  // A published field of a form class: the reader stores the component of that name in it.
  template <class C, class T>
  void AddField(std::string name, T* C::*field) {
    AddFieldInfo(std::move(name),
                 TFieldInfo{T::StaticClass().Name(), [field](TComponent& root, TComponent& value) {
                              T* typed = dynamic_cast<T*>(&value);
                              if (typed == nullptr) {
                                return false;
                              }
                              dynamic_cast<C&>(root).*field = typed;
                              return true;
                            }});
  }

 private:
  void AddEventInfo(std::string name, TEventInfo info);
  void AddHandlerInfo(std::string name, THandlerInfo info);
  void AddFieldInfo(std::string name, TFieldInfo info);

  std::string name_;
  const TClassInfo* parent_;
  TFactory factory_;
  std::map<std::string, TSetter, std::less<>> properties_;
  std::map<std::string, TEventInfo, std::less<>> events_;
  std::map<std::string, THandlerInfo, std::less<>> handlers_;
  std::map<std::string, TFieldInfo, std::less<>> fields_;
};

// The classes a window description may name. The vcl classes are registered from the
// start; other layers register theirs (RegisterClass(TVornic2::StaticClass())).
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);
