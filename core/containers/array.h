// Arrays: the CVOKArray family and its typed template.
//
// CVOKArray adds to the root's operations nine element operations through
// which code reaches the elements of any array without knowing their type.
// The typed template CVOKArrayTyped stores elements by value in a CArray and
// carries single elements to and from value objects through one wrapper
// object of the element class. Indexes are 0-based; failures are FALSE, -1
// or null.
#pragma once

#include <algorithm>

#include "core/object.h"
#include "core/strings/string.h"
#include "core/values.h"

class CVOKArray : public CVOKObject {
  DECLARE_DYNCREATE(CVOKArray)

 public:
  CVOKArray() = default;
  ~CVOKArray() override = default;

  // The run-time class of the elements; null for a bare array.
  virtual const CRuntimeClass* GetElementClass() const;
  virtual INT GetCount() const;
  virtual BOOL SetCount(INT count);
  virtual BOOL RemoveAt(INT index);
  // Removes every element equal to the value (a value of the element class).
  virtual BOOL Remove(const CVOKObject* value);
  // Appends the value (a value of the element class).
  virtual BOOL Add(const CVOKObject* value);
  // Hands element `index` to the target's SetFrom.
  virtual BOOL GetAt(INT index, CVOKObject* target) const;
  // The element's storage (an object for object kinds, the raw element for
  // plain kinds); null out of range.
  virtual void* GetObjectAt(INT index);
  virtual BOOL Find(const CVOKObject* value) const;
  // The element as a value object of the element class: the element itself
  // for object kinds, a wrapper holding it for plain kinds (valid until the
  // next call). Null out of range.
  virtual const CVOKObject* GetElementValue(INT index) const;
  // Tells the array that about `count` elements are about to be appended
  // (0: the appending is over), so its storage can grow once.
  virtual void ExpectElements(INT count);

  // Appends the value an arbitrary object stands for: the object an owning
  // holder holds, else the object itself.
  BOOL AddObject(const CVOKObject* object);
  // The element class, asked once and stored.
  const CRuntimeClass* GetKnownElementClass() const;

  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL GetDisplayTextArray(CVOKArrayString* out, const CString& options) const override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::Add;
  using CVOKObject::GetDisplayText;

 protected:
  CVOKArray(const CVOKArray&) = default;
  CVOKArray& operator=(const CVOKArray&) = default;

  mutable const CRuntimeClass* m_elementClass = nullptr;
};

// Element rules of a typed array: how a value object is stored into an
// element, how an element is shown as a value object, and element equality.
// The plain rule: E is a number held by W's GetValue/SetValue.
template <class E, class W>
struct VOKPlainElement {
  static void Store(E& slot, const CVOKObject& value) { slot = static_cast<const W&>(value).GetValue(); }
  static const CVOKObject* AsValue(const E& element, W& wrapper) {
    wrapper.SetValue(element);
    return &wrapper;
  }
  static bool Equal(const E& a, const E& b) { return a == b; }
  static constexpr bool kObjectElements = false;
};

template <class E, class W, class Rule = VOKPlainElement<E, W>>
class CVOKArrayTyped : public CVOKArray {
 public:
  CVOKArrayTyped() { m_elementClass = m_wrapper.GetRuntimeClass(); }
  CVOKArrayTyped(const CVOKArrayTyped& other) : CVOKArray(other), m_items(other.m_items) {}
  ~CVOKArrayTyped() override = default;

  const CRuntimeClass* GetElementClass() const override { return m_elementClass; }
  INT GetCount() const override { return static_cast<INT>(m_items.GetSize()); }
  BOOL SetCount(INT count) override {
    if (count < 0) return FALSE;
    m_items.SetSize(count);
    return GetCount() == count ? TRUE : FALSE;
  }
  BOOL RemoveAt(INT index) override {
    if (!IsIndex(index)) return FALSE;
    m_items.RemoveAt(index);
    return TRUE;
  }
  BOOL Remove(const CVOKObject* value) override {
    E probe{};
    if (!ToElement(value, probe)) return FALSE;
    // One pass that keeps the others in order, then one cut at the end.
    E* first = m_items.GetData();
    E* last = first + m_items.GetSize();
    E* kept = std::remove_if(first, last, [&probe](const E& element) { return Rule::Equal(element, probe); });
    m_items.RemoveAt(kept - first, last - kept);
    return TRUE;
  }
  BOOL Add(const CVOKObject* value) override {
    E element{};
    if (!ToElement(value, element)) return FALSE;
    return m_items.Add(element) >= 0 ? TRUE : FALSE;
  }
  BOOL GetAt(INT index, CVOKObject* target) const override {
    if (target == nullptr || !target->IsKindOf(m_elementClass) || !IsIndex(index)) return FALSE;
    m_wrapper.Clear();
    return target->SetFrom(Rule::AsValue(m_items[index], m_wrapper));
  }
  void* GetObjectAt(INT index) override {
    if (!IsIndex(index)) return nullptr;
    if constexpr (Rule::kObjectElements) {
      return static_cast<CVOKObject*>(&m_items[index]);
    } else {
      return &m_items[index];
    }
  }
  BOOL Find(const CVOKObject* value) const override {
    E probe{};
    if (!ToElement(value, probe)) return FALSE;
    for (INT i = 0; i < GetCount(); ++i) {
      if (Rule::Equal(m_items[i], probe)) return TRUE;
    }
    return FALSE;
  }
  const CVOKObject* GetElementValue(INT index) const override {
    if (!IsIndex(index)) return nullptr;
    return Rule::AsValue(m_items[index], m_wrapper);
  }
  void ExpectElements(INT count) override { m_items.SetSize(m_items.GetSize(), count > 0 ? count : 0); }
  BOOL Clear() override {
    m_items.RemoveAll();
    return TRUE;
  }
  BOOL IsEmpty() const override { return IsArrayEmpty(); }

  virtual BOOL IsArrayEmpty() const { return m_items.IsEmpty(); }
  // Equal counts and equal elements index by index.
  virtual BOOL IsEqual(const CVOKArrayTyped& other) const {
    if (other.GetCount() != GetCount()) return FALSE;
    for (INT i = 0; i < GetCount(); ++i) {
      if (!Rule::Equal(m_items[i], other.m_items[i])) return FALSE;
    }
    return TRUE;
  }
  virtual BOOL IsNotEqual(const CVOKArrayTyped& other) const { return IsEqual(other) ? FALSE : TRUE; }
  virtual BOOL Assign(const CVOKObject* source) { return AssignFrom(source); }
  virtual BOOL AssignFrom(const CVOKObject* source) { return SetFrom(source); }

  // The element at the index takes the value by its own assignment (object
  // elements: their SetFrom; plain elements: a value of the element class).
  // An index outside 0..count-1 changes nothing.
  BOOL SetAt(INT index, const CVOKObject* value) {
    if (!IsIndex(index)) return FALSE;
    if constexpr (Rule::kObjectElements) {
      return static_cast<CVOKObject&>(m_items[index]).SetFrom(value);
    } else {
      return ToElement(value, m_items[index]);
    }
  }

  // Direct element access for the classes of the family.
  const E& ElementAt(INT index) const { return m_items[index]; }
  E& ElementAt(INT index) { return m_items[index]; }
  INT AppendElement(const E& element) { return static_cast<INT>(m_items.Add(element)); }
  INT AppendElement(E&& element) { return static_cast<INT>(m_items.Add(std::move(element))); }
  BOOL IsIndex(INT index) const { return (index >= 0 && index < GetCount()) ? TRUE : FALSE; }

 protected:
  // The element a value object of the element class stands for.
  BOOL ToElement(const CVOKObject* value, E& element) const {
    if (value == nullptr || !value->IsKindOf(m_elementClass)) return FALSE;
    Rule::Store(element, *value);
    return TRUE;
  }

  CArray<E> m_items;
  mutable W m_wrapper;
};

// Typed arrays of raw numbers: whole-buffer copy and comparison.
template <class E, class W>
class CVOKArrayPlain : public CVOKArrayTyped<E, W> {
 public:
  CVOKArrayPlain() = default;

  // Resizes to the other's count and copies the elements; cleared when the
  // resize fails.
  virtual void CopyData(const CVOKArrayPlain& other) {
    if (!this->m_items.Copy(other.m_items)) this->m_items.RemoveAll();
  }
  virtual BOOL IsNotEqualData(const CVOKArrayPlain& other) const { return IsEqualData(other) ? FALSE : TRUE; }
  virtual BOOL IsEqualData(const CVOKArrayPlain& other) const {
    if (other.GetCount() != this->GetCount()) return FALSE;
    for (INT i = 0; i < this->GetCount(); ++i) {
      if (this->m_items[i] != other.m_items[i]) return FALSE;
    }
    return TRUE;
  }
};

// Signed 32-bit numbers (index and order lists); no record of its own.
using CVOKArrayINT = CVOKArrayPlain<INT, mINT>;

class CVOKArrayDWORD : public CVOKArrayPlain<DWORD, mDWORD> {
  DECLARE_DYNCREATE(CVOKArrayDWORD)

 public:
  CVOKArrayDWORD() = default;
  explicit CVOKArrayDWORD(DWORD value);
  CVOKArrayDWORD(DWORD value1, DWORD value2);

  // The empty format shows the sum of the elements.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SetFrom(const CVOKObject* source) override;
  using CVOKObject::GetDisplayText;
  virtual INT CopyElements(const CVOKArrayDWORD& other);

  DWORD GetAt(INT index) const { return IsIndex(index) ? m_items[index] : 0; }
  using CVOKArrayPlain<DWORD, mDWORD>::GetAt;
  INT Add(DWORD value) { return AppendElement(value); }
  using CVOKArrayPlain<DWORD, mDWORD>::Add;
  // The sum, wrapping modulo 2^32.
  DWORD SumValues() const;
  INT FindIndex(DWORD value) const;
  // Stable sort comparing the elements as signed 32-bit numbers.
  void Sort(BOOL descending);
};

class CVOKArrayDWORDConfigID : public CVOKArrayPlain<DWORD, mDWORDID> {
  DECLARE_DYNCREATE(CVOKArrayDWORDConfigID)

 public:
  CVOKArrayDWORDConfigID() = default;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual INT CopyElements(const CVOKArrayDWORDConfigID& other);
};

class CVOKArrayLONG : public CVOKArrayPlain<LONG, mLONG> {
  DECLARE_DYNCREATE(CVOKArrayLONG)

 public:
  CVOKArrayLONG() = default;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual INT CopyElements(const CVOKArrayLONG& other);
};

class CVOKArrayBYTE : public CVOKArrayPlain<BYTE, mBYTE> {
  DECLARE_DYNCREATE(CVOKArrayBYTE)

 public:
  CVOKArrayBYTE() = default;
  virtual INT CopyElements(const CVOKArrayBYTE& other);
};

class CVOKArrayDWORD64 : public CVOKArrayPlain<DWORD64, mDWORD64> {
  DECLARE_DYNCREATE(CVOKArrayDWORD64)

 public:
  CVOKArrayDWORD64() = default;
};

// The colour values of a colour-filled panel; no record of its own.
class CVOKArrayCOLOURREF : public CVOKArrayPlain<COLORREF, mCOLOURREF> {
 public:
  CVOKArrayCOLOURREF() = default;

  COLORREF GetAt(INT index) const { return IsIndex(index) ? m_items[index] : 0; }
  using CVOKArrayPlain<COLORREF, mCOLOURREF>::GetAt;
  // Appends the colour; its index (-1 when memory runs out).
  INT Add(const mCOLOURREF& colour) { return AppendElement(colour.GetValue()); }
  using CVOKArrayPlain<COLORREF, mCOLOURREF>::Add;
};

// Appends the steps of a gradient from one colour towards another: colour i
// of 0 .. steps-1 has each channel at from + truncate(i * (to - from) /
// steps), so the last colour is one step short of the target. Steps of 0 or
// less append nothing.
void AddColourGradient(CVOKArrayCOLOURREF& colours, COLORREF from, COLORREF to, INT steps);
