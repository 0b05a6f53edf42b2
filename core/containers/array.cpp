// Arrays: the CVOKArray family and its typed template, which stores elements by
// value and carries single elements to and from value objects through one
// wrapper object of the element class. Indexes are 0-based; failures are FALSE,
// -1 or null, never an exception; the persisted text form is
// core/textforms/array_text.cpp's.
#include "core/containers/array.h"

#include <algorithm>

#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/utility.h"

// The algorithms are written once against the virtual element operations, and the bare class
// answers those as an empty array that refuses every change, so a kind gains the algorithms by
// overriding the operations. Values leave through GetElementValue and enter through AddObject,
// which unwraps holders and consults the upper layer before calling Add. Several number kinds
// shortcut this: a source of exactly their own class is copied as a whole buffer. Plain kinds show
// each element through one shared wrapper, so a value must be used up before the same array is
// asked for the next.
IMPLEMENT_DYNCREATE(CVOKArray, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKArrayDWORD, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayDWORDConfigID, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayLONG, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayBYTE, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayDWORD64, CVOKArray)

// --- The bare array -----------------------------------------------------------------

const CRuntimeClass* CVOKArray::GetElementClass() const { return m_elementClass; }

INT CVOKArray::GetCount() const { return 0; }

BOOL CVOKArray::SetCount(INT) { return FALSE; }

BOOL CVOKArray::RemoveAt(INT) { return FALSE; }

BOOL CVOKArray::Remove(const CVOKObject*) { return FALSE; }

BOOL CVOKArray::Add(const CVOKObject*) { return FALSE; }

BOOL CVOKArray::GetAt(INT, CVOKObject*) const { return FALSE; }

void* CVOKArray::GetObjectAt(INT) { return nullptr; }

BOOL CVOKArray::Find(const CVOKObject*) const { return FALSE; }

const CVOKObject* CVOKArray::GetElementValue(INT) const { return nullptr; }

void CVOKArray::ExpectElements(INT) {}

// Only a non-null answer is remembered; while GetElementClass gives null, each call asks again.
const CRuntimeClass* CVOKArray::GetKnownElementClass() const {
  if (m_elementClass == nullptr) m_elementClass = GetElementClass();
  return m_elementClass;
}

// Removes from the end so that the indexes still to be visited do not shift. The first refused
// removal ends the loop, and the result then tells whether anything is left.
BOOL CVOKArray::Clear() {
  for (INT i = GetCount() - 1; i >= 0; --i) {
    if (!RemoveAt(i)) break;
  }
  return GetCount() == 0 ? TRUE : FALSE;
}

BOOL CVOKArray::IsEmpty() const { return GetCount() == 0 ? TRUE : FALSE; }

BOOL CVOKArray::AddObject(const CVOKObject* object) {
  if (!IsValidPointer(object)) return FALSE;
  // The object inside a holder is added, not the holder itself; an empty holder has no value to
  // add and fails.
  if (const CVOKPtrAutoDeleteObject* holder = DYNAMIC_DOWNCAST(CVOKPtrAutoDeleteObject, object)) {
    object = holder->GetPtr();
    if (object == nullptr) return FALSE;
  }
  const VOKUpperLayerClasses& upper = UpperLayerClasses();
  // The upper layer is consulted only when it has registered both the class and the function. An
  // answer of -1 means undecided, and the object handed back in rest is then added instead;
  // another answer is final and is returned as it is.
  if (upper.lookupDataItem != nullptr && upper.addLookupDataItem != nullptr && object->IsKindOf(upper.lookupDataItem)) {
    const CVOKObject* rest = nullptr;
    const BOOL decided = upper.addLookupDataItem(this, object, &rest);
    if (decided != -1) return decided;
    if (rest == nullptr) return FALSE;
    object = rest;
  }
  return Add(object);
}

// Arrays of the same element class only (not even a derived one); the
// elements are appended one by one.
BOOL CVOKArray::SetFrom(const CVOKObject* source) {
  // This test must come before Clear, or assigning an array to itself would empty it.
  if (source == this) return TRUE;
  // Clearing precedes the checks, so a source that is refused leaves this array empty, not
  // unchanged. A failure in the loop below keeps the elements appended so far.
  Clear();
  const CVOKArray* other = DYNAMIC_DOWNCAST(CVOKArray, source);
  if (other == nullptr) return FALSE;
  const CRuntimeClass* mine = GetKnownElementClass();
  const CRuntimeClass* theirs = other->GetKnownElementClass();
  if (mine == nullptr || theirs == nullptr || mine != theirs) return FALSE;
  const INT count = other->GetCount();
  for (INT i = 0; i < count; ++i) {
    const CVOKObject* element = other->GetElementValue(i);
    if (element == nullptr || !AddObject(element)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKArray::GetDisplayText(CVOKString& out, const CString& format) const {
  if (IsSameName(format, u"Size")) {
    const mDWORD count(static_cast<DWORD>(GetCount()));
    return count.FormatText(out, CString());
  }
  // Without a format, only an array of exactly one element has a text, namely that element's own;
  // 0 or 2 elements give FALSE.
  if (format.IsEmpty() && GetCount() == 1) {
    const CVOKObject* element = GetElementValue(0);
    return element != nullptr ? element->FormatText(out, CString()) : FALSE;
  }
  return FALSE;
}

BOOL CVOKArray::GetDisplayTextArray(CVOKArrayString* out, const CString& options) const {
  if (!IsValidPointer(out)) return FALSE;
  out->Clear();
  CString format = options;
  // "Single" is a condition on the array and not an element format, so it is emptied before the
  // elements are formatted.
  if (IsSameName(options, u"Single")) {
    if (GetCount() != 1) return FALSE;
    format.Empty();
  }
  const INT count = GetCount();
  // The target is sized first because the loop fills existing slots by index. A failure midway
  // leaves it at full count with only the earlier texts set.
  if (!out->SetCount(count)) return FALSE;
  for (INT i = 0; i < count; ++i) {
    const CVOKObject* element = GetElementValue(i);
    CVOKString text;
    if (element == nullptr || !element->FormatText(text, format)) return FALSE;
    out->SetAt(i, text);
  }
  return TRUE;
}

// --- DWORD arrays ----------------------------------------------------------------------

CVOKArrayDWORD::CVOKArrayDWORD(DWORD value) { Add(value); }

CVOKArrayDWORD::CVOKArrayDWORD(DWORD value1, DWORD value2) {
  Add(value1);
  Add(value2);
}

BOOL CVOKArrayDWORD::GetDisplayText(CVOKString& out, const CString& format) const {
  // Elements 3 and 4 give the text of 7, and an empty array that of 0. Other formats, such as
  // "Size", go to the base class.
  if (format.IsEmpty()) {
    const mDWORD sum(SumValues());
    return sum.FormatText(out, CString());
  }
  return CVOKArray::GetDisplayText(out, format);
}

BOOL CVOKArrayDWORD::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  // Equal run-time classes make the static_cast valid; a derived class does not qualify. Other
  // sources go to the root's SetFrom, passing over the element-by-element copy of CVOKArray.
  if (source->GetRuntimeClass() == GetRuntimeClass()) {
    CopyElements(*static_cast<const CVOKArrayDWORD*>(source));
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

// CopyData clears the array when the resize fails, so a result of 0 stands for either an empty
// source or a failed copy.
INT CVOKArrayDWORD::CopyElements(const CVOKArrayDWORD& other) {
  CopyData(other);
  return GetCount();
}

DWORD CVOKArrayDWORD::SumValues() const {
  DWORD sum = 0;
  for (INT i = 0; i < GetCount(); ++i) sum += m_items[i];
  return sum;
}

INT CVOKArrayDWORD::FindIndex(DWORD value) const {
  for (INT i = 0; i < GetCount(); ++i) {
    if (m_items[i] == value) return i;
  }
  return -1;
}

void CVOKArrayDWORD::Sort(BOOL descending) {
  DWORD* first = m_items.GetData();
  // The comparison must stay strict, as stable_sort requires; equal elements keep their order in
  // both directions. Since values compare as signed, 1, 0xFFFFFFFF, 0 sorts ascending to
  // 0xFFFFFFFF, 0, 1.
  std::stable_sort(first, first + m_items.GetSize(), [descending](DWORD x, DWORD y) {
    const INT a = static_cast<INT>(x);
    const INT b = static_cast<INT>(y);
    return descending ? (a > b) : (a < b);
  });
}

BOOL CVOKArrayDWORDConfigID::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  // CVOKArrayDWORD also stores DWORDs but has another run-time class, so it does not take this
  // buffer copy.
  if (source->GetRuntimeClass() == GetRuntimeClass()) {
    CopyElements(*static_cast<const CVOKArrayDWORDConfigID*>(source));
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

INT CVOKArrayDWORDConfigID::CopyElements(const CVOKArrayDWORDConfigID& other) {
  CopyData(other);
  return GetCount();
}

BOOL CVOKArrayLONG::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  if (source->GetRuntimeClass() == GetRuntimeClass()) {
    CopyElements(*static_cast<const CVOKArrayLONG*>(source));
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

INT CVOKArrayLONG::CopyElements(const CVOKArrayLONG& other) {
  CopyData(other);
  return GetCount();
}

INT CVOKArrayBYTE::CopyElements(const CVOKArrayBYTE& other) {
  CopyData(other);
  return GetCount();
}

void AddColourGradient(CVOKArrayCOLOURREF& colours, COLORREF from, COLORREF to, INT steps) {
  if (steps <= 0) return;
  const auto channel = [steps](BYTE start, BYTE end, INT i) {
    // The difference is taken in double because it can be negative, and the cast truncates towards
    // zero. From 0 to 255 in 4 steps the offsets 0, 63.75, 127.5 and 191.25 give 0, 63, 127, 191;
    // from 255 to 0 they give 255, 192, 128, 64. Results stay between start and end, so the BYTE
    // cast loses nothing.
    const double offset = static_cast<double>(i) * (static_cast<double>(end) - static_cast<double>(start)) / steps;
    return static_cast<BYTE>(start + static_cast<INT>(offset));
  };
  for (INT i = 0; i < steps; ++i) {
    const COLORREF colour = RGB(channel(GetRValue(from), GetRValue(to), i), channel(GetGValue(from), GetGValue(to), i),
                                channel(GetBValue(from), GetBValue(to), i));
    colours.Add(mCOLOURREF(colour));
  }
}
