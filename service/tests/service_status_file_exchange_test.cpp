// The receiving side of a file exchange: the folder each report type writes
// into, the received-files writer (time rule, bounds, names that would leave
// their folder) and the manifest that guards the suite's own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "infoblock/errors/error_record.h"
#include "service/communications/file_exchange.h"
#include "service/tests/app_fixture.h"
#include "config/files/file_associated.h"
#include "config/filesystem/file_system.h"

namespace {

namespace fs = std::filesystem;
using service_tests::AppTest;
using service_tests::CTestApp;
using Folder = CZIBVOKFileFolderAssociated;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, so comparing with expected text also fails when the file was never written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file entry of the received data: its bytes appended to the data.
CZIBVOKFileAssociated* AddFile(Folder& folder, const char16_t* name, const std::string& bytes, CVOKBinary& data,
                               int second = 0) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, folder.GetFiles().AddNewAssociated());
  record->m_name = CVOKString(name);
  record->m_creationTime = CVOKTime(2024, 5, 1, 10, 0, 0);
  record->m_lastModified = CVOKTime(2024, 5, 1, 10, 0, second);
  // The offset is the data's size before the append, so this has to stand ahead of Append. In the
  // time rule test "fresh bytes" gets offset 0 and size 11, and the next entry, "replaces", offset
  // 11 and size 8.
  record->m_extraData.SetValue(static_cast<DWORD>(data.GetSize()));
  record->m_size.SetValue(bytes.size());
  data.Append(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  return record;
}

// Returns the new subfolder so that a call can put a file into it in the same expression.
Folder* AddFolder(Folder& parent, const char16_t* name) {
  auto* folder = DYNAMIC_DOWNCAST(Folder, parent.GetSubfolders().AddNew());
  folder->m_name = CVOKString(name);
  return folder;
}

// Gives 0 when nothing was recorded, so a call that fails without an error record does not pass
// for one with the expected code.
DWORD ExchangeLastCode(const CVOKErrors& errors) {
  const CZIBVOKError* error = errors.GetLastErrorRecord();
  return error == nullptr ? 0 : error->GetCode();
}

// Runs each test on a started application with an empty target folder. m_target and Target() name
// that same folder, once as a path of the host below drive_c and once as the Windows path the code
// under test takes; tests write through one and look through the other.
class FileExchangeTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallResources();
    InstallOutlook(0x000A0000, 0);
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    // A fatal failure here ends SetUp and keeps the test's body from running, but TearDown still
    // runs.
    ASSERT_TRUE(m_app->Startup());
    m_target = m_root.Path() + "/drive_c/target";
    fs::create_directories(m_target);
  }
  void TearDown() override {
    // The application was started on what the base fixture set up, so it goes first.
    m_app.reset();
    AppTest::TearDown();
  }
  // Ends in a backslash because the tests append names directly: Target() + u"older-here.txt" is
  // C:\target\older-here.txt.
  CString Target() const { return CString(u"C:\\target\\"); }

  std::unique_ptr<CTestApp> m_app;
  std::string m_target;
};

TEST_F(FileExchangeTest, EachReportTypeWritesIntoItsApplicationFolder) {
  struct Case {
    DWORD type;
    const char16_t* key;  // application folder; null for a failing type
    const char16_t* senderKey;
    const char16_t* relative;
    const char16_t* below;  // expected part below the folder
    DWORD error;
  };
  // Types 1, 2, 4 and 5 give the application folder itself. Type 6 adds the sender's key and the
  // relative path, and both must be present: with either one empty it fails with 16000128, the
  // same code as for types 3 and 7. Parts that climb out, name a drive or name a server fail with
  // 16000115.
  const Case cases[] = {
      {1, u"FolderPathHelp", u"", u"", u"", 0},
      {2, u"FolderPathProductFiles", u"", u"", u"", 0},
      {4, u"FolderPathExternal", u"", u"", u"", 0},
      {5, u"FolderPathResources", u"", u"", u"", 0},
      {6, u"FolderPathExternal", u"13000456SRVadmin", u"Config\\Sub\\", u"13000456SRVadmin\\Config\\Sub\\", 0},
      {6, nullptr, u"", u"Config", u"", 16000128},
      {6, nullptr, u"Key", u"", u"", 16000128},
      // Received names that would leave the external folder.
      {6, nullptr, u"..", u"Config", u"", 16000115},
      {6, nullptr, u"a\\..\\..", u"Config", u"", 16000115},
      {6, nullptr, u"Key", u"..\\..\\Windows", u"", 16000115},
      {6, nullptr, u"Key", u"C:\\Windows", u"", 16000115},
      {6, nullptr, u"Key", u"\\\\server\\share", u"", 16000115},
      {3, nullptr, u"", u"", u"", 16000128},
      {7, nullptr, u"", u"", u"", 16000128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    CVOKInfoBlock errors;
    // Starts with old text so that the failing cases show that the output is emptied and not just
    // left alone.
    CString out(u"stale");
    const BOOL ok = VOKFileExchangeTargetFolder(errors, c.type, c.senderKey, c.relative, out);
    if (c.key == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(out.IsEmpty());
      EXPECT_EQ(ExchangeLastCode(errors), c.error);
      continue;
    }
    ASSERT_TRUE(ok);
    CString folder;
    ASSERT_TRUE(GetAppFolderPath(c.key, folder));
    // The expected folder ends in a backslash also where nothing is added below it.
    EXPECT_EQ(out, VOKWithTrailingBackslash(folder) + c.below);
  }
}

// An entry replaces a local copy only when its last-write time is later: 30 against 10 is written,
// 30 against 50 or against 30 is not. An entry without a local copy needs no such comparison.
TEST_F(FileExchangeTest, ReceivedFilesAreWrittenWithTheirTimesUnlessTheLocalCopyIsAsNew) {
  CVOKBinary data;
  CZIBVOKFileFolderReport report;
  report.SetType(4);
  Folder& root = report.GetFileFolderData();
  AddFile(root, u"new.txt", "fresh bytes", data);
  AddFile(root, u"older-here.txt", "replaces", data, 30);
  AddFile(root, u"newer-here.txt", "must not land", data, 30);
  AddFile(root, u"same-time.txt", "must not land", data, 30);
  CZIBVOKFileAssociated* outside = AddFile(root, u"outside.txt", "x", data);
  outside->m_extraData.SetValue(1000000);  // bytes past the end
  CZIBVOKFileAssociated* huge = AddFile(root, u"huge.txt", "y", data);
  // The entry's offset is 46 (11 + 8 + 13 + 13 + 1). In 64 bits 46 plus this size wraps to 45,
  // which is below the 58 bytes the data ends up with, so a check of the plain sum would let it
  // through.
  huge->m_size.SetValue(~0ULL);  // offset plus size would wrap
  CZIBVOKFileAssociated* noTime = AddFile(root, u"no-time.txt", "z", data);
  // There is no local copy of this name, so it is the missing time alone that keeps the file from
  // being written.
  noTime->m_lastModified = CVOKTime();
  AddFile(*AddFolder(root, u"Sub"), u"deep.txt", "deep bytes", data);

  // Local copies with their times.
  CVOKFileSystem files;
  // The stream is a temporary that closes at the end of its statement, so the times are set after
  // the last write and stay as given. The first time passed is the last-write time that the rule
  // compares.
  const auto local = [&](const char16_t* name, int second) {
    std::ofstream(m_target + "/" + CString(name).ToUtf8()) << "local";
    CZIBVOKFile file;
    file.SetFullPath(Target() + name);
    ASSERT_TRUE(files.FileSetTimes(&file, CVOKTime(2024, 5, 1, 10, 0, second), CVOKTime()));
  };
  local(u"older-here.txt", 10);
  local(u"newer-here.txt", 50);
  local(u"same-time.txt", 30);

  CVOKInfoBlock errors;
  VOKReceivedFilesCount count;
  ASSERT_TRUE(VOKFileExchangeWriteReport(errors, data, &report, Target(), nullptr, count));
  EXPECT_EQ(ReadAll(m_target + "/new.txt"), "fresh bytes");
  EXPECT_EQ(ReadAll(m_target + "/older-here.txt"), "replaces");
  EXPECT_EQ(ReadAll(m_target + "/newer-here.txt"), "local");
  EXPECT_EQ(ReadAll(m_target + "/same-time.txt"), "local");
  EXPECT_EQ(ReadAll(m_target + "/Sub/deep.txt"), "deep bytes");
  EXPECT_FALSE(fs::exists(m_target + "/outside.txt"));
  EXPECT_FALSE(fs::exists(m_target + "/huge.txt"));
  EXPECT_FALSE(fs::exists(m_target + "/no-time.txt"));
  // The three are new.txt, older-here.txt and Sub/deep.txt, so files in subfolders count into the
  // same total.
  EXPECT_EQ(count.written, 3);
  EXPECT_EQ(count.skipped, 4);
  EXPECT_EQ(count.refused, 0);
  // The written file carries the entry's last-write time.
  CZIBVOKFile written;
  written.SetFullPath(Target() + u"older-here.txt");
  CVOKTime time;
  ASSERT_TRUE(files.FileGetLastModified(&written, time));
  EXPECT_EQ(time.GetSecondsUntil(CVOKTime(2024, 5, 1, 10, 0, 30)), 0);
}

// The target is a folder inside m_target, so that a name which climbs one level would land where
// the test can look for it. A bad file name costs only its own entry, while a bad subfolder name
// makes the call fail.
TEST_F(FileExchangeTest, NamesThatWouldLeaveTheFolderAreRefused) {
  fs::create_directories(m_target + "/inner");
  const CString inner = Target() + u"inner\\";
  // A file name must be one plain part. So a\b.txt is refused although it would stay below the
  // folder, C:escape.txt because it names a drive, and bad|name.txt for a character that Windows
  // does not allow in names.
  for (const char16_t* name :
       {u"..", u".", u"..\\escape.txt", u"a\\b.txt", u"../escape.txt", u"C:escape.txt", u"bad|name.txt"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    CVOKBinary data;
    Folder folder;
    AddFile(folder, name, "evil", data);
    CVOKInfoBlock errors;
    VOKReceivedFilesCount count;
    // The call still succeeds; the refusal shows only in the count.
    ASSERT_TRUE(VOKFileExchangeWriteReceivedFiles(errors, data, &folder, inner, nullptr, 4, CString(), count));
    EXPECT_EQ(count.refused, 1);
    EXPECT_EQ(count.written, 0);
  }
  EXPECT_FALSE(fs::exists(m_target + "/escape.txt"));
  EXPECT_FALSE(fs::exists(m_root.Path() + "/drive_c/escape.txt"));
  // A subfolder name that would leave the tree fails the whole report.
  for (const char16_t* name : {u"..", u"a\\..\\..", u"C:"}) {
    CVOKBinary data;
    CZIBVOKFileFolderReport report;
    report.SetType(4);
    // With inner as target, a subfolder named .. would put escape.txt straight into m_target,
    // which is checked after the loop.
    AddFile(*AddFolder(report.GetFileFolderData(), name), u"escape.txt", "evil", data);
    CVOKInfoBlock errors;
    VOKReceivedFilesCount count;
    EXPECT_FALSE(VOKFileExchangeWriteReport(errors, data, &report, inner, nullptr, count));
    EXPECT_EQ(ExchangeLastCode(errors), 16000115u);
  }
  EXPECT_FALSE(fs::exists(m_target + "/escape.txt"));
  // A missing folder or target fails.
  CVOKInfoBlock errors;
  VOKReceivedFilesCount count;
  EXPECT_FALSE(VOKFileExchangeWriteReceivedFiles(errors, CVOKBinary(), nullptr, inner, nullptr, 4, CString(), count));
  // The folder is valid here, so only the empty target can be what makes the call fail.
  Folder empty;
  EXPECT_FALSE(
      VOKFileExchangeWriteReceivedFiles(errors, CVOKBinary(), &empty, CString(), nullptr, 4, CString(), count));
}

// A file must match an entry in type, path and content. A file that does not is counted as refused
// and left out, and the report as a whole still succeeds.
TEST_F(FileExchangeTest, WithAManifestOnlyListedFilesWithTheirHashesAreWritten) {
  CVOKBinary data;
  CZIBVOKFileFolderReport report;
  report.SetType(5);
  Folder& root = report.GetFileFolderData();
  AddFile(root, u"listed.txt", "good bytes", data);
  AddFile(root, u"tampered.txt", "changed bytes", data);
  AddFile(root, u"unlisted.txt", "extra", data);
  AddFile(*AddFolder(root, u"Sub"), u"Deep.txt", "deep", data);
  CVOKFileExchangeManifest manifest;
  const auto add = [&](DWORD type, const char16_t* path, const std::string& bytes) {
    manifest.Add(type, path, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  };
  add(5, u"listed.txt", "good bytes");
  // Listed under the right type and path but for other bytes, so only the hash tells the received
  // file apart.
  add(5, u"tampered.txt", "original bytes");
  add(5, u"sub\\deep.txt", "deep");  // the path's case is ignored
  add(1, u"unlisted.txt", "extra");  // listed for another type only

  CVOKInfoBlock errors;
  VOKReceivedFilesCount count;
  ASSERT_TRUE(VOKFileExchangeWriteReport(errors, data, &report, Target(), &manifest, count));
  EXPECT_EQ(ReadAll(m_target + "/listed.txt"), "good bytes");
  EXPECT_EQ(ReadAll(m_target + "/Sub/Deep.txt"), "deep");
  EXPECT_FALSE(fs::exists(m_target + "/tampered.txt"));
  EXPECT_FALSE(fs::exists(m_target + "/unlisted.txt"));
  EXPECT_EQ(count.written, 2);
  EXPECT_EQ(count.refused, 2);
  // Types 4 and 6 go without a manifest, which is why the tests above can pass a null one with
  // type 4.
  EXPECT_TRUE(VOKFileExchangeTypeNeedsManifest(1));
  EXPECT_TRUE(VOKFileExchangeTypeNeedsManifest(2));
  EXPECT_TRUE(VOKFileExchangeTypeNeedsManifest(5));
  EXPECT_FALSE(VOKFileExchangeTypeNeedsManifest(4));
  EXPECT_FALSE(VOKFileExchangeTypeNeedsManifest(6));
}

TEST(FileExchangeManifestTest, TheTextFormRoundTripsAndRefusesWhatIsNotAnEntry) {
  CVOKFileExchangeManifest manifest;
  const std::string bytes = "resource text";
  manifest.Add(5, u"Resources\\0409 English\\Texts.txt", reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  // An empty file is a valid entry. It matches zero bytes and, as checked below, not a single byte
  // more.
  manifest.Add(2, u"Tool.exe", nullptr, 0);
  const std::u16string text = manifest.SaveToText();
  CVOKFileExchangeManifest read;
  ASSERT_TRUE(read.LoadFromText(text));
  EXPECT_EQ(read.GetCount(), 2u);
  // Saving again must give the same text, so loading loses nothing that the text form holds.
  EXPECT_EQ(read.SaveToText(), text);
  EXPECT_TRUE(read.Matches(5, u"resources\\0409 english\\texts.txt", reinterpret_cast<const BYTE*>(bytes.data()),
                           bytes.size()));
  EXPECT_TRUE(read.Matches(2, u"Tool.exe", nullptr, 0));
  EXPECT_FALSE(read.Matches(2, u"Tool.exe", reinterpret_cast<const BYTE*>("x"), 1));

  // Has the right length and only hex digits, so that each line below is bad for the one reason
  // noted beside it. The short and the long hash have 63 and 65 digits.
  const std::u16string hash(64, u'a');
  const std::u16string bad[] = {
      u"5|name.txt",                                    // no hash
      u"5|name.txt|" + hash.substr(1),                  // short hash
      u"5|name.txt|" + hash + u"0",                     // long hash
      u"5|name.txt|" + std::u16string(64, u'g'),        // not hex
      u"x|name.txt|" + hash,                            // no type
      u"|name.txt|" + hash,                             // empty type
      u"3|name.txt|" + hash,                            // a type without a folder
      u"5||" + hash,                                    // empty path
      u"5|..\\name.txt|" + hash,                        // leaves its folder
      u"5|C:\\name.txt|" + hash,                        // absolute
      u"5|\\\\server\\share\\x|" + hash,                // network path
      u"5|a\\\\b|" + hash,                              // empty part
      u"5|a|b|" + hash,                                 // separator in the path
      u"5|name.txt|" + hash + u"\n5|NAME.TXT|" + hash,  // listed twice
      u"99999999999|name.txt|" + hash,                  // type too long
  };
  for (const std::u16string& line : bad) {
    SCOPED_TRACE(CString(line).ToUtf8());
    CVOKFileExchangeManifest refused;
    // The entry from before and the good first line of the text must both be gone after a failed
    // load: it is all or nothing, and a refused text leaves an empty manifest.
    refused.Add(4, u"kept.txt", nullptr, 0);
    EXPECT_FALSE(refused.LoadFromText(u"4|fine.txt|" + hash + u"\n" + line + u"\n"));
    EXPECT_EQ(refused.GetCount(), 0u);
  }
  // Blank lines are passed over and are not bad entries, so a text without entries loads as an
  // empty manifest.
  CVOKFileExchangeManifest blank;
  EXPECT_TRUE(blank.LoadFromText(u"\n\n"));
  EXPECT_EQ(blank.GetCount(), 0u);
}

}  // namespace
