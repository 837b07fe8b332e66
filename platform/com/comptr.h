// A counted interface reference: AddRef on copy, Release at the end of its scope.
#pragma once

#include <cstddef>
#include <utility>

#include "unknown.h"

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Shares a reference: AddRefs what it is given.
  explicit ComPtr(T* p) : p_(p) {
    if (p_ != nullptr) {
      p_->AddRef();
    }
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  // Takes over a reference the caller already owns, without AddRef.
  static ComPtr Attach(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) {
      p->Release();
    }
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-arguments: releases what is held and hands out the slot.
  T** Receive() {
    Reset();
    return &p_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // QueryInterface for U; an empty pointer and the failure code when it is not there.
  template <class U>
  HRESULT As(ComPtr<U>& out) const {
    if (p_ == nullptr) {
      out.Reset();
      return E_POINTER;
    }
    // Into a fresh pointer first: `out` may be this very pointer, whose reference must not
    // go before the query is made.
    ComPtr<U> result;
    HRESULT hr = p_->QueryInterface(IIDOf<U>(), result.ReceiveVoid());
    out = std::move(result);
    return hr;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};
