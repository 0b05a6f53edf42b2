// The persisted table form of records and their arrays: parts joined by U+E646
// (the version, "9" written; the value names joined by U+E219; one part per
// record with its cells joined by U+E219 in the names' order). A nested record
// or array is a table one level deeper, its separators escaped as U+E300 +
// level and U+E400 + level (levels 0 to 255, top 100), so a nested table never
// cuts its parent. The writer refuses a text it cannot carry; versions 1 to 8
// are read only.
#include "core/textforms/table_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The lowest of the separators and escapes of every level and version: a
// text without a character from here up is written and read as it is.
constexpr char16_t kLowestMark = kVOKTableCellSeparator;
static_assert(kVOKTableCellSeparator < kVOKTablePartSeparator && kVOKTableCellSeparator < kVOKTablePartEscapeBase &&
              kVOKTableCellSeparator < kVOKTableCellEscapeBase &&
              kVOKTableCellSeparator < kVOKTableLegacyPartEscape[0] &&
              kVOKTableCellSeparator < kVOKTableLegacyCellEscape[0]);

// The position of the first character from `at` on that is the character;
// npos when there is none. Eight characters are compared at once.
size_t FindChar(View text, char16_t wanted, size_t at) {
#if defined(__SSE2__)
  const __m128i target = _mm_set1_epi16(static_cast<short>(wanted));
  for (; at + 8 <= text.size(); at += 8) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, target)));
    if (equal != 0) return at + static_cast<size_t>(std::countr_zero(equal)) / 2;
  }
#endif
  for (; at < text.size(); ++at) {
    if (text[at] == wanted) return at;
  }
  return View::npos;
}

// Cuts the text at every separator; an empty text gives no piece.
void SplitView(View text, char16_t separator, std::vector<View>& pieces) {
  pieces.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t at = FindChar(text, separator, start);
    if (at == View::npos) {
      pieces.push_back(text.substr(start));
      return;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A cell of a row, and whether it holds no mark: such a cell is read as
// it is, without decoding.
struct RowCell {
  View text;
  bool plain;
};

// Cuts a row part (a part holds no part separator) into its cells in one
// pass that also finds the cells holding a mark; an empty part gives no
// cell. Eight characters are looked at at once, and every mark among them
// is taken from the one comparison.
void SplitRow(View part, std::vector<RowCell>& cells) {
  cells.clear();
  if (part.empty()) return;
  const char16_t* const data = part.data();
  const size_t size = part.size();
  size_t start = 0;
  bool plain = true;
  const auto mark = [&](size_t at) {
    if (data[at] == kVOKTableCellSeparator) {
      cells.push_back({View(data + start, at - start), plain});
      start = at + 1;
      plain = true;
    } else {
      plain = false;
    }
  };
  size_t at = 0;
#if defined(__SSE2__)
  // What stays above 0 after taking kLowestMark - 1 away (without going
  // below 0) is a mark.
  const __m128i belowMark = _mm_set1_epi16(static_cast<short>(kLowestMark - 1));
  const __m128i zero = _mm_setzero_si128();
  for (; at + 8 <= size; at += 8) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const auto plainBytes =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(chars, belowMark), zero)));
    // One bit per character (the lower of its two bytes).
    for (unsigned marks = ~plainBytes & 0x5555u; marks != 0; marks &= marks - 1) {
      mark(at + static_cast<size_t>(std::countr_zero(marks)) / 2);
    }
  }
#endif
  for (; at < size; ++at) {
    if (data[at] >= kLowestMark) mark(at);
  }
  cells.push_back({View(data + start, size - start), plain});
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
  // Resolves the names of the columns; the names must outlive the object.
  void Resolve(const CVOKObjectWithValues& first, const std::vector<const CString*>& names) {
    m_names = &names;
    m_index = first.GetValueNameIndex();
    m_positions.clear();
    if (m_index == nullptr) return;
    for (const CString* name : names) m_positions.push_back(m_index->Find(*name));
  }
  // Whether the names are the columns' names, in their order.
  bool AreNames(const CVOKArrayString& names) const {
    if (m_names == nullptr || static_cast<size_t>(names.GetCount()) != m_names->size()) return false;
    for (INT i = 0; i < names.GetCount(); ++i) {
      if (names.GetAtPtr(i)->GetCString().view() != (*m_names)[static_cast<size_t>(i)]->view()) return false;
    }
    return true;
  }
  // Whether the record's values are found by position: its class has the
  // same index.
  bool ByPosition(const CVOKObjectWithValues& record) const {
    return m_index != nullptr && record.GetValueNameIndex() == m_index;
  }
  // The record's value of the column: by position when byPosition (the
  // record's answer to ByPosition) and the index knows the name, by name
  // otherwise.
  CVOKObject* Value(const CVOKObjectWithValues& record, bool byPosition, size_t column) const {
    if (byPosition && m_positions[column] >= 0) return record.GetValueAt(m_positions[column]);
    return record.GetValue(*(*m_names)[column]);
  }

 private:
  const std::vector<const CString*>* m_names = nullptr;
  const CVOKValueNameIndex* m_index = nullptr;
  std::vector<int> m_positions;
};

// A value of a row being written, with its run-time class.
struct RowValue {
  const CVOKObject* value;
  const CRuntimeClass* valueClass;
};

// What a table write or read needs besides its text, kept by the thread
// between tables (the nested tables of a table's rows are written and read
// one after another), so that a table of small nested tables does not
// allocate them for every row. Tables write and read tables inside
// themselves, so each takes its own from a stack.
struct TableScratch {
  CVOKArrayString names;
  std::vector<const CString*> nameList;
  std::vector<CString> readNames;
  ColumnPositions columns;
  CVOKString cell;
  std::u16string copy;
  std::u16string decoded;
  std::vector<View> parts;
  std::vector<View> nameViews;
  std::vector<RowCell> cells;
  std::vector<const CString*> uncovered;
  std::vector<const CVOKObject*> covered;
  std::vector<RowValue> values;
};

class ScratchHolder {
 public:
  ScratchHolder() {
    auto& pool = Pool();
    if (pool.empty()) {
      m_scratch = std::make_unique<TableScratch>();
    } else {
      m_scratch = std::move(pool.back());
      pool.pop_back();
    }
  }
  ~ScratchHolder() {
    // A large text's memory is not kept for the next table.
    constexpr size_t kKeptCharacters = 1 << 16;
    TableScratch& scratch = *m_scratch;
    if (scratch.copy.capacity() > kKeptCharacters) std::u16string().swap(scratch.copy);
    if (scratch.decoded.capacity() > kKeptCharacters) std::u16string().swap(scratch.decoded);
    if (scratch.cell.GetCString().GetLength() > static_cast<int>(kKeptCharacters)) scratch.cell = CString();
    scratch.cell.Clear();
    if (scratch.parts.capacity() > kKeptCharacters) std::vector<View>().swap(scratch.parts);
    constexpr size_t kKeptScratches = 16;
    auto& pool = Pool();
    if (pool.size() < kKeptScratches) pool.push_back(std::move(m_scratch));
  }
  ScratchHolder(const ScratchHolder&) = delete;
  ScratchHolder& operator=(const ScratchHolder&) = delete;

  TableScratch& operator*() const { return *m_scratch; }
  TableScratch* operator->() const { return m_scratch.get(); }

 private:
  static std::vector<std::unique_ptr<TableScratch>>& Pool() {
    thread_local std::vector<std::unique_ptr<TableScratch>> pool;
    return pool;
  }
  std::unique_ptr<TableScratch> m_scratch;
};

// The text a table is written into: the characters go in place into the
// memory the text already has (its previous contents are overwritten), so
// writing the same table again allocates nothing.
class TextSink {
 public:
  explicit TextSink(std::u16string memory) : m_text(std::move(memory)) {}

  // Room for n more characters, to fill and then Advance over.
  char16_t* Room(size_t n) {
    if (n > m_text.size() - m_used) Grow(n);
    return m_text.data() + m_used;
  }
  void Advance(size_t n) { m_used += n; }
  void Push(char16_t ch) {
    *Room(1) = ch;
    ++m_used;
  }
  void Append(View text) {
    if (text.empty()) return;
    std::memcpy(Room(text.size()), text.data(), text.size() * sizeof(char16_t));
    m_used += text.size();
  }
  // Makes sure of memory for n more characters at once.
  void Expect(size_t n) {
    if (m_used + n > m_text.capacity()) Reserve(m_used + n);
  }
  size_t Size() const { return m_used; }
  char16_t* At(size_t position) { return m_text.data() + position; }
  View Written(size_t from) const { return View(m_text).substr(from, m_used - from); }

  // The text written.
  std::u16string Take() {
    // Memory much larger than the text is given back.
    constexpr size_t kKeptCharacters = 1 << 16;
    if (m_text.capacity() > kKeptCharacters && m_used < m_text.capacity() / 4) {
      return std::u16string(m_text.data(), m_used);
    }
    m_text.resize(m_used);
    return std::move(m_text);
  }
  // The memory, emptied.
  std::u16string TakeMemory() {
    m_text.clear();
    m_used = 0;
    return std::move(m_text);
  }

 private:
  // The characters past the written ones are made in steps: a step is
  // filled with zeros by the string before it is written over, so steps
  // small enough to stay in the cache cost little.
  void Grow(size_t n) {
    constexpr size_t kStep = 4096;
    const size_t need = m_used + n;
    if (need > m_text.capacity()) Reserve(std::max(need, m_text.capacity() * 2));
    m_text.resize(std::min(m_text.capacity(), std::max(need, m_used + kStep)));
  }
  // More memory, keeping only the characters written.
  void Reserve(size_t characters) {
    m_text.resize(m_used);
    m_text.reserve(characters);
  }

  std::u16string m_text;
  size_t m_used = 0;
};

// The table text being written into a string: its memory is taken and
// given back with the text, or emptied when the write fails.
class TableOutput {
 public:
  explicit TableOutput(CVOKString& out) : m_out(out), m_sink(out.TakeText().TakeString()) {}
  ~TableOutput() {
    if (!m_done) m_out = CString(m_sink.TakeMemory());
  }
  TableOutput(const TableOutput&) = delete;
  TableOutput& operator=(const TableOutput&) = delete;

  TextSink& Sink() { return m_sink; }
  void Done() {
    m_out = CString(m_sink.Take());
    m_done = true;
  }

 private:
  CVOKString& m_out;
  TextSink m_sink;
  bool m_done = false;
};

// Escapes the separators of the written characters in place for the level
// (each separator becomes one escape); FALSE when they already hold an
// escape character of the level.
BOOL EscapeInPlace(char16_t* first, size_t count, int level) {
  const char16_t partEscape = PartEscape(level);
  const char16_t cellEscape = CellEscape(level);
  char16_t* const last = first + count;
  for (const char16_t* ch = first; ch != last; ++ch) {
    if (*ch == partEscape || *ch == cellEscape) return FALSE;
  }
  for (char16_t* ch = first; ch != last; ++ch) {
    if (*ch == kVOKTablePartSeparator) {
      *ch = partEscape;
    } else if (*ch == kVOKTableCellSeparator) {
      *ch = cellEscape;
    }
  }
  return TRUE;
}

// Appends the cell with its separators escaped for the level; FALSE when
// the cell already holds an escape character of the level. The common
// cell, without a mark, is copied as it is, eight characters at a time,
// looking for marks on the way.
BOOL AppendEscaped(View cell, int level, TextSink& out) {
  const size_t count = cell.size();
  char16_t* const target = out.Room(count);
  const char16_t* const source = cell.data();
  bool marked = false;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i belowMark = _mm_set1_epi16(static_cast<short>(kLowestMark - 1));
  __m128i above = _mm_setzero_si128();
  for (; i + 8 <= count; i += 8) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), chars);
    above = _mm_or_si128(above, _mm_subs_epu16(chars, belowMark));
  }
  marked = _mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF;
#endif
  for (; i < count; ++i) {
    const char16_t ch = source[i];
    target[i] = ch;
    marked = marked || ch >= kLowestMark;
  }
  if (marked && !EscapeInPlace(target, count, level)) return FALSE;
  out.Advance(count);
  return TRUE;
}

// The count of decimal digits of the number.
size_t DecimalDigits(DWORD value) {
  size_t count = 1;
  for (; value >= 10000; value /= 10000) count += 4;
  if (value >= 1000) return count + 3;
  if (value >= 100) return count + 2;
  return value >= 10 ? count + 1 : count;
}

// The digits go straight into the text, the last first, two at a time,
// once their count is known: no copy of a few characters through memmove
// per number.
void AppendDecimal(DWORD value, TextSink& out) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  const size_t count = DecimalDigits(value);
  char16_t* const target = out.Room(count);
  char16_t* last = target + count;
  while (value >= 100) {
    const char* pair = kPairs + 2 * (value % 100);
    value /= 100;
    *--last = static_cast<char16_t>(pair[1]);
    *--last = static_cast<char16_t>(pair[0]);
  }
  if (value >= 10) {
    *--last = static_cast<char16_t>(kPairs[2 * value + 1]);
    *--last = static_cast<char16_t>(kPairs[2 * value]);
  } else {
    *--last = static_cast<char16_t>(u'0' + value);
  }
  out.Advance(count);
}

// The number of a cell for a number value, as StringToNumber in base 10
// reads it; a cell of decimal digits only is read here.
DWORD DecimalCell(View cell) {
  DWORD value = 0;
  for (const char16_t ch : cell) {
    if (ch < u'0' || ch > u'9') return StringToNumber(cell, 10);
    value = value * 10 + static_cast<DWORD>(ch - u'0');
  }
  return value;
}

// What AppendPlainValue and ReadPlainValue did.
enum class Plain { kOther, kDone, kRefused };

// Appends the persisted text of a value of the classes most records hold
// (texts, numbers, flags, sizes) straight to the row, the characters their
// SaveToText writes, without a text made per value: a table of 10^4 rows
// writes some 4 x 10^5 of them. Only the exact classes, as a derived class
// may write itself otherwise; kOther for every other value. The class is
// the value's run-time class.
Plain AppendPlainValue(const CVOKObject& value, const CRuntimeClass* valueClass, int level, TextSink& out) {
  if (valueClass == RUNTIME_CLASS(CVOKString)) {
    return AppendEscaped(static_cast<const CVOKString&>(value).GetCString().view(), level, out) ? Plain::kDone
                                                                                                : Plain::kRefused;
  }
  if (valueClass == RUNTIME_CLASS(mDWORD)) {
    AppendDecimal(static_cast<const mDWORD&>(value).GetValue(), out);
  } else if (valueClass == RUNTIME_CLASS(mINT) || valueClass == RUNTIME_CLASS(mLONG)) {
    const INT number = static_cast<const mSignedValueBase&>(value).GetValue();
    if (number < 0) out.Push(u'-');
    AppendDecimal(number < 0 ? 0u - static_cast<DWORD>(number) : static_cast<DWORD>(number), out);
  } else if (valueClass == RUNTIME_CLASS(mBOOL)) {
    out.Push(static_cast<const mBOOL&>(value).GetValue() != FALSE ? u'1' : u'0');
  } else if (valueClass == RUNTIME_CLASS(mSIZE)) {
    // Eight bytes, the lowest first, two digits each.
    const ULONGLONG number = static_cast<const mSIZE&>(value).GetValue();
    char16_t* const target = out.Room(16);
    for (int i = 0; i < 8; ++i) {
      const unsigned byte = static_cast<unsigned>(number >> (8 * i)) & 0xFFu;
      target[2 * i] = HexDigitChar(byte >> 4);
      target[2 * i + 1] = HexDigitChar(byte & 0x0Fu);
    }
    out.Advance(16);
  } else {
    return Plain::kOther;
  }
  return Plain::kDone;
}

// Reads a cell without separators or escapes into a value of the classes
// AppendPlainValue writes, as their LoadFromText reads it, without the
// texts made per cell on the general path; a text goes into the memory the
// value already has. kOther for other values and for the cells the general
// path reads (a flag other than "0" or "1", a size that is not sixteen
// digits). kDone sets the whole value; kRefused leaves it as it is.
Plain ReadPlainValue(CVOKObject& value, View cell) {
  const CRuntimeClass* valueClass = value.GetRuntimeClass();
  if (valueClass == RUNTIME_CLASS(CVOKString)) {
    static_cast<CVOKString&>(value).AssignChars(cell);
  } else if (valueClass == RUNTIME_CLASS(mDWORD)) {
    if (!cell.empty() && (cell[0] == u'H' || cell[0] == u'h')) return Plain::kRefused;
    static_cast<mDWORD&>(value).SetValue(DecimalCell(cell));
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

  // The cell's text with its escapes restored, into the memory of `text`.
  void Decode(View cell, std::u16string& text) const {
    text.assign(cell);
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
  }

 private:
  int m_level;
  BOOL m_legacy;
  std::u16string m_legacyPart;
  std::u16string m_legacyCell;
};

}  // namespace

namespace {

BOOL WriteTable(const CVOKArrayObjectWithValues& array, int level, CVOKObjectWithValues* single, TextSink& text);

// Writes a record or an array of records, a value of a row at the level,
// as a table one level deeper straight into the row's text, then escapes
// its separators in place: no text of its own, copied in afterwards. kOther
// for every other value.
Plain AppendNestedTable(const CVOKObject& value, int level, TextSink& text) {
  const size_t start = text.Size();
  BOOL written = FALSE;
  if (const auto* array = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, &value)) {
    written = WriteTable(*array, level + 1, nullptr, text);
  } else if (const auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, &value)) {
    CVOKArrayObjectWithValues table;
    written = WriteTable(table, level + 1, const_cast<CVOKObjectWithValues*>(record), text);
  } else {
    return Plain::kOther;
  }
  if (!written) return Plain::kRefused;
  return EscapeInPlace(text.At(start), text.Size() - start, level) ? Plain::kDone : Plain::kRefused;
}

// Writes the table of the array's records (or of the single record) at
// the level after the characters the text holds.
BOOL WriteTable(const CVOKArrayObjectWithValues& array, int level, CVOKObjectWithValues* single, TextSink& text) {
  if (!IsTableLevel(level)) return FALSE;
  const INT rows = single != nullptr ? 1 : array.GetCount();
  if (rows == 0) return TRUE;
  const CVOKObjectWithValues* first = single != nullptr ? single : array.GetRecord(0);
  if (first == nullptr) return FALSE;

  ScratchHolder scratch;
  CVOKArrayString& names = scratch->names;
  names.SetCount(0);
  TableNames(*first, names);
  std::vector<const CString*>& nameList = scratch->nameList;
  nameList.clear();
  for (INT i = 0; i < names.GetCount(); ++i) nameList.push_back(&names.GetAtPtr(i)->GetCString());

  text.Append(kVOKTableVersion);
  text.Push(kVOKTablePartSeparator);
  for (size_t i = 0; i < nameList.size(); ++i) {
    const View name = nameList[i]->view();
    if (name.find(kVOKTablePartSeparator) != View::npos || name.find(kVOKTableCellSeparator) != View::npos) {
      return FALSE;
    }
    if (i > 0) text.Push(kVOKTableCellSeparator);
    text.Append(name);
  }

  const size_t headerLength = text.Size();
  ColumnPositions& columns = scratch->columns;
  columns.Resolve(*first, nameList);
  CVOKString& cell = scratch->cell;
  std::vector<RowValue>& values = scratch->values;
  for (INT row = 0; row < rows; ++row) {
    CVOKObjectWithValues* record = single != nullptr ? single : array.GetRecord(row);
    if (record == nullptr) return FALSE;
    text.Push(kVOKTablePartSeparator);
    CVOKTableRowCache* kept = record->GetTableRowCache();
    const std::u16string* keptRow = kept != nullptr ? kept->Find(*record, level, names) : nullptr;
    if (keptRow != nullptr) {
      text.Append(*keptRow);
    } else {
      const size_t rowStart = text.Size();
      // The row's values first, asking for the characters of its texts
      // from memory all at once, then the cells.
      const bool byPosition = columns.ByPosition(*record);
      values.resize(nameList.size());
      for (size_t i = 0; i < nameList.size(); ++i) {
        const CVOKObject* value = columns.Value(*record, byPosition, i);
        if (value == nullptr) return FALSE;
        values[i] = {value, value->GetRuntimeClass()};
        if (values[i].valueClass == RUNTIME_CLASS(CVOKString)) {
          __builtin_prefetch(static_cast<const CVOKString*>(value)->GetCString().str().data());
        }
      }
      for (size_t i = 0; i < nameList.size(); ++i) {
        const CVOKObject* value = values[i].value;
        if (i > 0) text.Push(kVOKTableCellSeparator);
        const Plain plain = AppendPlainValue(*value, values[i].valueClass, level, text);
        if (plain == Plain::kRefused) return FALSE;
        if (plain == Plain::kDone) continue;
        const Plain nested = AppendNestedTable(*value, level, text);
        if (nested == Plain::kRefused) return FALSE;
        if (nested == Plain::kDone) continue;
        cell.Clear();
        if (!value->SaveToText(cell)) return FALSE;
        if (!AppendEscaped(cell.GetCString().view(), level, text)) return FALSE;
      }
      if (kept != nullptr) kept->Store(*record, level, names, text.Written(rowStart));
    }
    // The first row tells about how long the others are: grow once.
    if (row == 0 && rows > 1) text.Expect((text.Size() - headerLength) * static_cast<size_t>(rows - 1) * 9 / 8);
  }
  return TRUE;
}

}  // namespace

BOOL CVOKArrayObjectWithValues::SaveToTextAtLevel(CVOKString& out, int level, CVOKObjectWithValues* single) const {
  TableOutput output(out);  // out stays empty unless the write succeeds
  if (!WriteTable(*this, level, single, output.Sink())) return FALSE;
  output.Done();
  return TRUE;
}

namespace {

// Whether the table reader may fill the array's records again: each is of
// the element class, which says Clear leaves its records as new.
BOOL AreRecordsReusable(const CVOKArrayObjectWithValues& array, const CRuntimeClass* elementClass, INT count) {
  if (elementClass == nullptr) return FALSE;
  for (INT i = 0; i < count; ++i) {
    const CVOKObjectWithValues* record = array.GetRecord(i);
    if (record == nullptr || record->GetRuntimeClass() != elementClass ||
        record->GetClassClearedAsNew() != elementClass) {
      return FALSE;
    }
  }
  return TRUE;
}

// The values of a reused record that no column of the table sets: the
// names the record lists whose value is not the value of a column.
void UncoveredNames(const CVOKObjectWithValues& record, const ColumnPositions& columns, size_t columnCount,
                    const CVOKArrayString& listed, std::vector<const CVOKObject*>& set,
                    std::vector<const CString*>& uncovered) {
  uncovered.clear();
  const bool byPosition = columns.ByPosition(record);
  if (!byPosition && columns.AreNames(listed)) return;  // each listed value is found as its column's
  set.clear();
  for (size_t i = 0; i < columnCount; ++i) set.push_back(columns.Value(record, byPosition, i));
  for (INT i = 0; i < listed.GetCount(); ++i) {
    const CString& name = listed.GetAtPtr(i)->GetCString();
    const CVOKObject* value = record.GetValue(name);
    if (value != nullptr && std::find(set.begin(), set.end(), value) == set.end()) uncovered.push_back(&name);
  }
}

}  // namespace

namespace {

BOOL ReadTable(CVOKArrayObjectWithValues& array, View whole, int level, CVOKObjectWithValues* target,
               TableScratch& scratch);

// Reads a record or an array of records, a value of a row at the level,
// from its cell's decoded text (memory of the reader's own, which no value
// holds, so it is read as it is, not copied first). kOther for every
// other value.
Plain ReadNestedTable(CVOKObject& value, View text, int level) {
  if (auto* array = DYNAMIC_DOWNCAST(CVOKArrayObjectWithValues, &value)) {
    const ScratchHolder scratch;
    return ReadTable(*array, text, level + 1, nullptr, *scratch) ? Plain::kDone : Plain::kRefused;
  }
  if (auto* record = DYNAMIC_DOWNCAST(CVOKObjectWithValues, &value)) {
    record->Clear();
    CVOKArrayObjectWithValues table;
    const ScratchHolder scratch;
    return ReadTable(table, text, level + 1, record, *scratch) ? Plain::kDone : Plain::kRefused;
  }
  return Plain::kOther;
}

// Reads the table into the array's records (or the target's one row); the
// text must stay as it is meanwhile. The scratch's copy is not touched.
BOOL ReadTable(CVOKArrayObjectWithValues& array, View whole, int level, CVOKObjectWithValues* target,
               TableScratch& scratch) {
  const INT before = target == nullptr ? array.GetCount() : 0;
  std::vector<View>& parts = scratch.parts;
  SplitView(whole, kVOKTablePartSeparator, parts);
  const INT rows = parts.size() < 2 ? 0 : static_cast<INT>(parts.size() - 2);
  // Records kept from before are filled again when every one allows it;
  // otherwise all are deleted and the rows read into new ones.
  const BOOL reuse = target == nullptr && whole.size() > 0 && parts.size() >= 2 && IsTableLevel(level) &&
                     AreRecordsReusable(array, array.GetKnownElementClass(), std::min(before, rows));
  const INT reused = reuse ? std::min(before, rows) : 0;
  if (!reuse) array.Clear();
  if (whole.empty()) return TRUE;
  if (!IsTableLevel(level)) return FALSE;
  if (parts.empty()) return FALSE;

  const DWORD version = StringToNumber(CString(parts[0]).GetString(), 10);
  if (version == 0) {
    array.Clear();
    return FALSE;
  }
  if (version == 7) {
    array.Clear();
    return array.LoadVersion7FromText(CVOKString(CString(whole)));
  }
  const CellDecoder decoder(level, version < 9 ? TRUE : FALSE);

  // "9" alone has no names. A names part that is empty (a table of records
  // without names) gives no names.
  if (parts.size() < 2) return FALSE;
  std::vector<CString>& names = scratch.readNames;
  std::vector<View>& viewNames = scratch.nameViews;
  SplitView(parts[1], kVOKTableCellSeparator, viewNames);
  names.resize(viewNames.size());
  for (size_t i = 0; i < viewNames.size(); ++i) names[i].SetString(viewNames[i]);
  std::vector<const CString*>& nameList = scratch.nameList;
  nameList.clear();
  for (const CString& name : names) nameList.push_back(&name);

  BOOL complete = TRUE;
  if (target == nullptr) {
    if (!array.SetSize(rows)) return FALSE;
  } else if (rows > 1) {
    complete = FALSE;  // a single record reads one row only
  }

  std::vector<RowCell>& cells = scratch.cells;
  std::u16string& decoded = scratch.decoded;
  CVOKString& cellText = scratch.cell;
  ColumnPositions& columns = scratch.columns;
  bool resolved = false;
  std::vector<const CString*>& uncovered = scratch.uncovered;
  bool uncoveredKnown = false;
  for (INT row = 0; row < rows; ++row) {
    if (target != nullptr && row > 0) break;
    CVOKObjectWithValues* record = target != nullptr ? target : array.GetRecord(row);
    if (record == nullptr) {
      complete = FALSE;
      continue;
    }
    const bool again = row < reused;  // a record kept from before
    const View part = parts[static_cast<size_t>(row) + 2];
    if (part.empty()) {
      cells.assign(names.size() == 1 ? 1 : 0, RowCell{View(), true});
    } else {
      SplitRow(part, cells);
    }
    if (cells.size() != names.size()) {
      if (again) record->Clear();
      complete = FALSE;
      continue;
    }
    if (!resolved) {
      columns.Resolve(*record, nameList);
      resolved = true;
    }
    if (again) {
      // The values the columns do not set are cleared, as a new record has them.
      if (!uncoveredKnown) {
        scratch.names.SetCount(0);
        record->GetValueNames(scratch.names);
        UncoveredNames(*record, columns, names.size(), scratch.names, scratch.covered, uncovered);
        uncoveredKnown = true;
      }
      for (const CString* name : uncovered) {
        if (CVOKObject* value = record->GetValue(*name)) value->Clear();
      }
    }
    const bool byPosition = columns.ByPosition(*record);
    for (size_t i = 0; i < names.size(); ++i) {
      CVOKObject* value = columns.Value(*record, byPosition, i);
      if (value == nullptr) continue;
      if (cells[i].plain) {
        const Plain plain = ReadPlainValue(*value, cells[i].text);
        if (plain == Plain::kDone) continue;
        if (plain == Plain::kRefused) {
          if (again) value->Clear();
          complete = FALSE;
          continue;
        }
      }
      // Tables one level deeper empty their record or array themselves.
      if (again && !value->IsKindOf(RUNTIME_CLASS(CVOKObjectWithValues)) &&
          !value->IsKindOf(RUNTIME_CLASS(CVOKArrayObjectWithValues))) {
        value->Clear();
      }
      decoder.Decode(cells[i].text, decoded);
      const Plain nested = ReadNestedTable(*value, decoded, level);
      if (nested == Plain::kDone) continue;
      if (nested == Plain::kRefused) {
        complete = FALSE;
        continue;
      }
      cellText.AssignChars(decoded);
      if (!value->LoadFromText(cellText)) complete = FALSE;
    }
  }
  return complete;
}

}  // namespace

BOOL CVOKArrayObjectWithValues::LoadFromTextAtLevel(const CVOKString& in, int level, CVOKObjectWithValues* target) {
  const ScratchHolder scratch;
  // The text may be a value of a record of this array: read from a copy.
  std::u16string& copy = scratch->copy;
  copy.assign(in.GetCString().view());
  return ReadTable(*this, View(copy), level, target, *scratch);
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
