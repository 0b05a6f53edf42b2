#include "core/textforms/table_text.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/numbers.h"
#include "core/strings/array_string.h"
#include "core/utility.h"
#include "core/values.h"
#include "platform/win32/hex.h"

namespace {

using View = std::u16string_view;

BOOL IsTableLevel(int level) { return (level >= 0 && level <= kVOKTableMaxLevel) ? TRUE : FALSE; }

char16_t PartEscape(int level) { return static_cast<char16_t>(kVOKTablePartEscapeBase + level); }
char16_t CellEscape(int level) { return static_cast<char16_t>(kVOKTableCellEscapeBase + level); }

// The position of the first separator from start on, npos when there is
// none. Blocks of characters are tested whole first (a loop without an early
// exit runs on vectors), as most blocks of a table hold no separator.
size_t FindSeparator(View text, char16_t separator, size_t start) {
  constexpr size_t kBlock = 16;
  size_t at = start;
  for (; at + kBlock <= text.size(); at += kBlock) {
    unsigned found = 0;
    for (size_t i = 0; i < kBlock; ++i) found |= text[at + i] == separator ? 1u : 0u;
    if (found != 0) break;
  }
  for (; at < text.size(); ++at) {
    if (text[at] == separator) return at;
  }
  return View::npos;
}

// Cuts the text at every separator; an empty text gives no piece.
void SplitView(View text, char16_t separator, std::vector<View>& pieces) {
  pieces.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t at = FindSeparator(text, separator, start);
    if (at == View::npos) {
      pieces.push_back(text.substr(start));
      return;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// The column names of a table whose first record is the record.
void TableNames(const CVOKObjectWithValues& first, CVOKArrayString& names) {
  first.GetValueNames(names);
  for (INT i = names.GetCount() - 1; i >= 0; --i) {
    if (!first.IsValueValid(names.GetAtPtr(i)->GetCString())) names.RemoveAt(i);
  }
  if (first.HoldsProcessingRecord()) names.Add(u"InfoBlockAssociatedProcessing");
}

// The names of a table resolved once through the value-name index of the
// class of its first record: each row of that class is then read by
// position, other rows by name.
class ColumnPositions {
 public:
  template <typename Names>
  ColumnPositions(const CVOKObjectWithValues& first, const Names& names, size_t count)
      : m_index(first.GetValueNameIndex()) {
    if (m_index == nullptr) return;
    m_positions.reserve(count);
    for (size_t i = 0; i < count; ++i) m_positions.push_back(m_index->Find(names(i)));
  }
  // The record's value of the column: by position when the record's class
  // has the same index and the index knows the name, by name otherwise.
  CVOKObject* Value(const CVOKObjectWithValues& record, size_t column, const CString& name) const {
    if (m_index != nullptr && m_positions[column] >= 0 && record.GetValueNameIndex() == m_index) {
      return record.GetValueAt(m_positions[column]);
    }
    return record.GetValue(name);
  }

 private:
  const CVOKValueNameIndex* m_index;
  std::vector<int> m_positions;
};

// The persisted text of one value at the table's level: records and arrays
// of records as tables one level deeper.
BOOL WriteValue(const CVOKObject* value, int level, CVOKString& cell) {
  if (const auto* array = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, value)) {
    return array->SaveNestedToText(cell, level + 1, nullptr);
  }
  if (const auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, value)) {
    return record->SaveToTextAtLevel(cell, level + 1);
  }
  return value->SaveToText(cell);
}

BOOL ReadValue(CVOKObject* value, int level, const CVOKString& cell) {
  if (auto* array = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, value)) {
    return array->LoadNestedFromText(cell, level + 1, nullptr);
  }
  if (auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, value)) {
    return record->LoadFromTextAtLevel(cell, level + 1);
  }
  return value->LoadFromText(cell);
}

// The lowest of the separators and escapes of every level and version: a
// text without a character from here up is written and read as it is.
constexpr char16_t kLowestMark = kVOKTableCellSeparator;
static_assert(kVOKTableCellSeparator < kVOKTablePartSeparator && kVOKTableCellSeparator < kVOKTablePartEscapeBase &&
              kVOKTableCellSeparator < kVOKTableCellEscapeBase &&
              kVOKTableCellSeparator < kVOKTableLegacyPartEscape[0] &&
              kVOKTableCellSeparator < kVOKTableLegacyCellEscape[0]);

// The highest character is found without stopping early, so the loop runs
// on whole vectors of characters.
bool IsPlain(View text) {
  char16_t highest = 0;
  for (const char16_t ch : text) highest = ch > highest ? ch : highest;
  return highest < kLowestMark;
}

// Appends the cell with its separators escaped for the level; FALSE when
// the cell already holds an escape character of the level.
BOOL AppendEscaped(View cell, int level, std::u16string& out) {
  const char16_t partEscape = PartEscape(level);
  const char16_t cellEscape = CellEscape(level);
  if (IsPlain(cell)) {
    out.append(cell);  // the common cell: nothing to escape
    return TRUE;
  }
  for (const char16_t ch : cell) {
    if (ch == partEscape || ch == cellEscape) return FALSE;
  }
  // Each separator becomes one escape: the cell keeps its length.
  const size_t start = out.size();
  out.append(cell);
  for (char16_t* ch = out.data() + start; ch != out.data() + out.size(); ++ch) {
    if (*ch == kVOKTablePartSeparator) {
      *ch = partEscape;
    } else if (*ch == kVOKTableCellSeparator) {
      *ch = cellEscape;
    }
  }
  return TRUE;
}

void AppendDecimal(DWORD value, std::u16string& out) {
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// What AppendPlainValue and ReadPlainValue did.
enum class Plain { kOther, kDone, kRefused };

// Appends the persisted text of a value of the classes most records hold
// (texts, numbers, flags, sizes) straight to the row, the characters their
// SaveToText writes, without a text made per value: a table of 10^4 rows
// writes some 4 x 10^5 of them. Only the exact classes, as a derived class
// may write itself otherwise; kOther for every other value.
Plain AppendPlainValue(const CVOKObject& value, int level, std::u16string& out) {
  const CRuntimeClass* valueClass = value.GetRuntimeClass();
  if (valueClass == RUNTIME_CLASS(CVOKString)) {
    return AppendEscaped(static_cast<const CVOKString&>(value).GetCString().view(), level, out) ? Plain::kDone
                                                                                                : Plain::kRefused;
  }
  if (valueClass == RUNTIME_CLASS(mDWORD)) {
    AppendDecimal(static_cast<const mDWORD&>(value).GetValue(), out);
  } else if (valueClass == RUNTIME_CLASS(mINT) || valueClass == RUNTIME_CLASS(mLONG)) {
    const INT number = static_cast<const mSignedValueBase&>(value).GetValue();
    if (number < 0) out.push_back(u'-');
    AppendDecimal(number < 0 ? 0u - static_cast<DWORD>(number) : static_cast<DWORD>(number), out);
  } else if (valueClass == RUNTIME_CLASS(mBOOL)) {
    out.push_back(static_cast<const mBOOL&>(value).GetValue() != FALSE ? u'1' : u'0');
  } else if (valueClass == RUNTIME_CLASS(mSIZE)) {
    // Eight bytes, the lowest first, two digits each.
    const ULONGLONG number = static_cast<const mSIZE&>(value).GetValue();
    for (int i = 0; i < 8; ++i) {
      const unsigned byte = static_cast<unsigned>(number >> (8 * i)) & 0xFFu;
      out.push_back(HexDigitChar(byte >> 4));
      out.push_back(HexDigitChar(byte & 0x0Fu));
    }
  } else {
    return Plain::kOther;
  }
  return Plain::kDone;
}

// Reads a cell without separators or escapes (IsPlain) into a value of the
// classes AppendPlainValue writes, as their LoadFromText reads it, without
// the texts made per cell on the general path. kOther for other values and
// for the cells the general path reads (a flag other than "0" or "1", a
// size that is not sixteen digits).
Plain ReadPlainValue(CVOKObject& value, View cell) {
  const CRuntimeClass* valueClass = value.GetRuntimeClass();
  if (valueClass == RUNTIME_CLASS(CVOKString)) {
    static_cast<CVOKString&>(value) = CString(std::u16string(cell));
  } else if (valueClass == RUNTIME_CLASS(mDWORD)) {
    if (!cell.empty() && (cell[0] == u'H' || cell[0] == u'h')) return Plain::kRefused;
    static_cast<mDWORD&>(value).SetValue(StringToNumber(cell, 10));
  } else if (valueClass == RUNTIME_CLASS(mBOOL) && cell.size() == 1 && (cell[0] == u'0' || cell[0] == u'1')) {
    static_cast<mBOOL&>(value).SetValue(cell[0] == u'1' ? 1 : 0);
  } else if (valueClass == RUNTIME_CLASS(mSIZE) && cell.size() == 16) {
    ULONGLONG number = 0;
    for (size_t i = 16; i > 0; i -= 2) {
      const int high = platform::HexDigitValue(cell[i - 2]);
      const int low = platform::HexDigitValue(cell[i - 1]);
      if (high < 0 || low < 0) return Plain::kOther;
      number = (number << 8) | static_cast<ULONGLONG>((high << 4) | low);
    }
    static_cast<mSIZE&>(value).SetValue(number);
  } else {
    return Plain::kOther;
  }
  return Plain::kDone;
}

// Replaces every occurrence of the sequence by the character.
void ReplaceSequence(std::u16string& text, const std::u16string& sequence, char16_t ch) {
  size_t at = text.find(sequence);
  while (at != std::u16string::npos) {
    text.replace(at, sequence.size(), 1, ch);
    at = text.find(sequence, at + 1);
  }
}

class CellDecoder {
 public:
  CellDecoder(int level, BOOL legacy) : m_level(level), m_legacy(legacy) {
    if (legacy) {
      const std::string ascii = std::to_string(level);
      const std::u16string digits(ascii.begin(), ascii.end());
      m_legacyPart = std::u16string(kVOKTableLegacyPartEscape) + digits;
      m_legacyCell = std::u16string(kVOKTableLegacyCellEscape) + digits;
    }
  }

  CString Decode(View cell) const {
    std::u16string text(cell);
    if (m_legacy) {
      ReplaceSequence(text, m_legacyPart, kVOKTablePartSeparator);
      ReplaceSequence(text, m_legacyCell, kVOKTableCellSeparator);
    } else {
      const char16_t partEscape = PartEscape(m_level);
      const char16_t cellEscape = CellEscape(m_level);
      for (char16_t& ch : text) {
        if (ch == partEscape) {
          ch = kVOKTablePartSeparator;
        } else if (ch == cellEscape) {
          ch = kVOKTableCellSeparator;
        }
      }
    }
    return CString(std::move(text));
  }

 private:
  int m_level;
  BOOL m_legacy;
  std::u16string m_legacyPart;
  std::u16string m_legacyCell;
};

}  // namespace

BOOL CVOKArrayObjectWithValues::SaveToTextAtLevel(CVOKString& out, int level, CVOKObjectWithValues* single) const {
  out.Clear();
  if (!IsTableLevel(level)) return FALSE;
  const INT rows = single != nullptr ? 1 : GetCount();
  if (rows == 0) return TRUE;
  const CVOKObjectWithValues* first = single != nullptr ? single : GetRecord(0);
  if (first == nullptr) return FALSE;

  CVOKArrayString names;
  TableNames(*first, names);

  std::u16string text(kVOKTableVersion);
  text.push_back(kVOKTablePartSeparator);
  for (INT i = 0; i < names.GetCount(); ++i) {
    const View name = names.GetAtPtr(i)->GetCString().view();
    if (name.find(kVOKTablePartSeparator) != View::npos || name.find(kVOKTableCellSeparator) != View::npos) {
      return FALSE;
    }
    if (i > 0) text.push_back(kVOKTableCellSeparator);
    text.append(name);
  }

  const size_t headerLength = text.size();
  const ColumnPositions columns(
      *first, [&](size_t i) -> const CString& { return names.GetAtPtr(static_cast<INT>(i))->GetCString(); },
      static_cast<size_t>(names.GetCount()));
  CVOKString cell;
  for (INT row = 0; row < rows; ++row) {
    CVOKObjectWithValues* record = single != nullptr ? single : GetRecord(row);
    if (record == nullptr) return FALSE;
    text.push_back(kVOKTablePartSeparator);
    CVOKTableRowCache* kept = record->GetTableRowCache();
    const std::u16string* keptRow = kept != nullptr ? kept->Find(*record, level, names) : nullptr;
    if (keptRow != nullptr) {
      text.append(*keptRow);
    } else {
      const size_t rowStart = text.size();
      for (INT i = 0; i < names.GetCount(); ++i) {
        const CVOKObject* value = columns.Value(*record, static_cast<size_t>(i), names.GetAtPtr(i)->GetCString());
        if (value == nullptr) return FALSE;
        if (i > 0) text.push_back(kVOKTableCellSeparator);
        const Plain plain = AppendPlainValue(*value, level, text);
        if (plain == Plain::kRefused) return FALSE;
        if (plain == Plain::kDone) continue;
        cell.Clear();
        if (!WriteValue(value, level, cell)) return FALSE;
        if (!AppendEscaped(cell.GetCString().view(), level, text)) return FALSE;
      }
      if (kept != nullptr) kept->Store(*record, level, names, View(text).substr(rowStart));
    }
    // The first row tells about how long the others are: grow once.
    if (row == 0 && rows > 1) text.reserve(text.size() + (text.size() - headerLength) * (rows - 1) * 3 / 2);
  }
  out = CVOKString(CString(std::move(text)));  // moved, not copied
  return TRUE;
}

BOOL CVOKArrayObjectWithValues::LoadFromTextAtLevel(const CVOKString& in, int level, CVOKObjectWithValues* target) {
  const CString copy = in.GetCString();  // the text may be a value of a record of this array
  Clear();
  if (copy.IsEmpty()) return TRUE;
  if (!IsTableLevel(level)) return FALSE;

  std::vector<View> parts;
  SplitView(copy.view(), kVOKTablePartSeparator, parts);
  if (parts.empty()) return FALSE;

  const DWORD version = StringToNumber(CString(std::u16string(parts[0])).GetString(), 10);
  if (version == 0) return FALSE;
  if (version == 7) return LoadVersion7FromText(CVOKString(copy));
  const CellDecoder decoder(level, version < 9 ? TRUE : FALSE);

  // "9" alone has no names. A names part that is empty (a table of records
  // without names) gives no names.
  if (parts.size() < 2) return FALSE;
  std::vector<View> viewNames;
  SplitView(parts[1], kVOKTableCellSeparator, viewNames);
  std::vector<CString> names;
  names.reserve(viewNames.size());
  for (const View name : viewNames) names.emplace_back(std::u16string(name));

  const INT rows = static_cast<INT>(parts.size() - 2);
  BOOL complete = TRUE;
  if (target == nullptr) {
    if (!SetSize(rows)) return FALSE;
  } else if (rows > 1) {
    complete = FALSE;  // a single record reads one row only
  }

  std::vector<View> cells;
  CVOKString cellText;
  std::optional<ColumnPositions> columns;
  for (INT row = 0; row < rows; ++row) {
    if (target != nullptr && row > 0) break;
    CVOKObjectWithValues* record = target != nullptr ? target : GetRecord(row);
    if (record == nullptr) {
      complete = FALSE;
      continue;
    }
    const View part = parts[row + 2];
    if (part.empty()) {
      cells.assign(names.size() == 1 ? 1 : 0, View());
    } else {
      SplitView(part, kVOKTableCellSeparator, cells);
    }
    if (cells.size() != names.size()) {
      complete = FALSE;
      continue;
    }
    if (!columns)
      columns.emplace(
          *record, [&](size_t i) -> const CString& { return names[i]; }, names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      CVOKObject* value = columns->Value(*record, i, names[i]);
      if (value == nullptr) continue;
      if (IsPlain(cells[i])) {
        const Plain plain = ReadPlainValue(*value, cells[i]);
        if (plain == Plain::kRefused) complete = FALSE;
        if (plain != Plain::kOther) continue;
      }
      cellText = decoder.Decode(cells[i]);
      if (!ReadValue(value, level, cellText)) complete = FALSE;
    }
  }
  return complete;
}

// --- Kept rows ----------------------------------------------------------------------------

// The values a row was made from: the names, and per name the value's class
// and contents.
struct CVOKTableRowCache::Values {
  struct Cell {
    const CRuntimeClass* valueClass = nullptr;
    DWORD64 number = 0;
    LONG status = 0;
    std::u16string text;
    std::unique_ptr<Values> nested;  // a record's values
  };
  // Shared by the rows written with the same names (see SharedNames).
  std::shared_ptr<const std::vector<std::u16string>> names;
  std::vector<Cell> cells;
};

namespace {

using RowValues = CVOKTableRowCache::Values;

// Exact equality of two texts (as ==, but by memcmp, which char16_t's
// character traits do not use).
bool SameText(View a, View b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

BOOL SameNames(const CVOKArrayString& names, const std::vector<std::u16string>& kept) {
  if (static_cast<size_t>(names.GetCount()) != kept.size()) return FALSE;
  for (INT i = 0; i < names.GetCount(); ++i) {
    if (!SameText(names.GetAtPtr(i)->GetCString().view(), kept[static_cast<size_t>(i)])) return FALSE;
  }
  return TRUE;
}

// The names as kept: the rows of a table, and the nested records of its
// rows, mostly have the same names, so the last lists kept on this thread
// are shared rather than copied for every row.
std::shared_ptr<const std::vector<std::u16string>> SharedNames(const CVOKArrayString& names) {
  thread_local std::vector<std::shared_ptr<const std::vector<std::u16string>>> recent;
  for (const auto& kept : recent) {
    if (SameNames(names, *kept)) return kept;
  }
  auto made = std::make_shared<std::vector<std::u16string>>();
  made->reserve(static_cast<size_t>(names.GetCount()));
  for (INT i = 0; i < names.GetCount(); ++i) made->emplace_back(names.GetAtPtr(i)->GetCString().view());
  constexpr size_t kRecent = 4;
  if (recent.size() == kRecent) recent.erase(recent.begin());
  recent.push_back(made);
  return made;
}

// The numbers of the value classes whose text is a function of one number;
// FALSE for other classes.
BOOL NumberOf(const CVOKObject& value, const CRuntimeClass* valueClass, DWORD64& number, LONG& status) {
  status = 0;
  if (valueClass == RUNTIME_CLASS(mDWORD) || valueClass == RUNTIME_CLASS(mDWORDID)) {
    number = static_cast<const mDWORD&>(value).GetValue();
  } else if (valueClass == RUNTIME_CLASS(mBOOL)) {
    number = static_cast<DWORD64>(static_cast<std::int64_t>(static_cast<const mBOOL&>(value).GetValue()));
  } else if (valueClass == RUNTIME_CLASS(mINT)) {
    number = static_cast<DWORD64>(static_cast<std::int64_t>(static_cast<const mINT&>(value).GetValue()));
  } else if (valueClass == RUNTIME_CLASS(mSIZE)) {
    number = static_cast<const mSIZE&>(value).GetValue();
  } else if (valueClass == RUNTIME_CLASS(CVOKTime)) {
    const auto& time = static_cast<const CVOKTime&>(value);
    const DATE date = time.GetDate();
    static_assert(sizeof(date) == sizeof(number));
    std::memcpy(&number, &date, sizeof(number));
    status = time.GetStatus();
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL CaptureRecord(const CVOKObjectWithValues& record, const CVOKArrayString& names, RowValues& values);

// The value's class and contents; FALSE for a value of another kind. Arrays
// of records are not kept.
BOOL CaptureValue(const CVOKObject& value, RowValues::Cell& cell) {
  cell.valueClass = value.GetRuntimeClass();
  if (cell.valueClass == RUNTIME_CLASS(CVOKString)) {
    cell.text.assign(static_cast<const CVOKString&>(value).GetCString().view());
    return TRUE;
  }
  if (NumberOf(value, cell.valueClass, cell.number, cell.status)) return TRUE;
  if (value.IsKindOf(RUNTIME_CLASS(CVOKArrayObjectWithValues))) return FALSE;
  if (const auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, &value)) {
    CVOKArrayString names;
    TableNames(*record, names);
    cell.nested = std::make_unique<RowValues>();
    return CaptureRecord(*record, names, *cell.nested);
  }
  return FALSE;
}

BOOL CaptureRecord(const CVOKObjectWithValues& record, const CVOKArrayString& names, RowValues& values) {
  values.names = SharedNames(names);
  values.cells.clear();
  values.cells.resize(static_cast<size_t>(names.GetCount()));
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CString& name = names.GetAtPtr(i)->GetCString();
    const CVOKObject* value = record.GetValue(name);
    if (value == nullptr || !CaptureValue(*value, values.cells[static_cast<size_t>(i)])) return FALSE;
  }
  return TRUE;
}

BOOL IsSameRecord(const CVOKObjectWithValues& record, const CVOKArrayString& names, const RowValues& values);

BOOL IsSameValue(const CVOKObject& value, const RowValues::Cell& cell) {
  const CRuntimeClass* valueClass = value.GetRuntimeClass();
  if (valueClass != cell.valueClass) return FALSE;
  if (valueClass == RUNTIME_CLASS(CVOKString)) {
    return SameText(static_cast<const CVOKString&>(value).GetCString().view(), cell.text) ? TRUE : FALSE;
  }
  DWORD64 number = 0;
  LONG status = 0;
  if (NumberOf(value, valueClass, number, status)) return number == cell.number && status == cell.status;
  if (cell.nested == nullptr) return FALSE;
  const auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, &value);
  if (record == nullptr) return FALSE;
  CVOKArrayString names;
  TableNames(*record, names);
  return IsSameRecord(*record, names, *cell.nested);
}

BOOL IsSameRecord(const CVOKObjectWithValues& record, const CVOKArrayString& names, const RowValues& values) {
  if (values.names == nullptr || !SameNames(names, *values.names)) return FALSE;
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CVOKObject* value = record.GetValue(names.GetAtPtr(i)->GetCString());
    if (value == nullptr || !IsSameValue(*value, values.cells[static_cast<size_t>(i)])) return FALSE;
  }
  return TRUE;
}

}  // namespace

CVOKTableRowCache::CVOKTableRowCache() = default;
CVOKTableRowCache::~CVOKTableRowCache() = default;

const std::u16string* CVOKTableRowCache::Find(const CVOKObjectWithValues& record, int level,
                                              const CVOKArrayString& names) const {
  if (m_values == nullptr || level != m_level) return nullptr;
  return IsSameRecord(record, names, *m_values) ? &m_row : nullptr;
}

void CVOKTableRowCache::Store(const CVOKObjectWithValues& record, int level, const CVOKArrayString& names,
                              std::u16string_view row) {
  auto values = std::make_unique<Values>();
  if (!CaptureRecord(record, names, *values)) {
    Clear();
    return;
  }
  m_level = level;
  m_values = std::move(values);
  m_row.assign(row);
}

void CVOKTableRowCache::Clear() {
  m_level = -1;
  m_values.reset();
  m_row.clear();
}
