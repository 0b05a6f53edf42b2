// Info blocks in their configuration files: save and load with the stamps,
// the encodings a file may come in, unchanged files read once, refused
// blocks, two backup generations, unreadable files, deletion, and a save
// killed midway that leaves the old or the new file, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "config/xml/xml_document.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/block/infoblock.h"
#include "platform/afx/file.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/filesystem/file_system.h"

namespace {

class CFilePart : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CFilePart)

 public:
  CFilePart() : CVOKInfoBlock(13099102) { AddDataItem(&m_text, u"Text", kItemSaved); }
  CVOKString m_text;
};

class CFileRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CFileRoot)

 public:
  CFileRoot() : CVOKInfoBlock(13099101) {
    AddDataItem(&m_notes, u"Notes", kItemSaved);
    AddDataItem(&m_count, u"Count", kItemSaved);
    AddDataItem(&m_when, u"When", kItemSaved);
    AddDataItem(&m_list, u"List", kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CFilePart), 1);
  }
  CVOKString m_notes;
  mDWORD m_count;
  CVOKTime m_when;
  CVOKArrayString m_list;
};

class CExternalBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CExternalBlock)

 public:
  CExternalBlock() : CVOKInfoBlock(13099103) { AddDataItem(&m_path, u"ExternalConfigFileRelativePath", kItemSaved); }
  CVOKString m_path;
};

// A block whose configuration folder is set by the test.
class CFolderRoot : public CFileRoot {
 public:
  BOOL GetConfigFolderPath(CVOKString& out) override {
    out = m_folder;
    return TRUE;
  }
  CString m_folder;
};

IMPLEMENT_DYNCREATE(CFilePart, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CFileRoot, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CExternalBlock, CVOKInfoBlock)

class CFileTestRegistry : public IVOKClassRegistry {
 public:
  CFileTestRegistry() = default;
  CFileTestRegistry(const CFileTestRegistry&) = delete;
  CFileTestRegistry& operator=(const CFileTestRegistry&) = delete;
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == 13099102 ? RUNTIME_CLASS(CFilePart) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }

 private:
  CVOKScopedClassRegistry m_installed{this};
};

constexpr char16_t kPath[] = u"C:\\Config\\1309910100000003.dat";

class InfoBlockFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c/Config");
  }

  static std::string LinuxPath(const char16_t* path) {
    std::string linux;
    EXPECT_TRUE(platform::MapPath(path, linux));
    return linux;
  }
  static std::string ReadAll(const char16_t* path) {
    std::ifstream in(LinuxPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const char16_t* path, const std::string& bytes) {
    std::ofstream out(LinuxPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static void Fill(CFileRoot& root, const char16_t* notes) {
    root.SetName(u"Root");
    root.SetConfigID(3);
    root.m_notes = CString(notes);
    root.m_count.SetValue(4000000000u);
    root.m_when.SetDateTime(2023, 12, 31, 23, 59, 59);
    root.m_list.Add(u"a, b");
    root.m_list.Add(u"<c>");
  }
  static void MarkUserConfigured(CVOKInfoBlock& block) {
    const mBOOL yes(TRUE);
    block.SetDataItemValue(u"UserConfigured", &yes);
  }
  static BOOL IsSet(const CVOKInfoBlock& block, LPCWSTR name) {
    return static_cast<const mBOOL*>(block.GetDataItem(name))->GetValue();
  }

  platform::ScopedMachineRoot m_root;
  CFileTestRegistry m_registry;
  CVOKFileSystem m_files;
};

TEST_F(InfoBlockFilesTest, ABlockTreeRoundTripsThroughItsFile) {
  CFileRoot root;
  Fill(root, u"two\r\nlines & <tags>");
  auto* part = static_cast<CFilePart*>(root.CreateSubBlock(RUNTIME_CLASS(CFilePart), 1, u"Part", -1));
  part->m_text = CString(u"inner");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &root));

  const std::string bytes = ReadAll(kPath);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3, 42), "<?xml version = \"1.0\" standalone=\"yes\"?>\r\n");
  EXPECT_NE(bytes.find("\r\n<Root ID=\"13099101\">\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("<Notes>two*#&@lines & ^$!@tags&#%@</Notes>"), std::string::npos);
  EXPECT_NE(bytes.find("<ConfigComputer>"), std::string::npos);
  EXPECT_NE(bytes.find("<LastModifiedBy>"), std::string::npos);
  EXPECT_EQ(bytes.find("\n\n"), std::string::npos);

  CFileRoot back;
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &back)) << m_files.GetErrorCount();
  EXPECT_EQ(back.m_notes.GetCString().view(), u"two\nlines & <tags>");
  EXPECT_EQ(back.m_count.GetValue(), 4000000000u);
  CVOKString when;
  back.m_when.SaveToText(when);
  CVOKString expectedWhen;
  root.m_when.SaveToText(expectedWhen);
  EXPECT_EQ(when.GetCString().view(), expectedWhen.GetCString().view());
  ASSERT_EQ(back.m_list.GetCount(), 2);
  EXPECT_EQ(back.m_list.GetAt(1).GetCString().view(), u"<c>");
  EXPECT_EQ(back.GetConfigID(), 3u);
  ASSERT_EQ(back.GetSubBlockCount(), 1);
  EXPECT_EQ(back.GetSubBlockOfClassAt<CFilePart>(0)->m_text.GetCString().view(), u"inner");
  EXPECT_TRUE(IsSet(back, u"ConfigHasBeenRead"));
}

// A block saved to its configuration file makes the folder first when it
// is missing, by both ways of saving; a folder that cannot be made fails.
TEST_F(InfoBlockFilesTest, ASaveMakesTheMissingConfigurationFolder) {
  CFolderRoot block;
  Fill(block, u"made");
  block.m_folder = u"C:\\Fresh\\Deeper\\";
  ASSERT_TRUE(m_files.SaveBlockConfigFile(&block)) << m_files.GetErrorCount();
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/drive_c/Fresh/Deeper/1309910100000003.dat"));

  CFolderRoot second;
  Fill(second, u"second");
  second.m_folder = u"C:\\Other\\";
  ASSERT_TRUE(second.SaveConfig(FALSE)) << second.GetErrorCount();
  EXPECT_TRUE(std::filesystem::exists(m_root.Path() + "/drive_c/Other/1309910100000003.dat"));

  // A file stands where the folder must go.
  WriteAll(u"C:\\Config\\blocker", "x");
  CFolderRoot blocked;
  Fill(blocked, u"blocked");
  blocked.m_folder = u"C:\\Config\\blocker\\inner\\";
  CVOKFileSystem files;
  EXPECT_FALSE(files.SaveBlockConfigFile(&blocked));
  EXPECT_GT(files.GetErrorCount(), 0);
  CVOKFileSystem none;
  EXPECT_FALSE(none.SaveBlockConfigFile(nullptr));
}

TEST_F(InfoBlockFilesTest, FilesInOtherEncodingsRead) {
  const std::u16string text =
      u"<?xml version = \"1.0\" standalone=\"yes\"?>\r\n<R ID=\"13099101\">\r\n   <Notes>caf\u00e9</Notes>\r\n</R>";
  std::string utf16;
  for (const char16_t ch : text) {
    utf16.push_back(static_cast<char>(ch & 0xFF));
    utf16.push_back(static_cast<char>(ch >> 8));
  }
  std::string latin1;
  for (const char16_t ch : text) latin1.push_back(static_cast<char>(ch));
  const std::pair<const char*, std::string> files[] = {
      {"UTF-16 with its mark", "\xFF\xFE" + utf16},
      {"UTF-16 without a mark", utf16},
      {"ISO 8859-1", latin1},
      {"UTF-8 without a mark", CString(text).ToUtf8()},
  };
  for (const auto& [what, bytes] : files) {
    WriteAll(kPath, bytes);
    CFileRoot block;
    ASSERT_TRUE(m_files.LoadBlockFile(kPath, &block)) << what;
    EXPECT_EQ(block.m_notes.GetCString().view(), u"caf\u00e9") << what;
  }
}

TEST_F(InfoBlockFilesTest, AMissingFileLeavesTheBlockAndAnUnchangedFileIsReadOnce) {
  CFileRoot block;
  block.m_notes = CString(u"untouched");
  EXPECT_TRUE(m_files.LoadBlockFile(u"C:\\Config\\missing.dat", &block));
  EXPECT_TRUE(m_files.LoadBlockFile(u"C:\\NoFolder\\missing.dat", &block));
  EXPECT_EQ(block.m_notes.GetCString().view(), u"untouched");

  CFileRoot saved;
  Fill(saved, u"first");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &saved));
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &block));
  EXPECT_EQ(block.m_notes.GetCString().view(), u"first");
  block.m_notes = CString(u"changed in memory");
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &block));
  EXPECT_EQ(block.m_notes.GetCString().view(), u"changed in memory");  // not read again

  saved.m_notes = CString(u"second");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &saved));  // at once: within one clock tick
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &block));
  EXPECT_EQ(block.m_notes.GetCString().view(), u"second");
}

TEST_F(InfoBlockFilesTest, BlocksOfExternalFilesOrFromTheCacheAreNotSaved) {
  CExternalBlock external;
  EXPECT_FALSE(m_files.SaveBlockFile(kPath, &external));
  EXPECT_TRUE(m_files.HasErrorCode(VOK_ERROR_GENERAL));

  CFileRoot cached;
  const mBOOL yes(TRUE);
  cached.SetDataItemValue(u"ConfigReadCache", &yes);
  EXPECT_FALSE(m_files.SaveBlockFile(kPath, &cached));
  EXPECT_FALSE(m_files.SaveBlockFile(CString(), &cached));
  EXPECT_FALSE(std::filesystem::exists(LinuxPath(kPath)));
}

TEST_F(InfoBlockFilesTest, UserConfiguredSavesKeepTwoBackups) {
  CFileRoot block;
  Fill(block, u"v1");
  MarkUserConfigured(block);
  for (const char16_t* version : {u"v1", u"v2", u"v3"}) {
    block.m_notes = CString(version);
    ASSERT_TRUE(m_files.SaveBlockFile(kPath, &block));
  }
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {kPath, u"v3"},
      {u"C:\\Config\\1309910100000003-1.bak", u"v2"},
      {u"C:\\Config\\1309910100000003-2.bak", u"v1"},
  };
  for (const auto& [path, notes] : expected) {
    CFileRoot read;
    ASSERT_TRUE(m_files.LoadBlockFile(path, &read));
    EXPECT_EQ(read.m_notes.GetCString().view(), std::u16string_view(notes));
  }

  // A block that is not user-configured keeps no backups.
  std::filesystem::remove(LinuxPath(u"C:\\Config\\1309910100000003-2.bak"));
  CFileRoot plain;
  Fill(plain, u"plain");
  plain.SetReplacesConfigFile(TRUE);
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &plain));
  EXPECT_FALSE(std::filesystem::exists(LinuxPath(u"C:\\Config\\1309910100000003-2.bak")));
}

// A configuration file that does not read is refused, whatever the reason:
// the read fails, the block keeps what it held, the file stays as it was
// found, and the failure's last record (the one a service log shows first)
// names the file in quotes after the system's own text; the record of the
// reason is there too.
TEST_F(InfoBlockFilesTest, AFileThatDoesNotReadIsAnErrorNamingItAndChangesNothing) {
  CFileRoot saved;
  Fill(saved, u"a saved block with a part");
  CFilePart* part = DYNAMIC_DOWNCAST(CFilePart, saved.CreateSubBlock(RUNTIME_CLASS(CFilePart), 0, CString(), -1));
  ASSERT_NE(part, nullptr);
  part->m_text = CString(u"the part's text");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &saved));
  const std::string whole = ReadAll(kPath);
  ASSERT_GT(whole.size(), 200u);

  constexpr DWORD kTextRead = VOK_ERROR_XML_BLOCK_TEXT;  // the text does not read into the block
  constexpr DWORD kFileRead = 16000008;                  // the file layer could not read the file
  constexpr DWORD kNotWellFormed = 16000113;
  struct Case {
    const char* what;
    std::string bytes;
    DWORD named;   // the code of the record that names the file
    DWORD reason;  // a code among the reasons
  };
  const Case cases[] = {
      // Cut short: a saved file cut to half its bytes (inside a tag or a
      // value), or where a line ends (every tag whole, the closing ones
      // missing).
      {"cut to half its bytes", whole.substr(0, whole.size() / 2), kTextRead, kNotWellFormed},
      {"cut before its closing tag", "<A ID=\"1\">\r\n<Notes>x</Notes>\r\n<Count>5</Count>\r\n", kTextRead,
       kNotWellFormed},
      {"cut inside a sub-block", "<A ID=\"1\">\r\n<B ID=\"2\" Name=\"b\">\r\n<Notes>y</Notes>\r\n", kTextRead,
       kNotWellFormed},
      {"truncated tag", "<A ID=\"1\">\r\n<Notes>x</Notes", kTextRead, kNotWellFormed},
      {"two root elements", "<A ID=\"1\"></A>\r\n<B ID=\"1\"></B>", kTextRead, VOK_ERROR_GENERAL},
      {"not XML", "Notes = the notes\r\nCount = 5\r\n", kTextRead, VOK_ERROR_GENERAL},
      {"empty", "", kTextRead, VOK_ERROR_GENERAL},
      {"only its byte-order mark", "\xEF\xBB\xBF", kTextRead, VOK_ERROR_GENERAL},
      {"broken UTF-8 after its mark", "\xEF\xBB\xBF<A ID=\"1\"><Notes>\xC3</Notes></A>", kTextRead, kTextRead},
      {"odd UTF-16", std::string("\xFF\xFE<\0A", 5), kTextRead, kTextRead},
  };
  const std::u16string quoted = std::u16string(u"\"") + kPath + u"\"";
  // The record that names the file; null when none does.
  const auto namingRecord = [&quoted](const CVOKFileSystem& files) -> const CZIBVOKError* {
    for (INT i = 0; i < files.GetErrorCount(); ++i) {
      const CZIBVOKError* record = files.GetError(i);
      if (record->GetTranslation().GetCString().view().find(quoted) != std::u16string_view::npos) return record;
    }
    return nullptr;
  };
  const auto expectRefused = [&](const char* what, const std::string& bytes, DWORD named, DWORD reason) {
    SCOPED_TRACE(what);
    CVOKFileSystem files;
    CFileRoot block;
    block.m_notes = CString(u"held");
    EXPECT_FALSE(files.LoadBlockFile(kPath, &block));
    EXPECT_EQ(block.m_notes.GetCString().view(), u"held");
    EXPECT_EQ(block.GetSubBlockCountDirect(), 0);
    EXPECT_FALSE(IsSet(block, u"ConfigHasBeenRead"));
    if (!bytes.empty() || std::filesystem::is_regular_file(LinuxPath(kPath))) {
      EXPECT_EQ(ReadAll(kPath), bytes);
    }
    const CZIBVOKError* naming = namingRecord(files);
    ASSERT_NE(naming, nullptr) << "no record names the file";
    EXPECT_EQ(naming->GetCode(), named);
    EXPECT_EQ(naming->GetCodeType(), VOK_CODETYPE_FRAMEWORK);
    // After the record's own text (this test loads no texts).
    const std::u16string_view text = naming->GetTranslation().GetCString().view();
    EXPECT_TRUE(text.size() >= quoted.size() && text.substr(text.size() - quoted.size()) == quoted);
    if (named == kFileRead) {
      EXPECT_EQ(naming, files.GetLastErrorRecord()) << "the log shows it first";
    }
    EXPECT_TRUE(files.HasErrorCode(reason));
  };
  for (const Case& row : cases) {
    WriteAll(kPath, row.bytes);
    expectRefused(row.what, row.bytes, row.named, row.reason);
  }

  // Unreadable: a folder in the file's place, and (for a user whom
  // permissions hold back) a file without read permission. The file
  // layer's record says so and names the file.
  std::filesystem::remove(LinuxPath(kPath));
  std::filesystem::create_directory(LinuxPath(kPath));
  expectRefused("a folder in its place", std::string(), kFileRead, kFileRead);
  std::filesystem::remove(LinuxPath(kPath));
  WriteAll(kPath, whole);
  if (geteuid() != 0) {
    std::filesystem::permissions(LinuxPath(kPath), std::filesystem::perms::none);
    expectRefused("no read permission", whole, kFileRead, kFileRead);
    std::filesystem::permissions(LinuxPath(kPath),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  // The whole file still reads.
  CFileRoot read;
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &read));
  EXPECT_EQ(read.m_notes.GetCString().view(), u"a saved block with a part");
}

// A configuration file another program holds is tried 10 times in all (9
// pauses of 500 ms), not 10 times around the file layer's own 10 attempts;
// a file held for 6 seconds is not read.
TEST_F(InfoBlockFilesTest, AHeldConfigurationFileIsTriedTenTimesInAll) {
  CFileRoot saved;
  Fill(saved, u"held");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &saved));
  CFile holder;
  ASSERT_TRUE(holder.Open(kPath, CFile::modeReadWrite | CFile::shareExclusive));
  platform::ScopedVirtualClock clock;
  CFileRoot block;
  EXPECT_FALSE(m_files.LoadBlockFile(kPath, &block));
  EXPECT_EQ(clock.clock().SleepCount(), 9u);
  EXPECT_EQ(clock.clock().TotalSleptMs(), 4500u);
  EXPECT_TRUE(m_files.HasErrorCode(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(IsSet(block, u"ConfigHasBeenRead"));
}

// Two blocks that never read the file: the first save over it is refused
// like a save over a file changed since it was read, so neither silently
// replaces the other's work; a block made to replace the file saves.
TEST_F(InfoBlockFilesTest, ASaveOverAFileTheBlockNeverReadIsRefused) {
  CFileRoot first;
  Fill(first, u"first");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &first));
  const std::string before = ReadAll(kPath);

  CFileRoot stranger;
  Fill(stranger, u"stranger");
  CVOKFileSystem files;
  EXPECT_FALSE(files.SaveBlockFile(kPath, &stranger));
  EXPECT_TRUE(files.HasErrorCode(16000037));
  EXPECT_EQ(ReadAll(kPath), before);

  // Once read, its save goes through; the first block's next save is then
  // the one refused.
  CFileRoot reader;
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &reader));
  reader.m_notes = CString(u"reader");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &reader));
  first.m_notes = CString(u"first again");
  CVOKFileSystem late;
  EXPECT_FALSE(late.SaveBlockFile(kPath, &first));
  EXPECT_TRUE(late.HasErrorCode(16000037));

  CFileRoot replacement;
  Fill(replacement, u"replacement");
  replacement.SetReplacesConfigFile(TRUE);
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &replacement));
  CFileRoot check;
  ASSERT_TRUE(m_files.LoadBlockFile(kPath, &check));
  EXPECT_EQ(check.m_notes.GetCString().view(), u"replacement");
  // A missing file needs no reading.
  CFileRoot fresh;
  Fill(fresh, u"fresh");
  ASSERT_TRUE(m_files.SaveBlockFile(u"C:\\Config\\1309910100000009.dat", &fresh));
}

// A configuration document above the size limit is refused before it is
// parsed, whether it comes as a file or as lines of text.
TEST_F(InfoBlockFilesTest, AnOversizedDocumentIsRefused) {
  WriteAll(kPath, "<A ID=\"1\">");
  std::filesystem::resize_file(LinuxPath(kPath), kVOKXMLMaxDocumentBytes + 1);
  CFileRoot block;
  block.m_notes = CString(u"held");
  EXPECT_FALSE(m_files.LoadBlockFile(kPath, &block));
  EXPECT_TRUE(m_files.HasErrorCode(VOK_ERROR_XML_BLOCK_TEXT));
  EXPECT_EQ(block.m_notes.GetCString().view(), u"held");

  const std::u16string attribute(kVOKXMLMaxDocumentChars, u'x');
  const std::vector<std::u16string_view> lines = {u"<A ID=\"1\">", attribute, u"</A>"};
  CVOKXMLDocument document;
  CVOKXMLItems elements;
  EXPECT_FALSE(ConfigFileParse(document, lines, elements));
  EXPECT_TRUE(document.HasErrorCode(VOK_ERROR_XML_BLOCK_TEXT));
  EXPECT_TRUE(elements.empty());
}

TEST_F(InfoBlockFilesTest, DeletingAMissingFileCountsAsDeleted) {
  CFileRoot block;
  Fill(block, u"x");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &block));
  EXPECT_TRUE(m_files.DeleteBlockFile(kPath, &block));
  EXPECT_FALSE(std::filesystem::exists(LinuxPath(kPath)));
  EXPECT_TRUE(m_files.DeleteBlockFile(kPath, &block));
}

// A child process saves two versions of a block in turn and is killed at an
// arbitrary moment; the file then reads as one version or the other.
TEST_F(InfoBlockFilesTest, ASaveKilledMidwayLeavesTheOldOrTheNewFile) {
  CFileRoot block;
  Fill(block, u"A");
  ASSERT_TRUE(m_files.SaveBlockFile(kPath, &block));
  const std::u16string big(20000, u'x');
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CVOKFileSystem files;
      CFileRoot writer;
      Fill(writer, u"A");
      writer.SetReplacesConfigFile(TRUE);
      for (unsigned i = 0;; ++i) {
        writer.m_notes = CString((i % 2 == 0 ? u"B" : u"A") + big);
        files.SaveBlockFile(kPath, &writer);
      }
    }
    usleep(static_cast<useconds_t>(2000 + round * 1500));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);

    CFileRoot read;
    ASSERT_TRUE(m_files.LoadBlockFile(kPath, &read)) << "round " << round;
    const std::u16string_view notes = read.m_notes.GetCString().view();
    EXPECT_TRUE(notes == std::u16string_view(u"A") || notes == u"A" + big || notes == u"B" + big) << "round " << round;
  }
}

}  // namespace
