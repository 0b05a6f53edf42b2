// Property values between the mail library and the framework: the property
// record the library reads and writes, one property value filled from a
// framework value (owning the memory its record points into), the holder of
// a property list the library allocated (and its reading into framework
// values), an array of property values handed to calls that set several
// properties, a property-tag list, and the framework class of each
// property type.
#pragma once

#include <vector>

#include "core/binary/binary_set.h"
#include "core/containers/array_owned.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string_ascii.h"
#include "platform/mapi/mapi_types.h"

class CZIBVOKMapiProp;

// The framework class that stands for a property type; null for a type
// without one.
const CRuntimeClass* MapiPropTypeClass(ULONG type);

// An 8-bit text array that also keeps, after BuildPointers, one pointer to
// the characters of each element, valid until the array changes.
class CVOKArrayLPSTR : public CVOKArrayStringASCII {
  DECLARE_DYNCREATE(CVOKArrayLPSTR)

 public:
  CVOKArrayLPSTR() = default;

  BOOL Clear() override;
  // Another 8-bit text array is copied; FALSE and an empty array for
  // anything else.
  BOOL SetFrom(const CVOKObject* source) override;
  // The count; the pointers follow the elements in order.
  INT BuildPointers();
  char** GetPointers() { return m_pointers.empty() ? nullptr : m_pointers.data(); }

 private:
  std::vector<char*> m_pointers;
};

// One property value, filled from a framework value for a call that writes
// it. The record's pointers point into the owned value only.
class CVOKMapiSPropValue : public CVOKObject {
  DECLARE_DYNCREATE(CVOKMapiSPropValue)

 public:
  CVOKMapiSPropValue();
  explicit CVOKMapiSPropValue(ULONG propTag);
  ~CVOKMapiSPropValue() override = default;
  CVOKMapiSPropValue(const CVOKMapiSPropValue&) = delete;
  CVOKMapiSPropValue& operator=(const CVOKMapiSPropValue&) = delete;

  // Zeroes the record (tag included) and empties the owned value.
  BOOL Clear() override;
  // Fills the record from another property value, a property block, an
  // either-form text, or (by the current tag's type) a framework value.
  BOOL SetFrom(const CVOKObject* source) override;
  // Forwards to SetFrom.
  virtual BOOL SetFromValue(const CVOKObject* source);
  // Turns wide text (and lists of it) into 8-bit text of the code page;
  // other types stay as they are. Code page 0 fails.
  virtual BOOL ConvertToCodePage(UINT codePage);

  ULONG GetPropTag() const { return m_prop.ulPropTag; }
  // Sets the tag alone (the value stays as it is).
  void SetPropTag(ULONG tag) { m_prop.ulPropTag = tag; }
  const SPropValue& GetProp() const { return m_prop; }
  const CVOKPtrAutoDeleteObject& GetOwnedValue() const { return m_owned; }

 private:
  BOOL FillFromValue(const CVOKObject* source);

  SPropValue m_prop{};
  CVOKPtrAutoDeleteObject m_owned;
};

// Reads one property record into a new framework value of the type's class
// held (and owned) by the target. FALSE, the target empty, for a null record,
// a type without class, or a list with a null value pointer or null text.
BOOL MapiPropToValue(const SPropValue* record, CVOKPtrAutoDeleteObject& target);

// The holder of a property list that the library allocated.
class CVOKMapiPtrSPropValue : public CVOKObject {
  DECLARE_DYNCREATE(CVOKMapiPtrSPropValue)

 public:
  CVOKMapiPtrSPropValue() = default;
  ~CVOKMapiPtrSPropValue() override;
  CVOKMapiPtrSPropValue(const CVOKMapiPtrSPropValue&) = delete;
  CVOKMapiPtrSPropValue& operator=(const CVOKMapiPtrSPropValue&) = delete;

  // Gives the list back (MAPIFreeBuffer, when bound) when the holder frees
  // it; then empty, freeing again.
  BOOL Clear() override;
  BOOL IsEmpty() const override { return m_list == nullptr ? TRUE : FALSE; }

  // Clears, then holds the list; with freeOnClear FALSE the caller keeps
  // the duty of freeing it.
  void Attach(SPropValue* list, BOOL freeOnClear = TRUE);
  SPropValue* Get() const { return m_list; }
  // Where the library writes the list of a get-properties call (cleared
  // first).
  SPropValue** GetAddress();
  // The value of record `index` of the list as a framework value.
  BOOL GetValueAt(ULONG index, CVOKPtrAutoDeleteObject& target) const;

 private:
  SPropValue* m_list = nullptr;
  BOOL m_freeOnClear = TRUE;
};

// An array of property values, and the contiguous record list handed to a
// call that sets several properties.
class CVOKMapiArraySPropValue : public CVOKArrayOwned<CVOKMapiSPropValue> {
  DECLARE_DYNCREATE(CVOKMapiArraySPropValue)

 public:
  CVOKMapiArraySPropValue() = default;

  BOOL SetCount(INT count) override { return SetSize(count); }
  BOOL RemoveAt(INT index) override;
  BOOL Clear() override;
  // From a list of property blocks: one element per block, in order; the
  // first block that is no property block, or that cannot be converted,
  // fails the call (the elements filled so far stay).
  BOOL SetFrom(const CVOKObject* source) override;
  // ConvertToCodePage on every element in order; stops at the first
  // failure.
  BOOL ConvertToCodePage(UINT codePage);

  // The record list rebuilt from the elements; count gets the element
  // count. Valid until the array changes.
  SPropValue* GetMapiList(ULONG& count);

 private:
  std::vector<SPropValue> m_list;
};

// A property-tag list as get- and delete-properties calls take it: one
// zero-filled block from the task allocator, a count and that many tags.
class CVOKMapiPtrSPropTagArray {
 public:
  CVOKMapiPtrSPropTagArray() = default;
  ~CVOKMapiPtrSPropTagArray();
  CVOKMapiPtrSPropTagArray(const CVOKMapiPtrSPropTagArray&) = delete;
  CVOKMapiPtrSPropTagArray& operator=(const CVOKMapiPtrSPropTagArray&) = delete;

  // The tags in order; the count, 0 (unchanged holder) for an empty array
  // or a failed allocation.
  INT SetFrom(const CVOKArrayDWORD& tags);
  // The list then holds this tag alone.
  INT AddTag(ULONG tag);
  void Clear();

  // The block (count, then the tags); null when empty.
  ULONG* Get() const { return m_block; }
  SIZE_T GetSize() const { return m_size; }
  ULONG GetCount() const { return m_block != nullptr ? m_block[0] : 0; }

 private:
  ULONG* m_block = nullptr;
  SIZE_T m_size = 0;
};
