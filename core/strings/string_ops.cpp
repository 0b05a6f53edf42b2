// The text operations of CVOKString: comparison, search, extraction, editing
// and wildcard matching.
//
// Every loop here moves forward by at least one code unit per turn, so no
// argument (empty texts and marks included) can make a call hang.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/strings/array_string.h"
#include "core/strings/split_internal.h"
#include "core/strings/string.h"

namespace {

bool SameUnit(WCHAR a, WCHAR b, bool ignoreCase) {
  return a == b || (ignoreCase && AfxFoldAscii(a) == AfxFoldAscii(b));
}

// Equality of two equally long views, exactly or folding ASCII letters.
bool SameText(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameUnit(a[i], b[i], ignoreCase)) return false;
  }
  return true;
}

// The first occurrence of `needle` at or after `start`; -1 when the start lies
// outside the text or there is none. An empty needle is found at the start.
int FindIn(std::u16string_view text, std::u16string_view needle, bool ignoreCase, int start) {
  if (start < 0 || static_cast<size_t>(start) > text.size()) return -1;
  if (needle.empty()) return start;
  if (!ignoreCase) {
    const size_t p = text.find(needle, static_cast<size_t>(start));
    return p == std::u16string_view::npos ? -1 : static_cast<int>(p);
  }
  const auto it = std::search(text.begin() + start, text.end(), needle.begin(), needle.end(),
                              [](WCHAR a, WCHAR b) { return SameUnit(a, b, true); });
  return it == text.end() ? -1 : static_cast<int>(it - text.begin());
}

bool Flag(BOOL value) { return value != FALSE; }

}  // namespace

// --- Comparison --------------------------------------------------------------

BOOL CVOKString::IsEqual(const CVOKString& other, BOOL ignoreCase) const {
  return ignoreCase ? IsEqualTextNoCase(m_text, other.m_text) : IsEqualExact(other);
}

BOOL CVOKString::IsEqualNoCase(const CVOKString& other) const { return IsEqualTextNoCase(m_text, other.m_text); }

BOOL CVOKString::IsEqualNoCase(LPCWSTR other) const { return IsEqualTextNoCase(m_text, CString(other)); }

BOOL CVOKString::IsDifferentNoCase(const CVOKString& other) const {
  return IsEqualTextNoCase(m_text, other.m_text) ? FALSE : TRUE;
}

BOOL CVOKString::IsEqualExact(const CVOKString& other) const { return m_text.view() == other.m_text.view(); }

BOOL CVOKString::ContainsBlank() const { return m_text.view().find(u' ') != std::u16string_view::npos; }

BOOL CVOKString::StartsWith(const CVOKString& prefix, BOOL ignoreCase) const {
  const std::u16string_view p = prefix.m_text.view();
  if (p.empty() || p.size() > m_text.view().size()) return FALSE;
  return SameText(m_text.view().substr(0, p.size()), p, Flag(ignoreCase));
}

BOOL CVOKString::EndsWith(const CVOKString& suffix, BOOL ignoreCase) const {
  const std::u16string_view s = suffix.m_text.view();
  const std::u16string_view t = m_text.view();
  if (s.size() > t.size()) return FALSE;
  return SameText(t.substr(t.size() - s.size()), s, Flag(ignoreCase));
}

BOOL CVOKString::StartsWithDigit() const {
  const WCHAR ch = m_text.GetAt(0);
  return (!m_text.IsEmpty() && ch >= u'0' && ch <= u'9') ? TRUE : FALSE;
}

BOOL CVOKString::IsAllDigits() const {
  if (m_text.IsEmpty()) return FALSE;
  for (const WCHAR ch : m_text.view()) {
    if (ch < u'0' || ch > u'9') return FALSE;
  }
  return TRUE;
}

// --- Search ------------------------------------------------------------------

int CVOKString::Find(const CVOKString& text, BOOL ignoreCase, int start) const {
  return FindIn(m_text.view(), text.m_text.view(), Flag(ignoreCase), start);
}

void CVOKString::FindRun(const CVOKString& token, int& first, int& end, int start) const {
  first = -1;
  end = -1;
  const int length = token.GetLength();
  if (length == 0) return;
  const int found = Find(token, TRUE, start);
  if (found < 0) return;
  first = found;
  end = found + length;
  const std::u16string_view text = m_text.view();
  const std::u16string_view piece = token.m_text.view();
  while (end + length <= static_cast<int>(text.size())) {
    const std::u16string_view next = text.substr(static_cast<size_t>(end), static_cast<size_t>(length));
    if (next != piece && FindIn(next, piece, Flag(TRUE), 0) != 0) break;
    end += length;
  }
}

BOOL CVOKString::IsNetworkPath() const {
  const std::u16string_view text = m_text.view();
  return text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\' ? TRUE : FALSE;
}

BOOL CVOKString::RemoveRange(int start, int end, CVOKString* removed) {
  if (start < 0 || start >= end || end >= GetLength()) return FALSE;
  if (removed != nullptr) *removed = Mid(start, end - start);
  m_text.Delete(start, end - start);
  return TRUE;
}

BOOL CVOKString::Contains(const CVOKString& text, BOOL ignoreCase) const {
  return Find(text, ignoreCase, 0) != -1 ? TRUE : FALSE;
}

// Occurrences do not overlap: each search starts right after the previous one.
int CVOKString::CountOccurrences(const CVOKString& text, BOOL ignoreCase) const {
  const int length = text.GetLength();
  if (length == 0) return 0;
  int count = 0;
  for (int p = Find(text, ignoreCase, 0); p != -1; p = Find(text, ignoreCase, p + length)) ++count;
  return count;
}

int CVOKString::CountOccurrencesBetween(const CVOKString& text, BOOL ignoreCase, int from, int to) const {
  return Mid(from, to - from).CountOccurrences(text, ignoreCase);
}

// The last occurrence (walking as CountOccurrences does) that starts at or
// before the limit; a negative limit means no limit. An empty text is never
// found.
int CVOKString::FindLast(const CVOKString& text, int limit, BOOL ignoreCase) const {
  const int length = text.GetLength();
  if (length == 0) return -1;
  int last = -1;
  for (int p = Find(text, ignoreCase, 0); p != -1 && (limit < 0 || p <= limit);
       p = Find(text, ignoreCase, p + length)) {
    last = p;
  }
  return last;
}

// Always ignores case; occurrences may overlap. An empty text is never found.
int CVOKString::FindSecondLast(const CVOKString& text) const {
  if (text.IsEmpty()) return -1;
  int previous = -1;
  int latest = Find(text, TRUE, 0);
  if (latest == -1) return -1;
  for (int p = Find(text, TRUE, latest + 1); p != -1; p = Find(text, TRUE, latest + 1)) {
    previous = latest;
    latest = p;
  }
  return previous;
}

// The opening mark is taken to stand at `start`. Closing marks are found
// ignoring case; opening marks between the search position and each closing
// mark add to the depth. Empty marks, or a start outside the text, give -1.
int CVOKString::FindMatchingClose(const CVOKString& open, const CVOKString& close, BOOL ignoreCase, int start) const {
  if (open.IsEmpty() || close.IsEmpty()) return -1;
  if (start < 0 || start > GetLength()) return -1;
  int depth = 0;
  int position = start + open.GetLength();
  for (;;) {
    const int q = Find(close, TRUE, position);
    if (q == -1) return -1;
    depth += CountOccurrencesBetween(open, ignoreCase, position, q);
    if (depth == 0) return q;
    --depth;
    position = q + close.GetLength();  // the closing mark is not empty: always forward
  }
}

// --- Extraction --------------------------------------------------------------

CVOKString CVOKString::Left(int count) const { return CVOKString(m_text.Left(count)); }

CVOKString CVOKString::Right(int count) const { return CVOKString(m_text.Right(count)); }

CVOKString CVOKString::Mid(int start, int count) const { return CVOKString(m_text.Mid(start, count)); }

CVOKString CVOKString::ExtractBetween(const CVOKString& open, const CVOKString& close, BOOL ignoreCase, int start,
                                      BOOL withMarks) const {
  const int p = Find(open, ignoreCase, start);
  if (p == -1) return CVOKString();
  const int q = FindMatchingClose(open, close, TRUE, p);
  if (q == -1) return CVOKString();
  if (withMarks) return Mid(p, q + close.GetLength() - p);
  const int from = p + open.GetLength();
  return Mid(from, q - from);
}

// The separator is always found ignoring case.
CVOKString CVOKString::SplitAt(const CVOKString& separator, BOOL keepSeparator, int start) {
  const int p = Find(separator, TRUE, start);
  if (p == -1) return CVOKString();
  CVOKString tail(m_text.Mid(keepSeparator ? p : p + separator.GetLength()));
  m_text = m_text.Left(p);
  return tail;
}

CVOKString CVOKString::SplitAtLast(const CVOKString& separator, BOOL keepSeparator) {
  const int p = FindLast(separator, -1, TRUE);
  if (p == -1) return CVOKString();
  return SplitAt(separator, keepSeparator, p);
}

// Works on a copy, so the outputs may be this string itself.
BOOL CVOKString::SplitInTwo(const CVOKString& separator, CVOKString& head, CVOKString& tail, int start) const {
  const CString text = m_text;
  const CString sep = separator.m_text;
  head.Clear();
  tail.Clear();
  const int p = FindIn(text.view(), sep.view(), true, start);
  if (p == -1) return FALSE;
  head.m_text = text.Left(p);
  tail.m_text = text.Mid(p + sep.GetLength());
  return TRUE;
}

// --- Editing -----------------------------------------------------------------

// Replaces the occurrences of a text left to right without overlaps; answers
// their number. With the skip flag an occurrence where the replacement already
// stands is left alone and the search goes on after it (after the longer of
// the two texts, so an empty replacement cannot hold the search in place). A
// replacement that equals the text, even only ignoring case, changes nothing:
// the answer is then the number of occurrences.
int CVOKString::Replace(const CVOKString& text, BOOL ignoreCase, const CVOKString& replacement, BOOL skipWherePresent) {
  if (IsEqualTextNoCase(text.m_text, replacement.m_text)) return CountOccurrences(text, ignoreCase);
  if (text.IsEmpty()) return 0;
  const std::u16string_view t = text.m_text.view();
  const std::u16string_view r = replacement.m_text.view();
  const std::u16string source = m_text.str();  // the text may be an argument as well
  const std::u16string_view s = source;
  const bool ic = Flag(ignoreCase);
  std::u16string out;
  int count = 0;
  size_t copied = 0;  // the part of the source already in `out`
  int p = FindIn(s, t, ic, 0);
  while (p != -1) {
    const size_t at = static_cast<size_t>(p);
    int next;
    if (skipWherePresent && s.substr(at, r.size()) == r) {
      // Resume after the length of the replacement (at least one step).
      next = p + static_cast<int>(std::max<size_t>(r.size(), 1));
    } else {
      out.append(s.substr(copied, at - copied));
      out.append(r);
      copied = at + t.size();
      ++count;
      next = static_cast<int>(copied);
    }
    p = FindIn(s, t, ic, next);
  }
  if (count == 0) return 0;
  out.append(s.substr(copied));
  m_text = CString(std::move(out));
  return count;
}

CVOKString CVOKString::ReplaceText(const CVOKString& text, const CVOKString& replacement, BOOL ignoreCase) {
  Replace(text, ignoreCase, replacement, FALSE);
  return *this;
}

void CVOKString::RemovePrefix(const CVOKString& prefix) {
  if (StartsWith(prefix, TRUE)) m_text = m_text.Mid(prefix.GetLength());
}

void CVOKString::RemovePrefixes(const CVOKArrayString& prefixes) {
  for (INT i = 0; i < prefixes.GetCount(); ++i) RemovePrefix(prefixes.GetAt(i));
}

void CVOKString::RemoveSuffix(const CVOKString& suffix) {
  if (EndsWith(suffix, TRUE)) m_text = m_text.Left(GetLength() - suffix.GetLength());
}

void CVOKString::RemoveTrailingBackslash() { RemoveSuffix(CVOKString(u"\\")); }

void CVOKString::AddTrailingBackslash() {
  if (m_text.IsEmpty() || m_text.GetAt(GetLength() - 1) != u'\\') m_text += u'\\';
}

void CVOKString::InsertAt(int position, const CVOKString& text) {
  const CString insert = text.m_text;  // the text may be this string
  if (position > GetLength()) {
    m_text += insert;
  } else {
    m_text = m_text.Left(position) + insert + m_text.Mid(position);
  }
}

void CVOKString::Prepend(const CVOKString& text) { m_text = text.m_text + m_text; }

void CVOKString::SetSpaces(int count) { m_text = CString(u' ', count); }

CVOKString CVOKString::Repeat(int count) const {
  std::u16string out;
  for (int i = 0; i < count; ++i) out.append(m_text.view());
  return CVOKString(CString(std::move(out)));
}

// Lengths are in bytes and limited to what the counted form can hold.
UNICODE_STRING CVOKString::GetCountedView() const {
  UNICODE_STRING view{0, 0, nullptr};
  if (m_text.IsEmpty()) return view;
  const size_t bytes = std::min<size_t>(static_cast<size_t>(GetLength()) * sizeof(WCHAR), 0xFFFE);
  view.Length = static_cast<USHORT>(bytes);
  view.MaximumLength = static_cast<USHORT>(bytes);
  view.Buffer = const_cast<LPWSTR>(m_text.GetString());
  return view;
}

// An empty pad text pads nothing; the text is still cut to the width.
void CVOKString::PadToWidth(const CVOKString& pad, int width, BOOL atStart) {
  const CString padText = pad.m_text;  // the pad may be this string
  if (!padText.IsEmpty() && GetLength() < width) {
    // As many whole pad texts as bring the length to the width or beyond.
    const int times = (width - GetLength() + padText.GetLength() - 1) / padText.GetLength();
    const CString padding = CVOKString(padText).Repeat(times).m_text;
    m_text = atStart ? padding + m_text : m_text + padding;
  }
  if (width >= 0 && GetLength() > width) m_text = atStart ? m_text.Right(width) : m_text.Left(width);
}

// --- Matching ----------------------------------------------------------------

// This string is the pattern, cut into parts at the wildcard: the first part
// must start the text, the last must end it, the middle ones follow each other
// in order. A pattern without a wildcard (or an empty wildcard) is a prefix
// test.
BOOL CVOKString::MatchPattern(const CVOKString& text, const CVOKString& wildcard, BOOL ignoreCase) const {
  if (IsEmpty()) return FALSE;
  CArray<CString> parts;
  CVOKString pattern(*this);
  if (!SplitText(pattern, TRUE, wildcard, FALSE, parts)) {
    parts.RemoveAll();
    parts.Add(pattern.GetCString());
  }
  const INT_PTR count = parts.GetSize();
  int position = 0;
  for (INT_PTR i = 0; i < count; ++i) {
    const CVOKString part(parts[i]);
    if (i == 0) {
      if (part.IsEmpty()) continue;
      if (!text.StartsWith(part, ignoreCase)) return FALSE;
      position = part.GetLength();
    } else if (i == count - 1) {
      if (part.IsEmpty()) continue;
      if (!text.EndsWith(part, ignoreCase)) return FALSE;
    } else {
      const int q = text.Find(part, ignoreCase, position);
      if (q == -1) return FALSE;
      position = q + part.GetLength();
    }
  }
  return TRUE;
}

CString VOKWithTrailingBackslash(const CString& path) {
  CVOKString text(path);
  text.AddTrailingBackslash();
  return text.GetCString();
}

CString VOKFolderWithBackslash(const CString& folder) {
  return folder.IsEmpty() ? folder : VOKWithTrailingBackslash(folder);
}

CString VOKWithoutTrailingBackslash(const CString& path) {
  if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') return path;
  return path.Left(path.GetLength() - 1);
}
