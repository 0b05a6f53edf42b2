// Sets of fixed-size byte blocks held one after the other in one buffer
// (CVOKBinarySet), GUID sets (CVOKGUIDBinarySet), and the typed arrays of
// byte blocks and SIDs.
#pragma once

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/containers/array.h"

class CVOKBinarySet : public CVOKArray {
  DECLARE_DYNCREATE(CVOKBinarySet)

 public:
  CVOKBinarySet() = default;
  explicit CVOKBinarySet(DWORD elementSize) : m_elementSize(elementSize) {}
  CVOKBinarySet(const CVOKBinarySet& other);

  // Root operations: of the data block. The text form is the hexadecimal
  // text of all element bytes together.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  // Clears; copies a set of the same element size; FALSE otherwise.
  BOOL SetFrom(const CVOKObject* source) override;

  // Array operations; elements are CVOKBinary blocks of the element size.
  const CRuntimeClass* GetElementClass() const override;
  INT GetCount() const override;
  BOOL SetCount(INT count) override;
  BOOL RemoveAt(INT index) override;
  BOOL Remove(const CVOKObject* value) override;
  BOOL Add(const CVOKObject* value) override;
  BOOL Find(const CVOKObject* value) const override;
  using CVOKArray::GetAt;

  DWORD GetElementSize() const { return m_elementSize.GetValue(); }
  void SetElementSize(DWORD size) { m_elementSize.SetValue(size); }
  const CVOKBinary& GetDataBlock() const { return m_data; }

  // The index of the first element with the same bytes; -1 when the size
  // differs, a buffer is missing, or none is equal.
  INT IndexOf(const CVOKBinary& bytes) const;
  // FALSE for a null object or one that is not a byte block.
  BOOL Contains(const CVOKObject* object) const;
  // Appends the bytes; the new index, or -1 when the size differs (0 when
  // the element size is 0).
  INT AddElement(const CVOKBinary& bytes);
  // Removes the first element with the same bytes, if any.
  void RemoveElement(const CVOKBinary& bytes);
  void RemoveElementAt(INT index);
  // Resizes to n elements, cutting from the end or appending zero bytes.
  void SetElementCount(INT count);

 protected:
  CVOKBinary m_data;
  mDWORD m_elementSize;
};

class CVOKGUIDBinarySet : public CVOKBinarySet {
  DECLARE_DYNCREATE(CVOKGUIDBinarySet)

 public:
  CVOKGUIDBinarySet() : CVOKBinarySet(16) {}

  // Take GUID values only (FALSE for any other object), as their sixteen
  // bytes in text order.
  BOOL Remove(const CVOKObject* value) override;
  BOOL Add(const CVOKObject* value) override;
  BOOL Find(const CVOKObject* value) const override;
  using CVOKArray::GetAt;

  // The null GUID for an index outside the set.
  CVOKGUID GetGUIDAt(INT index) const;
};

// Element rules of the arrays of byte blocks: a copy of the bytes is stored,
// elements are equal when their bytes are.
template <class T>
struct VOKBinaryElement {
  static void Store(T& slot, const CVOKObject& value) { slot.Copy(static_cast<const CVOKBinary&>(value)); }
  static const CVOKObject* AsValue(const T& element, T&) { return &element; }
  static bool Equal(const T& a, const T& b) { return a.IsEqualData(b) != FALSE; }
  static constexpr bool kObjectElements = true;
};

class CVOKArrayBinary : public CVOKArrayTyped<CVOKBinary, CVOKBinary, VOKBinaryElement<CVOKBinary>> {
  DECLARE_DYNCREATE(CVOKArrayBinary)

 public:
  CVOKArrayBinary() = default;
  CVOKArrayBinary(const CVOKArrayBinary& other) = default;

  // Clears; an array of byte blocks (or a derived kind) is copied element by
  // element; any other source gives FALSE with the array empty.
  BOOL SetFrom(const CVOKObject* source) override;
};

// One entry of the list a MAPI multi-valued binary property takes.
struct VOKBinaryEntry {
  ULONG cb;
  BYTE* lpb;
};

class CVOKArraySBinary : public CVOKArrayBinary {
  DECLARE_DYNCREATE(CVOKArraySBinary)

 public:
  CVOKArraySBinary() = default;
  CVOKArraySBinary(const CVOKArraySBinary& other);

  // The entry list describing the current elements (byte count and address
  // of each), rebuilt on every call so that it never describes elements that
  // changed; valid until the array changes. `count` gets the entry count.
  const VOKBinaryEntry* GetEntries(ULONG& count);

 protected:
  CArray<VOKBinaryEntry> m_entries;
};

class CVOKArraySID : public CVOKArrayTyped<CVOKSID, CVOKSID, VOKBinaryElement<CVOKSID>> {
  DECLARE_DYNCREATE(CVOKArraySID)

 public:
  CVOKArraySID() = default;
  CVOKArraySID(const CVOKArraySID& other) = default;

  // A copy of the element; an empty SID outside the array.
  CVOKSID GetSIDAt(INT index) const;
};
