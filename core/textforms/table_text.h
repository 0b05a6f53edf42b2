// The persisted table form of records with named values and their arrays
// (CVOKArrayObjectWithValues::SaveToTextAtLevel / LoadFromTextAtLevel).
//
// A table is a list of parts joined by U+E646: the version ("9" is
// written), the value names joined by U+E219, then one part per record with
// its cells joined by U+E219, one cell per name in the order of the names.
// The names are those the first record lists, without those its
// IsValueValid refuses, and "InfoBlockAssociatedProcessing" last when the
// first record holds a processing record. A cell is the persisted text of the record's value;
// a value that is itself a record or an array of records is written as a
// table one level deeper (a record as a table of one row). An array without
// records is the empty text.
//
// The top level is 100. Inside a cell of a table of level L, U+E646 is
// written as U+E300 + L and U+E219 as U+E400 + L, so a nested table never
// cuts its parent. Levels run from 0 to 255.
//
// The writer refuses (FALSE, text left empty) what the form cannot carry: a
// cell text that already holds an escape character of its level, which
// would read back as a separator, and a name holding a separator.
//
// Older versions, read only: 1 to 6 and 8 escape U+E646 as U+EE38 "AROV5"
// and the level in decimal, U+E219 as U+E291 "AROV6" and the level; version 7
// is read by the array's ReadVersion7Text.
//
// The reader never changes the text it is given. An empty row part is one
// empty cell when the table has one name (and no cell when it has none). A
// row or a cell that cannot be read leaves its record or value as it is; the
// reader goes on with the rest and answers FALSE at the end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CVOKArrayString;
class CVOKObjectWithValues;

inline constexpr char16_t kVOKTablePartSeparator = u'\uE646';
inline constexpr char16_t kVOKTableCellSeparator = u'\uE219';
inline constexpr char16_t kVOKTableVersion[] = u"9";
inline constexpr int kVOKTableTopLevel = 100;
inline constexpr int kVOKTableMaxLevel = 255;
inline constexpr char16_t kVOKTablePartEscapeBase = u'\uE300';
inline constexpr char16_t kVOKTableCellEscapeBase = u'\uE400';
inline constexpr char16_t kVOKTableLegacyPartEscape[] = u"\uEE38AROV5";
inline constexpr char16_t kVOKTableLegacyCellEscape[] = u"\uE291AROV6";

// The row of one record, kept between writes of its table so that a record
// whose values did not change is not written again (records that keep one
// answer it from CVOKObjectWithValues::GetTableRowCache). It holds the row's
// text with what it was made from: the level, the names, and each value's
// class and contents. A row is found again only when all of these are equal
// to the record's now (texts exactly, numbers and times to the bit), so a
// kept row is the text the writer would write. Only rows whose values are
// texts, numbers, flags, sizes, times, and records of those (a table one
// level deeper) are kept; any other value makes the record write its row
// every time.
class CVOKTableRowCache {
 public:
  CVOKTableRowCache();
  ~CVOKTableRowCache();
  CVOKTableRowCache(const CVOKTableRowCache&) = delete;
  CVOKTableRowCache& operator=(const CVOKTableRowCache&) = delete;

  // The kept row text, when it was made at the level with the names from
  // values equal to the record's now; null otherwise.
  const std::u16string* Find(const CVOKObjectWithValues& record, int level, const CVOKArrayString& names) const;
  // Keeps the row text just written for the record (its escaped cells
  // joined, without the part separator); keeps nothing when a value is of
  // another kind.
  void Store(const CVOKObjectWithValues& record, int level, const CVOKArrayString& names, std::u16string_view row);
  // Forgets the kept row.
  void Clear();

  struct Values;

 private:
  int m_level = -1;
  std::unique_ptr<Values> m_values;  // null while nothing is kept
  std::u16string m_row;
};
