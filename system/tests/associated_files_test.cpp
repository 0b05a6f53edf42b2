// Associated-object lists whose entries stand for blocks kept in files of
// their own, a folder scan whose prefix names more than the class, and the
// external-assignment list with assignments whose key is not their ConfigID.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "config/xml/external_config.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/tests/file_test_support.h"
#include "testsupport/fake_application.h"

namespace {

constexpr DWORD kListedClass = 13000123;

// A block keyed by its ConfigID, as configured objects are.
class CListedItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CListedItem)

 public:
  CListedItem() : CVOKInfoBlock(kListedClass) {
    AddDataItem(&m_display, u"DisplayName", kItemSaved);
    if (CVOKObject* configId = GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
  }
  CVOKString m_display;
};
IMPLEMENT_DYNCREATE(CListedItem, CVOKInfoBlock)

// An entry named by its group and a text after it.
class CGroupEntry : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CGroupEntry)

 public:
  CGroupEntry() : CVOKInfoBlock(kListedClass) {
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    m_addItems.Add(u"UniqueKey");
    AddDataItem(&m_addItems, u"ConfigFilenameAddDataItems", kItemNotSaved);
  }
  CVOKString m_key;
  CVOKArrayString m_addItems;
};
IMPLEMENT_DYNCREATE(CGroupEntry, CVOKInfoBlock)

// A root whose scan takes only the files of its group: the class ID and the
// group's number make the prefix, so a file's ConfigID is the group's.
class CGroupRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CGroupRoot)

 public:
  CGroupRoot() : CVOKInfoBlock(13099310) { SetSubBlockClassMode2(RUNTIME_CLASS(CGroupEntry)); }
  BOOL ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry) override {
    if (!GetClassFilePrefix(entry, name)) return FALSE;
    name = name.GetCString() + CString(u"00000042");
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CGroupRoot, CVOKInfoBlock)

std::string ErrorsOf(const CVOKErrors& errors) {
  CVOKString text;
  errors.GetErrorsText(text, FALSE, FALSE);
  return text.GetCString().ToUtf8();
}

class AssociatedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    std::filesystem::create_directories(Linux("Settings"));
    m_list.SetClasses(RUNTIME_CLASS(CListedItem), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
    // The list is a configuration root: reading it reads its entries' files.
    m_list.SetSubBlockClassMode2(RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  }
  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  static std::string ItemFile(DWORD configId) {
    char name[64];
    std::snprintf(name, sizeof name, "Settings/%08u%08u.dat", kListedClass, configId);
    return name;
  }
  void WriteItem(DWORD configId, const char16_t* display) {
    CListedItem item;
    item.SetConfigID(configId);
    item.SetReplacesConfigFile(TRUE);
    item.m_display = CString(display);
    ASSERT_TRUE(item.SaveConfig(FALSE)) << ErrorsOf(item);
  }
  // The entries as "ConfigID=DisplayName".
  std::set<std::string> Entries() const {
    std::set<std::string> entries;
    for (INT i = 0; i < m_list.GetCount(); ++i) {
      const auto* entry = static_cast<const CVOKInfoBlockAssociatedConfigID*>(m_list.GetAt(i));
      entries.insert(std::to_string(entry->m_configId.GetValue()) + "=" + entry->m_displayName.GetCString().ToUtf8());
    }
    return entries;
  }

  platform::ScopedMachineRoot m_root;
  CFakeApplication m_app;
  CVOKScopedApplication m_appScope{&m_app};
  CVOKInfoBlocksAssociated m_list;
};

TEST_F(AssociatedFilesTest, NewFilesBecomeEntriesAndEntriesGoWithTheirFiles) {
  WriteItem(1, u"one");
  WriteItem(2, u"two");
  // A file that holds another ConfigID than its name says is the name's.
  std::filesystem::copy_file(Linux(ItemFile(2)), Linux(ItemFile(4)));
  // Names the scan passes over: ConfigID 0, another class, another
  // extension, and a file that does not read.
  PutFile(Linux("Settings/1300012300000000.dat"), "x");
  PutFile(Linux("Settings/1300099900000003.dat"), "x");
  PutFile(Linux("Settings/1300012300000005.txt"), "x");
  PutFile(Linux(ItemFile(6)), "garbage");

  BOOL read = FALSE;
  ASSERT_TRUE(VOKConfigReadIfNeeded(m_list, CString(), FALSE, &read)) << ErrorsOf(m_list);
  EXPECT_TRUE(read);
  EXPECT_EQ(Entries(), (std::set<std::string>{"1=one", "2=two", "4=two"}));

  // Nothing changed: nothing is added twice.
  BOOL changed = TRUE;
  ASSERT_TRUE(m_list.ConfigReadSubBlockFiles(FALSE, &changed)) << ErrorsOf(m_list);
  EXPECT_FALSE(changed);
  EXPECT_EQ(m_list.GetCount(), 3);

  // A removed file drops its entry, a new one (extension in capitals) adds one.
  std::filesystem::remove(Linux(ItemFile(2)));
  WriteItem(9, u"nine");
  std::filesystem::rename(Linux(ItemFile(9)), Linux("Settings/1300012300000009.DAT"));
  ASSERT_TRUE(m_list.ConfigReadSubBlockFiles(FALSE, &changed)) << ErrorsOf(m_list);
  EXPECT_TRUE(changed);
  EXPECT_EQ(Entries(), (std::set<std::string>{"1=one", "4=two", "9=nine"}));

  // Dropping alone: only entries whose file is gone go.
  std::filesystem::remove(Linux(ItemFile(1)));
  changed = FALSE;
  ASSERT_TRUE(m_list.DropRecordsWithoutConfigFile(&changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(Entries(), (std::set<std::string>{"4=two", "9=nine"}));
}

TEST_F(AssociatedFilesTest, AMissingFolderAddsNothingAndEntriesWithoutConfigIDFail) {
  std::filesystem::remove_all(Linux("Settings"));
  BOOL changed = TRUE;
  ASSERT_TRUE(m_list.ConfigReadSubBlockFiles(FALSE, &changed)) << ErrorsOf(m_list);
  EXPECT_FALSE(changed);
  EXPECT_EQ(m_list.GetCount(), 0);

  // Entries that carry no ConfigID cannot follow a folder of files.
  CVOKInfoBlocksAssociated keyed;
  keyed.SetClasses(RUNTIME_CLASS(CListedItem), RUNTIME_CLASS(CVOKInfoBlockAssociated));
  EXPECT_FALSE(keyed.ConfigReadSubBlockFiles(FALSE, &changed));
  EXPECT_TRUE(keyed.HasErrorCode(16000115));
  keyed.ClearErrors();
  EXPECT_FALSE(keyed.DropRecordsWithoutConfigFile());
  EXPECT_TRUE(keyed.HasErrorCode(16000115));
  // Nor can entries of blocks that are no info blocks.
  CVOKInfoBlocksAssociated strings;
  strings.SetClasses(RUNTIME_CLASS(CVOKString), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  EXPECT_FALSE(strings.ConfigReadNewSubBlockFiles(FALSE, &changed));
  EXPECT_TRUE(strings.HasErrorCode(16000115));
}

// A prefix of class and group: the ConfigID is the group's (characters 9 to
// 16), the key follows it, and files of other groups are passed over.
TEST_F(AssociatedFilesTest, AScanWhosePrefixNamesTheGroupTakesOnlyItsFiles) {
  for (const char* key : {"alpha", "beta"}) {
    CGroupEntry entry;
    entry.SetConfigID(42);
    entry.m_key = CString::FromUtf8(key);
    entry.SetReplacesConfigFile(TRUE);
    ASSERT_TRUE(entry.SaveConfig(FALSE)) << ErrorsOf(entry);
  }
  ASSERT_TRUE(std::filesystem::exists(Linux("Settings/1300012300000042alpha.dat")));
  CGroupEntry other;
  other.SetConfigID(43);
  other.m_key = CString(u"gamma");
  other.SetReplacesConfigFile(TRUE);
  ASSERT_TRUE(other.SaveConfig(FALSE)) << ErrorsOf(other);

  CGroupRoot root;
  ASSERT_TRUE(VOKConfigReadIfNeeded(root, CString(), FALSE)) << ErrorsOf(root);
  std::set<std::string> keys;
  for (INT i = 0; i < root.GetSubBlockCountDirect(); ++i) {
    const auto* entry = static_cast<const CGroupEntry*>(root.GetSubBlockAt(i));
    EXPECT_EQ(entry->GetConfigID(), 42u);
    keys.insert(entry->m_key.GetCString().ToUtf8());
  }
  EXPECT_EQ(keys, (std::set<std::string>{"alpha", "beta"}));
}

// The list of enabled external assignments finds an assignment's record by
// the key the record carries, whatever the class of the assignment's own key.
TEST_F(AssociatedFilesTest, AnExternalAssignmentIsListedOnceWhateverItsKeyClass) {
  // Its key is a text holding a number; its ConfigID is another number.
  CVOKString key(u"17");
  CVOKInfoBlock assignment(kListedClass);
  assignment.SetConfigID(501);
  assignment.SetUniqueKeyDataItem(&key, CVOKInfoBlock::kItemNotSaved);
  const CVOKString relative(u"Server2\\");
  assignment.AddDataItemCopy(&relative, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);

  CZIBVOKAssignmentsExternalSettings settings;
  settings.SetConfigID(77);
  ASSERT_TRUE(settings.EnableExternalAssignment(&assignment)) << ErrorsOf(settings);
  ASSERT_TRUE(settings.EnableExternalAssignment(&assignment)) << ErrorsOf(settings);
  EXPECT_EQ(settings.GetAssignments().GetCount(), 1);
  EXPECT_TRUE(settings.IsExternalAssignmentEnabled(&assignment));
  ASSERT_TRUE(settings.DisableExternalAssignment(&assignment)) << ErrorsOf(settings);
  EXPECT_EQ(settings.GetAssignments().GetCount(), 0);
  EXPECT_FALSE(settings.IsExternalAssignmentEnabled(&assignment));
}

}  // namespace
