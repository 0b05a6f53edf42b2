// The configuration road on real files: names and folders, ConfigIDs, read,
// save and refresh with files changed, removed, corrupt and unreachable, two
// threads and two processes on one configuration file, and the external
// assignment list.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/secret_items.h"
#include "config/xml/external_config.h"
#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/framework_conditions.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/storage/config_road.h"
#include "platform/security/secrets.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"
#include "platform/winreg/machine_db.h"
#include "system/classes.h"
#include "testsupport/fake_class_registry.h"
#include "config/files/config_cache.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "config/files/text_scramble.h"
#include "system/tests/file_test_support.h"
#include "infoblock/block/infoblock_config.h"

namespace {

constexpr DWORD kItemClass = 13000123;
constexpr DWORD kRootClass = 13099300;

class CRoadItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CRoadItem)

 public:
  CRoadItem() : CVOKInfoBlock(kItemClass) {
    AddDataItem(&m_text, u"Text", kItemSaved);
    SetEnabledDataItem(&m_enabled, kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
  }
  // Counts the reads that reach the file; a test may hold a read open.
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override {
    ++reads;
    std::latch* held = hold;
    if (held != nullptr) {
      entered->count_down();
      held->wait();
    }
    return CVOKInfoBlock::ConfigRead(folder, useCache, read);
  }
  CVOKString m_text;
  mBOOL m_enabled{TRUE};
  CVOKString m_key;
  std::atomic<int> reads{0};
  std::latch* hold = nullptr;
  std::latch* entered = nullptr;
};

class CRoadRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CRoadRoot)

 public:
  CRoadRoot() : CVOKInfoBlock(kRootClass) { SetSubBlockClassMode2(RUNTIME_CLASS(CRoadItem)); }
};

class CTimedItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTimedItem)

 public:
  CTimedItem() : CVOKInfoBlock(kItemClass) {
    AddDataItem(&m_when, u"When", kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    CVOKArrayString names;
    names.Add(u"When");
    names.Add(u"UniqueKey");
    AddDataItemCopy(&names, u"ConfigFilenameAddDataItems", kItemNotSaved);
  }
  CVOKTime m_when;
  CVOKString m_key;
};

IMPLEMENT_DYNCREATE(CRoadItem, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CRoadRoot, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTimedItem, CVOKInfoBlock)

std::string RoadErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, FALSE, FALSE);
  return text.GetCString().ToUtf8();
}

BOOL Flag(const CVOKInfoBlock& block, const char16_t* name) {
  return static_cast<const mBOOL*>(block.GetDataItem(name))->GetValue();
}

CString Computed(CVOKInfoBlock& block, const char16_t* name, BOOL* ok = nullptr) {
  CVOKPtrAutoDeleteObject holder;
  const BOOL answered = block.GetComputedValue(name, holder);
  if (ok != nullptr) *ok = answered;
  CVOKString text;
  if (answered && holder.GetPtr() != nullptr) holder.GetPtr()->SaveToText(text);
  return text.GetCString();
}

class ConfigRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    m_app.SetFolderPath(u"FolderPathExternal", u"C:\\External\\");
    std::filesystem::create_directories(Linux("Settings"));
  }
  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  static std::string ItemFile(DWORD configId) {
    char name[64];
    std::snprintf(name, sizeof name, "Settings/%08u%08u.dat", kItemClass, configId);
    return name;
  }
  // Saves an item of the ID with the text, as another writer would.
  void WriteItem(DWORD configId, const char16_t* text) {
    CRoadItem item;
    item.SetConfigID(configId);
    item.SetReplacesConfigFile(TRUE);
    item.m_text = CString(text);
    ASSERT_TRUE(item.SaveConfig(FALSE)) << RoadErrorsOf(item);
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
};

TEST_F(ConfigRoadTest, NamesAndFoldersFollowTheIdentity) {
  CRoadItem item;
  BOOL ok = TRUE;
  EXPECT_EQ(Computed(item, u"ConfigFilename", &ok), CString());
  EXPECT_FALSE(ok);
  EXPECT_TRUE(item.HasErrorCode(16000115));
  Computed(item, u"ConfigFileFullPath", &ok);
  EXPECT_FALSE(ok);

  item.SetConfigID(7);
  EXPECT_EQ(Computed(item, u"ConfigFilename"), CString(u"1300012300000007"));
  EXPECT_EQ(Computed(item, u"configfilefullpath"), CString(u"C:\\Settings\\1300012300000007.dat"));
  EXPECT_EQ(Computed(item, u"ConfigFileFullName"), CString(u"1300012300000007.dat"));
  EXPECT_EQ(Computed(item, u"ConfigFolder"), CString(u"C:\\Settings\\"));
  EXPECT_EQ(Computed(item, u"ConfigFileExtension"), CString(u"dat"));
  EXPECT_EQ(Computed(item, u"IDNumber"), CString(u"13000123"));
  EXPECT_EQ(Computed(item, u"ConfigFileIsExternal"), CString(u"0"));
  EXPECT_EQ(Computed(item, u"Random5").GetLength(), 5);
  for (const char16_t* bad : {u"Random0", u"Random"}) {
    item.ClearErrors();
    Computed(item, bad, &ok);
    EXPECT_FALSE(ok) << CString(bad).ToUtf8();
    EXPECT_TRUE(item.HasErrorCode(16000148));
  }
  item.m_text = CString(u"abc");
  EXPECT_EQ(Computed(item, u"Text"), CString(u"abc"));  // any item by reference
  item.ClearErrors();
  Computed(item, u"NoSuchItem", &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(item.HasErrorCode(16000115));

  // A fixed-width item then the key extend the name; a wrong width fails.
  CTimedItem timed;
  timed.SetConfigID(7);
  timed.m_when.SetDateTime(2024, 5, 6, 7, 8, 9);
  timed.m_key = CString(u"abc");
  const CString name = Computed(timed, u"ConfigFilename", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(name.GetLength(), 16 + 14 + 3);
  EXPECT_EQ(name.Right(3), CString(u"abc"));
  timed.m_key = CString(u"a:b");
  Computed(timed, u"ConfigFilename", &ok);
  EXPECT_FALSE(ok);

  // An external block's folder stays inside the external folder.
  CVOKInfoBlock external(kItemClass);
  const CVOKString relative(u"Server1\\");
  external.AddDataItemCopy(&relative, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
  external.SetConfigID(3);
  EXPECT_EQ(Computed(external, u"ConfigFileFullPath"), CString(u"C:\\External\\Server1\\1300012300000003.dat"));
  EXPECT_EQ(Computed(external, u"ConfigFileIsExternal"), CString(u"1"));
  const CVOKString escape(u"..\\Settings\\");
  external.SetDataItemValue(u"ExternalConfigFileRelativePath", &escape);
  Computed(external, u"ConfigFileFullPath", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(ConfigRoadTest, ConfigIDsOfFilePerBlockClassesAreFreshAndTakenExclusively) {
  CRoadRoot root;
  std::set<DWORD> seen;
  for (int i = 0; i < 20; ++i) {
    CVOKInfoBlock* item = root.CreateSubBlock(RUNTIME_CLASS(CRoadItem), 1, CString(), -1);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(VOKConfigIDAssign(*item)) << RoadErrorsOf(*item);
    EXPECT_NE(item->GetConfigID(), 0u);
    EXPECT_TRUE(seen.insert(item->GetConfigID()).second);
    // The file is made at once, so no other writer can take the number.
    EXPECT_TRUE(std::filesystem::exists(Linux(ItemFile(item->GetConfigID()))));
  }
  // The new block owns its empty file: it saves over it.
  auto* item = static_cast<CRoadItem*>(root.GetSubBlockAt(0));
  item->m_text = CString(u"first");
  EXPECT_TRUE(item->SaveConfig(FALSE)) << RoadErrorsOf(*item);
  // A block kept in its parent's tree needs a parent.
  CVOKInfoBlock plain(kItemClass);
  EXPECT_FALSE(VOKConfigIDAssign(plain));
  CVOKInfoBlock parent;
  CVOKInfoBlock* child = parent.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 1, u"Child", -1);
  EXPECT_TRUE(VOKConfigIDAssign(*child));
  EXPECT_NE(child->GetConfigID(), 0u);
}

TEST_F(ConfigRoadTest, ReadSaveAndReadAgainWithFilesChangedRemovedAndCorrupt) {
  WriteItem(42, u"stored");
  CRoadItem item;
  item.SetConfigID(42);
  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(item, CString(), FALSE, &read)) << RoadErrorsOf(item);
  EXPECT_TRUE(read);
  EXPECT_EQ(item.m_text.GetCString(), CString(u"stored"));
  EXPECT_TRUE(Flag(item, u"ConfigHasBeenRead"));
  EXPECT_EQ(item.GetConfigID(), 42u);

  // A corrupt file is an error naming it; the block keeps what it had.
  PutFile(Linux(ItemFile(42)), "<not a configuration");
  EXPECT_TRUE(VOKConfigReadIfNeeded(item, CString(), FALSE));  // read already: no I/O
  const mBOOL no(FALSE);
  item.SetDataItemValue(u"ConfigHasBeenRead", &no);
  EXPECT_FALSE(VOKConfigReadIfNeeded(item, CString(), FALSE));
  EXPECT_TRUE(item.HasErrorCode(16000114));
  EXPECT_EQ(item.m_text.GetCString(), CString(u"stored"));

  // A missing file resets the block to its defaults, keeps its ConfigID and
  // reports a read.
  std::filesystem::remove(Linux(ItemFile(42)));
  item.ClearErrors();
  ASSERT_TRUE(VOKConfigReadIfNeeded(item, CString(), FALSE, &read));
  EXPECT_TRUE(read);
  EXPECT_EQ(item.m_text.GetCString(), CString());
  EXPECT_EQ(item.GetConfigID(), 42u);
  EXPECT_FALSE(Flag(item, u"ConfigHasBeenRead"));

  // Only when the file exists.
  EXPECT_FALSE(VOKConfigReadIfFileExists(item, CString(), FALSE));
  EXPECT_TRUE(item.HasErrorCode(16000163));
  BOOL exists = TRUE;
  EXPECT_TRUE(VOKConfigFileExists(item, exists));
  EXPECT_FALSE(exists);
}

TEST_F(ConfigRoadTest, AnUnreachableShareIsAnErrorAndNothingIsReset) {
  WriteItem(5, u"kept");
  CRoadRoot root;
  ASSERT_TRUE(VOKConfigReadIfNeeded(root, CString(), FALSE));
  ASSERT_EQ(root.GetSubBlockCountDirect(), 1);
  auto* item = static_cast<CRoadItem*>(root.GetSubBlockAt(0));
  EXPECT_EQ(item->m_text.GetCString(), CString(u"kept"));

  m_app.SetFolderPath(u"FolderPathSettings", u"\\\\NoSuchServer\\Share\\Settings");
  BOOL changed = FALSE;
  EXPECT_FALSE(VOKConfigRefreshSubBlockFiles(root, FALSE, &changed));
  EXPECT_FALSE(changed);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 1);  // not dropped
  EXPECT_EQ(item->m_text.GetCString(), CString(u"kept"));

  const mBOOL no(FALSE);
  item->SetDataItemValue(u"ConfigHasBeenRead", &no);
  EXPECT_FALSE(VOKConfigReadIfNeeded(*item, CString(), FALSE));
  EXPECT_EQ(item->m_text.GetCString(), CString(u"kept"));  // not reset
  EXPECT_EQ(item->GetConfigID(), 5u);
  BOOL exists = FALSE;
  EXPECT_FALSE(VOKConfigFileExists(*item, exists));
}

TEST_F(ConfigRoadTest, RefreshFollowsTheFolder) {
  WriteItem(1, u"one");
  WriteItem(2, u"two");
  // Names the scan passes over: ConfigID 0, another class, another extension.
  PutFile(Linux("Settings/1300012300000000.dat"), "x");
  PutFile(Linux("Settings/1300099900000003.dat"), "x");
  PutFile(Linux("Settings/1300012300000004.txt"), "x");
  CRoadRoot root;
  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(root, CString(), FALSE, &read)) << RoadErrorsOf(root);
  EXPECT_TRUE(read);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 2);

  // Unchanged files: nothing is read again.
  BOOL changed = TRUE;
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed));
  EXPECT_FALSE(changed);
  for (INT i = 0; i < 2; ++i) EXPECT_EQ(static_cast<CRoadItem*>(root.GetSubBlockAt(i))->reads.load(), 1);

  // A changed file is read again; a removed one drops its block; a new one
  // (with its extension in capitals) adds one; a corrupt new one adds none.
  WriteItem(1, u"one, changed");
  std::filesystem::remove(Linux(ItemFile(2)));
  WriteItem(9, u"nine");
  std::filesystem::rename(Linux(ItemFile(9)), Linux("Settings/1300012300000009.DAT"));
  PutFile(Linux(ItemFile(10)), "garbage");
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_TRUE(changed);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 2);
  std::set<std::string> texts;
  for (INT i = 0; i < 2; ++i)
    texts.insert(static_cast<CRoadItem*>(root.GetSubBlockAt(i))->m_text.GetCString().ToUtf8());
  EXPECT_EQ(texts, (std::set<std::string>{"one, changed", "nine"}));
  // The corrupt file is named in the errors the block keeps for its log,
  // once: an unchanged file is not reported again by the next refresh.
  bool named = false;
  for (INT i = 0; i < root.GetErrorCount(); ++i) {
    named = named || root.GetError(i)->GetTranslation().GetCString().view().find(u"1300012300000010.dat") !=
                         std::u16string_view::npos;
  }
  EXPECT_TRUE(named) << RoadErrorsOf(root);
  root.ClearErrors();
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_EQ(root.GetErrorCount(), 0) << RoadErrorsOf(root);

  // A scanned folder that does not exist adds nothing and is no error.
  CRoadRoot empty;
  std::filesystem::remove_all(Linux("Settings"));
  EXPECT_TRUE(VOKConfigReadIfNeeded(empty, CString(), FALSE));
  EXPECT_EQ(empty.GetSubBlockCountDirect(), 0);
}

// A file of the folder that does not read is no sub-block, but it is not
// taken for absent either: the folder's walk keeps it as damaged with its
// reason, at every walk (its log line comes once), until it is mended or
// gone. A block that read once and is then damaged goes the same way.
TEST_F(ConfigRoadTest, AFileThatDoesNotReadIsKeptAsDamagedUntilMendedOrGone) {
  WriteItem(1, u"one");
  WriteItem(2, u"two");
  const std::string whole = platform_test::ReadAll(Linux(ItemFile(2)));
  // Cut short, as a copy broken off midway leaves it.
  PutFile(Linux(ItemFile(2)), whole.substr(0, whole.size() / 2));
  CRoadRoot root;
  ASSERT_TRUE(VOKConfigReadIfNeeded(root, CString(), FALSE)) << RoadErrorsOf(root);
  EXPECT_EQ(root.GetSubBlockCountDirect(), 1);
  const auto damagedOf = [&root]() {
    std::vector<VOKDamagedConfigFile> damaged;
    EXPECT_TRUE(VOKGetDamagedSubBlockFiles(root, damaged)) << RoadErrorsOf(root);
    return damaged;
  };
  std::vector<VOKDamagedConfigFile> damaged = damagedOf();
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].path, CString(u"C:\\Settings\\1300012300000002.dat"));
  // Why: the record that refuses the file, and the reason below it.
  EXPECT_NE(damaged[0].reason.view().find(u"1300012300000002.dat"), std::u16string_view::npos)
      << damaged[0].reason.ToUtf8();
  EXPECT_EQ(VOKDamagedConfigFilesIn(CString(u"C:\\Settings")).size(), 1u);

  // The next walk logs nothing again, and still says it is damaged.
  root.ClearErrors();
  BOOL changed = FALSE;
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_EQ(root.GetErrorCount(), 0) << RoadErrorsOf(root);
  EXPECT_EQ(damagedOf().size(), 1u);

  // Mended, it is a sub-block again and no longer damaged; the other file
  // damaged after it was read leaves its sub-block and is named instead.
  PutFile(Linux(ItemFile(2)), whole);
  PutFile(Linux(ItemFile(1)), "<not a configuration");
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 1);
  EXPECT_EQ(static_cast<CRoadItem*>(root.GetSubBlockAt(0))->m_text.GetCString(), CString(u"two"));
  damaged = damagedOf();
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].path, CString(u"C:\\Settings\\1300012300000001.dat"));

  // Gone, it is named no more; nor is anything once the folder is gone.
  std::filesystem::remove(Linux(ItemFile(1)));
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_TRUE(damagedOf().empty());
  PutFile(Linux(ItemFile(3)), "garbage");
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_EQ(damagedOf().size(), 1u);
  std::filesystem::remove_all(Linux("Settings"));
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(FALSE, &changed)) << RoadErrorsOf(root);
  EXPECT_TRUE(damagedOf().empty());
}

TEST_F(ConfigRoadTest, ASaveOverAFileChangedSinceItWasReadIsRefused) {
  WriteItem(8, u"base");
  CRoadItem first;
  CRoadItem second;
  for (CRoadItem* item : {&first, &second}) {
    item->SetConfigID(8);
    ASSERT_TRUE(VOKConfigReadIfNeeded(*item, CString(), FALSE));
  }
  first.m_text = CString(u"first");
  ASSERT_TRUE(first.SaveConfig(FALSE));
  second.m_text = CString(u"second");
  EXPECT_FALSE(second.SaveConfig(FALSE));
  EXPECT_TRUE(second.HasErrorCode(16000037));
  EXPECT_NE(GetFile(Linux(ItemFile(8))).find("first"), std::string::npos);
  // The block that saved may save again; the refused one reads, then saves.
  first.m_text = CString(u"first again");
  EXPECT_TRUE(first.SaveConfig(FALSE));
  const mBOOL no(FALSE);
  second.SetDataItemValue(u"ConfigHasBeenRead", &no);
  ASSERT_TRUE(VOKConfigReadIfNeeded(second, CString(), FALSE));
  EXPECT_EQ(second.m_text.GetCString(), CString(u"first again"));
  second.m_text = CString(u"second");
  EXPECT_TRUE(second.SaveConfig(FALSE));
  // A file that appeared after a read found none is not overwritten either.
  CRoadItem late;
  late.SetConfigID(11);
  ASSERT_TRUE(VOKConfigReadIfNeeded(late, CString(), FALSE));
  WriteItem(11, u"other writer");
  EXPECT_FALSE(late.SaveConfig(FALSE));
}

TEST_F(ConfigRoadTest, TwoProcessesSavingOneFileNeverMergeOrLoseSilently) {
  WriteItem(21, u"base");
  for (int round = 0; round < 3; ++round) {
    CRoadItem mine;
    mine.SetConfigID(21);
    ASSERT_TRUE(VOKConfigReadIfNeeded(mine, CString(), FALSE));
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CRoadItem theirs;
      theirs.SetConfigID(21);
      const bool wasRead = VOKConfigReadIfNeeded(theirs, CString(), FALSE) != FALSE;
      char go = 0;
      (void)!write(fromChild[1], "r", 1);
      (void)!::read(toChild[0], &go, 1);
      theirs.m_text = CString(std::u16string(4000, u'c'));
      _exit(wasRead && theirs.SaveConfig(FALSE) ? 0 : 1);
    }
    char ready = 0;
    ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    mine.m_text = CString(std::u16string(3000, u'p'));
    const BOOL mineSaved = mine.SaveConfig(FALSE);
    int status = 0;
    waitpid(child, &status, 0);
    const bool theirsSaved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
    // Both read the same file: exactly one save wins, the other is refused.
    EXPECT_NE(mineSaved != FALSE, theirsSaved) << "round " << round;
    CRoadItem check;
    check.SetConfigID(21);
    ASSERT_TRUE(VOKConfigReadIfNeeded(check, CString(), FALSE)) << RoadErrorsOf(check);
    const CString text = check.m_text.GetCString();
    EXPECT_EQ(text, CString(std::u16string(mineSaved ? 3000 : 4000, mineSaved ? u'p' : u'c')));
  }
}

TEST_F(ConfigRoadTest, ASecondThreadWaitsForTheReadInProgress) {
  WriteItem(31, u"from file");
  CRoadItem item;
  item.SetConfigID(31);
  std::latch hold(1);
  std::latch entered(1);
  item.hold = &hold;
  item.entered = &entered;
  BOOL firstOk = FALSE;
  std::thread reader([&] { firstOk = VOKConfigReadIfNeeded(item, CString(), FALSE); });
  entered.wait();
  item.hold = nullptr;
  std::atomic<bool> secondDone{false};
  BOOL secondOk = FALSE;
  CString seen;
  std::thread second([&] {
    secondOk = VOKConfigReadIfNeeded(item, CString(), FALSE);
    seen = item.m_text.GetCString();
    secondDone = true;
  });
  Sleep(50);
  EXPECT_FALSE(secondDone.load());  // waits rather than going on half-read
  hold.count_down();
  reader.join();
  second.join();
  EXPECT_TRUE(firstOk);
  EXPECT_TRUE(secondOk);
  EXPECT_EQ(seen, CString(u"from file"));
  EXPECT_EQ(item.reads.load(), 1);  // the first read served both
}

TEST_F(ConfigRoadTest, TheWaitForAnotherThreadsReadIsBounded) {
  WriteItem(32, u"x");
  CRoadItem item;
  item.SetConfigID(32);
  std::latch hold(1);
  std::latch entered(1);
  item.hold = &hold;
  item.entered = &entered;
  std::thread reader([&] { VOKConfigReadIfNeeded(item, CString(), FALSE); });
  entered.wait();
  {
    platform::ScopedVirtualClock clock;
    CRoadItem* same = &item;
    std::thread waiter([&] {
      const DWORD start = GetTickCount();
      EXPECT_FALSE(VOKConfigReadIfNeeded(*same, CString(), FALSE));
      EXPECT_GE(GetTickCount() - start, CVOKInfoBlock::kConfigReadWaitMs);
    });
    waiter.join();
  }
  EXPECT_TRUE(item.HasErrorCode(16000115));
  hold.count_down();
  reader.join();
}

TEST_F(ConfigRoadTest, EnablingRightAfterStartUpKeepsTheOtherAssignments) {
  // Assignments are keyed by their ConfigIDs.
  auto makeAssignment = [](DWORD configId) {
    auto assignment = std::make_unique<CRoadItem>();
    assignment->SetConfigID(configId);
    assignment->SetUniqueKeyDataItem(assignment->GetDataItem(u"ConfigID"), CVOKInfoBlock::kItemNotSaved);
    const CVOKString relative(u"Server2\\");
    assignment->AddDataItemCopy(&relative, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
    return assignment;
  };
  auto a = makeAssignment(101);
  auto b = makeAssignment(102);
  auto c = makeAssignment(103);
  {
    CZIBVOKAssignmentsExternalSettings settings;
    settings.SetConfigID(77);
    settings.SetLazyReadSwitch(1);
    ASSERT_TRUE(settings.EnableExternalAssignment(a.get())) << RoadErrorsOf(settings);
    ASSERT_TRUE(settings.EnableExternalAssignment(b.get()));
    EXPECT_TRUE(settings.EnableExternalAssignment(b.get()));  // once only
    EXPECT_EQ(settings.GetAssignments().GetCount(), 2);
  }
  // A new process: the first enable reads the list before it adds.
  {
    CZIBVOKAssignmentsExternalSettings settings;
    settings.SetConfigID(77);
    ASSERT_TRUE(settings.EnableExternalAssignment(c.get())) << RoadErrorsOf(settings);
    EXPECT_EQ(settings.GetAssignments().GetCount(), 3);
  }
  {
    CZIBVOKAssignmentsExternalSettings settings;
    settings.SetConfigID(77);
    ASSERT_TRUE(settings.DisableExternalAssignment(a.get()));
    EXPECT_EQ(settings.GetAssignments().GetCount(), 2);
  }
  CZIBVOKAssignmentsExternalSettings settings;
  settings.SetConfigID(77);
  EXPECT_FALSE(settings.IsExternalAssignmentEnabled(a.get()));
  EXPECT_TRUE(settings.IsExternalAssignmentEnabled(b.get()));
  EXPECT_TRUE(settings.IsExternalAssignmentEnabled(c.get()));
  EXPECT_TRUE(settings.DisableExternalAssignment(a.get()));  // no record: no save needed

  CZCVOKInfoBlockConfigFileIsExternal condition;
  BOOL external = FALSE;
  EXPECT_TRUE(condition.Evaluate(a.get(), external));
  EXPECT_TRUE(external);
  EXPECT_TRUE(condition.Evaluate(&settings, external));
  EXPECT_FALSE(external);
  EXPECT_FALSE(condition.Evaluate(nullptr, external));
}

// --- Cache files ------------------------------------------------------------------

constexpr DWORD kCachedRootClass = 13099301;

// A block that keeps a cache: "Size" is marked for it, "Note" is not.
class CCachedItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CCachedItem)

 public:
  CCachedItem() : CVOKInfoBlock(kItemClass) {
    AddDataItem(&m_size, u"Size", kItemSaved);
    AddDataItem(&m_note, u"Note", kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    SetDataItemMode(&m_size, 0);
    SetCacheFlag(TRUE);
  }
  mDWORD m_size;
  CVOKString m_note;
  CVOKString m_key;
};

class CCachedRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CCachedRoot)

 public:
  CCachedRoot() : CVOKInfoBlock(kCachedRootClass) { SetSubBlockClassMode2(RUNTIME_CLASS(CCachedItem)); }
};

// A block whose password is marked for the cache.
class CSecretItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CSecretItem)

 public:
  CSecretItem() : CVOKInfoBlock(kItemClass) {
    AddDataItem(&m_password, u"Password", kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    SetDataItemMode(&m_password, 0);
    SetCacheFlag(TRUE);
  }
  CVOKString m_password;
  CVOKString m_key;
};

IMPLEMENT_DYNCREATE(CCachedItem, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CCachedRoot, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CSecretItem, CVOKInfoBlock)

using platform_test::AnyFileHolds;

// The rows of the machine's secret store.
std::int64_t SecretCount() {
  DWORD error = 0;
  platform::MachineDb* db = platform::MachineDb::Local(error);
  if (db == nullptr) return -1;
  // Before the first secret the store has no table: no rows.
  platform::DbStatement count(*db, "SELECT COUNT(*) FROM sec_secrets");
  return count.Valid() && count.Step() ? count.Int(0) : 0;
}

std::u16string OnlyReference(const std::string& text) {
  const std::vector<std::u16string> found = VOKFindSecretReferences(CString::FromUtf8(text).view());
  return found.size() == 1 ? found[0] : std::u16string();
}

class ConfigCacheTest : public ConfigRoadTest {
 protected:
  void SetUp() override {
    ConfigRoadTest::SetUp();
    m_app.SetText(15000673, u"C:\\Cache");
  }
  static std::string CacheFile(DWORD configId) {
    char name[64];
    std::snprintf(name, sizeof name, "Cache/%08u%08u.cch", kItemClass, configId);
    return name;
  }
  // The cache file's text, unscrambled.
  std::string CacheText(DWORD configId) {
    const std::string bytes = GetFile(Linux(CacheFile(configId)));
    CVOKBinary binary;
    binary.SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
    CVOKString text;
    if (!DescrambleText(binary, text)) return "<not scrambled>";
    return text.GetCString().ToUtf8();
  }
  // Writes a cache file of the text as the cache writer does.
  void PutCache(DWORD configId, const char16_t* text) {
    CZIBVOKFileText file;
    file.SetFullPath(CString(u"C:\\Cache\\") + CString::FromUtf8(CacheFile(configId).substr(6)));
    file.GetScrambleKey() = ScrambleKeyWide();
    file.GetText() = CString(text);
    CZAVOKFileWrite write;
    ASSERT_TRUE(write.Execute(&file)) << RoadErrorsOf(write);
  }
  void SaveCached(DWORD configId, DWORD size, const char16_t* note, BOOL withCache = TRUE) {
    CCachedItem item;
    item.SetConfigID(configId);
    item.SetReplacesConfigFile(TRUE);
    item.SetCacheFlag(withCache);
    item.m_size.SetValue(size);
    item.m_note = CString(note);
    item.m_key = CString(u"key");
    ASSERT_TRUE(item.SaveConfig(FALSE)) << RoadErrorsOf(item);
  }
};

TEST_F(ConfigCacheTest, TheCacheIsNamedByIdentityOrKeyAndHoldsOnlyItsItems) {
  CCachedItem item;
  item.SetConfigID(42);
  EXPECT_EQ(Computed(item, u"ConfigFileCacheFullPath"), CString(u"C:\\Cache\\1300012300000042.cch"));
  CCachedItem keyed;
  keyed.m_key = CString(u" a:b ");
  EXPECT_EQ(Computed(keyed, u"ConfigFileCacheFullPath"), CString(u"C:\\Cache\\a b.cch"));
  keyed.m_key = CString(u"..");
  BOOL ok = TRUE;
  Computed(keyed, u"ConfigFileCacheFullPath", &ok);
  EXPECT_FALSE(ok);

  // Saving the file writes the cache beside it, scrambled: the unique key
  // and the marked items, never the others; a line break stays on its line.
  SaveCached(42, 7, u"not cached");
  const std::string raw = GetFile(Linux(CacheFile(42)));
  ASSERT_GE(raw.size(), 5u);
  EXPECT_EQ(raw.substr(0, 5), std::string("\0\0\xEE\xBB\xEE", 5));
  const std::string text = CacheText(42);
  EXPECT_NE(text.find("UniqueKey\r\nkey"), std::string::npos) << text;
  EXPECT_NE(text.find("Size\r\n7"), std::string::npos) << text;
  EXPECT_EQ(text.find("Note"), std::string::npos) << text;

  // A block without the flag writes and deletes nothing, and succeeds.
  CCachedItem plain;
  plain.SetCacheFlag(FALSE);
  plain.SetConfigID(43);
  EXPECT_TRUE(plain.SaveConfig(TRUE));
  EXPECT_FALSE(std::filesystem::exists(Linux(CacheFile(43))));
  CZAVOKInfoBlockCacheDelete remove;
  EXPECT_TRUE(remove.Execute(&plain));
  // Without a ConfigID a missing cache fails the cache read.
  CZAVOKInfoBlockCacheRead read;
  keyed.m_key = CString(u"nothing here");
  EXPECT_FALSE(read.Execute(&keyed));

  // Deleting the configuration file deletes its cache first.
  item.m_key = CString(u"key");
  EXPECT_TRUE(VOKDeleteConfigFile(item, CString())) << RoadErrorsOf(item);
  EXPECT_FALSE(std::filesystem::exists(Linux(CacheFile(42))));
  EXPECT_FALSE(std::filesystem::exists(Linux(ItemFile(42))));
}

TEST_F(ConfigCacheTest, ValuesEndingInLineEndCharactersReadBackAsWritten) {
  // The last line of the text has no line end of its own: a CR at its end
  // belongs to the value; a NUL there is the text's end and goes once.
  const struct {
    std::u16string key;
    std::u16string read;
  } kCases[] = {
      {u"k\r", u"k\r"},
      {u"k\r\r", u"k\r\r"},
      {std::u16string(u"k\r\r\0", 4), u"k\r\r"},
      {u" k\tz ", u" k\tz "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(CString(c.key).ToUtf8());
    CCachedItem item;
    item.m_size.SetValue(7);
    item.m_key = CString(c.key);
    CString text;
    CVOKErrors errors;
    ASSERT_TRUE(VOKBuildCacheText(&item, text, errors));
    CCachedItem back;
    ASSERT_TRUE(VOKLoadCacheText(&back, text));
    EXPECT_EQ(std::u16string(back.m_key.GetCString().view()), c.read);
    EXPECT_EQ(back.m_size.GetValue(), 7u);
    // And from then on each round gives the same text.
    CString again;
    ASSERT_TRUE(VOKBuildCacheText(&back, again, errors));
    CCachedItem third;
    ASSERT_TRUE(VOKLoadCacheText(&third, again));
    EXPECT_EQ(std::u16string(third.m_key.GetCString().view()), c.read);
  }
}

TEST_F(ConfigCacheTest, ReadsTakeTheCacheAndFallBackToTheFileWhenItCannotServe) {
  SaveCached(42, 7, u"full");
  CCachedItem item;
  item.SetConfigID(42);
  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(item, CString(), TRUE, &read)) << RoadErrorsOf(item);
  EXPECT_TRUE(read);
  EXPECT_EQ(item.m_size.GetValue(), 7u);
  EXPECT_EQ(item.m_note.GetCString(), CString());  // not in the cache
  EXPECT_TRUE(Flag(item, u"ConfigReadCache"));
  EXPECT_FALSE(Flag(item, u"ConfigHasBeenRead"));
  // A block filled from its cache is never written to its file.
  EXPECT_FALSE(item.SaveConfig(FALSE));
  // A read without the cache reads the file.
  item.ClearErrors();
  ASSERT_TRUE(VOKConfigReadIfNeeded(item, CString(), FALSE, &read)) << RoadErrorsOf(item);
  EXPECT_EQ(item.m_note.GetCString(), CString(u"full"));
  EXPECT_FALSE(Flag(item, u"ConfigReadCache"));

  // Damaged caches: three lines, a name the block does not declare, a name
  // it does not keep in its cache, a value that does not load. Each falls
  // back to the file and writes the cache anew.
  for (const char16_t* damaged : {u"UniqueKey\r\nkey\r\nSize", u"Bogus\r\nx", u"Note\r\nchanged by the cache"}) {
    PutCache(42, damaged);
    CCachedItem again;
    again.SetConfigID(42);
    ASSERT_TRUE(VOKConfigReadIfNeeded(again, CString(), TRUE)) << RoadErrorsOf(again);
    EXPECT_EQ(again.m_note.GetCString(), CString(u"full"));
    EXPECT_EQ(again.m_size.GetValue(), 7u);
    EXPECT_TRUE(Flag(again, u"ConfigHasBeenRead"));
    EXPECT_NE(CacheText(42).find("Size\r\n7"), std::string::npos);
  }

  // A cache older than the configuration file never wins: another writer
  // saved the file without writing the cache.
  SaveCached(42, 9, u"newer", FALSE);
  const auto fileTime = std::filesystem::last_write_time(Linux(ItemFile(42)));
  std::filesystem::last_write_time(Linux(CacheFile(42)), fileTime - std::chrono::seconds(10));
  CCachedItem stale;
  stale.SetConfigID(42);
  ASSERT_TRUE(VOKConfigReadIfNeeded(stale, CString(), TRUE)) << RoadErrorsOf(stale);
  EXPECT_EQ(stale.m_size.GetValue(), 9u);
  EXPECT_NE(CacheText(42).find("Size\r\n9"), std::string::npos);

  // A cache whose configuration file is gone fills nothing and is not
  // written again.
  const std::string kept = GetFile(Linux(CacheFile(42)));
  std::filesystem::remove(Linux(ItemFile(42)));
  CCachedItem orphan;
  orphan.SetConfigID(42);
  ASSERT_TRUE(VOKConfigReadIfNeeded(orphan, CString(), TRUE, &read)) << RoadErrorsOf(orphan);
  EXPECT_EQ(orphan.m_size.GetValue(), 0u);
  EXPECT_FALSE(Flag(orphan, u"ConfigReadCache"));
  EXPECT_EQ(GetFile(Linux(CacheFile(42))), kept);

  // The cache can be written on its own from the block's values.
  orphan.m_size.SetValue(11);
  orphan.m_key = CString(u"key");
  ASSERT_TRUE(orphan.SaveConfig(TRUE)) << RoadErrorsOf(orphan);
  EXPECT_NE(CacheText(42).find("Size\r\n11"), std::string::npos);
}

TEST_F(ConfigCacheTest, ARefreshKeepsBlocksWhoseCacheIsUnchanged) {
  SaveCached(1, 10, u"one");
  SaveCached(2, 20, u"two");
  CCachedRoot root;
  ASSERT_TRUE(VOKConfigReadIfNeeded(root, CString(), TRUE)) << RoadErrorsOf(root);
  ASSERT_EQ(root.GetSubBlockCountDirect(), 2);
  for (INT i = 0; i < 2; ++i) EXPECT_TRUE(Flag(*root.GetSubBlockAt(i), u"ConfigReadCache"));

  BOOL changed = TRUE;
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(TRUE, &changed)) << RoadErrorsOf(root);
  EXPECT_FALSE(changed);

  // A new save (file and cache) is taken at the next refresh.
  SaveCached(2, 21, u"two again");
  ASSERT_TRUE(root.ConfigReadSubBlockFiles(TRUE, &changed)) << RoadErrorsOf(root);
  EXPECT_TRUE(changed);
  std::set<DWORD> sizes;
  for (INT i = 0; i < root.GetSubBlockCountDirect(); ++i) {
    sizes.insert(static_cast<CCachedItem*>(root.GetSubBlockAt(i))->m_size.GetValue());
  }
  EXPECT_EQ(sizes, (std::set<DWORD>{10, 21}));
}

// --- The empty place of a new block --------------------------------------------------

TEST_F(ConfigRoadTest, AnotherProcesssNewBlockIsPassedOverAndLeftAlone) {
  WriteItem(3, u"saved");
  // This process draws a ConfigID: its empty file holds the number.
  CRoadRoot mine;
  CVOKInfoBlock* fresh = mine.CreateSubBlock(RUNTIME_CLASS(CRoadItem), 1, CString(), -1);
  ASSERT_TRUE(VOKConfigIDAssign(*fresh)) << RoadErrorsOf(*fresh);
  const DWORD id = fresh->GetConfigID();
  ASSERT_EQ(std::filesystem::file_size(Linux(ItemFile(id))), 0u);

  // Another reader of the folder sees only the saved block, without errors,
  // and leaves the empty file as it is.
  CRoadRoot other;
  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(other, CString(), FALSE, &read)) << RoadErrorsOf(other);
  ASSERT_EQ(other.GetSubBlockCountDirect(), 1);
  EXPECT_EQ(other.GetSubBlockAt(0)->GetConfigID(), 3u);
  EXPECT_EQ(other.GetErrorCount(), 0);
  BOOL changed = TRUE;
  ASSERT_TRUE(other.ConfigReadSubBlockFiles(FALSE, &changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(std::filesystem::exists(Linux(ItemFile(id))));
  EXPECT_EQ(std::filesystem::file_size(Linux(ItemFile(id))), 0u);

  // A block of that ID elsewhere reads as not saved yet (no corrupt-file
  // error), and may not write over the place another process holds.
  CRoadItem stranger;
  stranger.SetConfigID(id);
  ASSERT_TRUE(VOKConfigReadIfNeeded(stranger, CString(), FALSE, &read)) << RoadErrorsOf(stranger);
  EXPECT_FALSE(stranger.HasErrorCode(16000114));
  EXPECT_FALSE(Flag(stranger, u"ConfigHasBeenRead"));
  stranger.m_text = CString(u"intruder");
  EXPECT_FALSE(stranger.SaveConfig(FALSE));
  EXPECT_TRUE(stranger.HasErrorCode(16000037));
  EXPECT_EQ(std::filesystem::file_size(Linux(ItemFile(id))), 0u);

  // Once its owner saves, the others take it up.
  static_cast<CRoadItem*>(fresh)->m_text = CString(u"mine");
  ASSERT_TRUE(fresh->SaveConfig(FALSE)) << RoadErrorsOf(*fresh);
  ASSERT_TRUE(other.ConfigReadSubBlockFiles(FALSE, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(other.GetSubBlockCountDirect(), 2);
}

// --- The block's own items as text --------------------------------------------------

TEST_F(ConfigRoadTest, ConfigTextWithoutSubBlocksIsHexadecimalUTF8) {
  CRoadItem item;
  item.m_text = CString(u"x<y \u00E9");
  CVOKInfoBlock* child = item.CreateSubBlock(RUNTIME_CLASS(CRoadItem), 1, u"Child", -1);
  static_cast<CRoadItem*>(child)->m_text = CString(u"child text");
  BOOL ok = FALSE;
  const CString hex = Computed(item, u"ConfigXMLNoSubBlocks", &ok);
  ASSERT_TRUE(ok) << RoadErrorsOf(item);
  ASSERT_EQ(hex.GetLength() % 2, 0);
  std::string bytes;
  for (int i = 0; i < hex.GetLength(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.Mid(i, 2).ToUtf8(), nullptr, 16)));
  }
  EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("x^$!@y \xC3\xA9"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("child text"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("Child"), std::string::npos) << bytes;
}

// --- External configuration files ---------------------------------------------------

constexpr DWORD kServerClass = 13099310;
constexpr DWORD kConfigClass = 13099311;
constexpr DWORD kCollectionClass = 13099312;

// A main object: its external root, its share and its name.
class CTestServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestServer)

 public:
  CTestServer() : CVOKInfoBlock(kServerClass) {
    AddDataItem(&m_external, u"FolderPathExternal", kItemNotSaved);
    AddDataItem(&m_displayName, u"DisplayName", kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    m_share.SetName(u"Share");
    m_share.AddDataItem(&m_sharePath, u"FullPath", kItemNotSaved);
    AddSubBlock(&m_share, 0, u"Share");
  }
  ~CTestServer() override { RemoveSubBlock(&m_share); }
  CVOKString m_external{CString(u"C:\\External\\")};
  CVOKString m_displayName;
  CVOKString m_key;
  CVOKInfoBlock m_share;
  CVOKString m_sharePath{CString(u"C:\\")};
};

class CTestConfig : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestConfig)

 public:
  CTestConfig() : CVOKInfoBlock(kConfigClass) { AddDataItem(&m_text, u"Text", kItemSaved); }
  CVOKString m_text;
};

class CTestCollection : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestCollection)

 public:
  CTestCollection() : CVOKInfoBlock(kCollectionClass) { SetSubBlockClassMode2(RUNTIME_CLASS(CTestConfig)); }
  ~CTestCollection() override { RemoveSubBlock(&m_external); }
  CZIBVOKExternalConfigFiles m_external;
};

IMPLEMENT_DYNCREATE(CTestServer, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestConfig, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestCollection, CVOKInfoBlock)

class ExternalConfigTest : public ConfigRoadTest {
 protected:
  void SetUp() override {
    ConfigRoadTest::SetUp();
    m_app.SetText(15001744, u"Servers");
    std::filesystem::create_directories(Linux("External/Servers"));
    std::filesystem::create_directories(Linux("External/REMOTE/Settings"));
  }
  // Saves a server file named by class, ConfigID and key, then moves it to
  // the main-objects folder.
  void PutServer(DWORD configId, const char16_t* key, const char16_t* name) {
    CTestServer server;
    server.SetConfigID(configId);
    server.m_key = CString(key);
    server.m_displayName = CString(name);
    CVOKArrayString names;
    names.Add(u"UniqueKey");
    server.AddDataItemCopy(&names, u"ConfigFilenameAddDataItems", CVOKInfoBlock::kItemNotSaved);
    ASSERT_TRUE(server.SaveConfig(FALSE)) << RoadErrorsOf(server);
    char file[96];
    std::snprintf(file, sizeof file, "%08u%08u%s.dat", kServerClass, configId, CString(key).ToUtf8().c_str());
    std::filesystem::rename(Linux(std::string("Settings/") + file), Linux(std::string("External/Servers/") + file));
  }
  // Saves a configuration; with a server key it is moved below that
  // server's external folder.
  void PutConfig(DWORD configId, const char16_t* text, const char* serverKey) {
    CTestConfig config;
    config.SetConfigID(configId);
    config.m_text = CString(text);
    ASSERT_TRUE(config.SaveConfig(FALSE)) << RoadErrorsOf(config);
    if (serverKey == nullptr) return;
    char file[64];
    std::snprintf(file, sizeof file, "%08u%08u.dat", kConfigClass, configId);
    std::filesystem::rename(Linux(std::string("Settings/") + file),
                            Linux(std::string("External/") + serverKey + "/Settings/" + file));
  }
};

TEST_F(ExternalConfigTest, TheGatheringReadsOtherServersAndTheirConfigurations) {
  PutServer(1, u"REMOTE", u"Remote one");
  PutServer(2, u"LOCAL", u"This one");
  PutConfig(5, u"remote text", "REMOTE");
  PutConfig(7, u"local text", nullptr);

  CTestServer local;
  local.m_key = CString(u"LOCAL");
  auto* collection = static_cast<CTestCollection*>(local.CreateSubBlock(RUNTIME_CLASS(CTestCollection), 1, u"C", -1));
  ASSERT_NE(collection, nullptr);
  VOKBindExternalConfigFiles(collection, &collection->m_external, CVOKPtrRuntimeClass(RUNTIME_CLASS(CTestServer)));
  EXPECT_EQ(collection->m_external.GetExternalConfigsClass(), RUNTIME_CLASS(CTestConfig));
  ASSERT_TRUE(VOKConfigReadIfNeeded(*collection, CString(), FALSE)) << RoadErrorsOf(*collection);

  // The local configurations as ever.
  INT own = 0;
  for (INT i = 0; i < collection->GetSubBlockCountDirect(); ++i) {
    if (collection->IsOfSubBlockClass(collection->GetSubBlockAt(i))) ++own;
  }
  EXPECT_EQ(own, 1);
  // The other server only: this server's own file is read and dropped.
  CVOKInfoBlock& servers = collection->m_external.GetExternalMainObjects();
  ASSERT_EQ(servers.GetSubBlockCountDirect(), 1) << RoadErrorsOf(collection->m_external);
  EXPECT_EQ(static_cast<CTestServer*>(servers.GetSubBlockAt(0))->m_key.GetCString(), CString(u"REMOTE"));
  // Its configurations under a folder block named by its key.
  CVOKInfoBlock& configs = collection->m_external.GetExternalConfigs();
  ASSERT_EQ(configs.GetSubBlockCountDirect(), 1);
  CVOKInfoBlock* folder = configs.GetSubBlockAt(0);
  EXPECT_EQ(folder->GetName().GetCString(), CString(u"REMOTE"));
  ASSERT_EQ(folder->GetSubBlockCountDirect(), 1);
  auto* remote = static_cast<CTestConfig*>(folder->GetSubBlockAt(0));
  EXPECT_EQ(remote->m_text.GetCString(), CString(u"remote text"));
  EXPECT_TRUE(VOKHasExternalConfigFile(*remote));
  EXPECT_EQ(Computed(*remote, u"ExternalConfigFileRelativePath"), CString(u"REMOTE\\Settings\\"));
  EXPECT_EQ(Computed(*remote, u"ExternalMainObjectFilename"), CString(u"1309931000000001REMOTE.dat"));
  EXPECT_EQ(Computed(*remote, u"ConfigFileServerName"), CString(u"Remote one"));
  // An external block is never written back.
  remote->m_text = CString(u"changed here");
  EXPECT_FALSE(remote->SaveConfig(FALSE));

  // Without the stored name the main object is read for it.
  remote->RemoveDataItem(u"ConfigFileServerName");
  {
    CFakeClassRegistry registry({{kServerClass, RUNTIME_CLASS(CTestServer)}});
    EXPECT_EQ(Computed(*remote, u"ConfigFileServerName"), CString(u"Remote one")) << RoadErrorsOf(*remote);
    // A stored main-object name that leaves its folder is refused.
    CTestConfig stray;
    const CVOKString escape(u"13099310\\..\\..\\x.dat");
    stray.AddDataItemCopy(&escape, u"ExternalMainObjectFilename", CVOKInfoBlock::kItemNotSaved);
    CVOKPtrAutoDeleteObject holder;
    EXPECT_FALSE(stray.ReadExternalMainObject(holder));
  }

  // A configuration folder outside the share path ends the gathering.
  local.m_sharePath = CString(u"D:\\");
  EXPECT_FALSE(collection->m_external.ConfigReadSubBlockFiles(FALSE, nullptr));
  EXPECT_TRUE(collection->m_external.HasErrorCode(16000128));
}

// Saves of unchanged passwords keep one secret each; a changed password's
// old secret is gone once the file is written; a deleted configuration takes
// its secret with it. The cache holds the file's reference, never the text.
TEST_F(ConfigCacheTest, EachPasswordIsOneLiveSecretInTheFileAndItsCache) {
  const std::int64_t before = SecretCount();
  CSecretItem first;
  first.SetConfigID(50);
  first.m_key = CString(u"first");
  first.m_password = CString(u"Hunter2-in-clear");
  CSecretItem second;
  second.SetConfigID(51);
  second.m_key = CString(u"second");
  second.m_password = CString(u"Other-secret");
  for (int save = 0; save < 8; ++save) {
    ASSERT_TRUE(first.SaveConfig(FALSE)) << RoadErrorsOf(first);
    ASSERT_TRUE(second.SaveConfig(FALSE)) << RoadErrorsOf(second);
  }
  EXPECT_EQ(SecretCount(), before + 2);
  const std::u16string reference = OnlyReference(GetFile(Linux(ItemFile(50))));
  ASSERT_FALSE(reference.empty());
  EXPECT_EQ(OnlyReference(CacheText(50)), reference);
  EXPECT_FALSE(AnyFileHolds(m_root.Path(), "Hunter2-in-clear"));
  const std::u16string clear = u"Hunter2-in-clear";
  EXPECT_FALSE(AnyFileHolds(m_root.Path(), std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)));

  // A read from the cache gives the password back.
  CSecretItem cached;
  cached.SetConfigID(50);
  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(cached, CString(), TRUE, &read)) << RoadErrorsOf(cached);
  EXPECT_TRUE(Flag(cached, u"ConfigReadCache"));
  EXPECT_EQ(cached.m_password.GetCString(), CString(u"Hunter2-in-clear"));

  // Changed: the old reference no longer opens.
  first.m_password = CString(u"Changed-secret");
  ASSERT_TRUE(first.SaveConfig(FALSE)) << RoadErrorsOf(first);
  EXPECT_EQ(SecretCount(), before + 2);
  std::u16string opened;
  EXPECT_EQ(platform::LoadSecret(reference, opened), ERROR_NOT_FOUND);
  const std::u16string changed = OnlyReference(GetFile(Linux(ItemFile(50))));
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(OnlyReference(CacheText(50)), changed);
  ASSERT_EQ(platform::LoadSecret(changed, opened), ERROR_SUCCESS);
  EXPECT_EQ(opened, u"Changed-secret");

  // A save that is refused stores nothing for good.
  CSecretItem stranger;
  stranger.SetConfigID(50);
  stranger.m_password = CString(u"Stranger-secret");
  EXPECT_FALSE(stranger.SaveConfig(FALSE));
  EXPECT_EQ(SecretCount(), before + 2);

  // Deleted: its secret goes with it.
  ASSERT_TRUE(VOKDeleteConfigFile(first, CString())) << RoadErrorsOf(first);
  EXPECT_EQ(SecretCount(), before + 1);
  EXPECT_EQ(platform::LoadSecret(changed, opened), ERROR_NOT_FOUND);
}

}  // namespace
