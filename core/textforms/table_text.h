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

inline constexpr char16_t kVOKTablePartSeparator = u'\uE646';
inline constexpr char16_t kVOKTableCellSeparator = u'\uE219';
inline constexpr char16_t kVOKTableVersion[] = u"9";
inline constexpr int kVOKTableTopLevel = 100;
inline constexpr int kVOKTableMaxLevel = 255;
inline constexpr char16_t kVOKTablePartEscapeBase = u'\uE300';
inline constexpr char16_t kVOKTableCellEscapeBase = u'\uE400';
inline constexpr char16_t kVOKTableLegacyPartEscape[] = u"\uEE38AROV5";
inline constexpr char16_t kVOKTableLegacyCellEscape[] = u"\uE291AROV6";
