// Wide string values: CVOKString and its kinds, and the string operations.
//
// Positions and lengths count UTF-16 code units from 0; searches answer -1
// when nothing is found. Ignoring case folds the ASCII letters only. Strings
// passed as arguments are never changed, except output strings.
#pragma once

#include <string_view>
#include <utility>

#include "core/object.h"

class CVOKArrayString;
class CVOKMapStringToString;
class CVOKStringUTF8;

class CVOKString : public CVOKObject {
  DECLARE_DYNCREATE(CVOKString)

 public:
  CVOKString() = default;
  CVOKString(const CVOKString& other) : CVOKObject(), m_text(other.m_text) {}
  // Moving keeps arrays of strings from copying every text when they grow.
  CVOKString(CVOKString&& other) noexcept : CVOKObject(), m_text(std::move(other.m_text)) {}
  CVOKString(const CString& text) : m_text(text) {}                 // NOLINT: implicit by design
  CVOKString(CString&& text) noexcept : m_text(std::move(text)) {}  // NOLINT: implicit by design
  CVOKString(LPCWSTR text) : m_text(text) {}                        // NOLINT: null gives the empty text
  ~CVOKString() override = default;

  CVOKString& operator=(const CVOKString& other);
  CVOKString& operator=(CVOKString&& other) noexcept {
    if (this != &other) m_text = std::move(other.m_text);
    return *this;
  }
  CVOKString& operator=(const CString& text);
  CVOKString& operator=(CString&& text) noexcept {
    m_text = std::move(text);
    return *this;
  }
  CVOKString& operator=(LPCWSTR text);

  // Text access.
  const CString& GetCString() const { return m_text; }
  LPCWSTR GetString() const { return m_text.GetString(); }
  int GetLength() const { return m_text.GetLength(); }
  WCHAR GetAt(int index) const { return m_text.GetAt(index); }

  // Takes the characters up to the terminator; null gives the empty text.
  CVOKString& SetText(LPCWSTR text);
  // The text becomes a copy of the characters, in the memory the text
  // already has when they fit; the characters may not point into this text.
  CVOKString& AssignChars(std::u16string_view text) {
    m_text.SetString(text);
    return *this;
  }
  // Moves the text out with its memory; this text becomes empty.
  CString TakeText() { return CString(m_text.TakeString()); }
  // SetText after Clear; used for texts taken from COM strings.
  CVOKString& AssignText(LPCWSTR text);
  CVOKString& Append(const CVOKString& other);
  CVOKString operator+(const CVOKString& other) const;
  // (length + 1) x 2: the size of the text with its terminator.
  SIZE_T GetSizeInBytes() const;
  // A copy of the text with its terminator in COM task memory; byteCount gets
  // its size. Null and 0 when the allocation fails. The caller frees it with
  // CoTaskMemFree.
  LPWSTR CopyToCoTaskMem(DWORD* byteCount) const;
  // TRUE when a code unit of the text is above 127.
  BOOL HasNonAsciiCharacters() const;
  // Replaces the text by the wide form of a zero-terminated 8-bit text in a
  // Windows code page. FALSE with the text unchanged for code page 0, a null
  // text or a failed conversion.
  BOOL SetFromMultiByte(LPCSTR text, UINT codePage);
  // Replaces the text by the decoded bytes of a UTF-8 value (its last byte is
  // the terminating zero). FALSE with the empty text for a value without bytes
  // or with ill-formed UTF-8.
  BOOL SetFromUTF8(const CVOKStringUTF8& utf8);

  // Root operations.
  BOOL Clear() override;
  BOOL IsEmpty() const override;
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  BOOL SaveToText(CVOKString& out) const override;
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Add(const CVOKObject* operand, CVOKObject* result) const override;
  using CVOKObject::GetDisplayText;

  // Comparison.
  BOOL IsEqual(const CVOKString& other, BOOL ignoreCase) const;
  BOOL IsEqualNoCase(const CVOKString& other) const;
  BOOL IsEqualNoCase(LPCWSTR other) const;
  BOOL IsDifferentNoCase(const CVOKString& other) const;
  BOOL IsEqualExact(const CVOKString& other) const;
  BOOL ContainsBlank() const;
  BOOL StartsWith(const CVOKString& prefix, BOOL ignoreCase) const;
  BOOL EndsWith(const CVOKString& suffix, BOOL ignoreCase) const;
  BOOL StartsWithDigit() const;
  BOOL IsAllDigits() const;

  // Search.
  int Find(const CVOKString& text, BOOL ignoreCase, int start) const;
  BOOL Contains(const CVOKString& text, BOOL ignoreCase) const;
  int FindLast(const CVOKString& text, int limit, BOOL ignoreCase) const;
  int FindSecondLast(const CVOKString& text) const;
  int CountOccurrences(const CVOKString& text, BOOL ignoreCase) const;
  int CountOccurrencesBetween(const CVOKString& text, BOOL ignoreCase, int from, int to) const;
  int FindMatchingClose(const CVOKString& open, const CVOKString& close, BOOL ignoreCase, int start) const;
  // The token from the start position (ignoring case) and the copies of it
  // that follow it directly: `first` is its position, `end` the position
  // after the last copy; both -1 when the token is empty or not found.
  void FindRun(const CVOKString& token, int& first, int& end, int start) const;
  // TRUE when the text begins with two backslashes.
  BOOL IsNetworkPath() const;

  // Extraction.
  CVOKString Left(int count) const;
  CVOKString Right(int count) const;
  CVOKString Mid(int start, int count) const;
  CVOKString ExtractBetween(const CVOKString& open, const CVOKString& close, BOOL ignoreCase, int start,
                            BOOL withMarks) const;
  // The tail after (or from) the separator; this string keeps the head.
  CVOKString SplitAt(const CVOKString& separator, BOOL keepSeparator, int start);
  CVOKString SplitAtLast(const CVOKString& separator, BOOL keepSeparator);
  BOOL SplitInTwo(const CVOKString& separator, CVOKString& head, CVOKString& tail, int start) const;

  // Editing.
  int Replace(const CVOKString& text, BOOL ignoreCase, const CVOKString& replacement, BOOL skipWherePresent);
  CVOKString ReplaceText(const CVOKString& text, const CVOKString& replacement, BOOL ignoreCase);
  // Replace of every key by its value, for the map's entries in order whose
  // key is not empty; a later entry sees what earlier ones left.
  void ReplaceFromMap(const CVOKMapStringToString& map, BOOL ignoreCase);
  void RemovePrefix(const CVOKString& prefix);
  // RemovePrefix with each element of the array, in order.
  void RemovePrefixes(const CVOKArrayString& prefixes);
  void RemoveSuffix(const CVOKString& suffix);
  void RemoveTrailingBackslash();
  void AddTrailingBackslash();
  void InsertAt(int position, const CVOKString& text);
  // Removes the characters from start up to (not including) end, handing
  // them to `removed` when given. FALSE with the text unchanged unless
  // 0 <= start < end < length.
  BOOL RemoveRange(int start, int end, CVOKString* removed);
  void Prepend(const CVOKString& text);
  void SetSpaces(int count);
  CVOKString Repeat(int count) const;
  // A view of the text for the security-account calls; valid while the text
  // is unchanged. An empty text gives length 0 and a null buffer.
  UNICODE_STRING GetCountedView() const;
  // Pads with the pad text at the start or the end up to the width, then
  // keeps the last (at start) or first width code units.
  void PadToWidth(const CVOKString& pad, int width, BOOL atStart);

  // This string is the pattern; `wildcard` separates its parts.
  BOOL MatchPattern(const CVOKString& text, const CVOKString& wildcard, BOOL ignoreCase) const;

  // Resource texts (the application's resources; see core/strings/resource.h).
  // Writes the expansion of this text's placeholders against the context into
  // the output; on failure the output is cleared (untouched when there are no
  // resources) and the error block, when given, records the failure.
  BOOL ExpandTemplate(const CVOKObject* context, CVOKString& output, CVOKObject* errorBlock) const;
  // Replaces the text by the resource text of the ID expanded against the
  // context; a context that is an info block receives the error records.
  BOOL LoadResourceText(DWORD textId, CVOKObject* context, BOOL mustNotBeEmpty);

 protected:
  CString m_text;
};

// A string built from a wide C string (null gives the empty text).
class CVOKStringLPCTSTR : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringLPCTSTR)

 public:
  CVOKStringLPCTSTR() = default;
  explicit CVOKStringLPCTSTR(LPCWSTR text) : CVOKString(text) {}
  using CVOKString::operator=;
};

// A string of one character (the character 0 gives the empty text).
class CVOKStringWCHAR : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringWCHAR)

 public:
  CVOKStringWCHAR() = default;
  explicit CVOKStringWCHAR(WCHAR ch);
  using CVOKString::operator=;
};

// A string whose assignment takes the default display text of any value.
class CVOKStringDisplayText : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringDisplayText)

 public:
  CVOKStringDisplayText() = default;
  using CVOKString::operator=;
  BOOL SetFrom(const CVOKObject* source) override;
  virtual BOOL AssignString(const CVOKString& other);
};

// A directory distinguished name (core/strings/distinguished_name.h has its
// rules). Its display formats: "CN" the first component's value (FALSE when
// empty); "ParentDN" the DN without its first component and "ParentCN" that
// parent's "CN" form (both FALSE, the output untouched, without a parent);
// any other format as a string.
class CVOKStringADDN : public CVOKString {
  DECLARE_DYNCREATE(CVOKStringADDN)

 public:
  CVOKStringADDN() = default;
  explicit CVOKStringADDN(const CString& text) : CVOKString(text) {}
  using CVOKString::operator=;
  virtual BOOL AssignString(const CVOKString& other);
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
};

// Equality exactly or ignoring case (ASCII letters) of two texts.
BOOL IsEqualTextNoCase(std::u16string_view a, std::u16string_view b);
inline BOOL IsEqualTextNoCase(const CString& a, const CString& b) { return IsEqualTextNoCase(a.view(), b.view()); }

// The path with one trailing backslash ("" gives "\"), and without one.
CString VOKWithTrailingBackslash(const CString& path);
CString VOKWithoutTrailingBackslash(const CString& path);
// A folder with one trailing backslash; no folder (empty) stays empty.
CString VOKFolderWithBackslash(const CString& folder);
