// The class library's wide string: UTF-16 code units in a std::u16string, with
// lengths and positions counting code units from 0 and case-blind comparisons
// folding ASCII letters only. Nothing throws: running out of memory ends the
// process, as there is no sensible way to go on without the text.
#include "platform/afx/cstring.h"

#include <algorithm>

#include "platform/win32/utf8.h"

namespace {

// Builds, searches and edits the wide text held in m_text. Pointer arguments are measured up to
// their first zero and null counts as empty, while work on m_text itself goes by its stored size.
// Since callers pass int and the string takes size_t, methods check or clip an index before
// casting it, and npos goes back as -1. GetBuffer and GetBufferSetLength lend out the storage
// itself, and ReleaseBuffer then settles the length. The plus operators copy the left side and
// append to the copy.
bool IsSpace(WCHAR ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\v' || ch == u'\f'; }

// The library's compare fixes only the sign of its result, so this narrows it to -1, 0 or 1: 7
// gives 1 - 0 = 1, and -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int AfxWideLength(LPCWSTR text) noexcept {
  if (text == nullptr) return 0;
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

CString::CString(LPCWSTR text) noexcept {
  if (text != nullptr) m_text.assign(text, static_cast<size_t>(AfxWideLength(text)));
}

// Takes exactly length units without stopping at a zero, so the caller must have that many
// readable.
CString::CString(LPCWSTR text, int length) noexcept {
  if (text != nullptr && length > 0) m_text.assign(text, static_cast<size_t>(length));
}

CString::CString(WCHAR ch, int repeat) noexcept {
  if (repeat > 0) m_text.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(LPCWSTR text) noexcept {
  if (text == nullptr) {
    m_text.clear();
  } else {
    m_text.assign(text, static_cast<size_t>(AfxWideLength(text)));  // safe when text points into m_text
  }
  return *this;
}

CString& CString::operator=(WCHAR ch) noexcept {
  m_text.assign(1, ch);
  return *this;
}

WCHAR CString::GetAt(int index) const noexcept {
  return (index >= 0 && index < GetLength()) ? m_text[static_cast<size_t>(index)] : WCHAR{0};
}

void CString::SetAt(int index, WCHAR ch) noexcept {
  if (index >= 0 && index < GetLength()) m_text[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& other) noexcept {
  m_text += other.m_text;
  return *this;
}

CString& CString::operator+=(LPCWSTR text) noexcept {
  if (text != nullptr) m_text.append(text, static_cast<size_t>(AfxWideLength(text)));
  return *this;
}

CString& CString::operator+=(WCHAR ch) noexcept {
  m_text.push_back(ch);
  return *this;
}

int CString::Compare(LPCWSTR other) const noexcept {
  // A string_view may not be built from a null pointer, so null is turned into an empty view
  // first.
  std::u16string_view b = other == nullptr ? std::u16string_view() : std::u16string_view(other);
  return Sign(std::u16string_view(m_text).compare(b));
}

int CString::Compare(const CString& other) const noexcept { return Sign(m_text.compare(other.m_text)); }

int CString::CompareNoCase(LPCWSTR other) const noexcept {
  std::u16string_view b = other == nullptr ? std::u16string_view() : std::u16string_view(other);
  const size_t n = std::min(m_text.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Folding goes to lower case, which decides how letters sort against the signs between Z and
    // a: "Z" against "_" compares 122 with 95 and gives 1, where Compare sees 90 and 95 and gives
    // -1.
    WCHAR x = AfxFoldAscii(m_text[i]);
    WCHAR y = AfxFoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // The common part is equal here, so the shorter text sorts first: "ab" against "ABC" gives -1.
  if (m_text.size() == b.size()) return 0;
  return m_text.size() < b.size() ? -1 : 1;
}

int CString::CompareNoCase(const CString& other) const noexcept { return CompareNoCase(other.GetString()); }

CString CString::Left(int count) const noexcept {
  if (count <= 0) return CString();
  return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const noexcept {
  if (count <= 0) return CString();
  // Without this test the unsigned subtraction below would wrap, and substr would throw on the
  // huge start and end the process. Left needs no such test because substr clips a long count.
  if (count >= GetLength()) return *this;
  return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

// The full length is always enough as a count, since substr clips it: start 2 in a text of 5 asks
// for 5 and gets 3.
CString CString::Mid(int start) const noexcept { return Mid(start, GetLength()); }

CString CString::Mid(int start, int count) const noexcept {
  // Moving the start up to 0 doesn't shorten the count: Mid(-2, 3) gives the first three units.
  if (start < 0) start = 0;
  if (count <= 0 || start >= GetLength()) return CString();
  return CString(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int CString::Find(WCHAR ch, int start) const noexcept {
  if (start < 0 || start > GetLength()) return -1;
  size_t p = m_text.find(ch, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCWSTR text, int start) const noexcept {
  if (start < 0 || start > GetLength()) return -1;
  std::u16string_view t = text == nullptr ? std::u16string_view() : std::u16string_view(text);
  // An empty or null text is found at start itself, even at the very end: searching "abc" from 3
  // answers 3.
  size_t p = std::u16string_view(m_text).find(t, static_cast<size_t>(start));
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(WCHAR ch) const noexcept {
  size_t p = m_text.rfind(ch);
  return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

void CString::MakeUpper() noexcept {
  for (auto& ch : m_text) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<WCHAR>(ch - (u'a' - u'A'));
  }
}

void CString::MakeLower() noexcept {
  for (auto& ch : m_text) ch = AfxFoldAscii(ch);
}

CString& CString::TrimLeft() noexcept {
  size_t i = 0;
  while (i < m_text.size() && IsSpace(m_text[i])) ++i;
  m_text.erase(0, i);
  return *this;
}

CString& CString::TrimRight() noexcept {
  // Testing n > 0 first keeps n - 1 from wrapping when the text is empty or all blanks.
  size_t n = m_text.size();
  while (n > 0 && IsSpace(m_text[n - 1])) --n;
  m_text.resize(n);
  return *this;
}

CString& CString::Trim() noexcept {
  TrimRight();
  return TrimLeft();
}

int CString::Replace(LPCWSTR oldText, LPCWSTR newText) noexcept {
  const int oldLen = AfxWideLength(oldText);
  // An empty search text would match at pos without moving it on, and the loop below would never
  // end.
  if (oldLen == 0) return 0;
  const std::u16string from(oldText, static_cast<size_t>(oldLen));
  const std::u16string to = newText == nullptr ? std::u16string() : std::u16string(newText);
  std::u16string out;
  int count = 0;
  size_t pos = 0;
  // Copies the gap before each hit, then the new text. With "aaa", "aa" and "b", the hit at 0
  // makes out "b" and pos 2; nothing more is found, and the tail gives "ba" with a count of 1.
  for (;;) {
    size_t hit = m_text.find(from, pos);
    if (hit == std::u16string::npos) break;
    out.append(m_text, pos, hit - pos);
    out += to;
    // Searching goes on behind the hit in the old text, so inserted text is never searched again
    // and replacing "a" with "aa" comes to an end.
    pos = hit + from.size();
    ++count;
  }
  if (count > 0) {
    out.append(m_text, pos, std::u16string::npos);
    m_text.swap(out);
  }
  return count;
}

int CString::Replace(WCHAR oldCh, WCHAR newCh) noexcept {
  int count = 0;
  for (auto& ch : m_text) {
    if (ch == oldCh) {
      ch = newCh;
      ++count;
    }
  }
  return count;
}

int CString::Remove(WCHAR ch) noexcept {
  const size_t before = m_text.size();
  // std::remove only moves the kept units forward and answers their new end; the erase drops the
  // leftovers and so shortens the text.
  m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
  return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, LPCWSTR text) noexcept {
  // insert would throw on a position past the end. After clamping, -1 inserts at the front and a
  // too large index appends.
  index = std::clamp(index, 0, GetLength());
  if (text != nullptr) {
    const std::u16string copy(text);  // text may point into this string
    m_text.insert(static_cast<size_t>(index), copy);
  }
  return GetLength();
}

int CString::Insert(int index, WCHAR ch) noexcept {
  index = std::clamp(index, 0, GetLength());
  m_text.insert(m_text.begin() + index, ch);
  return GetLength();
}

int CString::Delete(int index, int count) noexcept {
  if (index < 0) index = 0;
  // erase clips the count, so Delete(3, 10) on "abcde" leaves "abc".
  if (count > 0 && index < GetLength()) m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

LPWSTR CString::GetBuffer(int minLength) noexcept {
  // Growing fills with zeros and counts as text until ReleaseBuffer: "ab" with minLength 10 has
  // length 10, and after "hello" and its zero are written, ReleaseBuffer() cuts it to 5.
  if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
  return m_text.data();
}

LPWSTR CString::GetBufferSetLength(int length) noexcept {
  m_text.resize(static_cast<size_t>(std::max(length, 0)));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) noexcept {
  if (newLength < 0) {
    // The search covers the stored size, not the terminator behind it, so a buffer filled to the
    // last unit keeps its whole length.
    size_t n = m_text.find(u'\0');
    if (n != std::u16string::npos) m_text.resize(n);
  } else if (static_cast<size_t>(newLength) <= m_text.size()) {
    m_text.resize(static_cast<size_t>(newLength));
  }
}

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_text); }

CString CString::FromUtf8(std::string_view utf8) { return CString(Utf8ToUtf16(utf8)); }

CString CString::FromAscii(const char* text) {
  CString out;
  if (text != nullptr) {
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (; *text != '\0'; ++text) out.m_text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(*text)));
  }
  return out;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCWSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCWSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, WCHAR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(WCHAR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  platform::EncodeUtf8(text, out, false);
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) { return platform::DecodeUtf8(text); }
