// CSV reports: columns built from a report definition, the header line, the
// rows of objects, and a CSV file started by its header and written row by
// row. Values are written as they stand, quoted as RFC 4180 quotes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/strings/literal.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/files/csv_text.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resources.h"
#include "system/shares/single_share.h"
#include "system/tests/file_test_support.h"
#include "system/tests/shipped_resources_fixture.h"

namespace {

// The two framework codes the failure checks rely on. 16000115 is expected when a row is written
// before its file is open, and when the row list is null or holds a null. 16000148 is expected
// when a definition lacks a text it needs, or gives it empty: a column's name, cell, header or
// save setting, or the report's folder.
constexpr DWORD kCsvGeneralFailure = 16000115;
constexpr DWORD kCsvTextMissing = 16000148;

// One row of a report: a name and a note from outside (never expanded).
class CReportRow : public CVOKInfoBlock {
 public:
  // Registers the addresses of the row's own members as data items, so a row has to stay alive for
  // as long as a writer or a row list may read it.
  CReportRow(const char16_t* name, const char16_t* note) : m_name(name), m_note(CString(note)) {
    AddDataItem(&m_name, CVOKString(u"Name"), kItemNotSaved);
    AddDataItem(&m_note, CVOKString(u"Note"), kItemNotSaved);
  }

 private:
  CVOKString m_name;
  CVOKStringLiteral m_note;
};

class ReportCSVTest : public ShippedResourcesTest {
 protected:
  // A definition with the lines (one per "\n").
  static void Define(CZIBVOKResourceFileData& definition, const std::u16string& lines) {
    // A reference to the definition's own lines, so the calls below replace them in place and a
    // second Define leaves nothing of the first.
    CVOKArrayString& data = definition.GetResourceFileData();
    data.Clear();
    size_t start = 0;
    // Splits by hand: "A\nB" adds "A" (start 0, end 1), then "B" (start 2, end set to the size 3),
    // and start 4 ends the loop. An empty line in the middle is added as an empty string, a line
    // feed at the very end adds nothing more.
    while (start < lines.size()) {
      size_t end = lines.find(u'\n', start);
      if (end == std::u16string::npos) end = lines.size();
      data.Add(CString(lines.substr(start, end - start).c_str()));
      start = end + 1;
    }
  }

  // Joins the codes of all errors on the block, each followed by a space, as in "16000115 16000148
  // ". Used as the message of assertions, so it is built only when one fails.
  static std::string Codes(const CVOKInfoBlock& block) {
    std::string codes;
    for (INT i = 0; i < block.GetErrorCount(); ++i) codes += std::to_string(block.GetError(i)->GetCode()) + " ";
    return codes;
  }

  // A ColumnName line names a column, and the other column lines carry that name at the end of
  // their key: ColumnHeaderNote and ColumnCellNote belong to "Note". "Hidden" has no header line,
  // which is allowed, and is switched off by its ColumnEnabledDefault line.
  static constexpr const char16_t* kDefinition =
      u"FolderPath=C:\\Reports\n"
      u"Filename=Attachments.<%ExtensionDefault%>\n"
      u"ColumnName=Name\n"
      u"ColumnHeaderName=File name\n"
      u"ColumnCellName=<%Name%>\n"
      u"ColumnName=Note\n"
      u"ColumnHeaderNote=Note \"quoted\"\n"
      u"ColumnCellNote=<%Note%>\n"
      u"ColumnSaveNote=Yes\n"
      u"ColumnName=Hidden\n"
      u"ColumnCellHidden=<%Name%>\n"
      u"ColumnEnabledDefaultHidden=No";
};

TEST_F(ReportCSVTest, AFileStartedByItsHeaderAndWrittenRowByRow) {
  CZIBVOKResourceFileDataDelimited definition;
  const CVOKString extension(u"csv");
  // Has to be set before the action runs: the Filename line holds this placeholder, and the path
  // checked below ends in "Attachments.csv" only with the value in place.
  definition.SetDataItemValue(CString(u"ExtensionDefault"), &extension);
  Define(definition, kDefinition);
  CZAVOKReportCSVCreate create;
  ASSERT_TRUE(create.Execute(&definition)) << Codes(create);
  EXPECT_EQ(definition.GetFullPath().GetCString(), CString(u"C:\\Reports\\Attachments.csv"));
  const std::string path = DriveCPath(m_root.Path(), "Reports/Attachments.csv");
  // The UTF-8 byte order mark, then the header with each field quoted and inner quotes doubled. No
  // line break follows it, and the disabled column is left out.
  EXPECT_EQ(GetFile(path), "\xEF\xBB\xBF\"File name\",\"Note \"\"quoted\"\"\"");

  CZIBVOKReportColumns& columns = definition.GetReportColumns();
  // The disabled column still counts here; it is kept in the list and skipped only in the output.
  ASSERT_EQ(columns.GetSubBlockCountDirect(), 3);
  auto* hidden = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, columns.GetSubBlockAt(2));
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsEnabledColumn());
  // The flag follows the save setting: "Note" has ColumnSaveNote=Yes, "Name" has no such line.
  EXPECT_TRUE(columns.GetSubBlockFlag(columns.GetSubBlockAt(1)));
  EXPECT_FALSE(columns.GetSubBlockFlag(columns.GetSubBlockAt(0)));

  CZAVOKFileDelimitedWriteRow write;
  // Takes the address of the columns inside the definition, so the definition must outlive the
  // writer.
  write.SetColumns(&columns);
  CReportRow first(u"a,b", u"say \"hi\"");
  // Not open yet: refused.
  EXPECT_FALSE(write.Execute(&first));
  EXPECT_TRUE(write.IsLastError(kCsvGeneralFailure, VOK_CODETYPE_FRAMEWORK));
  write.GetFileDelimited().SetFullPath(definition.GetFullPath().GetCString());
  ASSERT_TRUE(write.GetFileDelimited().FileOpen(CVOKFile::kOpenModeWrite));
  // The note looks like a placeholder for the other item. The cell <%Note%> is replaced by it
  // once, and the literal type of m_note keeps the result from being expanded again to the name.
  CReportRow second(u"line\nbreak", u"<%Name%>");
  ASSERT_TRUE(write.Execute(&first));
  ASSERT_TRUE(write.Execute(&second));
  write.GetFileDelimited().GetInterface().Clear();
  const std::string text = GetFile(path);
  // Opening for write kept the header, and each row brought its own CR LF in front, so the file
  // has no line break at its end. The refused call left no trace: the first row is there once.
  EXPECT_EQ(text,
            "\xEF\xBB\xBF\"File name\",\"Note \"\"quoted\"\"\"\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n"
            "\"line\nbreak\",\"<%Name%>\"");
  // The file reads back as the records written.
  std::vector<VOKCSVRecord> records;
  // Skips the three bytes of the byte order mark. The line feed inside the quoted field does not
  // end a record, so there are three: the header and two rows.
  ASSERT_TRUE(CSVReadRecords(CString::FromUtf8(text.substr(3)), records));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1][1].GetCString(), CString(u"say \"hi\""));
  EXPECT_EQ(records[2][0].GetCString(), CString(u"line\nbreak"));
  EXPECT_EQ(records[2][1].GetCString(), CString(u"<%Name%>"));
}

TEST_F(ReportCSVTest, RowsOfObjectsAndTheirFailures) {
  CZIBVOKResourceFileDataDelimited definition;
  Define(definition, kDefinition);
  ASSERT_TRUE(definition.ReadReportColumns()) << definition.GetErrorCount();
  CZIBVOKReportColumns& columns = definition.GetReportColumns();
  CReportRow first(u"one", u"x\"y");
  CReportRow second(u"two", u"");
  CVOKArrayPtr rows;
  rows.AddPtr(&first);
  rows.AddPtr(&second);
  CVOKString text;
  ASSERT_TRUE(columns.WriteRowsCSV(&rows, text)) << columns.GetErrorCount();
  // Unlike in the file, each row here ends with a single line feed, the last one too. An empty
  // note is still written as a quoted empty field.
  EXPECT_EQ(text.GetCString().ToUtf8(), "\"one\",\"x\"\"y\"\n\"two\",\"\"\n");
  CVOKString header;
  ASSERT_TRUE(columns.BuildHeaderLine(header));
  EXPECT_EQ(static_cast<CZIBVOKReportColumn*>(columns.GetSubBlockAt(1))->GetIndex(), 1);

  EXPECT_FALSE(columns.WriteRowsCSV(nullptr, text));
  EXPECT_TRUE(columns.IsLastError(kCsvGeneralFailure, VOK_CODETYPE_FRAMEWORK));
  rows.AddPtr(nullptr);
  // The next failure gives the same code, so without clearing, the check after it could pass on
  // the earlier error.
  columns.ClearErrors();
  EXPECT_FALSE(columns.WriteRowsCSV(&rows, text));
  EXPECT_TRUE(columns.IsLastError(kCsvGeneralFailure, VOK_CODETYPE_FRAMEWORK));
  // Without an enabled column there is nothing to write.
  CZIBVOKReportColumns none;
  // The first FALSE disables the column. The row list below is empty but not null, so this is not
  // the null list case again.
  none.AddColumn(CString(u"Off"), CString(u"Off"), CString(u"<%Name%>"), CString(), FALSE, FALSE);
  CVOKArrayPtr empty;
  EXPECT_FALSE(none.WriteRowsCSV(&empty, text));
  EXPECT_FALSE(none.BuildHeaderLine(header));
}

TEST_F(ReportCSVTest, ColumnsAreFoundByNameWithTheirNumber) {
  CZIBVOKReportColumns columns;
  ASSERT_NE(columns.AddColumn(CString(u"Size"), CString(u"S"), CString(u"<%Size%>"), CString(), TRUE, FALSE, 7),
            nullptr);
  ASSERT_NE(columns.AddColumn(CString(u"Name"), CString(u"N"), CString(u"<%Name%>"), CString(), TRUE, FALSE), nullptr);
  ASSERT_NE(columns.FindColumn(CString(u"Size")), nullptr);
  EXPECT_EQ(columns.FindColumn(CString(u"Size"))->GetHeader().GetCString(), CString(u"S"));
  EXPECT_EQ(columns.GetColumnNumber(CString(u"Size")), 7);
  EXPECT_EQ(columns.GetColumnNumber(CString(u"Name")), 0);  // added without a number
  EXPECT_EQ(columns.FindColumn(CString(u"Missing")), nullptr);
  // Zero is the answer both for an unknown name and for a column without a number; only FindColumn
  // tells the two apart.
  EXPECT_EQ(columns.GetColumnNumber(CString(u"Missing")), 0);
  // A sub-block of that name that is not a column is not found.
  CVOKInfoBlock* other = columns.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"Other"), -1);
  // Makes sure the sub-block exists, so that the null below means it was rejected for its type.
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(columns.FindColumn(CString(u"Other")), nullptr);
}

TEST_F(ReportCSVTest, DefinitionsThatCannotGiveColumns) {
  // A header or save line that is absent is fine, as the first case shows, but one that is present
  // with nothing after "=" fails the whole read. The cell line is required and must not be empty.
  struct Case {
    const char16_t* lines;
    BOOL built;
  } cases[] = {
      {u"ColumnName=A\nColumnCellA=<%Name%>", TRUE},
      {u"ColumnName=\nColumnCell=<%Name%>", FALSE},             // no name
      {u"ColumnName=A", FALSE},                                 // no cell
      {u"ColumnName=A\nColumnCellA=", FALSE},                   // empty cell
      {u"ColumnName=A\nColumnCellA=x\nColumnHeaderA=", FALSE},  // empty header
      {u"ColumnName=A\nColumnCellA=x\nColumnSaveA=", FALSE},    // empty save setting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.lines).ToUtf8());
    // A new definition for each case, so no error carries over into the next check.
    CZIBVOKResourceFileData definition;
    Define(definition, c.lines);
    EXPECT_EQ(definition.ReadReportColumns(), c.built);
    if (!c.built) {
      EXPECT_TRUE(definition.IsLastError(kCsvTextMissing, VOK_CODETYPE_FRAMEWORK));
    }
  }
  // A definition without a folder or name gives no path.
  CZIBVOKResourceFileData definition;
  Define(definition, u"Filename=a.csv");
  EXPECT_FALSE(definition.SetReportPath(&definition, FALSE));
  EXPECT_TRUE(definition.IsLastError(kCsvTextMissing, VOK_CODETYPE_FRAMEWORK));
  // A definition that is no report definition is refused by the action.
  CZAVOKReportCSVCreate create;
  CVOKInfoBlock other;
  EXPECT_FALSE(create.Execute(&other));
}

// Names found on disk are literal from the search on: a file named with a
// placeholder reads back as it is named through the file block, its report
// row writes the name as it stands, and a store of it in the single share
// keeps the name as it stands.
TEST_F(ReportCSVTest, FilesNamedWithPlaceholdersAreFoundReportedAndStoredAsNamed) {
  const std::u16string names[] = {u"a<%IDNumber%>.txt", u"b<%ConfigFilename%>.txt"};
  for (const std::u16string& name : names) {
    PutFile(DriveCPath(m_root.Path(), "mail/" + CString(name).ToUtf8()), "content");
  }
  CVOKFileSystem files;
  CZIBVOKFilesAssociated found;
  INT count = 0;
  ASSERT_TRUE(files.FolderSearchFiles(u"C:\\mail\\*.*", u"C:\\mail\\", &found, count));
  // Also guards the loop below, which uses count as the bound for the two elements of blocks.
  ASSERT_EQ(count, 2);

  CZIBVOKResourceFileDataDelimited definition;
  Define(definition,
         u"ColumnName=Name\nColumnHeaderName=Name\nColumnCellName=<%FullName%>\n"
         u"ColumnName=Path\nColumnHeaderPath=Path\nColumnCellPath=<%FullPath%>");
  ASSERT_TRUE(definition.ReadReportColumns()) << Codes(definition);
  // The row list gets pointers to these blocks, so they are declared outside the loop that fills
  // them.
  CZIBVOKFile blocks[2];
  CVOKArrayPtr rows;
  for (INT i = 0; i < count; ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, found.GetAt(i));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->m_name.IsKindOf(RUNTIME_CLASS(CVOKStringLiteral)));
    // The record fills the block, not the other way round: the block starts empty and gives the
    // record's path and name afterwards.
    ASSERT_TRUE(record->SetFromInfoBlock(&blocks[i]));
    CVOKString path;
    ASSERT_TRUE(blocks[i].ReadNamedValue(u"FullPath", &path)) << Codes(blocks[i]);
    EXPECT_EQ(path.GetCString(), CString(u"C:\\mail\\") + record->m_name.GetCString());
    CVOKString fullName;
    ASSERT_TRUE(blocks[i].ReadNamedValue(u"FullName", &fullName)) << Codes(blocks[i]);
    EXPECT_EQ(fullName.GetCString(), record->m_name.GetCString());
    rows.AddPtr(&blocks[i]);
  }
  CVOKString text;
  ASSERT_TRUE(definition.GetReportColumns().WriteRowsCSV(&rows, text)) << Codes(definition.GetReportColumns());
  for (const std::u16string& name : names) {
    // Looks for each row anywhere in the text, so the test does not depend on the order in which
    // the search returns the files.
    EXPECT_NE(text.GetCString().view().find(u"\"" + name + u"\",\"C:\\mail\\" + name + u"\""),
              std::u16string_view::npos)
        << text.GetCString().ToUtf8();
  }

  // A store under such a name keeps the name as it stands.
  std::filesystem::create_directories(DriveCPath(m_root.Path(), "share"));
  CZIBVOKFileFolder share;
  share.SetFullPath(u"C:\\share\\");
  CZAVOKFileCopySingleShare store;
  // The preset name, not the source's "plain.txt", becomes the name of the stored file.
  store.SetPresetName(CString(names[1]));
  CZIBVOKFile attachment;
  attachment.SetFullPath(u"C:\\mail\\plain.txt");
  PutFile(DriveCPath(m_root.Path(), "mail/plain.txt"), "attached");
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&attachment);
  pair.SetDestination(&share);
  ASSERT_TRUE(store.Execute(&pair)) << Codes(store);
  CVOKString stored;
  ASSERT_TRUE(store.GetResultFile().ReadNamedValue(u"FullName", &stored));
  EXPECT_EQ(stored.GetCString(), CString(names[1]));
  const std::string where = store.GetResultFile().GetFullPath().GetCString().ToUtf8();
  // rfind from position 0 matches only at the start, so this is a prefix check: the file lands in
  // a "txt" folder below the share, under a path read from the result rather than assumed.
  ASSERT_EQ(where.rfind("C:\\share\\txt\\", 0), 0u) << where;
  // Drops "C:\" and turns the backslashes round, so "C:\share\txt\x" becomes "share/txt/x", the
  // form DriveCPath takes.
  std::string linux = where.substr(3);
  for (char& c : linux) c = c == '\\' ? '/' : c;
  EXPECT_EQ(GetFile(DriveCPath(m_root.Path(), linux)), "attached");
  // Checked on its own, because a successful store could still have recorded a missing text on the
  // way.
  EXPECT_FALSE(store.HasErrorCode(kCsvTextMissing));
}

}  // namespace
