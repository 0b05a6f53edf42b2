// Comma-separated text as RFC 4180 writes it: every field in double quotes,
// a double quote inside a field doubled, fields joined by ",". The reader
// takes quoted and plain fields, commas and line breaks inside quotes, and
// records ended by CR LF or LF.
#pragma once

#include <vector>

#include "core/strings/literal.h"
#include "platform/afx/cstring.h"

// The fields of one record read from CSV text. Values read from a CSV file
// come from outside: they are literal text from the moment they are read and
// never expanded as placeholders.
using VOKCSVRecord = std::vector<CVOKStringLiteral>;

// The field in double quotes with each double quote doubled.
CString CSVQuoteField(const CString& value);
// The fields quoted and joined by ",", followed by the line end.
CString CSVWriteRecord(const std::vector<CString>& fields, const CString& lineEnd);
// The same for fields read from CSV text: written back as they stand.
CString CSVWriteRecord(const VOKCSVRecord& fields, const CString& lineEnd);

// A report cell as a spreadsheet shows it literally: a value that starts
// with "=", "+", "-", "@", a tab or a carriage return (which a spreadsheet
// would take for a formula) or with "'" gets one "'" in front, the mark a
// spreadsheet takes away when it shows the cell. CSVReportCellValue undoes it.
CString CSVReportCell(const CString& value);
// The value of a cell written by CSVReportCell: one leading "'" removed.
CString CSVReportCellValue(const CString& cell);

// Reads the records of the text (a last record without its line end
// included; an empty text has none), each field a literal. FALSE for malformed text (a quote inside
// a plain field, text after a closing quote, a quote never closed); records
// then holds those read before.
BOOL CSVReadRecords(const CString& text, std::vector<VOKCSVRecord>& records);
