// The file-system object on paths and trees: listings, sizes and times,
// long paths, copies and moves that never lose the only copy, transfers of
// trees, emptying folders that hold links, the program's folders.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/timezone.h"
#include "system/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/input.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "system/tests/file_test_support.h"

namespace {

namespace fs = std::filesystem;

class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    // Tree() walks this folder, and the directory iterator throws when its start folder does not
    // exist.
    fs::create_directories(m_root.Path() + "/drive_c");
  }

  // Linux("logs/a.log") is the root plus "/drive_c/logs/a.log", the file the code under test knows
  // as C:\logs\a.log. An empty rest gives the drive folder itself.
  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  void Put(const std::string& rest, const std::string& bytes) const { PutFile(Linux(rest), bytes); }
  std::string Get(const std::string& rest) const { return GetFile(Linux(rest)); }
  // ASSERT_TRUE leaves only this helper, not the calling test. When the time cannot be set, the
  // test is marked as failed but still runs on.
  void SetMtime(const std::string& rest, time_t seconds) const { ASSERT_TRUE(SetFileSeconds(Linux(rest), seconds)); }
  // Every path below the drive, files with their content.
  std::set<std::string> Tree() const {
    // The set sorts the entries, because a directory iterator promises no order. Expected trees
    // can therefore be written in any order.
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(Linux(""))) {
      const std::string rel = fs::relative(entry.path(), Linux("")).string();
      // The trailing slash tells a folder from a file of the same name: "dst/2.txt/" is a folder,
      // while "src/2.txt=two" is a file holding "two".
      out.insert(entry.is_directory() ? rel + "/" : rel + "=" + Get(rel));
    }
    return out;
  }
  // Keeps the list's order, so comparing the result with a vector checks the order of a listing as
  // well as its content.
  static std::vector<std::string> Names(const CVOKArrayString& list) {
    std::vector<std::string> out;
    for (INT i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i).GetCString().ToUtf8());
    return out;
  }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  CVOKFileSystem m_files;
};

TEST_F(FileTreeTest, ListingsMatchPatternsAndSkipLinks) {
  Put("logs/a.log", "");
  Put("logs/B.LOG", "");
  Put("logs/a.log.bak", "");
  Put("logs/readme", "");
  fs::create_directories(Linux("logs/sub"));
  fs::create_symlink(Linux("logs/sub"), Linux("logs/linked"));
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\logs");
  struct Case {
    BOOL folders;
    const char16_t* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {FALSE, u"*.log", {"B.LOG", "a.log"}},
      {FALSE, u"*.*", {"B.LOG", "a.log", "a.log.bak", "readme"}},
      {FALSE, u"read*", {"readme"}},
      {TRUE, u"*.*", {"sub"}},
  };
  for (const Case& c : cases) {
    CVOKArrayString list;
    ASSERT_TRUE(m_files.FolderListEntries(&folder, list, c.folders, c.pattern));
    EXPECT_EQ(Names(list), c.names) << CString(c.pattern).ToUtf8();
  }
  CVOKArrayString list;
  folder.SetFullPath(u"C:\\nothere");
  EXPECT_FALSE(m_files.FolderListEntries(&folder, list, FALSE, u"*.*"));
  EXPECT_TRUE(m_files.IsLastError(ERROR_PATH_NOT_FOUND, VOK_CODETYPE_WIN32));
}

// A folder's file list is appended to and holds plain names: the folder's
// own matching files first, then, recursively, those of each subfolder in
// list order, depth first; a missing folder fails.
TEST_F(FileTreeTest, FileListsHoldPlainNamesAlsoFromSubfolders) {
  Put("tree/top.txt", "");
  Put("tree/skip.bin", "");
  Put("tree/b/inner.txt", "");
  Put("tree/b/deep/deepest.txt", "");
  Put("tree/a/first.txt", "");
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\tree");
  CVOKArrayString list;
  // An entry that is already there shows that the call adds to the list instead of clearing it.
  list.Add(u"kept");
  ASSERT_TRUE(m_files.FolderFilesList(&folder, list, u"*.txt", FALSE));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"kept", "top.txt"}));
  CVOKArrayString all;
  ASSERT_TRUE(m_files.FolderFilesList(&folder, all, u"*.txt", TRUE));
  // Folder a comes before b although it was created later, so first.txt precedes inner.txt. Within
  // b, its own inner.txt comes before the content of b\deep.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"top.txt", "first.txt", "inner.txt", "deepest.txt"}));
  folder.SetFullPath(u"C:\\nothere");
  EXPECT_FALSE(m_files.FolderFilesList(&folder, all, u"*.txt", TRUE));
}

TEST_F(FileTreeTest, LongPathsAreWrittenFoundAndReallyDeleted) {
  // Well past 260 characters, in components a Linux file system accepts.
  std::u16string path = u"C:";
  std::string rest;
  // Six components of 60 characters, each with its separator, plus "C:" and "\file.txt" make 2 + 6
  // * 61 + 9 = 377 characters. Both spellings are built in step so that they name the same file.
  for (int i = 0; i < 6; ++i) {
    path += u"\\" + std::u16string(60, static_cast<char16_t>(u'a' + i));
    rest += std::string(60, static_cast<char>('a' + i)) + "/";
  }
  path += u"\\file.txt";
  rest += "file.txt";
  ASSERT_GE(path.size(), 260u);
  CZIBVOKFile file;
  file.SetFullPath(CString(path));
  ASSERT_TRUE(m_files.FileWriteText(&file, CVOKString(u"x"), FALSE));
  // The text is written as UTF-16 little endian: the mark FF FE, then x as 78 00. The length 4
  // must be given because the zero byte would otherwise end the string early.
  EXPECT_EQ(Get(rest), std::string("\xFF\xFE"
                                   "x\0",
                                   4));
  mSIZE size;
  ASSERT_TRUE(m_files.FileGetSize(&file, size));
  EXPECT_EQ(size.GetValue(), 4u);
  ASSERT_TRUE(m_files.FileDelete(&file));
  // Looks at the disk directly, since a delete that returns TRUE does not by itself prove that the
  // file has gone.
  EXPECT_FALSE(fs::exists(Linux(rest)));

  // The same path given in the long form is used as it stands.
  CZIBVOKFile prefixed;
  prefixed.SetFullPath(CString(u"\\\\?\\" + path));
  ASSERT_TRUE(m_files.FileWriteText(&prefixed, CVOKString(u"y"), FALSE)) << m_files.GetErrorCount();
  EXPECT_TRUE(fs::exists(Linux(rest)));
  ASSERT_TRUE(m_files.FileDelete(&prefixed));
  EXPECT_FALSE(fs::exists(Linux(rest)));
}

TEST_F(FileTreeTest, SizesAbove4GBAndMissingFiles) {
  Put("big.bin", "");
  // Only the length grows, so no 5 GB are written. The size needs more than 32 bits: cut to 32 it
  // would read 5000000000 - 4294967296 = 705032704.
  fs::resize_file(Linux("big.bin"), 5000000000ull);  // sparse
  CZIBVOKFile big;
  big.SetFullPath(u"C:\\big.bin");
  mSIZE size;
  ASSERT_TRUE(m_files.FileGetSize(&big, size));
  EXPECT_EQ(size.GetValue(), 5000000000ull);
  CZIBVOKFile missing;
  missing.SetFullPath(u"C:\\none.bin");
  EXPECT_FALSE(m_files.FileGetSize(&missing, size));
  // Asking for the size of a missing file returns FALSE without recording an error, whereas asking
  // for its modification time records "file not found". Callers of FileGetSize must therefore look
  // at the return value.
  EXPECT_EQ(m_files.GetErrorCount(), 0);
  CVOKTime time;
  EXPECT_FALSE(m_files.FileGetLastModified(&missing, time));
  EXPECT_TRUE(m_files.IsLastError(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_WIN32));
}

TEST_F(FileTreeTest, TimesInBothSeasonsRoundTripByTheRulesOfTheirDate) {
  platform::ScopedTimeZone zone("Europe/Berlin");
  ASSERT_TRUE(zone.IsValid());
  // The clock stands in winter; one time is in summer.
  m_clock.clock().SetUtcFileTime(130000000000000000ull);  // 2012-12-14
  Put("t.txt", "t");
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\t.txt");
  // The first time passed to FileSetTimes becomes the modification time, the second the creation
  // time. Taking one from each season shows that each is converted by the offset of its own date.
  const CVOKTime summer(2011, 7, 1, 12, 0, 0);
  const CVOKTime winter(2010, 1, 15, 8, 30, 0);
  ASSERT_TRUE(m_files.FileSetTimes(&file, summer, winter)) << m_files.GetErrorCount();
  // 12:00 in Berlin's summer is 10:00 UTC.
  struct stat st;
  ASSERT_EQ(stat(Linux("t.txt").c_str(), &st), 0);
  // Using the winter offset that applies on the clock's date would give 11:00 UTC, or 1309518000,
  // one hour too late.
  EXPECT_EQ(st.st_mtim.tv_sec, 1309514400);
  CVOKTime read;
  ASSERT_TRUE(m_files.FileGetLastModified(&file, read));
  EXPECT_EQ(read.GetDate(), summer.GetDate());
  // The creation time can only be checked through the object, as struct stat has no field for it.
  ASSERT_TRUE(m_files.FileGetCreationTime(&file, read));
  EXPECT_EQ(read.GetDate(), winter.GetDate());
  // An invalid time leaves that time as it was.
  ASSERT_TRUE(m_files.FileSetTimes(&file, CVOKTime(), CVOKTime(2012, 3, 1, 0, 0, 0)));
  ASSERT_TRUE(m_files.FileGetLastModified(&file, read));
  // The default-built CVOKTime is the invalid one here, so the summer time is still in place
  // although the same call was given a new creation time.
  EXPECT_EQ(read.GetDate(), summer.GetDate());
}

TEST_F(FileTreeTest, CopyKeepsANewerDestinationAndNeedsASource) {
  Put("src.txt", "new");
  Put("dst.txt", "old");
  SetMtime("src.txt", 1000000000);
  SetMtime("dst.txt", 1000000000);
  CZIBVOKFile source;
  source.SetFullPath(u"C:\\src.txt");
  CZIBVOKFile destination;
  destination.SetFullPath(u"C:\\dst.txt");
  // Without the overwrite flag only an older destination is replaced. Equal times count as not
  // older, so the file is kept and the call still succeeds: TRUE does not mean that bytes were
  // copied.
  ASSERT_TRUE(m_files.FileCopy(&source, &destination, FALSE));
  EXPECT_EQ(Get("dst.txt"), "old");  // as new: kept
  // With TRUE the destination is replaced although the times are still equal.
  ASSERT_TRUE(m_files.FileCopy(&source, &destination, TRUE));
  EXPECT_EQ(Get("dst.txt"), "new");
  SetMtime("src.txt", 1100000000);
  Put("dst.txt", "old");
  // The time must be set after the Put, because writing the file gives it the current time.
  SetMtime("dst.txt", 1000000000);
  ASSERT_TRUE(m_files.FileCopy(&source, &destination, FALSE));
  EXPECT_EQ(Get("dst.txt"), "new");

  CZIBVOKFile missing;
  missing.SetFullPath(u"C:\\gone.txt");
  EXPECT_FALSE(m_files.FileCopy(&missing, &destination, TRUE));
  // A missing source is reported with the class's own framework code, not with the Win32 "file not
  // found".
  EXPECT_TRUE(m_files.IsLastError(CVOKFileSystem::kErrorSourceMissing, VOK_CODETYPE_FRAMEWORK));
}

// The move never overwrites a newer destination when the flag is FALSE, yet it returns TRUE in all
// four cases. What differs is the source: it stays only where the destination holds other bytes,
// because deleting it there would lose the only copy of "data".
TEST_F(FileTreeTest, MoveDeletesTheSourceOnlyWhenTheDestinationHoldsItsBytes) {
  struct Case {
    const char* name;
    const char* destination;  // null: none
    time_t destinationTime;
    bool sourceStays;
    const char* result;
  } cases[] = {
      {"no destination", nullptr, 0, false, "data"},
      {"older destination", "stale", 900000000, false, "data"},
      {"newer different destination", "newer", 1100000000, true, "newer"},
      {"newer identical destination", "data", 1100000000, false, "data"},
  };
  for (const Case& c : cases) {
    // The source is written anew for each case because a completed move has deleted it. Its time
    // 1000000000 lies between the "older" 900000000 and the "newer" 1100000000.
    Put("m/src.txt", "data");
    SetMtime("m/src.txt", 1000000000);
    // Clears the previous case's result. fs::remove returns false without throwing when there is
    // no such file, as in the first round.
    fs::remove(Linux("m/dst.txt"));
    if (c.destination != nullptr) {
      Put("m/dst.txt", c.destination);
      SetMtime("m/dst.txt", c.destinationTime);
    }
    CZIBVOKFile source;
    source.SetFullPath(u"C:\\m\\src.txt");
    CZIBVOKFile destination;
    destination.SetFullPath(u"C:\\m\\dst.txt");
    ASSERT_TRUE(m_files.FileMove(&source, &destination, FALSE)) << c.name;
    EXPECT_EQ(fs::exists(Linux("m/src.txt")), c.sourceStays) << c.name;
    EXPECT_EQ(Get("m/dst.txt"), c.result) << c.name;
  }
}

TEST_F(FileTreeTest, TransfersCopyAndMoveTrees) {
  Put("src/a.txt", "a");
  Put("src/b.log", "b");
  Put("src/sub/c.txt", "c");
  Put("src/sub/deeper/d.txt", "d");
  fs::create_directories(Linux("src/empty"));

  CVOKArrayString items;
  // As an item, *.* stands for the whole tree, including subfolders at any depth and the folder
  // without files.
  items.Add(u"*.*");
  ASSERT_TRUE(m_files.FilesTransferListCopy(items, u"C:\\src", u"C:\\copy", FALSE));
  EXPECT_EQ(Get("copy/sub/deeper/d.txt"), "d");
  EXPECT_TRUE(fs::is_directory(Linux("copy/empty")));
  // The list copy leaves its source in place, and the moves below rely on that.
  EXPECT_EQ(Get("src/sub/deeper/d.txt"), "d");

  // A pattern moves the matching files of that folder only; a one-file item
  // is moved too.
  ASSERT_TRUE(m_files.FilesTransfer(1, u"*.log", u"C:\\src", u"C:\\moved", FALSE));
  EXPECT_EQ(Get("moved/b.log"), "b");
  // The 1 passed as first argument makes the transfer a move, so the source file must be gone.
  EXPECT_FALSE(fs::exists(Linux("src/b.log")));
  ASSERT_TRUE(m_files.FilesTransfer(1, u"sub\\c.txt", u"C:\\src", u"C:\\moved", FALSE));
  // The folder part of an item is kept below the destination: sub\c.txt arrives as
  // moved\sub\c.txt, not as moved\c.txt.
  EXPECT_EQ(Get("moved/sub/c.txt"), "c");
  EXPECT_FALSE(fs::exists(Linux("src/sub/c.txt")));

  CVOKArrayString none;
  // An empty item list is an error, not a transfer that trivially succeeds.
  EXPECT_FALSE(m_files.FilesTransferListMove(none, u"C:\\src", u"C:\\moved", FALSE));
  EXPECT_TRUE(m_files.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FileTreeTest, AMoveThatFailsMidwayLosesNothing) {
  Put("src/1.txt", "one");
  Put("src/2.txt", "two");
  Put("src/3.txt", "three");
  // The second file cannot be written: a folder holds its name.
  fs::create_directories(Linux("dst/2.txt"));
  // Files go one at a time: 1.txt is moved, 2.txt meets the folder and fails, and 3.txt is no
  // longer tried although nothing blocks it. The overwrite flag does not let a file replace a
  // folder.
  ASSERT_FALSE(m_files.FilesTransfer(1, u"*.txt", u"C:\\src", u"C:\\dst", TRUE));
  EXPECT_TRUE(m_files.IsLastError(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32));
  // What moved is whole in its new place; the rest is untouched where it
  // was; nothing half-written or temporary is left.
  EXPECT_EQ(Tree(),
            (std::set<std::string>{"src/", "src/2.txt=two", "src/3.txt=three", "dst/", "dst/1.txt=one", "dst/2.txt/"}));
}

TEST_F(FileTreeTest, EmptyingAFolderRemovesLinksButNotWhatTheyPointAt) {
  Put("keep/precious.txt", "precious");
  Put("work/a.txt", "a");
  Put("work/sub/b.txt", "b");
  // This link sits one level down, so it is met during the recursion. A delete that followed it
  // would remove keep\precious.txt.
  fs::create_directory_symlink(Linux("keep"), Linux("work/sub/to-keep"));
  fs::create_symlink(Linux("keep/precious.txt"), Linux("work/file-link"));
  CZIBVOKFileFolder work;
  work.SetFullPath(u"C:\\work\\");
  ASSERT_TRUE(m_files.FolderEmpty(&work));
  // The emptied folder itself remains; only its content goes.
  EXPECT_EQ(Tree(), (std::set<std::string>{"keep/", "keep/precious.txt=precious", "work/"}));
  // Deleting by pattern where nothing matches counts as success.
  EXPECT_TRUE(m_files.FilesDelete(&work, u"*.*"));  // an empty folder
}

// The roots are searched in the order they were added, and each is finished before the next:
// other\e.log comes last although it lies directly in its root. Within a root, files nearer the
// top come first.
TEST_F(FileTreeTest, SearchesFindFilesBreadthFirst) {
  Put("root/b.log", "bb");
  Put("root/a.txt", "a");
  Put("root/sub/c.log", "c");
  Put("root/sub/deeper/D.LOG", "d");
  Put("other/e.log", "e");
  fs::create_symlink(Linux("other"), Linux("root/link"));
  CZIBVOKFileSearchParms parameters;
  // The extension is given without a dot and matches in any case, so D.LOG is found too.
  parameters.GetSearchExtension() = CVOKString(u"log");
  parameters.GetFileFolderRoots().Add(u"C:\\root");
  // One root ends with a backslash and the other does not; both must give paths with exactly one
  // separator.
  parameters.GetFileFolderRoots().Add(u"C:\\other\\");
  CZIBVOKFilesAssociated list;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&parameters);
  pair.SetDestination(&list);
  CZAVOKFileSearch search;
  ASSERT_TRUE(search.Execute(&pair)) << search.GetErrorCount();
  std::vector<std::string> paths;
  for (INT i = 0; i < list.GetCount(); ++i) {
    // The list hands out its entries by a general type. The cast gives null for an entry of
    // another class, which the next check turns into a test failure.
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, list.GetAt(i));
    ASSERT_NE(record, nullptr);
    // Path and size are joined so that one comparison covers both: b.log holds "bb" and reads
    // "C:\root\b.log 2".
    paths.push_back(record->m_fullPath.GetCString().ToUtf8() + " " + std::to_string(record->m_size.GetValue()));
  }
  // The link is not followed: other\e.log is found once, from its own root.
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\root\\b.log 2", "C:\\root\\sub\\c.log 1",
                                             "C:\\root\\sub\\deeper\\D.LOG 1", "C:\\other\\e.log 1"}));

  // One folder only, through the folder action.
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\root");
  CZIBVOKFilesAssociated files;
  pair.SetSource(&folder);
  pair.SetDestination(&files);
  CZAVOKFileFolderSearchFiles folderSearch;
  ASSERT_TRUE(folderSearch.Execute(&pair));
  // Counts only b.log and a.txt, which lie directly in the folder; the two files further down are
  // not included.
  EXPECT_EQ(files.GetCount(), 2);

  CString found;
  // The last argument lets the search go into subfolders. The name matches in any case, and the
  // result carries the spelling on disk, D.LOG.
  EXPECT_TRUE(m_files.FileFind(&folder, u"d.log", found, TRUE));
  EXPECT_EQ(found, CString(u"C:\\root\\sub\\deeper\\D.LOG"));
  EXPECT_FALSE(m_files.FileFind(&folder, u"d.log", found, FALSE));
  EXPECT_FALSE(m_files.FileFind(&folder, u"none.txt", found, TRUE));
  // Finding nothing returns FALSE but records no error, so callers can tell it from a real
  // failure.
  EXPECT_EQ(m_files.GetErrorCount(), 0);
}

// A search of an existing folder without a match finds nothing and
// succeeds; a search of a folder that does not exist reports the system's
// "path not found" (a configured root that has gone is not taken for an
// empty one).
// The search takes only a pair of search parameters and a file list.
TEST_F(FileTreeTest, ASearchWithAnotherInputIsAGeneralFailure) {
  CZIBVOKFileSearchParms parameters;
  CZIBVOKFilesAssociated list;
  CZIBVOKFile file;
  struct Case {
    const char* name;
    CVOKInfoBlock* source;
    CVOKInfoBlock* destination;
  };
  // Each case spoils one half of the pair and keeps the other right, so neither half can go
  // unchecked.
  const Case cases[] = {{"a file as source", &file, &list},
                        {"a file as destination", &parameters, &file},
                        {"no destination", &parameters, nullptr}};
  for (const Case& c : cases) {
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(c.source);
    pair.SetDestination(c.destination);
    // A new search object for each case keeps an error recorded by an earlier case from satisfying
    // the check.
    CZAVOKFileSearch search;
    EXPECT_FALSE(search.Execute(&pair)) << c.name;
    EXPECT_TRUE(search.HasErrorCode(16000115)) << c.name;
  }
  CZAVOKFileSearch search;
  EXPECT_FALSE(search.Execute(&parameters)) << "not a pair";
  EXPECT_TRUE(search.HasErrorCode(16000115));
  // A null input must return FALSE instead of being dereferenced.
  EXPECT_FALSE(search.Execute(nullptr));
}

TEST_F(FileTreeTest, SearchOfAMissingFolderIsAnError) {
  Put("here/a.txt", "a");
  CZIBVOKFilesAssociated list;
  INT index = 0;
  // The folder exists but holds only a.txt, so the search succeeds and the index, which starts at
  // 0, does not move.
  ASSERT_TRUE(m_files.FolderSearchFiles(u"C:\\here\\*.log", u"C:\\here\\", &list, index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(m_files.FolderSearchFiles(u"C:\\gone\\*.log", u"C:\\gone\\", &list, index));
  EXPECT_TRUE(m_files.IsLastError(ERROR_PATH_NOT_FOUND, VOK_CODETYPE_WIN32));
  EXPECT_EQ(index, 0);
}

TEST_F(FileTreeTest, ExecutableFolderComesFromTheApplication) {
  CVOKInfoBlock block;
  CString folder;
  {
    // Takes the current application away until the end of this block, so that the lookup finds
    // none.
    CVOKScopedApplication none(nullptr);
    EXPECT_FALSE(GetExecutableFolder(&block, folder));
    EXPECT_EQ(block.GetErrorCount(), 0);  // no application: nothing recorded
  }
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  EXPECT_FALSE(GetExecutableFolder(&block, folder));
  // With an application that has no such folder set, the failure is recorded on the block, unlike
  // the case without any application.
  EXPECT_GT(block.GetErrorCount(), 0);
  app.SetFolderPath(u"ExecutableFolder", u"");
  // Drops the error of the previous call, so the check below can only see the one from the next.
  block.ClearErrors();
  EXPECT_FALSE(GetExecutableFolder(&block, folder));
  EXPECT_TRUE(block.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  app.SetFolderPath(u"ExecutableFolder", u"Z:\\opt\\steward\\");
  ASSERT_TRUE(GetExecutableFolder(&block, folder));
  EXPECT_EQ(folder, CString(u"Z:\\opt\\steward\\"));
  // The block is only needed for recording errors, so a successful lookup works without one.
  EXPECT_TRUE(GetExecutableFolder(nullptr, folder));
}

TEST_F(FileTreeTest, ExactDuplicatesCompareContent) {
  // The cases add to a full block of 1024 bytes, so the only difference lies in byte 1025 and a
  // comparison of the first 1024 alone would miss it.
  const std::string block(1024, 'k');
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    BOOL same;
  } cases[] = {
      {"same 1024 bytes", block, block, TRUE},
      {"last byte differs", block + "a", block + "b", FALSE},
      {"one is longer", block, block + "x", FALSE},
      {"both empty", "", "", TRUE},
  };
  CZIBVOKFile first;
  CZIBVOKFile second;
  first.SetFullPath(u"C:\\d\\1.bin");
  second.SetFullPath(u"C:\\d\\2.bin");
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&first);
  pair.SetDestination(&second);
  for (const Case& c : cases) {
    Put("d/1.bin", c.first);
    Put("d/2.bin", c.second);
    CZCVOKFilesAreExactDuplicates duplicates;
    // Neither TRUE nor FALSE, so the check fails if Evaluate returns without setting the answer.
    // The return value tells whether the files could be compared, the result whether they are
    // equal.
    BOOL result = -1;
    ASSERT_TRUE(duplicates.Evaluate(&pair, result)) << c.name;
    EXPECT_EQ(result, c.same) << c.name;
  }
  // Text files compare their text, whatever the encoding.
  Put("d/u16.txt", std::string("\xFF\xFE"
                               "h\0i\0",
                               6));
  // The mark EF BB BF and "hi" take 5 bytes against 6 in the UTF-16 file. The bytes differ in
  // length and content, yet the text is the same.
  Put("d/u8.txt", "\xEF\xBB\xBFhi");
  // The text file class makes the comparison go by decoded text; the plain file class above is
  // used for the cases that compare bytes.
  CZIBVOKFileText text16;
  CZIBVOKFileText text8;
  text16.SetFullPath(u"C:\\d\\u16.txt");
  text8.SetFullPath(u"C:\\d\\u8.txt");
  pair.SetSource(&text16);
  pair.SetDestination(&text8);
  CZCVOKFilesAreExactDuplicates texts;
  BOOL result = FALSE;
  ASSERT_TRUE(texts.Evaluate(&pair, result));
  EXPECT_TRUE(result);
  fs::remove(Linux("d/u8.txt"));
  // A file that is missing makes the evaluation itself fail; it is not reported as "not the same".
  EXPECT_FALSE(texts.Evaluate(&pair, result));
  EXPECT_TRUE(texts.HasErrorCode(ERROR_FILE_NOT_FOUND));
}

// Replacing puts one underscore for each forbidden character, so the eight in the third name give
// eight, and it drops blanks at both ends: " a:b " becomes "a_b". Blanks inside a name are
// allowed.
TEST_F(FileTreeTest, NamesAndFoldersOfTheProgram) {
  struct Case {
    const char16_t* text;
    BOOL invalid;
    const char16_t* replaced;
  } cases[] = {
      {u" a:b ", TRUE, u"a_b"},
      {u"plain name.txt", FALSE, u"plain name.txt"},
      {u"a/b\\c*d?e\"f>g<h|i", TRUE, u"a_b_c_d_e_f_g_h_i"},
      {u"", FALSE, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilenameHasInvalidChars(c.text), c.invalid);
    CString text(c.text);
    FilenameInvalidCharsReplace(text, u"_");
    EXPECT_EQ(text, CString(c.replaced));
  }

  CString folder;
  ASSERT_TRUE(m_files.GetTempFolder(folder));
  EXPECT_EQ(folder.Right(1), CString(u"\\"));
  std::string linux;
  ASSERT_TRUE(platform::MapPath(folder.str(), linux));
  // Among the read, write and execute bits exactly 0700 must be set, so no other user can list or
  // change the program's temporary files.
  EXPECT_EQ(fs::status(linux).permissions() & fs::perms::all, fs::perms::owner_all);
  CString name;
  ASSERT_TRUE(m_files.GetModuleFolder(folder, &name));
  EXPECT_EQ(name, CString(u"system_tests"));
  // The test program lies outside the machine root's drive C:, so its folder is given on drive Z:.
  EXPECT_EQ(folder.Left(3), CString(u"Z:\\"));
  ASSERT_TRUE(m_files.GetSystemFolder(folder));
  EXPECT_EQ(folder, CString(u"C:\\Windows\\system32\\"));

  CZIBVOKFileFolder target;
  target.SetFullPath(u"C:\\");
  ASSERT_TRUE(m_files.FileNameUniqueRandom(&target, u"VOKS", u"tmp", name));
  // The prefix VOKS takes 4 of the 16 characters, which leaves 12 for the random part and the
  // extension.
  EXPECT_EQ(name.GetLength(), 16);
  EXPECT_EQ(name.Left(4), CString(u"VOKS"));
}

}  // namespace
