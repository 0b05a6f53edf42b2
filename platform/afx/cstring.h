// CString: the class library's wide string, UTF-16 code units in a
// std::u16string. Lengths and positions count code units from 0. Comparisons
// that ignore case fold the ASCII letters only.
//
// Nothing here throws: running out of memory ends the process (the members are
// noexcept), as there is no sensible way to go on without the text.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/ascii.h"
#include "platform/win32/types.h"

class CString {
 public:
  CString() noexcept = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCWSTR text) noexcept;  // null gives the empty text
  CString(LPCWSTR text, int length) noexcept;
  CString(WCHAR ch, int repeat = 1) noexcept;
  CString(std::u16string_view text) noexcept : m_text(text) {}
  CString(const std::u16string& text) noexcept : m_text(text) {}
  CString(std::u16string&& text) noexcept : m_text(std::move(text)) {}
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCWSTR text) noexcept;
  CString& operator=(WCHAR ch) noexcept;

  // The text becomes a copy of the characters, in the memory it already
  // has when they fit (the characters may not point into this text).
  void SetString(std::u16string_view text) noexcept { m_text.assign(text); }
  // Moves the characters out with their memory; the text becomes empty.
  std::u16string TakeString() noexcept {
    std::u16string taken;
    taken.swap(m_text);
    return taken;
  }

  int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const noexcept { return m_text.empty() ? TRUE : FALSE; }
  void Empty() noexcept { m_text.clear(); }

  // The character at the index; 0 outside the text.
  WCHAR GetAt(int index) const noexcept;
  WCHAR operator[](int index) const noexcept { return GetAt(index); }
  // Changes one character; an index outside the text changes nothing.
  void SetAt(int index, WCHAR ch) noexcept;

  LPCWSTR GetString() const noexcept { return m_text.c_str(); }
  operator LPCWSTR() const noexcept { return m_text.c_str(); }
  const std::u16string& str() const noexcept { return m_text; }
  std::u16string_view view() const noexcept { return m_text; }

  CString& operator+=(const CString& other) noexcept;
  CString& operator+=(LPCWSTR text) noexcept;
  CString& operator+=(WCHAR ch) noexcept;

  // Code-unit order: negative, 0 or positive.
  int Compare(LPCWSTR other) const noexcept;
  int Compare(const CString& other) const noexcept;
  // Order after folding the ASCII letters to lower case.
  int CompareNoCase(LPCWSTR other) const noexcept;
  int CompareNoCase(const CString& other) const noexcept;

  // Extraction with clipping: a count below 0 counts 0, a count past the end
  // takes what is there, a start below 0 counts 0.
  CString Left(int count) const noexcept;
  CString Right(int count) const noexcept;
  CString Mid(int start) const noexcept;
  CString Mid(int start, int count) const noexcept;

  // Searches answer the position, or -1.
  int Find(WCHAR ch, int start = 0) const noexcept;
  int Find(LPCWSTR text, int start = 0) const noexcept;
  int ReverseFind(WCHAR ch) const noexcept;

  void MakeUpper() noexcept;  // ASCII letters only
  void MakeLower() noexcept;  // ASCII letters only
  CString& TrimLeft() noexcept;
  CString& TrimRight() noexcept;
  CString& Trim() noexcept;

  // Replaces every occurrence, left to right without overlaps; the count.
  int Replace(LPCWSTR oldText, LPCWSTR newText) noexcept;
  int Replace(WCHAR oldCh, WCHAR newCh) noexcept;
  int Remove(WCHAR ch) noexcept;
  // Inserts at the index (clipped to the text); the new length.
  int Insert(int index, LPCWSTR text) noexcept;
  int Insert(int index, WCHAR ch) noexcept;
  // Deletes count characters from the index (clipped); the new length.
  int Delete(int index, int count = 1) noexcept;

  // A writable buffer of at least minLength characters (plus terminator);
  // ReleaseBuffer cuts the text at newLength, or at the first 0 when -1.
  LPWSTR GetBuffer(int minLength) noexcept;
  LPWSTR GetBufferSetLength(int length) noexcept;
  void ReleaseBuffer(int newLength = -1) noexcept;

  // UTF-8 for the operating system and libraries. Unpaired surrogates become
  // U+FFFD; invalid UTF-8 input bytes become U+FFFD.
  std::string ToUtf8() const;
  static CString FromUtf8(std::string_view utf8);
  static CString FromAscii(const char* text);  // 7-bit literals; null gives empty

 private:
  std::u16string m_text;
};

// ASCII-only case folding of one code unit.
constexpr WCHAR AfxFoldAscii(WCHAR ch) noexcept { return platform::FoldAscii(ch); }

// Code-unit length of a zero-terminated wide text; 0 for null.
int AfxWideLength(LPCWSTR text) noexcept;

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCWSTR b);
CString operator+(LPCWSTR a, const CString& b);
CString operator+(const CString& a, WCHAR b);
CString operator+(WCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b) noexcept { return a.str() == b.str(); }
inline bool operator==(const CString& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, LPCWSTR b) noexcept { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) noexcept { return a.str() < b.str(); }

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
