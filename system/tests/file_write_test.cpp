// Writing files through the file-system object: marks, appending, replacing,
// missing folders, the wait for a file another opener holds, failures on the
// file-system object, the existence test, deleting, and the text writer the
// info-block layer reaches through its seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/binary/binary.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/seams.h"
#include "infoblock/file_services.h"
#include "infoblock/storage/config_road.h"
#include "platform/afx/file.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "registry/binding.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "system/tests/file_test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every test gets a fresh fixture, so files, recorded errors and counted pauses don't leak from
// one test to the next. Within a test, though, all writes share one file-system object, and each
// check of its errors depends on what the last call left there.
class FileWriteTest : public ::testing::Test {
 protected:
  // C: maps to the drive_c folder below the machine root. Only that folder is made here, so a test
  // that prepares a file deeper down through WriteAll must create its folder first.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(m_root.Path() + "/drive_c");
  }

  // The Linux path of a system path.
  static std::string LinuxPath(const char16_t* path) {
    // A path that does not map is reported but does not stop the test, because gtest's ASSERT
    // macros cannot be used in a function that returns a value. The caller then goes on with
    // whatever the string holds.
    std::string linux;
    EXPECT_TRUE(platform::MapPath(path, linux)) << CString(path).ToUtf8();
    return linux;
  }
  // A file that is missing or cannot be opened gives an empty vector, the same as an empty file.
  // Checks that must tell the two apart use Exists.
  static Bytes ReadAll(const char16_t* path) {
    std::ifstream in(LinuxPath(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Puts the bytes on disk without going through the file-system object, so a test's starting
  // state does not depend on the code it tests. An existing file is replaced; a missing folder is
  // not created, and the failure shows only in later checks.
  static void WriteAll(const char16_t* path, const Bytes& bytes) {
    std::ofstream out(LinuxPath(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static bool Exists(const char16_t* path) { return std::filesystem::exists(LinuxPath(path)); }

  // Each call uses a new file block, so nothing held by the block carries over from one write to
  // the next. Errors are read afterwards from m_files.
  BOOL WriteText(const char16_t* path, const char16_t* text, BOOL append, BOOL utf8 = FALSE) {
    CZIBVOKFile file;
    file.SetFullPath(path);
    return utf8 ? m_files.FileWriteTextUTF8(&file, CVOKString(text), append)
                : m_files.FileWriteText(&file, CVOKString(text), append);
  }

  // Pairs of code and code type in list order. Tests look at the front for the first cause and at
  // the back for the context added last.
  static std::vector<std::pair<DWORD, DWORD>> Errors(const CVOKErrors& block) {
    std::vector<std::pair<DWORD, DWORD>> codes;
    for (INT i = 0; i < block.GetErrorCount(); ++i) {
      codes.emplace_back(block.GetError(i)->GetCode(), block.GetError(i)->GetCodeType());
    }
    return codes;
  }

  // Declared first so that it is destroyed last: the clock and the file-system object go while the
  // machine root is still in place.
  platform::ScopedMachineRoot m_root;
  // Counts the retry pauses and adds up their length. The counts run on through a test, so a check
  // on one write must compare values taken before and after it.
  platform::ScopedVirtualClock m_clock;
  CVOKFileSystem m_files;
};

TEST_F(FileWriteTest, NewFileStartsWithTheMarkAndAppendingAddsALine) {
  const char16_t* path = u"C:\\logs\\run.log";
  // The logs folder does not exist yet, so this write also depends on missing folders being
  // created.
  ASSERT_TRUE(WriteText(path, u"x", FALSE)) << m_files.GetErrorCount();
  EXPECT_EQ(ReadAll(path), (Bytes{0xFF, 0xFE, 'x', 0}));

  ASSERT_TRUE(WriteText(path, u"y", TRUE));
  // The line break goes before the added text, not after it, and the mark is not repeated: 2 bytes
  // of mark, 2 for x, 4 for CR LF in UTF-16 and 2 for y make 10.
  EXPECT_EQ(ReadAll(path), (Bytes{0xFF, 0xFE, 'x', 0, 0x0D, 0, 0x0A, 0, 'y', 0}));

  // Replacing starts again with the mark; the old content is gone.
  ASSERT_TRUE(WriteText(path, u"\u20AC", FALSE));
  // UTF-16 with the low byte first: U+20AC is stored as AC 20.
  EXPECT_EQ(ReadAll(path), (Bytes{0xFF, 0xFE, 0xAC, 0x20}));
  EXPECT_EQ(m_files.GetErrorCount(), 0);
}

TEST_F(FileWriteTest, AppendingToAMissingFileWritesTheMarkAndNoLineBreak) {
  ASSERT_TRUE(WriteText(u"C:\\new.log", u"ab", TRUE));
  EXPECT_EQ(ReadAll(u"C:\\new.log"), (Bytes{0xFF, 0xFE, 'a', 0, 'b', 0}));
}

TEST_F(FileWriteTest, MissingFoldersAreCreated) {
  // The letters of the path need not match the case of what exists.
  std::filesystem::create_directories(LinuxPath(u"C:\\Data"));
  // Linux file names are case-sensitive, so the write must find the existing Data folder from the
  // spelling "data" rather than make a second one beside it.
  ASSERT_TRUE(WriteText(u"C:\\data\\a\\b\\c\\run.log", u"x", FALSE));
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPath(u"C:\\Data\\a\\b\\c")));
  EXPECT_EQ(ReadAll(u"C:\\Data\\a\\b\\c\\run.log"), (Bytes{0xFF, 0xFE, 'x', 0}));

  // Creating a folder that exists succeeds and changes nothing.
  EXPECT_TRUE(m_files.FolderCreatePath(u"C:\\Data\\a\\"));
  // The root of a drive has no folder part left to create, and must still count as success.
  EXPECT_TRUE(m_files.FolderCreatePath(u"C:\\"));
  EXPECT_TRUE(Exists(u"C:\\Data\\a\\b\\c\\run.log"));
}

TEST_F(FileWriteTest, Utf8TextHasItsOwnMark) {
  const char16_t* path = u"C:\\u.txt";
  ASSERT_TRUE(WriteText(path, u"\u00E9", FALSE, TRUE));
  // U+00E9 takes two bytes in UTF-8, C3 A9, after the three-byte mark.
  EXPECT_EQ(ReadAll(path), (Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}));
  ASSERT_TRUE(WriteText(path, u"z", TRUE, TRUE));
  // In UTF-8 the line break takes two bytes, not the four of the UTF-16 writer.
  EXPECT_EQ(ReadAll(path), (Bytes{0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0x0D, 0x0A, 'z'}));
  ASSERT_TRUE(WriteText(path, u"", FALSE, TRUE));
  // Replacing with empty text still writes the mark, so the file ends at 3 bytes, not 0.
  EXPECT_EQ(ReadAll(path), (Bytes{0xEF, 0xBB, 0xBF}));
}

TEST_F(FileWriteTest, BytesAreWrittenWholeAndAppended) {
  CVOKBinary bytes;
  Bytes expected;
  // The pattern repeats every 251 bytes, which does not divide a power of two, so a block written
  // twice, dropped or out of place would show. For example, byte 256 holds 5 while byte 0 holds 0.
  for (int i = 0; i < 2500; ++i) {
    bytes.AddByte(static_cast<BYTE>(i % 251));
    expected.push_back(static_cast<unsigned char>(i % 251));
  }
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\bin\\data.bin");
  ASSERT_TRUE(m_files.FileWriteBytes(&file, bytes, FALSE));
  EXPECT_EQ(ReadAll(u"C:\\bin\\data.bin"), expected);

  CVOKBinary tail;
  tail.AddByte(7);
  // Bytes get neither mark nor line break: the file grows from 2500 bytes to exactly 2501.
  ASSERT_TRUE(m_files.FileWriteBytes(&file, tail, TRUE));
  expected.push_back(7);
  EXPECT_EQ(ReadAll(u"C:\\bin\\data.bin"), expected);
  ASSERT_TRUE(m_files.FileWriteBytes(&file, tail, FALSE));
  EXPECT_EQ(ReadAll(u"C:\\bin\\data.bin"), (Bytes{7}));
}

// A file that another opener holds exclusively: the writer waits in steps of
// 500 ms for 5 s (10 attempts, 9 pauses), then fails with the sharing
// violation and the write context; the held file keeps its content.
TEST_F(FileWriteTest, HeldFileIsRetriedThenFailsWithTheSharingViolation) {
  const char16_t* path = u"C:\\held.log";
  WriteAll(path, Bytes{0xFF, 0xFE, 'o', 0});
  CFile holder;
  ASSERT_TRUE(holder.Open(path, CFile::modeReadWrite | CFile::shareExclusive));

  // Replacing is tried as well as appending because it could empty the file before it finds that
  // the file is held.
  for (const BOOL append : {FALSE, TRUE}) {
    const ULONGLONG sleepsBefore = m_clock.clock().SleepCount();
    const ULONGLONG sleptBefore = m_clock.clock().TotalSleptMs();
    EXPECT_FALSE(WriteText(path, u"new", append));
    // No pause follows the last attempt; one more would make 10 pauses and 5000 ms.
    EXPECT_EQ(m_clock.clock().SleepCount() - sleepsBefore, 9u);
    EXPECT_EQ(m_clock.clock().TotalSleptMs() - sleptBefore, 4500u);
    const auto errors = Errors(m_files);
    ASSERT_FALSE(errors.empty());
    // The system's error comes first in the list; the write context is looked for anywhere in it.
    EXPECT_EQ(errors.front(), std::make_pair(DWORD{ERROR_SHARING_VIOLATION}, VOK_CODETYPE_WIN32));
    EXPECT_TRUE(m_files.HasErrorCode(CZIBVOKFile::kContextWrite));
    // Not truncated, not appended to.
    EXPECT_EQ(ReadAll(path), (Bytes{0xFF, 0xFE, 'o', 0}));
  }
}

TEST_F(FileWriteTest, HeldFileIsWrittenOnceReleased) {
  const char16_t* path = u"C:\\held.log";
  WriteAll(path, Bytes{0xFF, 0xFE, 'o', 0});
  // The earliest and the latest release that can still succeed: after the ninth pause only the
  // tenth attempt is left.
  for (const ULONGLONG releaseAt : {1ull, 9ull}) {
    CFile holder;
    ASSERT_TRUE(holder.Open(path, CFile::modeReadWrite | CFile::shareExclusive));
    ReleasingClock clock(holder, releaseAt);
    platform::Clock* previous = platform::InstallClock(&clock);
    const BOOL written = WriteText(path, u"n", TRUE);
    // The previous clock goes back before any check runs, since the local one is destroyed at the
    // end of this round and must not stay installed.
    platform::InstallClock(previous);
    EXPECT_TRUE(written) << releaseAt;
    // As many pauses as it took to release the file, so the write went through on the very next
    // attempt.
    EXPECT_EQ(clock.Sleeps(), releaseAt);
  }
  // Each round appended once, with no text left from the failed attempts: 4 bytes at the start
  // plus 6 for each round make 16.
  EXPECT_EQ(ReadAll(path), (Bytes{0xFF, 0xFE, 'o', 0, 0x0D, 0, 0x0A, 0, 'n', 0, 0x0D, 0, 0x0A, 0, 'n', 0}));
}

TEST_F(FileWriteTest, FailuresAreRecordedOnTheFileSystemObject) {
  WriteAll(u"C:\\plain.txt", Bytes{1});
  struct Case {
    const char* what;
    const char16_t* path;
  } cases[] = {
      {"empty path", u""},
      {"a file where a folder must be", u"C:\\plain.txt\\sub\\x.log"},
      {"a folder where the file must be", u"C:\\"},
      {"an unknown server", u"\\\\nowhere\\share\\x.log"},
      {"a malformed path", u"C:\\a*b\\x.log"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteText(c.path, u"x", TRUE)) << c.what;
    EXPECT_GT(m_files.GetErrorCount(), 0) << c.what;
  }
  EXPECT_FALSE(WriteText(u"", u"x", FALSE));
  EXPECT_TRUE(m_files.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  // The folder creation names its context.
  EXPECT_FALSE(WriteText(u"C:\\plain.txt\\sub\\x.log", u"x", FALSE));
  EXPECT_TRUE(m_files.HasErrorCode(CVOKFileSystem::kContextFolderCreate));
  // A later success starts with an empty list.
  EXPECT_TRUE(WriteText(u"C:\\ok.log", u"x", FALSE));
  EXPECT_EQ(m_files.GetErrorCount(), 0);
}

TEST_F(FileWriteTest, ExistenceOfFilesAndFolders) {
  WriteAll(u"C:\\f.txt", Bytes{1});
  std::filesystem::create_directories(LinuxPath(u"C:\\dir"));
  struct Case {
    const char16_t* path;
    BOOL file;
    BOOL folder;
  } cases[] = {
      {u"C:\\f.txt", TRUE, FALSE},        {u"C:\\F.TXT", TRUE, FALSE},           {u"C:\\dir\\", TRUE, TRUE},
      {u"C:\\missing.txt", FALSE, FALSE}, {u"C:\\missing\\f.txt", FALSE, FALSE},
  };
  // Evaluate's return value says whether the question could be answered, and the answer comes back
  // in result. For a folder path ending in a backslash the file test also answers TRUE, while the
  // folder test answers FALSE for a file.
  for (const Case& c : cases) {
    CZIBVOKFileFolder block;
    block.SetFullPath(c.path);
    CZCVOKFileExists exists;
    // Starts at neither TRUE nor FALSE, so an answer that was never written cannot pass for a real
    // one.
    BOOL result = -1;
    ASSERT_TRUE(exists.Evaluate(&block, result)) << CString(c.path).ToUtf8();
    EXPECT_EQ(result, c.file) << CString(c.path).ToUtf8();
    EXPECT_FALSE(exists.GetResultAccessDenied());
    EXPECT_EQ(exists.GetErrorCount(), 0);
    CZCVOKFileFolderExists folderExists;
    result = -1;
    ASSERT_TRUE(folderExists.Evaluate(&block, result)) << CString(c.path).ToUtf8();
    EXPECT_EQ(result, c.folder) << CString(c.path).ToUtf8();
  }

  // A share that cannot be reached is neither there nor absent: the test
  // fails with the system error, for files and folders alike.
  for (const char16_t* path : {u"\\\\nowhere\\share\\f.txt", u"\\\\localhost\\noshare\\dir\\"}) {
    CZIBVOKFileFolder block;
    block.SetFullPath(path);
    CZCVOKFileExists fileExists;
    CZCVOKFileFolderExists folderExists;
    BOOL answer = -1;
    EXPECT_FALSE(fileExists.Evaluate(&block, answer));
    EXPECT_TRUE(IsUnreachablePathError(fileExists.GetLastErrorRecord()->GetCode()));
    EXPECT_EQ(fileExists.GetLastErrorRecord()->GetCodeType(), VOK_CODETYPE_WIN32);
    EXPECT_FALSE(folderExists.Evaluate(&block, answer));
  }

  // A server that has no share of the name: the share's root is absent;
  // an unknown server still cannot tell.
  for (const char16_t* path : {u"\\\\localhost\\noshare\\", u"\\\\localhost\\noshare"}) {
    CZIBVOKFileFolder block;
    block.SetFullPath(path);
    CZCVOKFileFolderExists folderExists;
    BOOL answer = -1;
    // Unlike a path below the missing share, the share's own root gets an answer, with or without
    // the closing backslash.
    EXPECT_TRUE(folderExists.Evaluate(&block, answer)) << CString(path).ToUtf8();
    EXPECT_FALSE(answer);
  }
  {
    CZIBVOKFileFolder block;
    block.SetFullPath(u"\\\\nowhere\\share\\");
    CZCVOKFileFolderExists folderExists;
    BOOL answer = -1;
    EXPECT_FALSE(folderExists.Evaluate(&block, answer));
  }

  // Not a file object, or no path: 16000115.
  CZCVOKFileExists exists;
  BOOL result = FALSE;
  CVOKInfoBlock plain;
  EXPECT_FALSE(exists.Evaluate(&plain, result));
  EXPECT_TRUE(exists.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  CZIBVOKFile empty;
  EXPECT_FALSE(exists.Evaluate(&empty, result));
  EXPECT_TRUE(exists.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(exists.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKFileObject));
  CZCVOKFileFolderExists folderExists;
  EXPECT_EQ(folderExists.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKFileFolder));
  EXPECT_TRUE(static_cast<mBOOL*>(folderExists.GetDataItem(CString(u"Intensive")))->GetValue());
  EXPECT_FALSE(folderExists.FindDataItem(CString(u"ResultAccessDenied"))->IsSaved());
}

TEST_F(FileWriteTest, DeletingAndTemporaryFiles) {
  WriteAll(u"C:\\gone.txt", Bytes{1});
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\gone.txt");
  EXPECT_TRUE(m_files.FileDelete(&file));
  EXPECT_FALSE(Exists(u"C:\\gone.txt"));
  // Already gone, or its folder is: deleted all the same.
  EXPECT_TRUE(m_files.FileDelete(&file));
  file.SetFullPath(u"C:\\nofolder\\x.txt");
  EXPECT_TRUE(m_files.FileDelete(&file));
  file.SetFullPath(u"");
  EXPECT_FALSE(m_files.FileDelete(&file));
  EXPECT_TRUE(m_files.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  // A temporary file block deletes its file when it goes, even while it
  // holds the file open; one whose file is gone goes quietly.
  WriteAll(u"C:\\temp.tmp", Bytes{1});
  {
    auto temp = std::make_unique<CZIBVOKFile>();
    temp->SetFullPath(u"C:\\temp.tmp");
    temp->SetTempFileDeleteWhenDestroyed(TRUE);
    ASSERT_TRUE(temp->OpenWrite(TRUE, TRUE, TRUE));
    // Confirms that the file really is open for writing when the block is destroyed at the end of
    // this scope.
    EXPECT_EQ(temp->GetInterface().GetOpenMode(), CVOKFile::kOpenModeWrite);
  }
  EXPECT_FALSE(Exists(u"C:\\temp.tmp"));
  {
    CZIBVOKFile temp;
    temp.SetFullPath(u"C:\\never.tmp");
    temp.SetTempFileDeleteWhenDestroyed(TRUE);
  }
  // A plain file block leaves its file.
  WriteAll(u"C:\\kept.txt", Bytes{1});
  {
    CZIBVOKFile kept;
    kept.SetFullPath(u"C:\\kept.txt");
  }
  EXPECT_TRUE(Exists(u"C:\\kept.txt"));
}

// What the info-block layer does: a file-system object made from the class
// the seam names, and the seam's writer with a path.
TEST_F(FileWriteTest, SeamWritesThroughAFileSystemObject) {
  VOKFileServices& services = FileServices();
  ASSERT_EQ(services.fileSystemClass, RUNTIME_CLASS(CVOKFileSystem));
  ASSERT_NE(services.fileWriteText, nullptr);
  // CreateObject hands over a new object that the caller must delete, hence the unique_ptr.
  std::unique_ptr<CVOKInfoBlock> fileSystem(static_cast<CVOKInfoBlock*>(services.fileSystemClass->CreateObject()));
  ASSERT_NE(fileSystem, nullptr);
  EXPECT_EQ(fileSystem->GetClassID(), 0u);

  const CString path(u"C:\\logs\\process.log");
  EXPECT_TRUE(services.fileWriteText(fileSystem.get(), path, CVOKString(u"one"), TRUE));
  EXPECT_TRUE(services.fileWriteText(fileSystem.get(), path, CVOKString(u"two"), TRUE));
  EXPECT_EQ(ReadAll(u"C:\\logs\\process.log"),
            (Bytes{0xFF, 0xFE, 'o', 0, 'n', 0, 'e', 0, 0x0D, 0, 0x0A, 0, 't', 0, 'w', 0, 'o', 0}));

  // Failures stay on the object given.
  EXPECT_FALSE(services.fileWriteText(fileSystem.get(), CString(u""), CVOKString(u"x"), TRUE));
  EXPECT_TRUE(fileSystem->IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  CVOKInfoBlock notFiles;
  EXPECT_FALSE(services.fileWriteText(&notFiles, path, CVOKString(u"x"), TRUE));
  EXPECT_TRUE(notFiles.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  // With no object there is nowhere to record an error, so the return value is the only sign of
  // failure.
  EXPECT_FALSE(services.fileWriteText(nullptr, path, CVOKString(u"x"), TRUE));
}

}  // namespace

namespace {

// TEST_F takes the suite name from the fixture class, so this empty class gives the read tests
// their own suite with the same set-up and helpers.
class FileReadTest : public FileWriteTest {};

TEST_F(FileReadTest, BytesOfAFileWithOrWithoutTheFileScheme) {
  // The zero byte inside would expose a read that treats the content as text and stops there.
  const Bytes content = {'a', 0, 'b', 0xFF, 0x10};
  std::filesystem::create_directories(LinuxPath(u"C:\\in"));
  WriteAll(u"C:\\in\\data.bin", {});
  CVOKBinary bytes;
  ASSERT_TRUE(m_files.FileReadBytesPath(u"C:\\in\\data.bin", bytes));  // an empty file
  EXPECT_EQ(bytes.GetSize(), 0);

  WriteAll(u"C:\\in\\data.bin", content);
  for (const char16_t* path : {u"C:\\in\\data.bin", u"FILE://C:\\in\\data.bin", u"c:\\IN\\Data.BIN"}) {
    CZIBVOKFile file;
    file.SetFullPath(path);
    // The same buffer serves every round, so each read must replace what it held and not add to
    // it.
    ASSERT_TRUE(m_files.FileReadBytes(&file, bytes)) << CString(path).ToUtf8();
    EXPECT_EQ(Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize()), content);
  }

  CZIBVOKFile missing;
  missing.SetFullPath(u"C:\\in\\none.bin");
  EXPECT_FALSE(m_files.FileReadBytes(&missing, bytes));
  const auto codes = Errors(m_files);
  EXPECT_NE(std::find(codes.begin(), codes.end(), std::make_pair(DWORD{ERROR_FILE_NOT_FOUND}, DWORD{1})), codes.end());
  EXPECT_EQ(codes.back(), std::make_pair(DWORD{CZIBVOKFile::kContextRead}, DWORD{0}));
  CZIBVOKFile empty;
  EXPECT_FALSE(m_files.FileReadBytes(&empty, bytes));
  EXPECT_EQ(Errors(m_files).front(), std::make_pair(DWORD{16000115}, DWORD{0}));
}

TEST_F(FileReadTest, TheReadActionFillsDataOnceAndUnscramblesWithTheKey) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  std::filesystem::create_directories(LinuxPath(u"C:\\in"));
  WriteAll(u"C:\\in\\plain.txt", {'h', 'i'});

  // Asking for "Data" runs its read action (here through a runner that runs
  // actions inline, as the rule engine's does).
  CVOKScopedSeam<VOKInfoBlockHooks> hooks(InfoBlockHooks());
  // Reports through isAction whether the object was an action at all, apart from the return value,
  // so the caller can tell "not an action" from "the action failed".
  InfoBlockHooks().runReadAction = [](CVOKObject* action, CVOKInfoBlock* block, BOOL* isAction) -> BOOL {
    auto* runnable = DYNAMIC_DOWNCAST(CVOKAction, action);
    *isAction = runnable != nullptr ? TRUE : FALSE;
    return runnable != nullptr && runnable->Run(block, FALSE);
  };
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\in\\plain.txt");
  CVOKObject* data = nullptr;
  const BOOL found = VOKGetDataItemObject(file, CString(u"Data"), data);
  InfoBlockHooks().runReadAction = nullptr;
  ASSERT_TRUE(found);
  // The item handed back is the block's own data member, not a copy.
  ASSERT_EQ(data, &file.GetData());
  EXPECT_EQ(Bytes(file.GetData().GetData(), file.GetData().GetData() + file.GetData().GetSize()), (Bytes{'h', 'i'}));
  // Bytes already held are not read again.
  WriteAll(u"C:\\in\\plain.txt", {'x'});
  CZAVOKFileRead read;
  EXPECT_TRUE(read.Execute(&file));
  // The file now holds one byte, so a size of 2 shows that the earlier bytes were kept.
  EXPECT_EQ(file.GetData().GetSize(), 2);

  // A scrambled file: the marker goes and the rest is unscrambled with the
  // block's key, every second byte.
  const CVOKBinary key(CVOKString(u"0102030405"));
  CVOKBinary content(CVOKString(u"41004200430044004500"));
  CVOKBinary scrambled(content);
  // XOR with the same key undoes itself, so the call that scrambles here matches what the read
  // must do to restore the content.
  scrambled.XorWithKey(key, TRUE);
  Bytes stored = {0x00, 0x00, 0xEE, 0xBB, 0xEE};
  // Only the content was scrambled, so the key starts at the first byte after the five marker
  // bytes, not at the start of the file.
  stored.insert(stored.end(), scrambled.GetData(), scrambled.GetData() + scrambled.GetSize());
  WriteAll(u"C:\\in\\secret.dat", stored);
  CZIBVOKFile secret;
  secret.SetFullPath(u"C:\\in\\secret.dat");
  secret.GetScrambleKey() = key;
  ASSERT_TRUE(read.Execute(&secret));
  EXPECT_TRUE(secret.GetData().IsEqualData(content));
  // Without a key the bytes stay as stored.
  CZIBVOKFile raw;
  raw.SetFullPath(u"C:\\in\\secret.dat");
  ASSERT_TRUE(read.Execute(&raw));
  // The marker stays too: the size is its five bytes plus the scrambled content.
  EXPECT_EQ(raw.GetData().GetSize(), static_cast<INT_PTR>(stored.size()));
  RegisterAllClasses();
}

TEST_F(FileReadTest, AFailedReadTellsWhetherTheFileIsMissing) {
  CZAVOKFileRead read;
  CZIBVOKFile missing;
  missing.SetFullPath(u"C:\\nowhere\\gone.txt");
  EXPECT_FALSE(read.Execute(&missing));
  EXPECT_TRUE(read.GetFileMissing());
  EXPECT_GT(read.GetErrorCount(), 0);

  // A file that exists but cannot be read is not missing.
  std::filesystem::create_directories(LinuxPath(u"C:\\held"));
  WriteAll(u"C:\\held\\busy.txt", {'z'});
  CFile holder;
  ASSERT_TRUE(holder.Open(u"C:\\held\\busy.txt", CFile::modeRead | CFile::shareExclusive));
  CZIBVOKFile busy;
  busy.SetFullPath(u"C:\\held\\busy.txt");
  EXPECT_FALSE(read.Execute(&busy));
  // The same action object reported a missing file just before, so each run must set this flag
  // anew.
  EXPECT_FALSE(read.GetFileMissing());

  // Only file blocks are read.
  CVOKInfoBlock block;
  EXPECT_FALSE(read.Execute(&block));
  EXPECT_TRUE(read.IsLastError(16000115, 0));
}

}  // namespace
