// Comma-separated text as RFC 4180 writes it: every field in double quotes, a
// double quote inside doubled, fields joined by ",". A report cell starting
// with "=", "+", "-", "@", a tab, a carriage return or "'" is written behind a
// "'", so a spreadsheet never takes it for a formula, and read back without it.
// The reader takes quoted and plain fields, commas and line breaks inside
// quotes, and records ended by CR LF or LF.
#include "system/files/csv_text.h"

CString CSVQuoteField(const CString& value) {
  CString quoted(u"\"");
  for (int i = 0; i < value.GetLength(); ++i) {
    if (value[i] == u'"') quoted += u'"';
    quoted += value[i];
  }
  quoted += u'"';
  return quoted;
}

CString CSVReportCell(const CString& value) {
  if (value.IsEmpty()) return value;
  switch (value[0]) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\'': return CString(u"'") + value;
    default: return value;
  }
}

CString CSVReportCellValue(const CString& cell) { return !cell.IsEmpty() && cell[0] == u'\'' ? cell.Mid(1) : cell; }

CString CSVWriteRecord(const std::vector<CString>& fields, const CString& lineEnd) {
  CString line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += u',';
    line += CSVQuoteField(fields[i]);
  }
  return line + lineEnd;
}

CString CSVWriteRecord(const VOKCSVRecord& fields, const CString& lineEnd) {
  std::vector<CString> texts;
  texts.reserve(fields.size());
  for (const CVOKStringLiteral& field : fields) texts.push_back(field.GetCString());
  return CSVWriteRecord(texts, lineEnd);
}

BOOL CSVReadRecords(const CString& text, std::vector<VOKCSVRecord>& records) {
  records.clear();
  const int length = text.GetLength();
  int i = 0;
  while (i < length) {
    VOKCSVRecord record;
    for (;;) {
      CString field;
      if (i < length && text[i] == u'"') {
        ++i;
        for (;;) {
          if (i >= length) return FALSE;  // never closed
          if (text[i] == u'"') {
            if (i + 1 < length && text[i + 1] == u'"') {
              field += u'"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          field += text[i++];
        }
        if (i < length && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') return FALSE;
      } else {
        while (i < length && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n') {
          if (text[i] == u'"') return FALSE;
          field += text[i++];
        }
      }
      record.emplace_back(field);
      if (i < length && text[i] == u',') {
        ++i;
        continue;
      }
      break;
    }
    if (i < length && text[i] == u'\r') {
      if (i + 1 >= length || text[i + 1] != u'\n') return FALSE;  // a lone CR ends no record
      ++i;
    }
    if (i < length && text[i] == u'\n') ++i;
    records.push_back(std::move(record));
  }
  return TRUE;
}
