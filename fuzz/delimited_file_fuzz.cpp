// The delimited-file reader over arbitrary bytes: the bytes are the file,
// read through the file layer, and also the lines given to the read action.
// Never a crash; every row has as many fields as there are columns; columns
// and rows written back in the quoted form read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/paths.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "testsupport/process_system.h"

namespace {

struct Machine {
  Machine() { std::filesystem::create_directories(platform_test::ProcessDriveCWithSystem() + "/Data"); }
};

void CheckShape(CZIBVOKDelimitedFile& table) {
  for (INT i = 0; i < table.GetRows().GetCount(); ++i) {
    if (table.GetRows().GetObject(i)->GetCount() != table.GetColumns().GetCount()) std::abort();
  }
}

bool HasQuote(const CVOKArrayString& fields) {
  for (INT i = 0; i < fields.GetCount(); ++i) {
    if (fields.GetAt(i).GetCString().Find(u'"') >= 0) return true;
  }
  return false;
}

bool SameTexts(const CVOKArrayString& one, const CVOKArrayString& two) {
  if (one.GetCount() != two.GetCount()) return false;
  for (INT i = 0; i < one.GetCount(); ++i) {
    if (one.GetAt(i).GetCString() != two.GetAt(i).GetCString()) return false;
  }
  return true;
}

CVOKString Quoted(const CVOKArrayString& fields, const CVOKString& delimiter) {
  CVOKString line;
  fields.Join(line, delimiter, CVOKString(u"\""));
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Machine machine;
  if (size > 8192) return 0;
  // The first byte chooses the settings: delimiter, comment, quotes.
  const uint8_t options = size > 0 ? data[0] : 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char16_t* delimiters[] = {u",", u";", u"\t", u"::"};
  const CString delimiter(delimiters[options & 3]);
  const CString comment((options & 4) != 0 ? u"#" : u"");
  const BOOL quotes = (options & 8) != 0 ? FALSE : TRUE;

  std::ofstream(platform_test::ProcessDriveC() + "/Data/table.csv", std::ios::binary | std::ios::trunc) << bytes;
  CZIBVOKDelimitedFile fromFile;
  fromFile.SetFullPath(u"C:\\Data\\table.csv");
  fromFile.SetDelimitCharacters(delimiter);
  fromFile.SetCommentCharacters(comment);
  fromFile.SetCheckForQuotes(quotes);
  CZAVOKDelimitedFileRead readFile;
  if (readFile.Execute(&fromFile)) CheckShape(fromFile);

  // The same bytes as given lines (Latin-1).
  CZAVOKDelimitedFileRead readLines;
  std::u16string line;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      readLines.GetLines().Add(CVOKString(CString(line)));
      line.clear();
    } else {
      line += static_cast<char16_t>(data[i]);
    }
  }
  // Without lines (the empty input) the action reads the table's own file,
  // here the same file as above, with the same outcome.
  CZIBVOKDelimitedFile table;
  table.SetFullPath(u"C:\\Data\\table.csv");
  table.SetDelimitCharacters(delimiter);
  table.SetCommentCharacters(comment);
  table.SetCheckForQuotes(quotes);
  const bool fromOwnFile = readLines.GetLines().GetCount() == 0;
  const BOOL read = readLines.Execute(&table);
  if (fromOwnFile ? read != CZAVOKDelimitedFileRead().Execute(&fromFile) : !read) std::abort();
  if (!read) return 0;
  CheckShape(table);

  // Written back quoted, the columns and the rows without quotes read back.
  if (!quotes || table.GetColumns().GetCount() == 0 || HasQuote(table.GetColumns())) return 0;
  CZAVOKDelimitedFileRead again;
  again.GetLines().Add(Quoted(table.GetColumns(), CVOKString(delimiter)));
  for (INT i = 0; i < table.GetRows().GetCount(); ++i) {
    const CVOKArrayString& row = *table.GetRows().GetObject(i);
    if (!HasQuote(row)) again.GetLines().Add(Quoted(row, CVOKString(delimiter)));
  }
  CZIBVOKDelimitedFile copy;
  copy.SetDelimitCharacters(delimiter);
  copy.SetCheckForQuotes(TRUE);
  if (!again.Execute(&copy)) std::abort();
  if (!SameTexts(copy.GetColumns(), table.GetColumns())) std::abort();
  INT at = 0;
  for (INT i = 0; i < table.GetRows().GetCount(); ++i) {
    const CVOKArrayString& row = *table.GetRows().GetObject(i);
    if (HasQuote(row)) continue;
    const CVOKArrayString* read = copy.GetRows().GetObject(at++);
    if (read == nullptr || !SameTexts(*read, row)) std::abort();
  }
  if (at != copy.GetRows().GetCount()) std::abort();
  return 0;
}
