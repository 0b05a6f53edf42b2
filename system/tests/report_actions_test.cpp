// The report actions: a data object and a report definition give a CSV
// report (header, "\n", one line per row, each value quoted and literal,
// formula-like cells marked for spreadsheets) or an HTML report from the
// definition as template (values escaped), written as UTF-8 or UTF-16 behind
// their marks; the report's file name stays one name in its folder; wrong
// inputs and missing settings fail with their codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/block_rules.h"
#include "system/files/csv_text.h"
#include "config/files/file_blocks.h"
#include "system/files/report_actions.h"
#include "system/files/report_columns.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resource_format.h"
#include "system/tests/file_test_support.h"
#include "system/tests/shipped_resources_fixture.h"

namespace {

// Runs the report actions on a source block and a definition, then checks the written bytes, the
// formatted text, the log lines and the error codes. A definition is a list of lines, some of them
// settings such as "Rows=Rows", whose right side names an item of the source. CZAVOKReportCreate
// leaves the text and the full path in the definition, and CZAVOKReportWrite also writes the file.
// Paths on C: land below the fixture's root, where DriveCPath finds them.
constexpr DWORD kGeneralFailure = 16000115;
// Reported for a setting that is absent, empty or leads to nothing, and for a file name that is
// refused as empty.
constexpr DWORD kTextMissing = 16000148;

// One row: a name and a note from outside.
class CReportRecord : public CVOKObjectWithValues {
  // Goes together with IMPLEMENT_DYNCREATE below; the pair lets a record be created from its
  // runtime class.
  DECLARE_DYNCREATE(CReportRecord)

 public:
  void GetValueNames(CVOKArrayString& names) const override {
    names.Add(u"Name");
    names.Add(u"Note");
  }
  // Hands out the member itself, not a copy. The const_cast is needed because the method is const
  // but returns a pointer through which the value can be changed. An unknown name gives null.
  CVOKObject* GetValue(const CString& name) const override {
    auto* self = const_cast<CReportRecord*>(this);
    if (name.CompareNoCase(CString(u"Name")) == 0) return &self->m_name;
    if (name.CompareNoCase(CString(u"Note")) == 0) return &self->m_note;
    return nullptr;
  }
  CVOKString m_name;
  CVOKString m_note;
};
IMPLEMENT_DYNCREATE(CReportRecord, CVOKObjectWithValues)

class CReportRecords : public CVOKArrayObjectWithValuesOf<CReportRecord> {};

// The data of a report: its columns ("Columns") and rows ("Rows").
class CReportData : public CVOKInfoBlock {
 public:
  CReportData() {
    // The names given here are what a definition refers to: "Columns=Columns" finds this sub-block
    // and "Rows=Rows" the array added next.
    AddSubBlock(&m_columns, kItemNotSaved, CString(u"Columns"));
    AddDataItem(&m_rows, CVOKString(u"Rows"), kItemNotSaved);
    AddDataItem(&m_title, CVOKString(u"Title"), kItemNotSaved);
    // The third argument is the cell's template, which is filled in from each row, so "<%Name%>"
    // becomes the row's Name value.
    m_columns.AddColumn(CString(u"Name"), CString(u"Name"), CString(u"<%Name%>"), CString(), TRUE, FALSE);
    m_columns.AddColumn(CString(u"Note"), CString(u"Note"), CString(u"<%Note%>"), CString(), TRUE, FALSE);
  }
  void AddRow(const char16_t* name, const char16_t* note) {
    // AddNew returns a base pointer. The cast holds because the array is declared for
    // CReportRecord, and the array keeps the row.
    auto* row = static_cast<CReportRecord*>(m_rows.AddNew());
    row->m_name = CVOKString(CString(name));
    row->m_note = CVOKString(CString(note));
  }
  CZIBVOKReportColumns m_columns;
  CReportRecords m_rows;
  CVOKString m_title;
};

// Keeps the log lines its children write.
class CLogKeeper : public CVOKInfoBlock {
 public:
  BOOL WriteEventLog(CVOKEventLogItem* item) override {
    // Copies the fields out at once, so nothing depends on the item after the call. The three
    // lists grow together, and one index means the same log line in each.
    types.push_back(item->m_type.GetValue());
    texts.push_back(item->m_text.GetCString().ToUtf8());
    extras.push_back(item->m_extraData.GetCString().ToUtf8());
    return TRUE;
  }
  std::vector<DWORD> types;
  std::vector<std::string> texts;
  std::vector<std::string> extras;
};

class ReportActionsTest : public ShippedResourcesTest {
 protected:
  // Replaces the definition's lines with the parts between line feeds. For "a\nb" the first part
  // ends at 1 and the next starts at 2; no further line feed is found, so end becomes 3 and start
  // 4, which ends the loop. An empty part in the middle is kept as an empty line.
  static void Define(CZIBVOKResourceFileData& definition, const std::u16string& lines) {
    CVOKArrayString& data = definition.GetResourceFileData();
    data.Clear();
    size_t start = 0;
    while (start < lines.size()) {
      size_t end = lines.find(u'\n', start);
      if (end == std::u16string::npos) end = lines.size();
      data.Add(CString(lines.substr(start, end - start).c_str()));
      start = end + 1;
    }
  }
  // Joins the recorded codes for failure messages, so that a failed run shows its reason.
  static std::string Codes(const CVOKInfoBlock& block) {
    std::string codes;
    for (INT i = 0; i < block.GetErrorCount(); ++i) codes += std::to_string(block.GetError(i)->GetCode()) + " ";
    return codes;
  }

  CReportData m_data;
};

TEST_F(ReportActionsTest, ACSVReportReadsBackAsItsRowsWithEveryValueLiteral) {
  // Each row tests a different danger: a comma and a formula, quotes with a line break and text
  // that looks like a placeholder, a leading minus and a leading apostrophe.
  m_data.AddRow(u"a,b", u"=1+2");
  m_data.AddRow(u"say \"hi\"\nthere", u"<%Name%>");
  m_data.AddRow(u"-5", u"'quoted");
  CZIBVOKResourceFileDataDelimited definition;
  Define(definition, u"FolderPath=C:\\Reports\nFilename=Rows.csv\nColumns=Columns\nRows=Rows");
  CZAVOKReportWrite write;
  ASSERT_TRUE(write.RunWithSourceAndDestination(&m_data, &definition)) << Codes(write);
  EXPECT_EQ(definition.GetFullPath().GetCString(), CString(u"C:\\Reports\\Rows.csv"));
  const std::string bytes = GetFile(DriveCPath(m_root.Path(), "Reports/Rows.csv"));
  // The bytes start with the UTF-8 mark. Quotes inside a value are doubled, and a leading "=", "-"
  // or apostrophe gets an extra apostrophe in front. Marking the apostrophe too keeps the step
  // reversible: "''quoted" can only have come from "'quoted".
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF\"Name\",\"Note\"\n\"a,b\",\"'=1+2\"\n\"say \"\"hi\"\"\nthere\",\"<%Name%>\"\n"
            "\"'-5\",\"''quoted\"\n");
  std::vector<VOKCSVRecord> records;
  // substr(3) drops the three bytes of the mark, which would otherwise stand before the first
  // quote.
  ASSERT_TRUE(CSVReadRecords(CString::FromUtf8(bytes.substr(3)), records));
  // One header and three rows. The line break inside the quoted value must not start a fifth
  // record.
  ASSERT_EQ(records.size(), 4u);
  const char16_t* expected[3][2] = {{u"a,b", u"=1+2"}, {u"say \"hi\"\nthere", u"<%Name%>"}, {u"-5", u"'quoted"}};
  for (size_t r = 0; r < 3; ++r) {
    for (size_t c = 0; c < 2; ++c) {
      // r + 1 skips the header. CSVReportCellValue takes the added apostrophe off again, so
      // "'=1+2" compares equal to "=1+2".
      EXPECT_EQ(CSVReportCellValue(records[r + 1][c].GetCString()), CString(expected[r][c])) << r << "," << c;
    }
  }

  // A report without rows has the header line and its line end; a built
  // text is kept by the definition and written again as it is.
  CReportData empty;
  CZIBVOKResourceFileDataDelimited none;
  Define(none, u"FolderPath=C:\\Reports\nFilename=None.csv\nColumns=Columns\nRows=Rows");
  ASSERT_TRUE(write.RunWithSourceAndDestination(&empty, &none)) << Codes(write);
  EXPECT_EQ(GetFile(DriveCPath(m_root.Path(), "Reports/None.csv")), "\xEF\xBB\xBF\"Name\",\"Note\"\n");
  // Added after the text was built, so the row must not show up: the second run writes the text
  // kept in the definition. Fresh data needs a fresh definition.
  empty.AddRow(u"late", u"");
  ASSERT_TRUE(write.RunWithSourceAndDestination(&empty, &none));
  EXPECT_EQ(GetFile(DriveCPath(m_root.Path(), "Reports/None.csv")), "\xEF\xBB\xBF\"Name\",\"Note\"\n");
}

TEST_F(ReportActionsTest, AnyOtherDefinitionIsATemplateWrittenAsUTF16) {
  m_data.m_title = CVOKString(CString(u"<b>Q&A</b>"));
  CZIBVOKResourceFileData definition;
  // The first line is the template and the other two are settings. The file name does not end in
  // ".csv", so neither columns nor rows are needed.
  Define(definition, u"<html><body><p><%Title%></p></body></html>\nFolderPath=C:\\Reports\nFilename=Page.htm");
  CZAVOKReportCreate create;
  ASSERT_TRUE(create.RunWithSourceAndDestination(&m_data, &definition)) << Codes(create);
  const CString text = definition.GetResourceTextFormatted().GetCString();
  EXPECT_NE(text.Find(u"<p>&lt;b&gt;Q&amp;A&lt;/b&gt;</p>"), -1) << text.ToUtf8();
  EXPECT_FALSE(std::filesystem::exists(DriveCPath(m_root.Path(), "Reports/Page.htm"))) << "create writes nothing";
  CZAVOKReportWrite write;
  ASSERT_TRUE(write.RunWithSourceAndDestination(&m_data, &definition)) << Codes(write);
  const std::string bytes = GetFile(DriveCPath(m_root.Path(), "Reports/Page.htm"));
  // Makes sure the four bytes compared next exist.
  ASSERT_GE(bytes.size(), 4u);
  // The UTF-16 little-endian mark FF FE, then "<" as 3C 00. The length 4 is passed because the
  // string would otherwise end before its zero byte.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
}

// Values are escaped in every report written as HTML: a file ending ".htm"
// or ".html", whatever its template holds, or a template holding "<html".
// Only a name ending ".csv" is a CSV report.
TEST_F(ReportActionsTest, EveryHtmlReportEscapesItsValuesAndOnlyADotCsvNameIsCSV) {
  m_data.m_title = CVOKString(CString(u"<b>Q&A</b>"));
  struct Case {
    const char16_t* lines;
    const char16_t* expected;
  };
  // The title holds markup in every case, so the expected text shows whether it was escaped.
  // "Pagehtml" and "Notescsv" have the letters but no dot, and therefore count as neither HTML nor
  // CSV.
  const Case cases[] = {
      {u"<p><%Title%></p>\nFolderPath=C:\\Reports\nFilename=Page.html", u"<p>&lt;b&gt;Q&amp;A&lt;/b&gt;</p>"},
      {u"<p><%Title%></p>\nFolderPath=C:\\Reports\nFilename=Page.HTM", u"<p>&lt;b&gt;Q&amp;A&lt;/b&gt;</p>"},
      {u"<HTML><%Title%></HTML>\nFolderPath=C:\\Reports\nFilename=Page.txt",
       u"<HTML>&lt;b&gt;Q&amp;A&lt;/b&gt;</HTML>"},
      {u"<p><%Title%></p>\nFolderPath=C:\\Reports\nFilename=Page.txt", u"<p><b>Q&A</b></p>"},
      {u"<p><%Title%></p>\nFolderPath=C:\\Reports\nFilename=Pagehtml", u"<p><b>Q&A</b></p>"},
      // Not ".csv": a template, not columns and rows.
      {u"<p><%Title%></p>\nFolderPath=C:\\Reports\nFilename=Notescsv", u"<p><b>Q&A</b></p>"},
  };
  for (const Case& c : cases) {
    CZIBVOKResourceFileData definition;
    Define(definition, c.lines);
    CZAVOKReportCreate create;
    ASSERT_TRUE(create.RunWithSourceAndDestination(&m_data, &definition)) << Codes(create) << CString(c.lines).ToUtf8();
    const std::string text = definition.GetResourceTextFormatted().GetCString().ToUtf8();
    // rfind with position 0 matches only at the very start, so the text has to begin with the
    // expected part; whatever follows is not compared.
    EXPECT_EQ(text.rfind(CString(c.expected).ToUtf8(), 0), 0u) << CString(c.lines).ToUtf8() << "\n" << text;
  }
  // Asks the rule directly: either the path's ending or "<html" in the text is enough, both in any
  // letter case.
  EXPECT_TRUE(VOKIsHtmlTemplate(u"C:\\Reports\\a.Html", u""));
  EXPECT_TRUE(VOKIsHtmlTemplate(u"", u"x <hTml> y"));
  EXPECT_FALSE(VOKIsHtmlTemplate(u"C:\\Reports\\ahtm", u"<p>"));
  EXPECT_FALSE(VOKIsHtmlTemplate(u"", u""));
}

TEST_F(ReportActionsTest, OnlyTheFirstWriteOfAReportFileIsLoggedAndTheLineOpensTheReport) {
  CLogKeeper log;
  CZAVOKReportWrite write;
  // Log lines travel up the parent link, so the keeper receives what the action logs. It is
  // declared before the action and so outlives it.
  write.SetParentLink(&log);
  for (int round = 0; round < 2; ++round) {
    // A new definition each round makes the action build the report again; the only difference in
    // the second round is that the file already exists.
    CZIBVOKResourceFileDataDelimited definition;
    Define(definition, u"FolderPath=C:\\Reports\nFilename=Logged.csv\nColumns=Columns\nRows=Rows");
    ASSERT_TRUE(write.RunWithSourceAndDestination(&m_data, &definition)) << Codes(write);
  }
  ASSERT_EQ(log.types.size(), 1u);
  EXPECT_EQ(log.types[0], CVOKEventLogItem::kTypeReport);
  EXPECT_FALSE(log.texts[0].empty());
  EXPECT_NE(log.extras[0].find("Logged.csv"), std::string::npos) << log.extras[0];
}

// Two writers of one new report: the one whose write made the file logs
// it, the other does not, however their writes interleave.
TEST_F(ReportActionsTest, OfTwoWritersOfANewReportOnlyTheOneThatMadeItLogsIt) {
  constexpr int kRounds = 40;
  // One keeper per thread, so the unguarded vectors inside are never shared between the writers.
  CLogKeeper logs[2];
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w) {
    // w is captured by value because the loop changes it while the thread runs. The rest is
    // captured by reference and stays alive until the joins below.
    writers.emplace_back([&, w] {
      CReportData data;
      data.AddRow(u"Ann", u"one");
      CZAVOKReportWrite write;
      write.SetParentLink(&logs[w]);
      for (int round = 0; round < kRounds; ++round) {
        CZIBVOKResourceFileDataDelimited definition;
        // Both threads go through the same names, Race0.csv to Race39.csv, so each file is
        // contested once.
        const std::u16string name = CString::FromUtf8("Race" + std::to_string(round) + ".csv").str();
        Define(definition, u"FolderPath=C:\\Reports\nFilename=" + name + u"\nColumns=Columns\nRows=Rows");
        EXPECT_TRUE(write.RunWithSourceAndDestination(&data, &definition)) << Codes(write);
      }
      write.SetParentLink(nullptr);
    });
  }
  // Both threads must have finished before their logs are read.
  for (std::thread& writer : writers) writer.join();
  // Only the sum is fixed: 40 files give 40 lines, however the two writers share them. A lower sum
  // means a line was lost, a higher one that both claimed a file.
  EXPECT_EQ(logs[0].types.size() + logs[1].types.size(), static_cast<size_t>(kRounds));

  // The file write tells it: made, then found.
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(CString(u"C:\\Reports\\Told.txt"));
  ASSERT_TRUE(files.FileWriteText(&file, CVOKString(CString(u"a")), FALSE));
  // Tells about the last write alone: TRUE after the first write made the file, FALSE after the
  // second one found it.
  EXPECT_TRUE(files.GetLastWriteCreated());
  ASSERT_TRUE(files.FileWriteTextUTF8(&file, CVOKString(CString(u"b")), TRUE));
  EXPECT_FALSE(files.GetLastWriteCreated());
}

TEST_F(ReportActionsTest, TheFileNameStaysOneNameInTheReportFolder) {
  const struct {
    const char16_t* title;
    const char16_t* path;  // null: refused as empty
  } cases[] = {
      {u"..\\..\\evil", u"C:\\Reports\\.._.._evil.csv"},
      {u"a/b:c*d?e\"f<g>h|i", u"C:\\Reports\\a_b_c_d_e_f_g_h_i.csv"},
      {u"..", nullptr},
  };
  for (const auto& c : cases) {
    m_data.m_title = CVOKString(CString(c.title));
    CZIBVOKResourceFileDataDelimited definition;
    // The refused case gets no ".csv", so that the whole file name is just ".."; with an ending it
    // would be an ordinary name.
    Define(definition, std::u16string(u"FolderPath=C:\\Reports\nFilename=<%Title%>") +
                           (c.path != nullptr ? u".csv" : u"") + u"\nColumns=Columns\nRows=Rows");
    CZAVOKReportCreate create;
    // Kept in a variable because the expected outcome differs by case: a null path means the run
    // must fail.
    const BOOL done = create.RunWithSourceAndDestination(&m_data, &definition);
    if (c.path == nullptr) {
      EXPECT_FALSE(done);
      EXPECT_TRUE(create.HasErrorCode(kTextMissing)) << Codes(create);
    } else {
      ASSERT_TRUE(done) << Codes(create);
      EXPECT_EQ(definition.GetFullPath().GetCString(), CString(c.path));
    }
  }
}

TEST_F(ReportActionsTest, WrongInputsAndMissingSettingsFail) {
  // An absent setting, an empty one and an input name that leads nowhere give kTextMissing. A
  // setting that finds an object of the wrong kind, such as the title used as columns, gives
  // kGeneralFailure.
  const struct {
    const char16_t* lines;
    DWORD code;
  } cases[] = {
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nRows=Rows", kTextMissing},                    // no columns
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nColumns=\nRows=Rows", kTextMissing},          // empty columns
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nColumns=Title\nRows=Rows", kGeneralFailure},  // not columns
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nColumns=Columns", kTextMissing},              // no rows
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nColumns=Columns\nRows=Title", kGeneralFailure},
      {u"FolderPath=\nFilename=x.csv\nColumns=Columns\nRows=Rows", kTextMissing},  // no folder
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nInput=\nColumns=Columns\nRows=Rows", kTextMissing},
      {u"FolderPath=C:\\Reports\nFilename=x.csv\nInput=Nowhere\nColumns=Columns\nRows=Rows", kTextMissing},
  };
  for (const auto& c : cases) {
    CZIBVOKResourceFileDataDelimited definition;
    Define(definition, c.lines);
    // A new action for each case, so the code found can only come from this run.
    CZAVOKReportWrite write;
    EXPECT_FALSE(write.RunWithSourceAndDestination(&m_data, &definition)) << CString(c.lines).ToUtf8();
    EXPECT_TRUE(write.HasErrorCode(c.code)) << CString(c.lines).ToUtf8() << ": " << Codes(write);
  }
  // The destination must be a definition.
  CVOKInfoBlock other;
  CZAVOKReportWrite write;
  // A plain info block is no report definition, so the run is refused with the general code.
  EXPECT_FALSE(write.RunWithSourceAndDestination(&m_data, &other));
  EXPECT_TRUE(write.HasErrorCode(kGeneralFailure));
  // Checked after all the cases, because each of them names x.csv: a failed run must not leave a
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(DriveCPath(m_root.Path(), "Reports/x.csv")));
}

}  // namespace
