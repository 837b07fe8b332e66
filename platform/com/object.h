// The one shape of every component object: derive from TComObject<Interfaces...>, implement
// the interfaces' own methods, and create it with MakeObject<T>(...).
//
//   class TCounter final : public TComObject<IStream, ISequentialStream, IPersist> { ... };
//
// - The reference count is atomic and starts at 1 for the creator's reference; Release
//   deletes the object when it reaches 0.
// - QueryInterface answers exactly the listed interfaces. A listed interface that another
//   listed one derives from (ISequentialStream under IStream, IDispatch under a dual
//   interface) is answered through the derived one, so the object inherits it only once.
// - IUnknown is answered by the first listed interface, which is the object's identity.
// - Aggregation is not supported; class factories refuse an outer object.
//
// Interfaces must name their IID with VORNIC_DECLARE_IID (see unknown.h).
#pragma once

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

#include "comptr.h"
#include "unknown.h"

namespace com_detail {

template <class... Ts>
struct TypeList {};

// True when no other listed interface derives from I: I is then a base class of the object.
template <class I, class... All>
inline constexpr bool kIsLeaf = ((std::is_same_v<I, All> || !std::is_base_of_v<I, All>)&&...);

template <class Done, class Rest, class... All>
struct LeavesOf;
template <class... Done, class... All>
struct LeavesOf<TypeList<Done...>, TypeList<>, All...> {
  using type = TypeList<Done...>;
};
template <class... Done, class Head, class... Tail, class... All>
struct LeavesOf<TypeList<Done...>, TypeList<Head, Tail...>, All...> {
  using type = typename LeavesOf<
      std::conditional_t<kIsLeaf<Head, All...>, TypeList<Done..., Head>, TypeList<Done...>>,
      TypeList<Tail...>, All...>::type;
};

template <class List>
struct InheritAll;
template <class... Leaves>
struct InheritAll<TypeList<Leaves...>> : Leaves... {};

// The first leaf that derives from I (or is I): the path by which I is reached.
template <class I, class... Leaves>
struct PathTo;
template <class I, class Head, class... Tail>
struct PathTo<I, Head, Tail...> {
  using type =
      std::conditional_t<std::is_base_of_v<I, Head>, Head, typename PathTo<I, Tail...>::type>;
};
template <class I>
struct PathTo<I> {
  using type = void;
};

template <class I, class List>
struct PathIn;
template <class I, class... Leaves>
struct PathIn<I, TypeList<Leaves...>> {
  using type = typename PathTo<I, Leaves...>::type;
};

template <class First, class... Rest>
struct FirstOf {
  using type = First;
};

}  // namespace com_detail

template <class... Interfaces>
class TComObject
    : public com_detail::InheritAll<typename com_detail::LeavesOf<
          com_detail::TypeList<>, com_detail::TypeList<Interfaces...>, Interfaces...>::type> {
  static_assert(sizeof...(Interfaces) > 0, "a component object implements an interface");
  static_assert((std::is_base_of_v<IUnknown, Interfaces> && ...),
                "every listed interface derives from IUnknown");

  using Leaves =
      typename com_detail::LeavesOf<com_detail::TypeList<>, com_detail::TypeList<Interfaces...>,
                                    Interfaces...>::type;
  using IdentityInterface = typename com_detail::FirstOf<Interfaces...>::type;

 public:
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (riid == IID_IUnknown) {
      *object = Identity();
    } else if (!(Answer<Interfaces>(riid, object) || ...)) {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  // The object's identity, the pointer every QueryInterface for IUnknown returns.
  IUnknown* Identity() { return As<IdentityInterface>(); }

  // This object seen as one of its listed interfaces, without touching the count.
  template <class I>
  I* As() {
    using Path = typename com_detail::PathIn<I, Leaves>::type;
    static_assert(!std::is_void_v<Path>, "the object does not implement this interface");
    return static_cast<I*>(static_cast<Path*>(this));
  }

 protected:
  TComObject() = default;
  virtual ~TComObject() = default;

 private:
  template <class I>
  bool Answer(REFIID riid, void** object) {
    if (riid != IIDOf<I>()) {
      return false;
    }
    *object = As<I>();
    return true;
  }

  std::atomic<ULONG> refs_{1};
};

// Creates a component object holding the creator's one reference.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>::Attach(new T(std::forward<Args>(args)...));
}

// Creates an object and hands it out as the interface `riid`, the way CreateInstance and
// the factory functions do: E_POINTER for a null slot, E_OUTOFMEMORY when allocation
// fails, E_NOINTERFACE when the object lacks the interface (the object is then freed).
template <class T, class... Args>
HRESULT CreateObjectAs(REFIID riid, void** object, Args&&... args) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  ComPtr<T> created;
  try {
    created = MakeObject<T>(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return created->QueryInterface(riid, object);
}
