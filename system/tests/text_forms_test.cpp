// Scrambled text files and comma-separated records: what is written reads
// back equal, and what does not parse is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/files/csv_text.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/tests/file_test_support.h"
#include "config/files/text_scramble.h"

namespace {

namespace fs = std::filesystem;

class TextFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    fs::create_directories(m_root.Path() + "/drive_c");
  }
  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  platform::ScopedMachineRoot m_root;
};

TEST_F(TextFormsTest, ScrambledTextFilesReadBackAndHideTheirText) {
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\conf\\secret.txt");
  const CVOKString text(u"Line one, caf\u00E9\r\nLine two \u2713");
  ASSERT_TRUE(files.FileWriteTextScrambled(&file, text));
  const std::string bytes = GetFile(Linux("conf/secret.txt"));
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("\x00\x00\xBC\xEE\xBB", 5));
  EXPECT_EQ(bytes.find("Line"), std::string::npos);

  CVOKString back;
  ASSERT_TRUE(files.FileReadTextScrambled(&file, back));
  EXPECT_EQ(back.GetCString(), text.GetCString());
  CVOKArrayString lines;
  ASSERT_TRUE(files.FileReadLinesScrambled(&file, lines));
  ASSERT_EQ(lines.GetCount(), 2);
  EXPECT_EQ(lines.GetAt(1).GetCString(), CString(u"Line two \u2713"));

  // The plain reader refuses the scrambled file; the scrambled reader takes
  // plain files too.
  CVOKFileSystem plain;
  EXPECT_FALSE(plain.FileReadText(&file, back));
  EXPECT_TRUE(plain.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
  CZIBVOKFile other;
  other.SetFullPath(u"C:\\conf\\plain.txt");
  ASSERT_TRUE(files.FileWriteText(&other, CVOKString(u"plain text"), FALSE));
  ASSERT_TRUE(files.FileReadTextScrambled(&other, back));
  EXPECT_EQ(back.GetCString(), CString(u"plain text"));

  // A scrambled file whose content is no UTF-8 fails.
  PutFile(Linux("conf/bad.txt"), std::string("\x00\x00\xBC\xEE\xBB", 5) + "\xFF\x01\x02");
  CZIBVOKFile bad;
  bad.SetFullPath(u"C:\\conf\\bad.txt");
  CVOKBinary raw;
  raw.SetData(reinterpret_cast<const BYTE*>("\x00\x00\xBC\xEE\xBB"), 5);
  CVOKString scrambledBack;
  EXPECT_TRUE(DescrambleText(raw, scrambledBack));  // the signature alone is the empty text
  CVOKBinary made;
  ASSERT_TRUE(ScrambleText(CVOKString(u"\u00FF\u00FF"), made));
  made.GetData()[5] ^= 0x40;  // breaks the UTF-8 sequence
  EXPECT_FALSE(DescrambleText(made, scrambledBack));
  CVOKFileSystem broken;
  PutFile(Linux("conf/bad.txt"), std::string(reinterpret_cast<const char*>(made.GetData()), made.GetSize()));
  EXPECT_FALSE(broken.FileReadTextScrambled(&bad, back));
  EXPECT_TRUE(broken.IsLastError(VOK_ERROR_NULL_OBJECT, VOK_CODETYPE_FRAMEWORK));
}

// The texts of the fields read.
std::vector<std::vector<CString>> RecordTexts(const std::vector<VOKCSVRecord>& records) {
  std::vector<std::vector<CString>> texts;
  for (const VOKCSVRecord& record : records) {
    texts.emplace_back();
    for (const CVOKStringLiteral& field : record) texts.back().push_back(field.GetCString());
  }
  return texts;
}

TEST(CSVTextTest, FieldsWithCommasQuotesAndLineBreaksRoundTrip) {
  const std::vector<std::vector<CString>> records = {
      {CString(u"plain"), CString(u"with, comma"), CString(u"say \"hi\""), CString(u"two\r\nlines")},
      {CString(u""), CString(u"\""), CString(u"line\nfeed"), CString(u"caf\u00E9")},
      {CString(u"one")},
  };
  CString text;
  for (const auto& record : records) text += CSVWriteRecord(record, CString(u"\r\n"));
  EXPECT_EQ(CSVQuoteField(CString(u"say \"hi\"")), CString(u"\"say \"\"hi\"\"\""));
  std::vector<VOKCSVRecord> back;
  ASSERT_TRUE(CSVReadRecords(text, back));
  EXPECT_EQ(RecordTexts(back), records);

  // Plain fields, LF line ends and a last record without one.
  ASSERT_TRUE(CSVReadRecords(CString(u"a,b\nc,\"d\"\"\"\n,e"), back));
  EXPECT_EQ(RecordTexts(back),
            (std::vector<std::vector<CString>>{
                {CString(u"a"), CString(u"b")}, {CString(u"c"), CString(u"d\"")}, {CString(), CString(u"e")}}));

  const char16_t* malformed[] = {u"\"never closed", u"a\"b", u"\"x\"y", u"a\rb"};
  for (const char16_t* bad : malformed) EXPECT_FALSE(CSVReadRecords(CString(bad), back)) << CString(bad).ToUtf8();
}

// A value read from CSV text is outside data: a placeholder in it stays text
// wherever the value goes, and it is written back as it stands.
TEST(CSVTextTest, AValueHoldingAPlaceholderIsReadAndWrittenAsItStands) {
  InitInfoBlockLibrary();
  const CString text(u"\"<%IDNumber%>\",<%ConfigFilename%>\r\n");
  std::vector<VOKCSVRecord> records;
  ASSERT_TRUE(CSVReadRecords(text, records));
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), 2u);
  CVOKInfoBlock block(13000123);
  block.SetConfigID(7);
  for (const CVOKStringLiteral& field : records[0]) {
    EXPECT_EQ(field.GetRuntimeClass(), RUNTIME_CLASS(CVOKStringLiteral));
    // Kept as a block's value and read by name, it is not expanded.
    block.RemoveDataItem(u"Value");
    block.AddDataItemCopy(&field, u"Value", CVOKInfoBlock::kItemNotSaved);
    CVOKString read;
    ASSERT_TRUE(block.ReadNamedValue(u"Value", &read));
    EXPECT_EQ(read.GetCString(), field.GetCString());
  }
  EXPECT_EQ(records[0][0].GetCString(), CString(u"<%IDNumber%>"));
  EXPECT_EQ(CSVWriteRecord(records[0], CString(u"\r\n")), CString(u"\"<%IDNumber%>\",\"<%ConfigFilename%>\"\r\n"));
  // The same text as a value of the system's own would be expanded.
  const CVOKString own(u"<%IDNumber%>");
  EXPECT_TRUE(VOKIsExpandableText(&own));
  EXPECT_FALSE(VOKIsExpandableText(&records[0][0]));
}

}  // namespace

namespace {

// Lines are written joined by CR LF, with none after the last; an empty line
// keeps its place, and the append flag adds the lines on a line of their
// own after what the file holds.
TEST_F(TextFormsTest, LinesAreWrittenJoinedByCarriageReturnLineFeed) {
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\out\\lines.txt");
  fs::create_directories(Linux("out"));
  CVOKArrayString lines;
  lines.Add(u"first");
  lines.Add(u"");
  lines.Add(u"third \u2713");
  ASSERT_TRUE(files.WriteLinesToFile(&file, lines, FALSE)) << files.GetErrorCount();
  CVOKString back;
  ASSERT_TRUE(files.FileReadText(&file, back));
  EXPECT_EQ(back.GetCString(), CString(u"first\r\n\r\nthird \u2713"));

  CVOKArrayString more;
  more.Add(u"+");
  ASSERT_TRUE(files.WriteLinesToFile(&file, more, TRUE));
  ASSERT_TRUE(files.FileReadText(&file, back));
  EXPECT_EQ(back.GetCString().ToUtf8(), CString(u"first\r\n\r\nthird \u2713\r\n+").ToUtf8());

  CVOKArrayString none;
  ASSERT_TRUE(files.WriteLinesToFile(&file, none, FALSE));
  ASSERT_TRUE(files.FileReadText(&file, back));
  EXPECT_TRUE(back.IsEmpty());
}

}  // namespace
