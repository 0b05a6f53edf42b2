// Comma-separated text as RFC 4180 writes it: every field in double quotes,
// a double quote inside a field doubled, fields joined by ",". The reader
// takes quoted and plain fields, commas and line breaks inside quotes, and
// records ended by CR LF or LF.
#pragma once

#include <vector>

#include "platform/afx/cstring.h"

// The field in double quotes with each double quote doubled.
CString CSVQuoteField(const CString& value);
// The fields quoted and joined by ",", followed by the line end.
CString CSVWriteRecord(const std::vector<CString>& fields, const CString& lineEnd);

// Reads the records of the text (a last record without its line end
// included; an empty text has none). FALSE for malformed text (a quote inside
// a plain field, text after a closing quote, a quote never closed); records
// then holds those read before.
BOOL CSVReadRecords(const CString& text, std::vector<std::vector<CString>>& records);
