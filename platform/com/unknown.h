// IUnknown, interface IDs and a reference-counted object base.
//
// An interface is a struct of pure virtual operations deriving from IUnknown
// (or from another interface). It names its ID as `static constexpr IID kIID`
// and its direct base interface as `using BaseInterface = ...;` so that
// QueryInterface also answers the IDs of the interfaces it extends:
//
//   struct IWidget : IUnknown {
//     static constexpr IID kIID = {...};
//     using BaseInterface = IUnknown;
//     virtual HRESULT Spin() = 0;
//   };
//   class CWidget : public platform::ComObject<IWidget> { ... };
//
// QueryInterface rules: a null out pointer gives E_POINTER; an ID the object
// does not implement gives E_NOINTERFACE and stores null; a match stores the
// interface, adds a reference and gives S_OK. The IUnknown of an object is
// always the same pointer (its first interface).
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/ole/guid.h"
#include "platform/win32/types.h"

struct IUnknown {
  static constexpr IID kIID = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using BaseInterface = void;

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects end through Release, never through delete on an interface.
  ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIID;

// The ID of an interface type.
template <class I>
constexpr const IID& IIDOf() {
  return I::kIID;
}

namespace platform {

// TRUE when the interface I or one of the interfaces it extends has the ID.
template <class I>
constexpr bool InterfaceHasID(REFIID iid) {
  if constexpr (std::is_void_v<I>) {
    return false;
  } else {
    return I::kIID == iid || InterfaceHasID<typename I::BaseInterface>(iid);
  }
}

// An object implementing the interfaces, with an atomic reference count that
// starts at 1 (the creator's reference) and deletes the object when the last
// reference is released.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!FindInterface<First, Rest...>(iid, object)) {
      *object = QueryOtherInterface(iid);
      if (*object == nullptr) return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  // The current count, for tests and diagnostics.
  ULONG GetReferenceCount() const { return m_references.load(); }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // Interfaces beyond the listed ones; the pointer to store (no reference
  // added yet), or null.
  virtual void* QueryOtherInterface(REFIID) { return nullptr; }

 private:
  template <class I, class... More>
  bool FindInterface(REFIID iid, void** object) {
    if (InterfaceHasID<I>(iid)) {
      *object = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) {
      return FindInterface<More...>(iid, object);
    } else {
      return false;
    }
  }

  std::atomic<ULONG> m_references{1};
};

// Releases an interface when the scope ends: `&held` (or `held.out()`) is
// where a call that hands out an interface writes it.
template <class I>
struct Held {
  I* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p != nullptr) p->Release();
  }
  I** operator&() { return &p; }
  I** out() { return &p; }
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

}  // namespace platform
