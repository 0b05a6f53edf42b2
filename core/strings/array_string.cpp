// String arrays: typed arrays of CVOKString, the kind that also keeps raw
// character pointers for system calls (built on request by BuildPointers, so
// they are valid only until the array next changes), and the owning array of
// string arrays. Elements compare exactly or ignoring the case of ASCII
// letters.
#include "core/strings/array_string.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/containers/map.h"
#include "core/strings/split_internal.h"
#include "core/utility.h"

// Keeps ordered lists of texts and converts them to and from joined text, lists of pointers and
// lists of lists. Elements go in as plain characters, whatever kind of text they came from, and
// the search, edit and format methods work directly on the one element array, m_items. Cutting and
// joining go through a temporary list of CString, so the array is replaced only once the cutting
// is done. The run-time class records declared here are what the SetFrom methods test to decide
// whether a source can be copied. The pointer-keeping kind borrows the characters of its own
// elements, so BuildPointers must run again after each change and before the pointers are used.
IMPLEMENT_DYNCREATE(CVOKArrayString, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArrayStringResource, CVOKArrayString)
IMPLEMENT_DYNCREATE(CVOKArrayLPWSTR, CVOKArrayString)
IMPLEMENT_DYNCREATE(CVOKArrayStringArray, CVOKArray)

// --- CVOKArrayString ------------------------------------------------------------------

CVOKArrayString::CVOKArrayString(const CVOKObject* value) { SetFrom(value); }

CVOKArrayString::CVOKArrayString(const CVOKString& text) { Add(text); }

CVOKArrayString& CVOKArrayString::operator=(const CVOKArrayString& other) {
  if (&other != this) m_items.Copy(other.m_items);
  return *this;
}

BOOL CVOKArrayString::GetDisplayTextArray(CVOKArrayString* out, const CString& options) const {
  if (!IsValidPointer(out)) return FALSE;
  if (options.IsEmpty()) return out->SetFrom(this);
  // Unlike the formats below, this one does not clear `out`: the element is added after whatever
  // is there. With no element, or with two or more, `out` stays untouched and the answer is FALSE.
  if (IsSameName(options, u"Single")) {
    if (GetCount() != 1) return FALSE;
    out->Add(m_items[0]);
    return TRUE;
  }
  // Clear below would destroy the very elements still to be formatted, so they are read from a
  // copy. The copy is a different object from `out`, so the second call does not come back here.
  if (out == this) {
    const CVOKArrayString copy(*this);
    return copy.GetDisplayTextArray(out, options);
  }
  out->Clear();
  for (INT i = 0; i < GetCount(); ++i) {
    CVOKString text;
    // A failure part way leaves the texts formatted so far in `out`; a caller must not take them
    // for the whole list.
    if (!m_items[i].FormatText(text, options)) return FALSE;
    out->Add(text);
  }
  return TRUE;
}

BOOL CVOKArrayString::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  // Cleared before the source's kind is known, so a null source leaves an empty array as well as
  // FALSE.
  Clear();
  if (!IsValidPointer(source)) return FALSE;
  if (const CVOKArrayString* other = DYNAMIC_DOWNCAST(CVOKArrayString, source)) {
    m_items.Copy(other->m_items);
    return TRUE;
  }
  if (const CVOKString* text = DYNAMIC_DOWNCAST(CVOKString, source)) {
    Add(*text);
    return TRUE;
  }
  return CVOKObject::SetFrom(source);
}

INT CVOKArrayString::Add(const CVOKString& text) {
  // A plain text of the same characters, whatever kind of text it came from.
  return AppendElement(CVOKString(text.GetCString()));
}

INT CVOKArrayString::Add(LPCWSTR text) { return AppendElement(CVOKString(text)); }

INT CVOKArrayString::Add(const CString& text) { return AppendElement(CVOKString(text)); }

INT CVOKArrayString::Add(CString&& text) { return AppendElement(CVOKString(std::move(text))); }

CVOKString CVOKArrayString::GetAt(INT index) const { return IsIndex(index) ? m_items[index] : CVOKString(); }

CVOKString* CVOKArrayString::GetAtPtr(INT index) { return IsIndex(index) ? &m_items[index] : nullptr; }

const CVOKString* CVOKArrayString::GetAtPtr(INT index) const { return IsIndex(index) ? &m_items[index] : nullptr; }

void CVOKArrayString::SetAt(INT index, const CVOKString& text) {
  // Only the characters are taken, as in Add, so the element stays a plain text even when the
  // source is a derived kind of string.
  if (IsIndex(index)) m_items[index] = text.GetCString();
}

void CVOKArrayString::SetAtGrowBy(INT index, const CVOKString& text, INT growBy) {
  if (index < 0) return;
  if (index >= GetCount()) {
    // With 2 elements, index 5 and growBy 3 there are then 5 elements, the last at index 4, and
    // SetAt ignores the text; growBy 4 makes 6 and the text lands at index 5.
    for (INT i = 0; i < growBy; ++i) Add(CString());
  }
  SetAt(index, text);
}

BOOL CVOKArrayString::Remove(const CVOKString& text) { return CVOKArrayTypedString::Remove(&text); }

BOOL CVOKArrayString::Contains(const CVOKString& text) const { return Find(&text); }

// An empty array gives index -1, which GetAt answers with the empty text.
CVOKString CVOKArrayString::GetLast() const { return GetAt(GetCount() - 1); }

INT CVOKArrayString::FindIndex(const CVOKString& text, BOOL ignoreCase, INT start) const {
  for (INT i = start < 0 ? 0 : start; i < GetCount(); ++i) {
    if (m_items[i].IsEqual(text, ignoreCase)) return i;
  }
  return -1;
}

INT CVOKArrayString::IndexOf(const CVOKString& text, BOOL exact) const {
  return FindIndex(text, exact ? FALSE : TRUE, 0);
}

INT CVOKArrayString::FindStartingWith(const CVOKString& prefix, BOOL ignoreCase) const {
  for (INT i = 0; i < GetCount(); ++i) {
    if (m_items[i].StartsWith(prefix, ignoreCase)) return i;
  }
  return -1;
}

CVOKString CVOKArrayString::GetStartingWith(const CVOKString& prefix, BOOL ignoreCase) const {
  // No match gives -1 and so the empty text, which looks the same as an empty element found with
  // an empty prefix; use FindStartingWith to tell them apart.
  return GetAt(FindStartingWith(prefix, ignoreCase));
}

BOOL CVOKArrayString::AnyStartsWith(const CVOKString& prefix) const {
  return FindStartingWith(prefix, TRUE) >= 0 ? TRUE : FALSE;
}

void CVOKArrayString::ReplaceInAll(const CVOKMapStringToString& map) {
  for (INT i = 0; i < GetCount(); ++i) m_items[i].ReplaceFromMap(map, TRUE);
}

void CVOKArrayString::Append(const CVOKArrayString& other) {
  // Without the copy, appending the array to itself would raise the count with each pass and the
  // loop would never reach its end.
  const CArray<CVOKString> copy(other.m_items);  // other may be this array
  for (INT_PTR i = 0; i < copy.GetSize(); ++i) m_items.Add(copy[i]);
}

void CVOKArrayString::Copy(const CVOKArrayString& other) { m_items.Copy(other.m_items); }

void CVOKArrayString::Reverse() { std::reverse(m_items.GetData(), m_items.GetData() + m_items.GetSize()); }

void CVOKArrayString::RemoveDuplicates() {
  std::unordered_set<std::u16string> seen;
  CArray<CVOKString> kept;
  for (INT i = 0; i < GetCount(); ++i) {
    // insert reports true only for a text not seen before, so "A", "a", "A" becomes "A", "a".
    if (seen.insert(m_items[i].GetCString().str()).second) kept.Add(m_items[i]);
  }
  m_items.Copy(kept);
}

void CVOKArrayString::MakeExtensionPatterns() {
  for (INT i = 0; i < GetCount(); ++i) {
    CVOKString& element = m_items[i];
    if (element.GetLength() > 0 && element.GetAt(0) == u'*') continue;
    // The dot has to go in before the star because both are put at the front: "txt" becomes
    // ".txt", then "*.txt". An empty element ends as "*.".
    if (element.GetLength() == 0 || element.GetAt(0) != u'.') element.Prepend(CVOKString(u"."));
    element.Prepend(CVOKString(u"*"));
  }
}

void CVOKArrayString::SetItems(const CArray<CString>& items) {
  m_items.RemoveAll();
  m_items.SetSize(items.GetSize());
  // The second bound keeps the writes inside the array should SetSize leave it shorter than asked.
  for (INT_PTR i = 0; i < items.GetSize() && i < m_items.GetSize(); ++i) m_items[i] = items[i];
}

BOOL CVOKArrayString::Split(CVOKString text, BOOL ignoreCase, const CVOKString& separator, BOOL quoted) {
  if (text.IsEmpty()) return TRUE;
  CArray<CString> items;
  const BOOL result = SplitText(text, ignoreCase, separator, quoted, items);
  // The items replace the old elements whatever the result, so a FALSE answer does not mean the
  // array was kept.
  SetItems(items);
  return result;
}

BOOL CVOKArrayString::SplitBracketed(const CVOKString& text, const CVOKString& separator, const CVOKString& open,
                                     const CVOKString& close) {
  CArray<CString> items;
  const BOOL result = SplitTextBracketed(text, separator, open, close, items);
  SetItems(items);
  return result;
}

CVOKString& CVOKArrayString::Join(CVOKString& out, const CVOKString& separator, const CVOKString& quote) const {
  CArray<CString> items;
  items.SetSize(m_items.GetSize());
  for (INT_PTR i = 0; i < m_items.GetSize() && i < items.GetSize(); ++i) items[i] = m_items[i].GetCString();
  return JoinTexts(items, out, separator, quote);
}

CVOKString& CVOKArrayString::JoinText(CVOKString& out, const CVOKString& separator, BOOL quoted) const {
  return Join(out, separator, quoted ? CVOKString(u"\"") : CVOKString());
}

// --- CVOKArrayLPWSTR ---------------------------------------------------------------------

BOOL CVOKArrayLPWSTR::Clear() {
  // The pointers refer to characters owned by the elements, so they are dropped before the
  // elements go.
  m_pointers.Clear();
  return CVOKArrayString::Clear();
}

BOOL CVOKArrayLPWSTR::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  // Tested here because the base method would also accept a single string and make one element of
  // it.
  if (!IsValidPointer(source) || !source->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) return FALSE;
  CVOKArrayString::SetFrom(source);
  return TRUE;
}

BOOL CVOKArrayLPWSTR::Assign(const CVOKObject* source) { return AssignFrom(source); }

void CVOKArrayLPWSTR::SetSingle(const CVOKString& text) {
  Clear();
  Add(text);
}

INT CVOKArrayLPWSTR::AppendArray(const CVOKArrayString& other) {
  Append(other);
  return other.GetCount();
}

INT CVOKArrayLPWSTR::BuildPointers() {
  m_pointers.Clear();
  if (!m_pointers.SetCount(GetCount())) {
    m_pointers.Clear();
    // 0 stands for a failed allocation as well as for an empty array; in both cases no pointers
    // are left.
    return 0;
  }
  for (INT i = 0; i < GetCount(); ++i) {
    // The pointer is to the element's own characters, not a copy; the cast only removes const to
    // fit the pointer array.
    m_pointers.ElementAt(i) = const_cast<WCHAR*>(m_items[i].GetString());
  }
  return GetCount();
}

// --- CVOKArrayStringArray ------------------------------------------------------------------

BOOL CVOKArrayStringArray::Add(const CVOKObject* value) {
  if (!IsValidPointer(value) || !value->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) return FALSE;
  return AddCopy(value, -1) != nullptr ? TRUE : FALSE;
}

BOOL CVOKArrayStringArray::SetCount(INT count) { return SetSize(count); }

BOOL CVOKArrayStringArray::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  const CVOKArrayStringArray* other = DYNAMIC_DOWNCAST(CVOKArrayStringArray, source);
  if (other == nullptr) return FALSE;
  for (INT i = 0; i < other->GetCount(); ++i) {
    const CVOKArrayString* element = other->GetObject(i);
    // Null elements are skipped, not copied as gaps, so the copy can be shorter than the source
    // and its indexes can differ.
    if (element == nullptr) continue;
    if (AddCopy(element, -1) == nullptr) return FALSE;
  }
  return TRUE;
}

CVOKStringResource CVOKArrayString::GetResourceAt(INT index) const { return CVOKStringResource(GetAt(index)); }

INT CVOKArrayString::AddResourceText(DWORD textId, CVOKObject* context) {
  CVOKString text;
  // Loaded into a local text first, so a missing resource never touches the array.
  if (!text.LoadResourceText(textId, context, TRUE)) return -1;
  return Add(text);
}
