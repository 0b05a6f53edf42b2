// Folder trees as records: finding, comparing, pruning and counting them;
// reports of real folders made, stored, read back and compared; the reports
// a machine and a master make of their own folders; two files brought to
// the newer copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "config/files/file_associated.h"
#include "system/files/file_folder_report_actions.h"
#include "config/filesystem/file_system.h"
#include "system/tests/file_test_support.h"

namespace {

namespace fs = std::filesystem;

using Folder = CZIBVOKFileFolderAssociated;

// Appends a record to the folder's file list and returns it, so a test can compare pointers or set
// further fields. The records differ in the seconds of one fixed minute, so 20 against 19 is one
// second newer. A negative second leaves the time as constructed, which the comparisons treat as
// invalid. The tests do not delete the returned record.
CZIBVOKFileAssociated* AddFile(Folder& folder, const char16_t* name, int second) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, folder.GetFiles().AddNewAssociated());
  record->m_name = CVOKString(name);
  if (second >= 0) record->m_lastModified = CVOKTime(2020, 5, 1, 10, 0, second);
  return record;
}

// Returns the new subfolder so that calls can be nested: AddFile(*AddFolder(*AddFolder(a,
// u"mixed"), u"deep"), ...) builds two levels and puts a file in the lower one. The name alone is
// set; a test that needs a folder path writes m_fullPath itself.
Folder* AddFolder(Folder& parent, const char16_t* name) {
  auto* folder = DYNAMIC_DOWNCAST(Folder, parent.GetSubfolders().AddNew());
  folder->m_name = CVOKString(name);
  return folder;
}

// Every file of the tree as "sub/name", and every folder as "sub/", sorted.
void Describe(const Folder& folder, const std::string& prefix, std::vector<std::string>& out) {
  // The cast is there to reach the list getters from a const reference; the walk reads the tree
  // and changes nothing in it.
  auto& self = const_cast<Folder&>(folder);
  for (INT i = 0; i < self.GetFiles().GetCount(); ++i) {
    out.push_back(prefix + Folder::RecordName(self.GetFiles().GetFileAssociatedAt(i)).ToUtf8());
  }
  for (INT i = 0; i < self.GetSubfolders().GetCount(); ++i) {
    auto* sub = DYNAMIC_DOWNCAST(Folder, self.GetSubfolders().GetRecord(i));
    // The closing slash tells a folder from a file of the same name and also serves as the prefix
    // one level down: "two/", then "two/three/", then "two/three/c.txt".
    const std::string path = prefix + Folder::RecordName(sub).ToUtf8() + "/";
    out.push_back(path);
    Describe(*sub, path, out);
  }
}

// Sorting makes the expected lists independent of the order in which records were added or a
// directory was read. The order is by bytes, so an expected list has to be written that way too:
// "lone/inner/" comes before "lone/l1.txt".
std::vector<std::string> Tree(const Folder& folder) {
  std::vector<std::string> out;
  Describe(folder, "", out);
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

// The codes of the error list, for failure messages.
std::string ReportErrorsOf(const CVOKErrors& errors) {
  // Gives the codes in list order, each followed by a space, and an empty string when there are no
  // errors.
  std::string out;
  for (INT i = 0; i < errors.GetErrorCount(); ++i) out += std::to_string(errors.GetError(i)->GetCode()) + " ";
  return out;
}

// Pins the lookup rules that pairing two trees depends on: case is ignored, the first match in a
// list wins, and in a tree a match nearer the root beats a deeper one.
TEST(FileFolderTrees, FindByNameIgnoresCaseAndTheShallowestFileWins) {
  Folder root;
  AddFile(root, u"Report.DOC", 1);
  AddFile(root, u"report.doc", 2);
  Folder* first = AddFolder(root, u"First");
  Folder* second = AddFolder(root, u"second");
  // The exact spelling sits two levels down in the first branch and the differently cased one a
  // single level down in the second. A depth-first search, or one that prefers equal case, would
  // return this record instead of level1.
  CZIBVOKFileAssociated* deep = AddFile(*AddFolder(*first, u"deep"), u"target.txt", 1);
  CZIBVOKFileAssociated* level1 = AddFile(*second, u"Target.TXT", 1);
  CZIBVOKFileAssociated* found = nullptr;
  ASSERT_TRUE(CZIBVOKFilesAssociated::FindFileByName(&root.GetFiles(), u"report.doc", found));
  EXPECT_EQ(found, root.GetFiles().GetAt(0));  // the first match wins, whatever its case
  // Finding nothing is still a success: the call returns TRUE and sets the pointer to null. A
  // caller has to test the pointer, not just the return value.
  ASSERT_TRUE(CZIBVOKFilesAssociated::FindFileByName(&root.GetFiles(), u"none", found));
  EXPECT_EQ(found, nullptr);
  ASSERT_TRUE(Folder::FindFileInTree(&root, u"target.txt", found));
  EXPECT_EQ(found, level1);  // a level above the exact match in first\deep
  EXPECT_NE(found, deep);
  Folder* folder = nullptr;
  ASSERT_TRUE(Folder::FindSubfolderByName(&root.GetSubfolders(), u"SECOND", folder));
  EXPECT_EQ(folder, second);
  // A file record without a name is known by the last part of its path.
  CZIBVOKFileAssociated* unnamed = AddFile(root, u"", 1);
  unnamed->m_fullPath = CVOKString(u"C:\\data\\Fallback.bin");
  ASSERT_TRUE(CZIBVOKFilesAssociated::FindFileByName(&root.GetFiles(), u"fallback.BIN", found));
  EXPECT_EQ(found, unnamed);
  // A null list is a failure, unlike a list without the name.
  EXPECT_FALSE(CZIBVOKFilesAssociated::FindFileByName(nullptr, u"x", found));
}

// Files are paired by name without regard to case. Equal times remove both records and different
// times remove the older one, so 20 against 19 leaves a's record and 5 against 6 leaves b's. A
// file without a partner stays. Each list then holds what its side has to send.
TEST(FileFolderTrees, KeepNewerFilesLeavesWhatEachSideMustSend) {
  Folder a;
  Folder b;
  AddFile(a, u"same.txt", 10);
  AddFile(b, u"SAME.txt", 10);
  AddFile(a, u"newer-in-a.txt", 20);
  AddFile(b, u"newer-in-a.txt", 19);
  AddFile(a, u"newer-in-b.txt", 5);
  AddFile(b, u"newer-in-b.txt", 6);
  AddFile(a, u"only-a.txt", -1);  // no time needed without a partner
  AddFile(b, u"only-b.txt", 1);
  ASSERT_TRUE(CZIBVOKFilesAssociated::KeepNewerFiles(&a.GetFiles(), &b.GetFiles()));
  EXPECT_EQ(Tree(a), (Names{"newer-in-a.txt", "only-a.txt"}));
  EXPECT_EQ(Tree(b), (Names{"newer-in-b.txt", "only-b.txt"}));
}

// The pair old.txt comes first and has equal times, so a routine that removed records while
// walking would already have dropped it on reaching undated.txt. Both lists are expected whole,
// which means the times of the matched pairs must be checked before the first removal.
TEST(FileFolderTrees, AnInvalidTimeOnAMatchedPairFailsWithoutRemovingAnything) {
  Folder a;
  Folder b;
  AddFile(a, u"old.txt", 1);
  AddFile(a, u"undated.txt", -1);
  AddFile(b, u"old.txt", 1);
  AddFile(b, u"undated.txt", 3);
  EXPECT_FALSE(CZIBVOKFilesAssociated::KeepNewerFiles(&a.GetFiles(), &b.GetFiles()));
  EXPECT_EQ(Tree(a), (Names{"old.txt", "undated.txt"}));
  EXPECT_EQ(Tree(b), (Names{"old.txt", "undated.txt"}));
}

TEST(FileFolderTrees, KeepNewerTreeKeepsLoneBranchesAndPrunesSettledOnes) {
  // Both trees are built again in each pass because KeepNewerTree reduces them in place.
  for (BOOL subfolders : {TRUE, FALSE}) {
    SCOPED_TRACE(subfolders);
    Folder a;
    Folder b;
    AddFile(a, u"top.txt", 1);
    AddFile(b, u"top.txt", 1);
    // The same in both: settled, so removed from both trees.
    AddFile(*AddFolder(a, u"settled"), u"s.txt", 4);
    // Spelled with a capital on this side, so the branch can be settled only if folders, like
    // files, are matched without regard to case.
    AddFile(*AddFolder(b, u"Settled"), u"s.txt", 4);
    // Only on one side: stays whole.
    Folder* lone = AddFolder(a, u"lone");
    AddFile(*lone, u"l1.txt", 1);
    AddFile(*AddFolder(*lone, u"inner"), u"l2.txt", 1);
    // A changed file two levels down.
    AddFile(*AddFolder(*AddFolder(a, u"mixed"), u"deep"), u"d.txt", 9);
    Folder* mixedB = AddFolder(b, u"mixed");
    AddFile(*mixedB, u"m.txt", 2);
    // One second older than a's copy, so b loses this record. Its "deep" is then empty and is
    // pruned, while "mixed" stays in b because m.txt has no partner.
    AddFile(*AddFolder(*mixedB, u"deep"), u"d.txt", 8);
    ASSERT_TRUE(Folder::KeepNewerTree(&a, &b, subfolders));
    if (subfolders) {
      EXPECT_EQ(Tree(a), (Names{"lone/", "lone/inner/", "lone/inner/l2.txt", "lone/l1.txt", "mixed/", "mixed/deep/",
                                "mixed/deep/d.txt"}));
      EXPECT_EQ(Tree(b), (Names{"mixed/", "mixed/m.txt"}));
    } else {
      // Only the root lists are reduced; the subfolders keep every file.
      EXPECT_EQ(Tree(a), (Names{"lone/", "lone/inner/", "lone/inner/l2.txt", "lone/l1.txt", "mixed/", "mixed/deep/",
                                "mixed/deep/d.txt", "settled/", "settled/s.txt"}));
      // The three are settled/s.txt, mixed/m.txt and mixed/deep/d.txt. The fourth file, top.txt,
      // was in the root list and equal on both sides, so it is gone.
      EXPECT_EQ(Folder::CountFiles(&b, TRUE), 3);
    }
    // Counting with FALSE takes the root's own files alone. The root of a had just top.txt, which
    // is settled in both passes.
    EXPECT_EQ(Folder::CountFiles(&a, FALSE), 0);  // the roots stay, even empty
  }
}

TEST(FileFolderTrees, PruningAndCountingReportLists) {
  CZIBVOKFileFolderReports list;
  CZIBVOKFileFolderReport* empty = list.AddReport();
  empty->SetType(CZIBVOKFileFolderReport::kTypeHelp);
  // This report has folders but no file at any depth, which is what makes it empty for the removal
  // further down.
  AddFolder(*AddFolder(empty->GetFileFolderData(), u"a"), u"b");
  CZIBVOKFileFolderReport* full = list.AddReport();
  full->SetType(CZIBVOKFileFolderReport::kTypeServiceConfiguration);
  full->SetConfigurationLocalInfoBlockID(23000100);
  AddFile(full->GetFileFolderData(), u"x", 1);
  AddFolder(full->GetFileFolderData(), u"gone");
  AddFile(*AddFolder(full->GetFileFolderData(), u"kept"), u"y", 1);
  // Files are counted through all levels of each report: x in the root and y in "kept" make 2, and
  // folders do not count.
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&list), 2);

  CZIBVOKFileFolderReport probe;
  probe.SetType(CZIBVOKFileFolderReport::kTypeServiceConfiguration);
  probe.SetConfigurationLocalInfoBlockID(23000100);
  // For the service configuration type the block ID is part of the kind. The same type with
  // 23000101 finds nothing, because the stored report has 23000100.
  EXPECT_EQ(CZIBVOKFileFolderReports::FindSameKind(&list, &probe), full);
  probe.SetConfigurationLocalInfoBlockID(23000101);
  EXPECT_EQ(CZIBVOKFileFolderReports::FindSameKind(&list, &probe), nullptr);
  probe.SetType(CZIBVOKFileFolderReport::kTypeHelp);
  // The probe still carries 23000101, an ID this report was never given, and yet it matches: for
  // the help type the ID plays no part.
  EXPECT_EQ(CZIBVOKFileFolderReports::FindSameKind(&list, &probe), empty);

  // Pruning works inside the reports and leaves the reports themselves in the list, so the count
  // stays 2 even though one of them has no files. RemoveEmptyReports is the separate step that
  // drops that one.
  ASSERT_TRUE(CZIBVOKFileFolderReports::PruneReports(&list));
  EXPECT_EQ(list.GetSubBlockCount(), 2);
  EXPECT_EQ(Tree(full->GetFileFolderData()), (Names{"kept/", "kept/y", "x"}));
  ASSERT_TRUE(CZIBVOKFileFolderReports::RemoveEmptyReports(&list));
  ASSERT_EQ(list.GetSubBlockCount(), 1);
  EXPECT_EQ(list.GetSubBlockAt(0), full);
  // A plain block with no sub-blocks is accepted and counts as zero.
  CVOKInfoBlock none;
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&none), 0);
}

// --- Reports of real folders ------------------------------------------------------------

class FileFolderReportTest : public ::testing::Test {
 protected:
  // Both libraries are set up before a test makes its first block. The folder drive_c stands for
  // drive C: below the machine root, so C:\tree in an action and Linux("tree") in a check mean the
  // same place.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    fs::create_directories(m_root.Path() + "/drive_c");
  }

  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  // The time is set after the bytes are written, since writing would change it again. Files put
  // without a time share the default second and therefore compare as equal across two folders.
  void Put(const std::string& rest, const std::string& bytes, time_t seconds = 1600000000) const {
    PutFile(Linux(rest), bytes);
    SetMtime(rest, seconds);
  }
  // A failed ASSERT returns from this helper alone; the test that called it runs on, marked as
  // failed.
  void SetMtime(const std::string& rest, time_t seconds) const { ASSERT_TRUE(SetFileSeconds(Linux(rest), seconds)); }
  // A report of the folder (a Windows path below C:).
  BOOL Record(const char16_t* path, CZIBVOKFileFolderReport& report, BOOL subfolders = TRUE) {
    CZIBVOKFileFolder folder;
    folder.SetFullPath(path);
    CZAVOKFileFolderReportCreate create;
    create.SetSubfolders(subfolders);
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&folder);
    pair.SetDestination(&report);
    const BOOL ok = create.Execute(&pair);
    // The action is local to this function, so its codes are copied out here for the failure
    // message of the calling test.
    m_lastErrors = ReportErrorsOf(create);
    return ok;
  }

  platform::ScopedMachineRoot m_root;
  platform::ScopedVirtualClock m_clock;
  std::string m_lastErrors;
};

// Follows one report from making it to asking for it again, then a flat report of the same folder
// and one of a folder that does not exist.
TEST_F(FileFolderReportTest, AReportRecordsTheTreeWithoutFilePathsAndIsMadeOnce) {
  Put("tree/a.txt", "aaa");
  Put("tree/one/b.txt", "b");
  Put("tree/two/three/c.txt", "cc");
  fs::create_directories(Linux("tree/empty"));
  CZIBVOKFileFolderReport report;
  ASSERT_TRUE(Record(u"C:\\tree", report)) << m_lastErrors;
  Folder& root = report.GetFileFolderData();
  // The folder was given as C:\tree; the stored path ends in a backslash. The flat report below
  // gives it with the backslash, and both forms are accepted.
  EXPECT_EQ(root.m_fullPath.GetCString(), CString(u"C:\\tree\\"));
  // A folder without files is recorded as well ("empty/"). It takes a later prune or comparison to
  // remove it.
  EXPECT_EQ(Tree(root), (Names{"a.txt", "empty/", "one/", "one/b.txt", "two/", "two/three/", "two/three/c.txt"}));
  CZIBVOKFileAssociated* file = root.GetFiles().GetFileAssociatedAt(0);
  // Folders carry a full path and files do not: a file's place follows from its folder and its
  // name. The size is that of the three bytes "aaa".
  EXPECT_TRUE(file->m_fullPath.IsEmpty());
  EXPECT_EQ(file->m_size.GetValue(), 3u);
  EXPECT_TRUE(file->m_lastModified.IsValid());
  Folder* three = nullptr;
  Folder* two = nullptr;
  ASSERT_TRUE(Folder::FindSubfolderByName(&root.GetSubfolders(), u"two", two));
  ASSERT_TRUE(Folder::FindSubfolderByName(&two->GetSubfolders(), u"three", three));
  EXPECT_EQ(three->m_fullPath.GetCString(), CString(u"C:\\tree\\two\\three\\"));
  EXPECT_EQ(Folder::CountFiles(&root, TRUE), 3);

  // A report with a root path already is left as it is.
  Put("tree/later.txt", "new");
  ASSERT_TRUE(Record(u"C:\\tree", report));
  // The disk now has four files, but the report still counts 3. To see later.txt a caller needs a
  // fresh report block, as the flat report below shows.
  EXPECT_EQ(Folder::CountFiles(&root, TRUE), 3);

  CZIBVOKFileFolderReport flat;
  ASSERT_TRUE(Record(u"C:\\tree\\", flat, FALSE));
  // Without subfolders the folders are not even recorded as empty entries.
  EXPECT_EQ(Tree(flat.GetFileFolderData()), (Names{"a.txt", "later.txt"}));

  CZIBVOKFileFolderReport missing;
  EXPECT_FALSE(Record(u"C:\\nothere", missing));
}

// Covers what must survive storage: the type, the ID, the relative path, the tree of names and the
// times to the second.
TEST_F(FileFolderReportTest, AStoredReportReadsBackEqual) {
  Put("tree/a.txt", "aaa", 1600000000);
  Put("tree/sub/b.txt", "b", 1600000100);
  Put("tree/sub/deeper/c.txt", "", 1600000200);
  CZIBVOKFileFolderReports list;
  CZIBVOKFileFolderReport* report = list.AddReport();
  report->SetType(CZIBVOKFileFolderReport::kTypeServiceConfiguration);
  report->SetConfigurationLocalInfoBlockID(23000100);
  report->GetConfigurationLocalRelativePathFromShare() = CVOKString(u"Config\\Mailboxes");
  ASSERT_TRUE(Record(u"C:\\tree", *report));

  // The target folder is made before the save writes its file there.
  fs::create_directories(Linux("Stored"));
  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\Stored\\reports.dat", &list)) << ReportErrorsOf(files);
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  // Registration comes before the load, which has to create the stored blocks again as their own
  // classes; the downcast below checks that the list entry came back as a report and not as some
  // other block. The save above runs without it.
  RegisterAllClasses(libraries);
  CZIBVOKFileFolderReports back;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\Stored\\reports.dat", &back)) << ReportErrorsOf(files);
  ASSERT_EQ(back.GetSubBlockCount(), 1);
  auto* read = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, back.GetSubBlockAt(0));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetType(), CZIBVOKFileFolderReport::kTypeServiceConfiguration);
  EXPECT_EQ(read->GetConfigurationLocalInfoBlockID(), 23000100u);
  EXPECT_EQ(read->GetConfigurationLocalRelativePathFromShare().GetCString(), CString(u"Config\\Mailboxes"));
  Folder& root = read->GetFileFolderData();
  EXPECT_EQ(root.m_fullPath.GetCString(), CString(u"C:\\tree\\"));
  // Compares names alone, and has to run before KeepNewerTree, which takes the matching records
  // out of both trees.
  EXPECT_EQ(Tree(root), Tree(report->GetFileFolderData()));
  // Read back, the trees compare as equal: nothing to send either way.
  ASSERT_TRUE(Folder::KeepNewerTree(&root, &report->GetFileFolderData(), TRUE));
  // Zero on both sides shows that the times came back too. A time off by one second would leave
  // that file in one of the two trees.
  EXPECT_EQ(Folder::CountFiles(&root, TRUE), 0);
  EXPECT_EQ(Folder::CountFiles(&report->GetFileFolderData(), TRUE), 0);
}

// Starts from two equal folders and then changes each side, so that every entry left after the
// comparison can be traced to one change.
TEST_F(FileFolderReportTest, ReportsOfTwoTreesComparedAfterChanges) {
  for (const char* side : {"left", "right"}) {
    const std::string base = std::string(side) + "/";
    Put(base + "same.txt", "s", 1600000000);
    Put(base + "sub/same.txt", "s", 1600000000);
    Put(base + "changed.txt", "c", 1600000000);
    Put(base + "sub/removed.txt", "r", 1600000000);
  }
  Put("right/changed.txt", "changed", 1600000500);  // newer on the right
  Put("left/sub/same.txt", "s", 1600000000);
  Put("left/added.txt", "new", 1600000900);        // new on the left
  Put("left/newdir/inside.txt", "n", 1600000900);  // a new branch on the left
  fs::remove(Linux("right/sub/removed.txt"));      // removed on the right
  Put("left/older.txt", "o", 1600000000);
  Put("right/older.txt", "o2", 1600000001);  // one second newer on the right
  CZIBVOKFileFolderReport left;
  CZIBVOKFileFolderReport right;
  ASSERT_TRUE(Record(u"C:\\left", left));
  ASSERT_TRUE(Record(u"C:\\right", right));
  ASSERT_TRUE(Folder::KeepNewerTree(&left.GetFileFolderData(), &right.GetFileFolderData(), TRUE));
  // The comparison knows nothing of deletions: sub/removed.txt, deleted on the right, looks just
  // like a file added on the left and is offered again. It is also what keeps "sub/" in this tree.
  // On the right "sub" held only same.txt, which is equal, so the whole folder is gone there.
  EXPECT_EQ(Tree(left.GetFileFolderData()),
            (Names{"added.txt", "newdir/", "newdir/inside.txt", "sub/", "sub/removed.txt"}));
  EXPECT_EQ(Tree(right.GetFileFolderData()), (Names{"changed.txt", "older.txt"}));
}

TEST_F(FileFolderReportTest, TheReportClassesAreBoundByTheirIDs) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  const struct {
    DWORD id;
    const CRuntimeClass* runtimeClass;
  } rows[] = {
      {13000477, RUNTIME_CLASS(CZIBVOKFileFolderReports)},
      {13000484, RUNTIME_CLASS(CZIBVOKFilesWithDataAssociated)},
      {11000327, RUNTIME_CLASS(CZAVOKFileFolderReportCreate)},
      {11000338, RUNTIME_CLASS(CZAVOKAppFileFolderReportsGet)},
      {11000336, RUNTIME_CLASS(CZAVOKFileFolderReportsGetApp)},
      {11000361, RUNTIME_CLASS(CZAVOKFileFolderReportsGetMaster)},
      {11000326, RUNTIME_CLASS(CZAVOKFilesSync)},
      {11000339, RUNTIME_CLASS(CZAVOKFileFoldersSyncFromReports)},
      {11000325, RUNTIME_CLASS(CZAVOKFileFoldersSync)},
  };
  // Compares the addresses of the runtime classes, so another class registered under the same ID
  // would be noticed. The ID is printed on failure to tell which row it was.
  for (const auto& row : rows) EXPECT_EQ(ClassRegistryGetClass(row.id), row.runtimeClass) << row.id;
  // The lookup by name takes the name without the leading letters of the C++ class.
  EXPECT_EQ(ClassRegistryFindClass(CString(u"FileFolderReports")), RUNTIME_CLASS(CZIBVOKFileFolderReports));
  CZIBVOKFilesWithDataAssociated withData;
  // This list declares the plain file record as its record class.
  EXPECT_EQ(withData.GetRecordClass(), RUNTIME_CLASS(CZIBVOKFileAssociated));
  // The machine's reports take the list alone; the others a pair.
  CZAVOKFileFolderReportsGetApp app;
  EXPECT_EQ(app.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKFileFolderReports));
  CZAVOKFileFolderReportsGetMaster master;
  EXPECT_EQ(master.GetInputInfo()->GetDestinationClass(), RUNTIME_CLASS(CZIBVOKFileFolderReports));
  CZAVOKFileFolderReportCreate create;
  // The same pair of classes that Record() hands to this action.
  EXPECT_EQ(create.GetInputInfo()->GetSourceClass(), RUNTIME_CLASS(CZIBVOKFileFolder));
  EXPECT_EQ(create.GetInputInfo()->GetDestinationClass(), RUNTIME_CLASS(CZIBVOKFileFolderReport));
}

// --- The reports of a machine and of a master ---------------------------------------------

class MachineReportsTest : public FileFolderReportTest {
 protected:
  // Sets the four locations the application reports are made from. The first three lie below the
  // fourth, C:\App\.
  void SetUp() override {
    FileFolderReportTest::SetUp();
    m_app.SetFolderPath(u"FolderPathHelp", u"C:\\App\\Help\\");
    m_app.SetFolderPath(u"FolderPathResources", u"C:\\App\\Resources\\");
    // No file is put below this folder, so it does not exist yet when a test starts. The tests
    // rely on this to see the actions create it.
    m_app.SetFolderPath(u"FolderPathExternal", u"C:\\App\\External\\");
    m_app.SetFolderPath(u"FolderPathProductFiles", u"C:\\App\\");
    Put("App/Help/help.htm", "h");
    Put("App/Resources/texts.txt", "t");
    Put("App/Steward.exe", "program");
  }
  // Keeps the order of the list, because the tests check the order in which reports are made as
  // well as their number.
  static std::vector<DWORD> Types(const CVOKInfoBlock& list) {
    std::vector<DWORD> out;
    for (INT i = 0; i < list.GetSubBlockCount(); ++i) {
      out.push_back(DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, list.GetSubBlockAt(i))->GetType());
    }
    return out;
  }
  static CZIBVOKFileFolderReport* At(const CVOKInfoBlock& list, INT index) {
    return DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, list.GetSubBlockAt(index));
  }

  CFakeApplication m_app;
  // Declared after m_app because it is given that object's address: members are built in this
  // order and destroyed in reverse, so the application outlives its scope.
  CVOKScopedApplication m_scopedApp{&m_app};
};

TEST_F(MachineReportsTest, TheApplicationReportsAreMadeOnce) {
  CZIBVOKFileFolderReports list;
  CZAVOKFileFolderReportsGetApp get;
  ASSERT_TRUE(get.Execute(&list)) << ReportErrorsOf(get);
  ASSERT_EQ(list.GetSubBlockCount(), 4);  // reports alone, no working blocks
  // The order is fixed. The report of type 1 at index 0 is the help folder and that of type 2 at
  // index 3 is the product folder, and the checks below use these positions.
  EXPECT_EQ(Types(list), (std::vector<DWORD>{1, 5, 4, 2}));
  EXPECT_TRUE(fs::is_directory(Linux("App/External")));  // made when missing
  EXPECT_EQ(Tree(At(list, 0)->GetFileFolderData()), (Names{"help.htm"}));
  EXPECT_EQ(At(list, 3)->GetFileFolderData().m_fullPath.GetCString(), CString(u"C:\\App\\"));
  const INT files = CZIBVOKFileFolderReports::CountReportFiles(&list);
  Put("App/Help/more.htm", "m");
  ASSERT_TRUE(get.Execute(&list));
  EXPECT_EQ(list.GetSubBlockCount(), 4);
  // The second run on the same list adds no report and does not read the folders again, so
  // more.htm is not counted.
  EXPECT_EQ(CZIBVOKFileFolderReports::CountReportFiles(&list), files);

  CZIBVOKFileFolderReports missing;
  // The product folder is the last one handled. With its path empty the action fails, but the
  // three reports made before it stay in the list, so a caller must go by the return value and not
  // by the list being filled.
  m_app.SetFolderPath(u"FolderPathProductFiles", u"");
  CZAVOKFileFolderReportsGetApp again;
  EXPECT_FALSE(again.Execute(&missing));
  EXPECT_EQ(Types(missing), (std::vector<DWORD>{1, 5, 4}));
}

TEST_F(MachineReportsTest, AMasterCopiesTheKindsAServiceSent) {
  CZIBVOKFileFolderReports received;
  // The received reports carry a type and no files; the master makes a report of its own for each,
  // in the same order.
  for (DWORD type : {1u, 2u, 6u}) received.AddReport()->SetType(type);
  At(received, 2)->SetConfigurationLocalInfoBlockID(23000100);
  At(received, 2)->GetConfigurationLocalRelativePathFromShare() = CVOKString(u"Config\\Policies\\");
  CZIBVOKFileFolderReports list;
  CZAVOKFileFolderReportsGetMaster master;
  ASSERT_TRUE(master.CreateReportsFromReceived(u"Server7", &received, &list)) << ReportErrorsOf(master);
  EXPECT_EQ(Types(list), (std::vector<DWORD>{1, 2, 6}));
  CZIBVOKFileFolderReport* config = At(list, 2);
  EXPECT_EQ(config->GetFileFolderData().m_fullPath.GetCString(),
            CString(u"C:\\App\\External\\Server7\\Config\\Policies\\"));
  EXPECT_EQ(config->GetConfigurationLocalInfoBlockID(), 23000100u);
  EXPECT_TRUE(fs::is_directory(Linux("App/External/Server7/Config/Policies")));
  // The ID is copied into the new report. With the received report as the probe, FindSameKind then
  // gives its counterpart in the master's list.
  EXPECT_EQ(CZIBVOKFileFolderReports::FindSameKind(&list, At(received, 2)), config);

  // Types 3 and 7 fail; what was made before stays.
  for (DWORD bad : {3u, 7u}) {
    CZIBVOKFileFolderReports sent;
    // A type that works goes first, so that the failure of the second one shows whether the
    // earlier report is kept.
    sent.AddReport()->SetType(5);
    sent.AddReport()->SetType(bad);
    CZIBVOKFileFolderReports made;
    CZAVOKFileFolderReportsGetMaster other;
    EXPECT_FALSE(other.CreateReportsFromReceived(u"Server7", &sent, &made));
    EXPECT_EQ(Types(made), (std::vector<DWORD>{5}));
  }
}

TEST_F(MachineReportsTest, NamesFromAServiceNeverLeaveTheExternalFolder) {
  struct Case {
    const char16_t* key;
    const char16_t* relative;
    DWORD error;
  } cases[] = {
      {u"", u"Config", 16000128},
      {u"Server7", u"", 16000128},
      {u"..", u"Config", 16000115},
      {u"a\\b", u"Config", 16000115},
      {u"a/b", u"Config", 16000115},
      {u"C:", u"Config", 16000115},
      {u"Server7", u"..\\..\\Windows", 16000115},
      {u"Server7", u"Config\\..\\..\\x", 16000115},
      {u"Server7", u"C:\\Windows", 16000115},
      {u"Server7", u"\\\\host\\share\\x", 16000115},
      {u"Server7", u"\\rooted", 16000115},
      {u"Server7", u"Config\\.\\x", 16000115},
  };
  // Two codes are told apart: 16000128 for an empty key or path, and 16000115 for one that is
  // given but not made of plain names. The rule looks at the parts and not at where the path ends
  // up: Config\.\x would stay inside the folder and is refused all the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.key).ToUtf8() + " " + CString(c.relative).ToUtf8());
    CZIBVOKFileFolderReport received;
    received.SetType(6);
    received.GetConfigurationLocalRelativePathFromShare() = CVOKString(c.relative);
    CZIBVOKFileFolderReports list;
    CZAVOKFileFolderReportsGetMaster master;
    EXPECT_FALSE(master.CreateServiceConfigReport(c.key, &received, &list));
    EXPECT_TRUE(master.IsLastError(c.error, 0));
  }
  // A refused name must leave no folder behind. The master creates the folder of a report it
  // accepts, so taking C:\Windows as the relative path could show up here.
  EXPECT_FALSE(fs::exists(Linux("Windows")));
  EXPECT_FALSE(fs::exists(Linux("App/x")));
}

// --- Two files to the newer copy ------------------------------------------------------------

TEST_F(FileFolderReportTest, TwoFilesAreBroughtToTheNewerCopy) {
  // A null text means that the file is not put at all; the time beside it is then not used.
  struct Case {
    const char* name;
    const char* source;  // null: missing
    time_t sourceTime;
    const char* destination;
    time_t destinationTime;
    BOOL ok;
    std::string sourceAfter;
    std::string destinationAfter;
  } cases[] = {
      {"only source", "s", 1600000000, nullptr, 0, TRUE, "s", "s"},
      {"only destination", nullptr, 0, "d", 1600000000, TRUE, "d", "d"},
      {"same second", "s", 1600000000, "d", 1600000000, TRUE, "s", "d"},
      {"source newer", "s", 1600000100, "d", 1600000000, TRUE, "s", "s"},
      {"destination newer", "s", 1600000000, "d", 1600000100, TRUE, "d", "d"},
      {"neither", nullptr, 0, nullptr, 0, FALSE, "<missing>", "<missing>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder. A file left by the case before would otherwise stand
    // in for one that should be missing.
    fs::remove_all(Linux("sync"));
    fs::create_directories(Linux("sync"));
    if (c.source != nullptr) Put("sync/source.txt", c.source, c.sourceTime);
    if (c.destination != nullptr) Put("sync/destination.txt", c.destination, c.destinationTime);
    CZIBVOKFile source;
    source.SetFullPath(u"C:\\sync\\source.txt");
    CZIBVOKFile destination;
    destination.SetFullPath(u"C:\\sync\\destination.txt");
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&source);
    pair.SetDestination(&destination);
    CZAVOKFilesSync sync;
    // The times decide and the bytes do not: with the same second, "s" and "d" differ and both
    // stay. A missing side is filled from the other, and the call fails only when neither file
    // exists.
    EXPECT_EQ(sync.Execute(&pair), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(sync.IsLastError(16000128, 0));
    }
    // An absent file reads as "<missing>", which lets the last row use the same two checks.
    EXPECT_EQ(GetFile(Linux("sync/source.txt")), c.sourceAfter);
    EXPECT_EQ(GetFile(Linux("sync/destination.txt")), c.destinationAfter);
  }
}

// --- Two folders to the newer files ---------------------------------------------------------

class FoldersSyncTest : public FileFolderReportTest {
 protected:
  // The sync from reports accepts a root only at or below a configured location, so both test
  // folders are made locations here. One is written without the closing backslash and one with it,
  // which covers both spellings.
  void SetUp() override {
    FileFolderReportTest::SetUp();
    m_app.SetFolderPath(u"FolderPathHelp", u"C:\\left");
    m_app.SetFolderPath(u"FolderPathExternal", u"C:\\right\\");
  }
  // Runs one of two ways. With subfolders it gives the two folders to the folder action; without,
  // it makes the two reports itself and syncs from those.
  BOOL Sync(BOOL subfolders = TRUE) {
    CZIBVOKFileFolder left;
    left.SetFullPath(u"C:\\left");
    CZIBVOKFileFolder right;
    right.SetFullPath(u"C:\\right\\");
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&left);
    pair.SetDestination(&right);
    if (subfolders) {
      CZAVOKFileFoldersSync sync;
      return sync.Execute(&pair);
    }
    CZIBVOKFileFolderReport leftReport;
    CZIBVOKFileFolderReport rightReport;
    // Both reports are recorded with all their subfolders. That nothing below the top is copied is
    // therefore due to SetSubfolders(FALSE) on the sync and not to gaps in the reports.
    if (!Record(u"C:\\left", leftReport) || !Record(u"C:\\right", rightReport)) return FALSE;
    CZAVOKFileFoldersSyncFromReports fromReports;
    fromReports.SetSubfolders(FALSE);
    CZIBVOKSourceAndDestination reports;
    reports.SetSource(&leftReport);
    reports.SetDestination(&rightReport);
    return fromReports.Execute(&reports);
  }
  std::string Content(const std::string& rest) const { return GetFile(Linux(rest)); }

  CFakeApplication m_app;
  CVOKScopedApplication m_scopedApp{&m_app};
};

// The letter in each file names the side it was written on, so the content afterwards tells
// whether a copy was made and in which direction.
TEST_F(FoldersSyncTest, TheNewerCopyWinsBothWays) {
  Put("left/same.txt", "L", 1600000000);
  Put("right/same.txt", "R", 1600000000);  // same second: no copy
  Put("left/newer-left.txt", "L", 1600000100);
  Put("right/newer-left.txt", "R", 1600000000);
  Put("left/sub/newer-right.txt", "L", 1600000000);
  Put("right/sub/newer-right.txt", "R", 1600000100);
  Put("right/only-right/deep/file.txt", "R");
  Put("left/only-left.txt", "L");
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Content("left/same.txt"), "L");
  EXPECT_EQ(Content("right/same.txt"), "R");
  EXPECT_EQ(Content("right/newer-left.txt"), "L");
  EXPECT_EQ(Content("left/sub/newer-right.txt"), "R");
  // The branch existed on the right alone, so both of its folders had to be made on the left
  // before the file could be copied.
  EXPECT_EQ(Content("left/only-right/deep/file.txt"), "R");
  EXPECT_EQ(Content("right/only-left.txt"), "L");
  // A second run finds nothing to do and changes nothing.
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Content("right/same.txt"), "R");
}

// A copy keeps its source's last-modified second, so the next run finds the
// two copies equal and copies nothing: a file changed since (same second)
// stays as it is on both sides.
TEST_F(FoldersSyncTest, CopiesKeepTheirTimesAndTheNextRunCopiesNothing) {
  // Reads the time straight from the file system at its full resolution. The values are compared
  // with each other and with nothing else, so the epoch they count from does not matter.
  const auto mtime = [this](const std::string& rest) {
    return fs::last_write_time(Linux(rest)).time_since_epoch().count();
  };
  Put("left/newer.txt", "L", 1600000100);
  Put("right/newer.txt", "R", 1600000000);
  Put("right/sub/only-right.txt", "R", 1600000200);
  Put("left/equal.txt", "L", 1600000300);
  Put("right/equal.txt", "R", 1600000300);
  ASSERT_TRUE(Sync());
  EXPECT_EQ(Content("right/newer.txt"), "L");
  // If the copy had the time of the copying instead, it would be the later of the two, and the
  // next run would take the right side as newer and send it back.
  EXPECT_EQ(mtime("right/newer.txt"), mtime("left/newer.txt"));
  EXPECT_EQ(Content("left/sub/only-right.txt"), "R");
  EXPECT_EQ(mtime("left/sub/only-right.txt"), mtime("right/sub/only-right.txt"));
  EXPECT_EQ(Content("right/equal.txt"), "R");

  // Rewritten in place at the same second: no side is newer any more.
  Put("left/newer.txt", "changed", 1600000100);
  Put("right/sub/only-right.txt", "changed", 1600000200);
  ASSERT_TRUE(Sync());
  // The rewritten file has seven bytes against one, and still nothing is copied: with equal times
  // neither content nor size is looked at.
  EXPECT_EQ(Content("right/newer.txt"), "L");
  EXPECT_EQ(Content("left/sub/only-right.txt"), "R");
  EXPECT_EQ(Content("left/equal.txt"), "L");
  EXPECT_EQ(Content("right/equal.txt"), "R");
}

TEST_F(FoldersSyncTest, WithoutSubfoldersOnlyTheTopFoldersAreCompared) {
  Put("left/top.txt", "L");
  Put("left/sub/below.txt", "L");
  // The folder has to exist even though it is empty, since making a report of a missing folder
  // fails.
  fs::create_directories(Linux("right"));
  ASSERT_TRUE(Sync(FALSE));
  EXPECT_EQ(Content("right/top.txt"), "L");
  EXPECT_FALSE(fs::exists(Linux("right/sub")));
}

TEST_F(FoldersSyncTest, NamesInAReceivedReportNeverReachOutsideItsRoot) {
  Put("left/a.txt", "L");
  Put("secret.txt", "S");
  fs::create_directories(Linux("right"));
  // Puts one bad entry into an otherwise real report: a file name that climbs out, a file name
  // that is a full path, a folder named "..", and two folders with plain names whose recorded path
  // leads elsewhere. The last two show that checking the names is not enough; the recorded folder
  // paths count too.
  const auto tamper = [](Folder& root, int how) {
    switch (how) {
      case 0: AddFile(root, u"..\\..\\secret.txt", 1); break;
      case 1: AddFile(root, u"C:\\secret.txt", 1); break;
      case 2: AddFile(*AddFolder(root, u".."), u"secret.txt", 1); break;
      case 3: {
        Folder* outside = AddFolder(root, u"x");
        outside->m_fullPath = CVOKString(u"C:\\");
        AddFile(*outside, u"secret.txt", 1);
        break;
      }
      default: {
        Folder* unc = AddFolder(root, u"y");
        unc->m_fullPath = CVOKString(u"\\\\host\\share\\");
        AddFile(*unc, u"secret.txt", 1);
        break;
      }
    }
  };
  for (int how = 0; how < 5; ++how) {
    SCOPED_TRACE(how);
    // Either side may be the changed one, because files move both ways and each report's paths can
    // be read from or written to.
    for (BOOL tamperSource : {TRUE, FALSE}) {
      CZIBVOKFileFolderReport sent;
      CZIBVOKFileFolderReport mine;
      // Both reports are made anew for each pass, so one bad entry does not carry over to the
      // next.
      ASSERT_TRUE(Record(u"C:\\right", sent));
      ASSERT_TRUE(Record(u"C:\\left", mine));
      tamper((tamperSource ? sent : mine).GetFileFolderData(), how);
      CZAVOKFileFoldersSyncFromReports sync;
      CZIBVOKSourceAndDestination pair;
      pair.SetSource(&sent);
      pair.SetDestination(&mine);
      // One bad entry fails the whole call, although the report of C:\left also lists the ordinary
      // file a.txt.
      EXPECT_FALSE(sync.Execute(&pair));
      EXPECT_TRUE(sync.IsLastError(16000115, 0));
      EXPECT_EQ(Content("secret.txt"), "S");
      EXPECT_FALSE(fs::exists(Linux("right/secret.txt")));
      EXPECT_FALSE(fs::exists(Linux("left/secret.txt")));
    }
  }
}

// The root of a received report is outside data too: a report whose own
// root is "C:\" or "Z:\etc\" (or any folder that is not a configured
// location or a plain path below one) copies nothing either way; the two-
// folder sync of folders given here is not bound to the locations.
TEST_F(FoldersSyncTest, AReceivedReportsRootMustBeAConfiguredLocation) {
  Put("left/a.txt", "L");
  Put("right/sub/b.txt", "R");
  Put("secret.txt", "S");
  fs::create_directories(Linux("etc"));
  Put("etc/passwd.txt", "P");
  // Records two real folders, replaces the root path of one report with the given one, and runs
  // the sync. It returns the action's result and checks the error code itself when the action
  // fails.
  const auto sync = [this](const char16_t* forgedRoot, bool forgeSource) {
    CZIBVOKFileFolderReport sent;
    CZIBVOKFileFolderReport mine;
    // EXPECT is used here because the lambda returns a value, and a failing ASSERT would return
    // without one.
    EXPECT_TRUE(Record(u"C:\\right\\sub", sent));
    EXPECT_TRUE(Record(u"C:\\left", mine));
    CZIBVOKFileFolderReport& forged = forgeSource ? sent : mine;
    forged.GetFileFolderData().m_fullPath = CVOKString(forgedRoot);
    // The added name makes the forged root worth a copy. As the source it offers secret.txt, which
    // the other side lacks. As the destination it lists b.txt dated 1 May 2020, older than the
    // real one at 1600000000 (13 September 2020), so a sync that went ahead would write b.txt
    // below the forged root.
    AddFile(forged.GetFileFolderData(), forgeSource ? u"secret.txt" : u"b.txt", 59);
    CZAVOKFileFoldersSyncFromReports action;
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&sent);
    pair.SetDestination(&mine);
    const BOOL done = action.Execute(&pair);
    if (!done) {
      EXPECT_TRUE(action.IsLastError(16000115, 0));
    }
    return done;
  };
  for (const char16_t* root :
       {u"C:\\", u"C:\\etc\\", u"C:\\right\\..\\", u"C:\\left\\..\\etc\\", u"C:\\leftover\\", u"\\\\host\\share\\"}) {
    SCOPED_TRACE(CString(root).ToUtf8());
    for (const bool forgeSource : {true, false}) {
      EXPECT_FALSE(sync(root, forgeSource));
      EXPECT_EQ(Content("secret.txt"), "S");
      EXPECT_FALSE(fs::exists(Linux("right/sub/secret.txt")));
      EXPECT_FALSE(fs::exists(Linux("left/secret.txt")));
      EXPECT_FALSE(fs::exists(Linux("b.txt")));
      EXPECT_FALSE(fs::exists(Linux("etc/b.txt")));
      EXPECT_FALSE(fs::exists(Linux("etc/a.txt")));
    }
  }
  // Roots at or below the configured locations by plain names sync.
  CZIBVOKFileFolderReport sent;
  CZIBVOKFileFolderReport mine;
  ASSERT_TRUE(Record(u"C:\\right\\sub", sent));
  // Written in capitals on purpose: the location is configured as C:\left, and the match ignores
  // case.
  ASSERT_TRUE(Record(u"C:\\LEFT", mine));
  CZAVOKFileFoldersSyncFromReports action;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&sent);
  pair.SetDestination(&mine);
  ASSERT_TRUE(action.Execute(&pair)) << ReportErrorsOf(action);
  // The two roots are paired with each other whatever their own names, so b.txt from C:\right\sub
  // arrives directly in C:\left and not in a folder "sub" there.
  EXPECT_EQ(Content("left/b.txt"), "R");
  EXPECT_EQ(Content("right/sub/a.txt"), "L");
}

}  // namespace
