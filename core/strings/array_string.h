// String arrays: typed arrays of CVOKString values, the kind that also keeps
// raw character pointers for system calls, and the owning array of string
// arrays. Elements compare exactly or ignoring case (ASCII letters).
#pragma once

#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/array_ptr.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"

class CVOKMapStringToString;

struct VOKStringElement {
  static void Store(CVOKString& slot, const CVOKObject& value) {
    slot = static_cast<const CVOKString&>(value).GetCString();
  }
  static const CVOKObject* AsValue(const CVOKString& element, CVOKString&) { return &element; }
  static bool Equal(const CVOKString& a, const CVOKString& b) {
    return IsEqualTextNoCase(a.GetCString(), b.GetCString()) != FALSE;
  }
  static constexpr bool kObjectElements = true;
};

using CVOKArrayTypedString = CVOKArrayTyped<CVOKString, CVOKString, VOKStringElement>;

class CVOKArrayString : public CVOKArrayTypedString {
  DECLARE_DYNCREATE(CVOKArrayString)

 public:
  CVOKArrayString() = default;
  CVOKArrayString(const CVOKArrayString& other) = default;
  // Empty, then SetFrom with the value.
  explicit CVOKArrayString(const CVOKObject* value);
  // One element.
  explicit CVOKArrayString(const CVOKString& text);
  CVOKArrayString& operator=(const CVOKArrayString& other);

  // Empty options: a copy; "Single": the one element appended unformatted;
  // other options: each element's text for that format.
  BOOL GetDisplayTextArray(CVOKArrayString* out, const CString& options) const override;
  // Another string array is copied, a string becomes one element; otherwise
  // the root's rule.
  BOOL SetFrom(const CVOKObject* source) override;

  using CVOKArrayTypedString::Add;
  using CVOKArrayTypedString::GetAt;
  using CVOKArrayTypedString::Remove;

  // Append a copy; the index of the new element (-1 when memory runs out).
  INT Add(const CVOKString& text);
  INT Add(LPCWSTR text);
  INT Add(const CString& text);
  // Moves the text in: no copy of a long text.
  INT Add(CString&& text);
  INT AddCopy(const CVOKString& text) { return Add(text); }
  // A copy of the element; the empty text for an invalid index.
  CVOKString GetAt(INT index) const;
  // The element's text as a resource string (empty for an invalid index).
  CVOKStringResource GetResourceAt(INT index) const;
  // Appends the resource text of the ID expanded against the context; the
  // new index, or -1 (the array unchanged) when there is no such text.
  INT AddResourceText(DWORD textId, CVOKObject* context);
  CVOKString* GetAtPtr(INT index);
  const CVOKString* GetAtPtr(INT index) const;
  // An invalid index is ignored.
  void SetAt(INT index, const CVOKString& text);
  // An index at or past the end first grows the array by `growBy` empty
  // elements (not to index + 1); then the element is replaced, unless the
  // index is still outside the array.
  void SetAtGrowBy(INT index, const CVOKString& text, INT growBy);
  // Removes every element equal exactly or ignoring case; TRUE.
  BOOL Remove(const CVOKString& text);
  BOOL Contains(const CVOKString& text) const;
  CVOKString GetLast() const;
  INT FindIndex(const CVOKString& text, BOOL ignoreCase, INT start) const;
  // exact: equal code units; else exactly or ignoring case.
  INT IndexOf(const CVOKString& text, BOOL exact) const;
  INT FindStartingWith(const CVOKString& prefix, BOOL ignoreCase) const;
  CVOKString GetStartingWith(const CVOKString& prefix, BOOL ignoreCase) const;
  BOOL AnyStartsWith(const CVOKString& prefix) const;
  // Every element through CVOKString::ReplaceFromMap (ignoring case).
  void ReplaceInAll(const CVOKMapStringToString& map);
  void Append(const CVOKArrayString& other);
  void Copy(const CVOKArrayString& other);
  void Reverse();
  // Keeps the first of each text (exact comparison), in order.
  void RemoveDuplicates();
  // "txt" gives "*.txt", ".doc" "*.doc"; "*..." stays.
  void MakeExtensionPatterns();

  // Fills the array from the text cut at the separator. An empty text
  // answers TRUE and leaves the array as it was.
  BOOL Split(CVOKString text, BOOL ignoreCase, const CVOKString& separator, BOOL quoted);
  // Cuts at the separator except inside nested open...close pairs; FALSE and
  // an empty array for an unmatched opening mark.
  BOOL SplitBracketed(const CVOKString& text, const CVOKString& separator, const CVOKString& open,
                      const CVOKString& close);
  // The elements, each within the quote, between separators; answers `out`.
  CVOKString& Join(CVOKString& out, const CVOKString& separator, const CVOKString& quote) const;
  // Join with a double quote as the quote when quoted, no quote otherwise.
  CVOKString& JoinText(CVOKString& out, const CVOKString& separator, BOOL quoted) const;

 protected:
  void SetItems(const CArray<CString>& items);
};

// The same class under its own name, for lists of resource texts.
class CVOKArrayStringResource : public CVOKArrayString {
  DECLARE_DYNCREATE(CVOKArrayStringResource)

 public:
  CVOKArrayStringResource() = default;
};

// A string array that also keeps, after BuildPointers, one pointer to the
// characters of each element, valid until the array changes.
class CVOKArrayLPWSTR : public CVOKArrayString {
  DECLARE_DYNCREATE(CVOKArrayLPWSTR)

 public:
  CVOKArrayLPWSTR() = default;

  BOOL Clear() override;
  // Only another string array is copied; anything else (a single string
  // included) gives FALSE and an empty array.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Assign(const CVOKObject* source) override;
  virtual void SetSingle(const CVOKString& text);
  virtual INT AppendArray(const CVOKArrayString& other);

  // Points pointer i to the characters of element i; the count.
  INT BuildPointers();
  const CVOKArrayPtr& GetPointers() const { return m_pointers; }

 protected:
  CVOKArrayPtr m_pointers;
};

// An owning array of string arrays.
class CVOKArrayStringArray : public CVOKArrayOwned<CVOKArrayString> {
  DECLARE_DYNCREATE(CVOKArrayStringArray)

 public:
  CVOKArrayStringArray() = default;

  // A copy of a string array of any kind; FALSE for anything else.
  BOOL Add(const CVOKObject* value) override;
  // Deletes elements beyond the count, or appends new empty string arrays.
  BOOL SetCount(INT count) override;
  // Copies of the elements of another CVOKArrayStringArray only.
  BOOL SetFrom(const CVOKObject* source) override;
};
