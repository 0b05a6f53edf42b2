// The single-share copy and its duplicate index: identical files stored once,
// files of one name and size kept apart, the index built from the tree, read
// from memory with the answers of a sequential read, a damaged index end,
// full storage folders, the bounded draw of a new folder, and stores of one
// name at once from threads and processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/shares/duplicate_index.h"
#include "system/resources/resources.h"
#include "system/shares/single_share.h"
#include "system/shares/storage_locations.h"
#include "system/tests/file_test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const std::string& linuxPath) {
  const std::string text = GetFile(linuxPath);
  return std::vector<uint8_t>(text.begin(), text.end());
}

class SingleShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    fs::create_directories(Linux("share"));
    m_root.SetFullPath(CString(u"C:\\share\\"));
  }

  std::string Linux(const std::string& rest) const { return DriveCPath(m_machine.Path(), rest); }
  void Put(const std::string& rest, const std::string& bytes) const { PutFile(Linux(rest), bytes); }
  std::string Get(const std::string& rest) const { return GetFile(Linux(rest)); }

  // Stores the file C:\<rest> with a new action; the stored path below the
  // share ("" on failure).
  std::string Store(const std::string& rest, BOOL* alreadyExists = nullptr, CZAVOKFileCopySingleShare* with = nullptr) {
    CZAVOKFileCopySingleShare own;
    CZAVOKFileCopySingleShare& action = with != nullptr ? *with : own;
    CZIBVOKFile source;
    source.SetFullPath(CString::FromUtf8("C:\\" + rest));
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&source);
    pair.SetDestination(&m_root);
    if (!action.Execute(&pair)) {
      std::string codes;
      for (INT i = 0; i < action.GetErrorCount(); ++i) codes += " " + std::to_string(action.GetError(i)->GetCode());
      ADD_FAILURE() << "store of " << rest << " failed:" << codes;
      return "";
    }
    if (alreadyExists != nullptr) *alreadyExists = action.GetResultFileAlreadyExists();
    return StoredRest(action.GetResultFile().GetFullPath().GetCString());
  }

  // "C:\share\pdf\12345678\a.pdf" as "share/pdf/12345678/a.pdf".
  static std::string StoredRest(const CString& path) {
    std::string text = path.ToUtf8();
    if (text.rfind("C:\\", 0) != 0) return "<" + text + ">";
    text = text.substr(3);
    for (char& c : text) c = c == '\\' ? '/' : c;
    return text;
  }

  // The records of an index file as "size path" lines.
  std::vector<std::string> Records(const std::string& rest) const {
    const std::vector<uint8_t> bytes = FileBytes(Linux(rest));
    std::vector<VOKDuplicateIndexRecord> records;
    EXPECT_EQ(VOKDuplicateIndexParse(bytes.data(), bytes.size(), records), bytes.size());
    std::vector<std::string> out;
    for (const auto& record : records) out.push_back(std::to_string(record.size) + " " + record.path.ToUtf8());
    return out;
  }

  platform::ScopedMachineRoot m_machine;
  CZIBVOKFileFolder m_root;
};

TEST_F(SingleShareTest, IdenticalFilesAreStoredOnce) {
  Put("in/one/report.PDF", "same bytes");
  Put("in/two/copy.pdf", "same bytes");
  BOOL already = TRUE;
  const std::string first = Store("in\\one\\report.PDF", &already);
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(already);
  EXPECT_EQ(first.substr(0, 10), "share/pdf/");
  EXPECT_EQ(Get(first), "same bytes");
  const std::string second = Store("in\\two\\copy.pdf", &already);
  EXPECT_TRUE(already);
  EXPECT_EQ(second, first);
  // Extensions differing in case share one key folder and one index.
  const std::vector<std::string> records = Records("share/pdf.dat");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "10 " + std::string("pdf\\") + first.substr(10, 8) + "\\report.PDF");
}

TEST_F(SingleShareTest, SameNameAndSizeWithOtherBytesAreBothKept) {
  Put("in/one/a.txt", "aaaa");
  Put("in/two/a.txt", "bbbb");
  Put("in/three/b.txt", "bbbb");
  const std::string first = Store("in\\one\\a.txt");
  const std::string second = Store("in\\two\\a.txt");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(Get(first), "aaaa");
  EXPECT_EQ(Get(second), "bbbb");
  // Of two stored files of that size, the one with the same bytes is found.
  BOOL already = FALSE;
  EXPECT_EQ(Store("in\\three\\b.txt", &already), second);
  EXPECT_TRUE(already);
  EXPECT_EQ(Records("share/txt.dat").size(), 2u);
}

TEST_F(SingleShareTest, ContentInMemoryIsStoredFromItsData) {
  CZAVOKFileCopySingleShare action;
  CZIBVOKFile source;
  source.SetFullPath(CString(u"C:\\nowhere\\memo.bin"));
  source.SetContentOnDisk(FALSE);
  const std::string bytes = "in memory";
  source.GetData().SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  action.SetPresetName(CString(u"memo.bin"));
  const mSIZE size(bytes.size());
  ASSERT_TRUE(source.SetDataItemValue(CString(u"Size"), &size));
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&source);
  pair.SetDestination(&m_root);
  ASSERT_TRUE(action.Execute(&pair));
  EXPECT_FALSE(action.GetResultFileAlreadyExists());
  EXPECT_EQ(Records("share/bin.dat").size(), 1u);
  EXPECT_EQ(Get(StoredRest(action.GetResultFile().GetFullPath().GetCString())), bytes);
}

TEST_F(SingleShareTest, NamesThatLeaveTheirFolderAreRefused) {
  Put("in/a.pdf", "x");
  for (const char16_t* name : {u"..", u"sub\\a.pdf", u"../a.pdf", u"."}) {
    CZAVOKFileCopySingleShare action;
    action.SetPresetName(CString(name));
    CZIBVOKFile source;
    source.SetFullPath(CString(u"C:\\in\\a.pdf"));
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&source);
    pair.SetDestination(&m_root);
    EXPECT_FALSE(action.Execute(&pair));
    EXPECT_TRUE(action.HasErrorCode(16000115));
  }
  EXPECT_FALSE(fs::exists(Linux("share/pdf.dat")));
}

TEST_F(SingleShareTest, FileWithoutExtensionUsesTheNamedKeyFolder) {
  Put("App/Resources.dat", "Text Files QK.dat\nTexts.txt\n");
  Put("App/Resources/0409 English/Texts.txt", "15001739;;;noextension\n");
  CZIBVOKResources resources;
  resources.SetAppFolder(CString(u"C:\\App"));
  ASSERT_TRUE(resources.ReadLanguage());
  ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK")));
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  Put("in/README", "plain");
  const std::string stored = Store("in\\README");
  EXPECT_EQ(stored.substr(0, 18), "share/noextension/");
  EXPECT_EQ(Records("share/noextension.dat").size(), 1u);
}

TEST_F(SingleShareTest, MissingIndexIsBuiltFromTheTree) {
  Put("share/doc/11111111/a.doc", "first");
  Put("share/doc/22222222/b.doc", "second!");
  Put("in/b.doc", "second!");
  BOOL already = FALSE;
  EXPECT_EQ(Store("in\\b.doc", &already), "share/doc/22222222/b.doc");
  EXPECT_TRUE(already);
  std::vector<std::string> records = Records("share/doc.dat");
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<std::string>{"5 doc\\11111111\\a.doc", "7 doc\\22222222\\b.doc"}));
}

TEST_F(SingleShareTest, IndexCutShortEndsTheSearchAndTheNextRecordStartsOnABoundary) {
  Put("share/log/11111111/a.log", "12345");
  Put("in/a.log", "12345");
  std::vector<uint8_t> index;
  VOKDuplicateIndexAppendRecord(index, 3, CString(u"log\\11111111\\x.log"));
  std::vector<uint8_t> cut;
  VOKDuplicateIndexAppendRecord(cut, 5, CString(u"log\\11111111\\a.log"));
  index.insert(index.end(), cut.begin(), cut.end() - 5);  // the record of a.log cut short
  PutFile(Linux("share/log.dat"), std::string(index.begin(), index.end()));
  BOOL already = TRUE;
  const std::string stored = Store("in\\a.log", &already);
  ASSERT_FALSE(stored.empty());
  EXPECT_FALSE(already);  // the cut record is never matched
  EXPECT_NE(stored, "share/log/11111111/a.log");
  std::string relative = stored.substr(6);
  for (char& c : relative) c = c == '/' ? '\\' : c;
  EXPECT_EQ(Records("share/log.dat"), (std::vector<std::string>{"3 log\\11111111\\x.log", "5 " + relative}));
  // The repaired index serves the next search.
  EXPECT_EQ(Store("in\\a.log", &already), stored);
  EXPECT_TRUE(already);
}

TEST_F(SingleShareTest, RecordsLeavingTheShareAreNeverMatched) {
  Put("secret/a.cfg", "same");
  Put("in/a.cfg", "same");
  std::vector<uint8_t> index;
  VOKDuplicateIndexAppendRecord(index, 4, CString(u"..\\secret\\a.cfg"));
  PutFile(Linux("share/cfg.dat"), std::string(index.begin(), index.end()));
  BOOL already = TRUE;
  const std::string stored = Store("in\\a.cfg", &already);
  EXPECT_FALSE(already);
  EXPECT_EQ(stored.substr(0, 10), "share/cfg/");
}

TEST_F(SingleShareTest, FullFoldersAreLeftOutAndNewFoldersMade) {
  Put("share/dat/11111111/a.dat", "1");
  Put("share/dat/11111111/b.dat", "2");
  Put("share/dat/22222222/c.dat", "3");
  CZAVOKFileCopySingleShare action;
  action.SetMaximumFiles(2);
  CZIBVOKFileFolder key;
  key.SetFullPath(CString(u"C:\\share\\dat\\"));
  CZIBVOKFile output;
  // The full folder is left out; the other one takes a new name.
  ASSERT_TRUE(action.TargetPathGet(&key, CString(u"d.dat"), CString(u"dat"), 2, &output));
  EXPECT_EQ(output.GetFullPath().GetCString(), CString(u"C:\\share\\dat\\22222222\\d.dat"));
  // A name the listed folder holds moves on: to a new 8-digit folder.
  ASSERT_TRUE(action.TargetPathGet(&key, CString(u"c.dat"), CString(u"dat"), 2, &output));
  const std::string made = StoredRest(output.GetFullPath().GetCString());
  ASSERT_EQ(made.size(), std::string("share/dat/12345678/c.dat").size());
  EXPECT_NE(made.substr(10, 8), "22222222");
  EXPECT_TRUE(fs::is_directory(Linux(made.substr(0, 18))));
  // A key folder with no storage folder at all.
  fs::create_directories(Linux("share/new"));
  CZIBVOKFileFolder empty;
  empty.SetFullPath(CString(u"C:\\share\\new\\"));
  ASSERT_TRUE(action.TargetPathGet(&empty, CString(u"x.new"), CString(u"new"), 2, &output));
  EXPECT_EQ(StoredRest(output.GetFullPath().GetCString()).size(), std::string("share/new/12345678/x.new").size());
  // Missing arguments.
  EXPECT_FALSE(action.FolderListBuild(&key, CString(u"dat"), 0));
  EXPECT_FALSE(action.TargetPathGet(nullptr, CString(u"x"), CString(u"dat"), 2, &output));
}

// One action storing many files fills each storage folder up to the
// maximum: the folders it makes join its cache, and a full one leaves it.
TEST_F(SingleShareTest, OneActionFillsItsStorageFoldersUpToTheMaximum) {
  CZAVOKFileCopySingleShare action;
  action.SetMaximumFiles(2);
  std::map<std::string, int> perFolder;
  for (int i = 0; i < 5; ++i) {
    Put("in/f" + std::to_string(i) + ".csv", "file " + std::to_string(i));
    const std::string stored = Store("in\\f" + std::to_string(i) + ".csv", nullptr, &action);
    ASSERT_EQ(stored.size(), std::string("share/csv/12345678/f0.csv").size());
    ++perFolder[stored.substr(10, 8)];
  }
  EXPECT_EQ(perFolder.size(), 3u);
  for (const auto& [folder, files] : perFolder) {
    EXPECT_LE(files, 2) << folder;
    EXPECT_EQ(std::distance(fs::directory_iterator(Linux("share/csv/" + folder)), fs::directory_iterator()), files);
  }
  EXPECT_EQ(Records("share/csv.dat").size(), 5u);
}

// What the key's note names: its text up to the first 0 byte, empty when
// it names nothing.
std::string NoteNames(const std::string& contents) { return contents.substr(0, contents.find('\0')); }

// The note names the file up to a 0 byte; what follows is left from a
// longer name and is no part of it.
TEST_F(SingleShareTest, ANoteEndsAtItsZeroByte) {
  Put("share/pdf/11111111/lost.pdf", "never recorded");
  Put("share/pdf/11111111/lost.pdf.keep", "not named");
  Put("share/pdf.pending", std::string("pdf\\11111111\\lost.pdf") + '\0' + ".keep");
  Put("in/new.pdf", "new");
  ASSERT_FALSE(Store("in\\new.pdf").empty());
  EXPECT_EQ(Get("share/pdf/11111111/lost.pdf"), "<missing>");
  EXPECT_EQ(Get("share/pdf/11111111/lost.pdf.keep"), "not named");
  EXPECT_EQ(NoteNames(Get("share/pdf.pending")), "");
}

// Every folder name drawn is taken.
class EverythingExists : public CZAVOKFileCopySingleShare {
 public:
  int draws = 0;

 protected:
  BOOL StorageFolderExists(CZIBVOKFileFolder*, BOOL& exists) override {
    ++draws;
    exists = TRUE;
    return TRUE;
  }
};

TEST_F(SingleShareTest, TheDrawOfANewFolderGivesUp) {
  EverythingExists action;
  CZIBVOKFileFolder key;
  key.SetFullPath(CString(u"C:\\share\\zip\\"));
  fs::create_directories(Linux("share/zip"));
  CZIBVOKFile output;
  EXPECT_FALSE(action.TargetPathGet(&key, CString(u"a.zip"), CString(u"zip"), 10, &output));
  EXPECT_EQ(action.draws, CZAVOKFileCopySingleShare::kFolderDrawAttempts);
  EXPECT_TRUE(action.HasErrorCode(ERROR_FILE_EXISTS));
  EXPECT_TRUE(output.GetFullPath().IsEmpty());
}

TEST_F(SingleShareTest, StoresOfOneNameFromThreadsEachKeepTheirBytes) {
  constexpr int kThreads = 6;
  for (int i = 0; i < kThreads; ++i) Put("in/" + std::to_string(i) + "/same.xls", "content " + std::to_string(i));
  std::vector<std::string> stored(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] { stored[i] = Store("in\\" + std::to_string(i) + "\\same.xls"); });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_FALSE(stored[i].empty()) << i;
    EXPECT_EQ(Get(stored[i]), "content " + std::to_string(i));
    distinct.insert(stored[i]);
  }
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  EXPECT_EQ(Records("share/xls.dat").size(), static_cast<size_t>(kThreads));
}

TEST_F(SingleShareTest, StoresOfOneNameFromProcessesEachKeepTheirBytes) {
  constexpr int kChildren = 4;
  for (int i = 0; i < kChildren; ++i) Put("in/" + std::to_string(i) + "/same.ppt", "slides " + std::to_string(i));
  // This process reads the index first; the children then add to it.
  Put("in/own/first.ppt", "before");
  ASSERT_FALSE(Store("in\\own\\first.ppt").empty());
  std::vector<pid_t> children;
  for (int i = 0; i < kChildren; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string stored = Store("in\\" + std::to_string(i) + "\\same.ppt");
      _exit(stored.empty() ? 1 : 0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> records = Records("share/ppt.dat");
  ASSERT_EQ(records.size(), static_cast<size_t>(kChildren) + 1);
  std::set<std::string> contents;
  for (size_t r = 1; r < records.size(); ++r) {
    std::string path = records[r].substr(records[r].find(' ') + 1);
    for (char& c : path) c = c == '\\' ? '/' : c;
    contents.insert(Get("share/" + path));
  }
  EXPECT_EQ(contents.size(), static_cast<size_t>(kChildren));
  // A file another process stored is found through the grown index.
  Put("in/again/copy.ppt", "slides 2");
  BOOL already = FALSE;
  const std::string found = Store("in\\again\\copy.ppt", &already);
  EXPECT_TRUE(already);
  EXPECT_EQ(Get(found), "slides 2");
}

// Every stored file of the key folder, as "pdf\12345678\a.pdf", sorted.
std::vector<std::string> StoredFiles(const std::string& keyFolder, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(keyFolder)) {
    // A file straight in the key folder would be met here as a stored one.
    if (!entry.is_regular_file()) continue;
    // Temporary files of killed copies are not stored files.
    const std::string name = entry.path().filename().string();
    if (name.find(".~") != std::string::npos && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") continue;
    out.push_back(key + "\\" + entry.path().parent_path().filename().string() + "\\" +
                  entry.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Writers killed at any moment, between the copy and its record too: the
// next store under the key leaves every stored file recorded and a note
// that names nothing.
TEST_F(SingleShareTest, AStoreKilledBetweenCopyAndRecordIsReclaimedByTheNext) {
  // Planted: a note of a copy never recorded, where an earlier version kept
  // its notes (in the key folder, with its idle name beside it; and the
  // idle name beside the index), and one of a recorded copy.
  Put("share/pdf/11111111/lost.pdf", "never recorded");
  Put("share/pdf/pending", "pdf\\11111111\\lost.pdf");
  Put("share/pdf/pending.idle", "");
  Put("share/pdf.pending.idle", "");
  Put("in/first.pdf", "first");
  const std::string first = Store("in\\first.pdf");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Get("share/pdf/11111111/lost.pdf"), "<missing>");
  EXPECT_EQ(Get("share/pdf/pending"), "<missing>");
  EXPECT_EQ(Get("share/pdf/pending.idle"), "<missing>");
  EXPECT_EQ(Get("share/pdf.pending.idle"), "<missing>");
  EXPECT_EQ(NoteNames(Get("share/pdf.pending")), "");
  std::string noted = first.substr(6);  // "pdf/..." below the share
  for (char& c : noted) c = c == '/' ? '\\' : c;
  Put("share/pdf.pending", noted);
  Put("in/second.pdf", "second");
  ASSERT_FALSE(Store("in\\second.pdf").empty());
  EXPECT_EQ(Get(first), "first");

  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        const std::string name = "in/k" + std::to_string(round) + "/" + std::to_string(i) + ".pdf";
        PutFile(DriveCPath(m_machine.Path(), name), std::string(4096 + i, static_cast<char>('a' + i % 26)));
        CZAVOKFileCopySingleShare action;
        CZIBVOKFile source;
        std::string windows = "C:\\" + name;
        for (char& c : windows) c = c == '/' ? '\\' : c;
        source.SetFullPath(CString::FromUtf8(windows));
        CZIBVOKSourceAndDestination pair;
        pair.SetSource(&source);
        pair.SetDestination(&m_root);
        action.Execute(&pair);
      }
    }
    usleep(static_cast<useconds_t>(3000 + round * 700));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  }
  Put("in/last.pdf", "last");
  ASSERT_FALSE(Store("in\\last.pdf").empty());
  EXPECT_EQ(NoteNames(Get("share/pdf.pending")), "");
  // The key folder holds storage folders only: no note lies among them.
  for (const auto& entry : fs::directory_iterator(Linux("share/pdf"))) {
    EXPECT_TRUE(entry.is_directory()) << entry.path();
    EXPECT_EQ(entry.path().filename().string().size(), 8u) << entry.path();
  }
  std::vector<std::string> recorded;
  for (const std::string& record : Records("share/pdf.dat")) recorded.push_back(record.substr(record.find(' ') + 1));
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(StoredFiles(Linux("share/pdf"), "pdf"), recorded);
}

// --- The index in memory ------------------------------------------------------------------

// The paths the map gives for a size, as the sequential read gives them.
std::vector<CString> MapPaths(const CVOKDuplicateIndexMap& map, DWORD64 size) {
  std::vector<CString> out;
  if (const auto* found = map.Find(size)) {
    for (uint32_t index : *found) out.push_back(map.GetRecord(index).path);
  }
  return out;
}

TEST(DuplicateIndexMap, AnswersAsTheSequentialReadWhileTheIndexGrows) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes;
  CVOKDuplicateIndexMap map;
  size_t fed = 0;
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 25; ++i) {
      VOKDuplicateIndexAppendRecord(bytes, random() % 17, CString::FromUtf8("k\\" + std::to_string(random() % 1000)));
    }
    // Fed in chunks that end inside records.
    const size_t cut = fed + (bytes.size() - fed) * (random() % 100) / 100;
    for (size_t end : {cut, bytes.size()}) {
      map.Feed(bytes.data() + map.GetEnd(), end - map.GetEnd());
      fed = end;
    }
    for (DWORD64 size = 0; size < 18; ++size) {
      std::vector<CString> scanned;
      VOKDuplicateIndexScan(bytes.data(), bytes.size(), size, scanned);
      ASSERT_EQ(MapPaths(map, size), scanned) << "round " << round << " size " << size;
    }
  }
  EXPECT_EQ(map.GetCount(), 1000u);
  EXPECT_FALSE(map.HasDamagedEnd());
}

TEST(DuplicateIndexMap, RecordsCutShortAndPathsThatLeave) {
  std::vector<uint8_t> whole;
  VOKDuplicateIndexAppendRecord(whole, 0x0102030405060708ULL, CString(u"a\\1\\x"));
  EXPECT_EQ(whole[0], 0x08);  // low byte first
  EXPECT_EQ(whole[7], 0x01);
  for (size_t keep = 0; keep < whole.size(); ++keep) {
    std::vector<VOKDuplicateIndexRecord> records;
    EXPECT_EQ(VOKDuplicateIndexParse(whole.data(), keep, records), 0u) << keep;
    EXPECT_TRUE(records.empty());
  }
  struct Case {
    const char16_t* path;
    BOOL safe;
  } cases[] = {{u"pdf\\12345678\\a.pdf", TRUE},
               {u"pdf\\12345678\\a..b", TRUE},
               {u"..\\x", FALSE},
               {u"pdf\\..\\..\\x", FALSE},
               {u"pdf\\..", FALSE},
               {u"\\\\server\\x", FALSE},
               {u"\\x", FALSE},
               {u"C:\\x", FALSE},
               {u"pdf/../x", FALSE},
               {u"", FALSE}};
  for (const Case& c : cases)
    EXPECT_EQ(VOKDuplicateIndexPathIsSafe(CString(c.path)), c.safe) << CString(c.path).ToUtf8();
}

// --- The location block ------------------------------------------------------------------

TEST_F(SingleShareTest, LocationNamesItsSingleShareServer) {
  CZIBVOKFileOptionsLocation location;
  location.GetSingleShareAssociated().m_key = CString(u"{server-key}");
  location.GetSingleShareAssociated().m_displayName = CString(u"Store One");
  for (const char16_t* name : {u"SummarySingleShareDisplayName", u"summarysinglesharedisplayname"}) {
    CVOKPtrAutoDeleteObject holder;
    ASSERT_TRUE(location.GetComputedValue(CString(name), holder));
    CVOKString text;
    ASSERT_NE(holder.GetPtr(), nullptr);
    holder.GetPtr()->GetDisplayText(text);
    EXPECT_EQ(text.GetCString(), CString(u"Store One"));
  }
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(location.GetComputedValue(CString(u"NoSuchValue"), holder));
  // The record is a saved item of the block.
  CVOKString saved;
  ASSERT_TRUE(location.GetSingleShareAssociated().SaveToText(saved));
  CZIBVOKFileOptionsLocation copy;
  ASSERT_TRUE(copy.GetSingleShareAssociated().LoadFromText(saved));
  EXPECT_EQ(copy.GetSingleShareAssociated().m_key.GetCString(), CString(u"{server-key}"));
  EXPECT_EQ(copy.GetSingleShareAssociated().m_displayName.GetCString(), CString(u"Store One"));
}

}  // namespace

namespace {

TEST_F(SingleShareTest, AttachmentHeaderIsSizeThenNameAppended) {
  Put("share/att.bin", "AB");
  CZIBVOKFile file;
  file.SetFullPath(CString(u"C:\\share\\att.bin"));
  CZAVOKFileCopySingleShare action;
  ASSERT_TRUE(action.WriteAttachmentHeader(&file, CString(u"a\u00E9.pdf"), 0x0000000100000203ULL))
      << action.GetErrorCount();
  const std::vector<uint8_t> expected = {'A',  'B', 0x03, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'a', 0,
                                         0xE9, 0,   '.',  0,    'p',  0,    'd',  0,    'f',  0,    0,   0};
  EXPECT_EQ(FileBytes(Linux("share/att.bin")), expected);

  // No file or no name: nothing is written.
  CZAVOKFileCopySingleShare refused;
  EXPECT_FALSE(refused.WriteAttachmentHeader(nullptr, CString(u"a"), 1));
  EXPECT_TRUE(refused.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));
  EXPECT_FALSE(refused.WriteAttachmentHeader(&file, CString(), 1));
  EXPECT_EQ(FileBytes(Linux("share/att.bin")).size(), expected.size());
}

}  // namespace
