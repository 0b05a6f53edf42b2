// Delimited files: the read action fills the columns and rows from the file
// or from lines given to it, and a report file's embedded table reads the
// report's own file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "system/resources/resources.h"
#include "system/tests/file_test_support.h"

namespace {

using Texts = std::vector<std::u16string>;

// Checks that the delimited read action takes a table's column names from the first line and its
// rows from the lines after it. The lines are either handed to the action or read from a file
// placed under the fixture's machine root. The two helpers flatten the framework's arrays into
// standard vectors, so one comparison covers a whole table and a failure prints its contents. The
// last test reads through a table embedded in a report block, which takes its path from that
// block.
Texts TextsOf(const CVOKArrayString& array) {
  Texts out;
  for (INT i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i).GetCString().str());
  return out;
}

// Keeps the table's own order, so index i here is the row that the table answers under the name
// "Row" followed by i.
std::vector<Texts> RowsOf(CZIBVOKDelimitedFile& table) {
  std::vector<Texts> rows;
  for (INT i = 0; i < table.GetRows().GetCount(); ++i) rows.push_back(TextsOf(*table.GetRows().GetObject(i)));
  return rows;
}

// The test framework builds a new fixture for each test, so each test has its own machine root and
// must write the files it reads.
class DelimitedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }

  // Reads the lines through the action into a fresh table.
  BOOL ReadLines(CZIBVOKDelimitedFile& table, const Texts& lines) {
    // The action is local to the call, so lines and errors from an earlier case cannot carry over
    // into the next one.
    CZAVOKDelimitedFileRead read;
    for (const auto& line : lines) read.GetLines().Add(CVOKString(CString(line)));
    return read.Execute(&table);
  }

  // Paths on drive C resolve below this root: "Data/table.csv" written through DriveCPath is what
  // a block finds as C:\Data\table.csv.
  platform::ScopedMachineRoot m_root;
};

TEST_F(DelimitedFileTest, GivenLinesFillColumnsAndRows) {
  struct Case {
    const char* what;
    Texts lines;
    const char16_t* delimit;
    const char16_t* comment;
    BOOL quotes;
    Texts columns;
    std::vector<Texts> rows;
  };
  // A row is kept only when its field count equals the column count. With columns A and B, "only"
  // gives one field and "1;2;3" gives three, so both are dropped, while "# note;x" would split
  // into two and is dropped as a comment. With quotes unchecked, "a,b",7 splits into three fields
  // and leaves no row. The line "r,z" stays because the whole comment text "Rem" has to match, not
  // just its first letter.
  const std::vector<Case> cases = {
      {"plain rows", {u"A,B", u"1,2", u"3,4"}, u",", u"", TRUE, {u"A", u"B"}, {{u"1", u"2"}, {u"3", u"4"}}},
      {"quoted fields keep the delimiter",
       {u"\"Name\",\"Size\"", u"\"a,b\",\"7\""},
       u",",
       u"",
       TRUE,
       {u"Name", u"Size"},
       {{u"a,b", u"7"}}},
      {"quotes not checked", {u"A,B", u"\"a,b\",7"}, u",", u"", FALSE, {u"A", u"B"}, {}},
      {"empty, comment and short lines passed over",
       {u"A;B", u"", u"# note;x", u"#2;y", u"only", u"1;2;3", u"5;6"},
       u";",
       u"#",
       TRUE,
       {u"A", u"B"},
       {{u"5", u"6"}}},
      {"comment characters ignore case",
       {u"A,B", u"REM,x", u"rem,y", u"r,z"},
       u",",
       u"Rem",
       TRUE,
       {u"A", u"B"},
       {{u"r", u"z"}}},
      {"a header only", {u"A,B,C"}, u",", u"", TRUE, {u"A", u"B", u"C"}, {}},
      {"a longer delimiter", {u"A::B", u"x::y"}, u"::", u"", TRUE, {u"A", u"B"}, {{u"x", u"y"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CZIBVOKDelimitedFile table;
    table.SetDelimitCharacters(CString(c.delimit));
    table.SetCommentCharacters(CString(c.comment));
    table.SetCheckForQuotes(c.quotes);
    // A read that yields no rows still succeeds, as the header-only case shows, so the result
    // alone does not tell whether rows were found. A failure here ends the whole test, not just
    // this case.
    ASSERT_TRUE(ReadLines(table, c.lines));
    EXPECT_EQ(TextsOf(table.GetColumns()), c.columns);
    EXPECT_EQ(RowsOf(table), c.rows);
  }
}

TEST_F(DelimitedFileTest, ReadsTheFileOnceAndAnswersRowsByNumber) {
  // The file starts with the UTF-8 byte order mark, which must not end up in the first column's
  // name. The hex escape ends at the N; a name starting with A to F would be swallowed into it.
  PutFile(DriveCPath(m_root.Path(), "Data/table.csv"), "\xEF\xBB\xBFName,Size\r\nalpha,1\r\nbeta,2\r\n");
  CZIBVOKDelimitedFile table;
  table.SetFullPath(u"C:\\Data\\table.csv");
  CZAVOKDelimitedFileRead read;
  ASSERT_TRUE(read.Execute(&table));
  EXPECT_EQ(TextsOf(table.GetColumns()), (Texts{u"Name", u"Size"}));
  EXPECT_EQ(RowsOf(table), (std::vector<Texts>{{u"alpha", u"1"}, {u"beta", u"2"}}));

  // A table that holds rows is not read again.
  PutFile(DriveCPath(m_root.Path(), "Data/table.csv"), "Name,Size\r\ngamma,3\r\n");
  ASSERT_TRUE(read.Execute(&table));
  // Reading again would give 1 row if the old rows were replaced, or 3 if the new one were
  // appended.
  EXPECT_EQ(table.GetRows().GetCount(), 2);

  CVOKArrayString row;
  // Row numbers count from zero and leave out the header, so Row1 is the second data line. The
  // lookup below shows that the name ignores case.
  ASSERT_TRUE(table.ReadNamedValue(u"Row1", &row));
  EXPECT_EQ(TextsOf(row), (Texts{u"beta", u"2"}));
  ASSERT_TRUE(table.ReadNamedValue(u"row0", &row));
  EXPECT_EQ(TextsOf(row), (Texts{u"alpha", u"1"}));
  // One number just past the end, one too large for 64 bits, and one name with no number at all.
  for (const char16_t* bad : {u"Row2", u"Row99999999999999999999", u"Row"}) {
    SCOPED_TRACE(std::string(bad, bad + std::char_traits<char16_t>::length(bad)));
    // Cleared on each pass, so the error counted below comes from this lookup and not from the one
    // before.
    table.ClearErrors();
    EXPECT_FALSE(table.ReadNamedValue(bad, &row));
    EXPECT_GT(table.GetErrorCount(), 0);
  }
}

TEST_F(DelimitedFileTest, MissingFileAndWrongInputFail) {
  CZAVOKDelimitedFileRead read;
  CZIBVOKDelimitedFile table;
  table.SetFullPath(u"C:\\Data\\none.csv");
  EXPECT_FALSE(read.Execute(&table));
  // The failure is reported on the action, and the table is left without rows.
  EXPECT_GT(read.GetErrorCount(), 0);
  EXPECT_EQ(table.GetRows().GetCount(), 0);

  CZIBVOKFile notTable;
  CZAVOKDelimitedFileRead other;
  EXPECT_FALSE(other.Execute(&notTable));
  EXPECT_TRUE(other.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // An empty file gives no columns and no rows.
  PutFile(DriveCPath(m_root.Path(), "Data/empty.csv"), "");
  CZIBVOKDelimitedFile empty;
  empty.SetFullPath(u"C:\\Data\\empty.csv");
  CZAVOKDelimitedFileRead third;
  EXPECT_TRUE(third.Execute(&empty));
  EXPECT_EQ(empty.GetColumns().GetCount(), 0);
}

// The embedded table of a delimited report file reads the report's file:
// its path is a placeholder naming the enclosing report block.
TEST_F(DelimitedFileTest, ReportFileTableReadsTheReportsFile) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  CZIBVOKResources resources;
  CVOKArrayString texts;
  texts.Add(CVOKString(u"15000001;;;text"));
  ASSERT_TRUE(resources.SetResourceLines(texts));
  // The application and the scope each take a pointer to the object declared before them.
  // Destruction runs in reverse order, so this order keeps each object alive for as long as it is
  // used.
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  PutFile(DriveCPath(m_root.Path(), "Reports/columns.csv"), "Column,Header\r\nAttName,Name\r\n");
  CZIBVOKResourceFileDataDelimited report;
  report.SetFullPath(u"C:\\Reports\\columns.csv");
  // A reference into the report block, valid only while the report lives. The test gives this
  // table no path of its own; only the report's path is set.
  CZIBVOKDelimitedFile& table = report.GetDelimitedFile();
  CVOKString path;
  ASSERT_TRUE(table.ReadNamedValue(u"FullPath", &path)) << table.GetErrorCount();
  EXPECT_EQ(path.GetCString(), CString(u"C:\\Reports\\columns.csv"));
  CZAVOKDelimitedFileRead read;
  ASSERT_TRUE(read.Execute(&table)) << read.GetErrorCount();
  EXPECT_EQ(TextsOf(table.GetColumns()), (Texts{u"Column", u"Header"}));
  EXPECT_EQ(RowsOf(table), (std::vector<Texts>{{u"AttName", u"Name"}}));
}

}  // namespace
