// The persisted text form of maps: entries in the map's order separated by
// "%!$(*", each the key's text, "((^)@!" and the value's text. Nothing is
// escaped, so the writer refuses a key holding either separator and a value
// holding "%!$(*"; the reader skips an entry it cannot read, goes on and
// answers FALSE at the end.
#include "core/textforms/map_text.h"

namespace {

using View = std::u16string_view;

constexpr View kEntrySeparator(kVOKMapEntrySeparator);
constexpr View kKeyValueSeparator(kVOKMapKeyValueSeparator);

// Whether the separator starts at `at`.
bool IsAt(View text, size_t at, View separator) {
  return text.size() - at >= separator.size() && text.substr(at, separator.size()) == separator;
}

// text.find(separator, from) for the two separators.
size_t FindSeparator(View text, size_t from, View separator) {
  const char16_t first = separator[0];
  for (size_t at = from; at < text.size(); ++at) {
    if (text[at] == first && IsAt(text, at, separator)) return at;
  }
  return View::npos;
}

}  // namespace

BOOL VOKAppendMapEntry(std::u16string& out, View keyText, View valueText) {
  if (FindSeparator(keyText, 0, kEntrySeparator) != View::npos ||
      FindSeparator(keyText, 0, kKeyValueSeparator) != View::npos ||
      FindSeparator(valueText, 0, kEntrySeparator) != View::npos) {
    return FALSE;
  }
  if (!out.empty()) out.append(kEntrySeparator);
  out.append(keyText);
  out.append(kKeyValueSeparator);
  out.append(valueText);
  return TRUE;
}

// One pass finds where the entry ends and the first key/value separator
// before that: the key/value separator holds no "%", so no occurrence of it
// reaches into the entry separator, and the first one met lies in the entry.
bool VOKMapTextCursor::Next(VOKMapTextEntry& entry) {
  if (m_done) return false;
  const View text = m_text;
  const char16_t entryFirst = kEntrySeparator[0];
  const char16_t keyValueFirst = kKeyValueSeparator[0];
  size_t cut = View::npos;
  size_t end = text.size();
  for (size_t at = m_start; at < text.size(); ++at) {
    const char16_t ch = text[at];
    if (ch == entryFirst) {
      if (IsAt(text, at, kEntrySeparator)) {
        end = at;
        break;
      }
    } else if (ch == keyValueFirst && cut == View::npos && IsAt(text, at, kKeyValueSeparator)) {
      cut = at;
      at += kKeyValueSeparator.size() - 1;
    }
  }
  entry = VOKMapTextEntry();
  if (cut != View::npos) {
    entry.key = text.substr(m_start, cut - m_start);
    const size_t valueStart = cut + kKeyValueSeparator.size();
    entry.value = text.substr(valueStart, end - valueStart);
    entry.valid = true;
  }
  if (end == text.size()) {
    m_done = true;
  } else {
    m_start = end + kEntrySeparator.size();
  }
  return true;
}

size_t VOKCountMapTextEntries(View text) {
  if (text.empty()) return 0;
  size_t count = 1;
  for (size_t at = FindSeparator(text, 0, kEntrySeparator); at != View::npos;
       at = FindSeparator(text, at + kEntrySeparator.size(), kEntrySeparator)) {
    ++count;
  }
  return count;
}

void VOKCutMapText(View text, std::vector<VOKMapTextEntry>& entries) {
  entries.clear();
  VOKMapTextCursor cursor(text);
  VOKMapTextEntry entry;
  while (cursor.Next(entry)) entries.push_back(entry);
}
