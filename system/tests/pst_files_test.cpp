// PST file blocks and their records: the password kept in the secret store
// when the block is saved, and in memory only in a list's records; active
// PST files known by their configuration IDs; PST files stored in the
// single share on a network share, found, listed and made into blocks
// again over the real files; the folder-structure copy left to the mail
// layer.
#include "system/files/pst_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/security/shares.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "registry/binding.h"
#include "testsupport/test_files.h"
#include "system/classes.h"
#include "config/files/file_actions.h"
#include "config/filesystem/file_system.h"
#include "system/shares/single_share.h"
#include "system/tests/file_test_support.h"
#include "system/tests/item_rows.h"

// Blocks the mail layer will bring: a store and a folder, as the tests'
// registry knows them by their persisted names.
class CPSTTestMailStore : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CPSTTestMailStore)

 public:
  CPSTTestMailStore() : CVOKInfoBlock(13900201) {}
};
IMPLEMENT_DYNCREATE(CPSTTestMailStore, CVOKInfoBlock)

class CPSTTestMailFolder : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CPSTTestMailFolder)

 public:
  CPSTTestMailFolder() : CVOKInfoBlock(13900202) {}
};
IMPLEMENT_DYNCREATE(CPSTTestMailFolder, CVOKInfoBlock)

namespace {

using platform_test::AnyFileHolds;

class PSTFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
  }
  platform::ScopedMachineRoot root_;
};

TEST_F(PSTFilesTest, APSTFileSavesItsPasswordOnlyAsAReference) {
  CZIBVOKPSTFile file;
  EXPECT_EQ(file.GetClassID(), 13000031u);
  EXPECT_EQ(file.GetImageIndex(FALSE), 5);
  CVOKString extension;
  ASSERT_TRUE(file.ReadNamedValue(u"ExtensionDefault", &extension));
  EXPECT_EQ(extension.GetCString(), CString(u"pst"));
  file.SetFullPath(u"C:\\\\Mail\\\\archive.pst");
  file.GetPassword() = CString(u"Pst-Secret-42");
  file.SetConfigID(7);

  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"C:\\\\pst.dat", &file)) << files.GetErrorCount();
  const std::u16string clear = u"Pst-Secret-42";
  EXPECT_FALSE(AnyFileHolds(root_.Path(), "Pst-Secret-42"));
  EXPECT_FALSE(AnyFileHolds(root_.Path(), std::string(reinterpret_cast<const char*>(clear.data()), clear.size() * 2)));

  CZIBVOKPSTFile back;
  ASSERT_TRUE(files.LoadBlockFile(u"C:\\\\pst.dat", &back)) << files.GetErrorCount();
  EXPECT_EQ(back.GetPassword().GetCString(), CString(u"Pst-Secret-42"));
}

TEST_F(PSTFilesTest, RecordsKeepThePasswordInMemoryAndActiveFilesTheirConfigID) {
  CZIBVOKPSTFile file;
  file.SetFullPath(u"C:\\\\Mail\\\\a.pst");
  file.GetPassword() = CString(u"pw");
  CZIBVOKPSTFileAssociated record;
  ASSERT_TRUE(record.SetFrom(&file));
  const auto* kept = DYNAMIC_DOWNCAST(CVOKString, record.GetValue(CZIBVOKPSTFileAssociated::kPasswordValueName));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetCString(), CString(u"pw"));
  // The password is no value the record lists: its text never holds it.
  CVOKArrayString names;
  record.GetValueNames(names);
  for (INT i = 0; i < names.GetCount(); ++i) {
    EXPECT_NE(names.GetAt(i).GetCString(), CString(CZIBVOKPSTFileAssociated::kPasswordValueName));
  }
  CVOKString text;
  ASSERT_TRUE(record.SaveToText(text));
  EXPECT_EQ(text.GetCString().Find(u"pw\\uE219"), -1);
  EXPECT_FALSE(record.SetFrom(nullptr));

  // An active file: keyed by its ConfigID, which its record takes.
  CZIBVOKPSTFileActive active;
  active.SetFullPath(u"C:\\\\Mail\\\\b.pst");
  active.GetPassword() = CString(u"other");
  CZIBVOKPSTFileActiveAssociated activeRecord;
  EXPECT_FALSE(activeRecord.SetFrom(&active));  // no ConfigID yet
  active.SetConfigID(31);
  ASSERT_TRUE(activeRecord.SetFrom(&active));
  EXPECT_EQ(activeRecord.m_configId.GetValue(), 31u);
  EXPECT_TRUE(activeRecord.m_password.IsEmpty());  // an active file's password is not kept
  const mDWORDID key(31);
  EXPECT_TRUE(active.IsUniqueKeyEqual(&key));
  CZIBVOKPSTFileActiveAssociated copy;
  ASSERT_TRUE(copy.SetFrom(&activeRecord));
  EXPECT_EQ(copy.m_configId.GetValue(), 31u);
  EXPECT_FALSE(copy.SetFrom(&file));  // a plain PST file has no ConfigID to give

  // The lists declare their blocks and records.
  CZIBVOKPSTFilesAssociated list;
  EXPECT_EQ(list.GetSourceObject(), RUNTIME_CLASS(CZIBVOKPSTFile));
  EXPECT_EQ(list.GetRecordClass(), RUNTIME_CLASS(CZIBVOKPSTFileAssociated));
  CZIBVOKPSTFilesActiveAssociated activeList;
  EXPECT_EQ(activeList.GetSourceObject(), RUNTIME_CLASS(CZIBVOKPSTFileActive));
  EXPECT_EQ(activeList.GetRecordClass(), RUNTIME_CLASS(CZIBVOKPSTFileActiveAssociated));
  ASSERT_NE(activeList.AddAssociatedFrom(&active), nullptr);
  EXPECT_EQ(activeList.GetCount(), 1);

  CZIBVOKMapiSessionLogonSettings logon;
  EXPECT_EQ(logon.GetClassID(), 13000316u);
  EXPECT_EQ(logon.GetLogonType(), 2u);
  CZPVOKPSTFilesSelected selected;
  EXPECT_EQ(selected.GetClassID(), 12000010u);
  EXPECT_TRUE(selected.IsKindOf(RUNTIME_CLASS(CZPVOKInfoBlockSubBlocks)));
}

}  // namespace

namespace {

// --- PST files in the single share --------------------------------------------------------

class PSTFilesShareTest : public PSTFilesTest {
 protected:
  static std::string Codes(const CVOKErrors& errors) {
    std::string out;
    for (INT i = 0; i < errors.GetErrorCount(); ++i) out += std::to_string(errors.GetError(i)->GetCode()) + " ";
    return out;
  }
  void SetUp() override {
    PSTFilesTest::SetUp();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    std::filesystem::create_directories(Linux("Archive"));
    std::u16string name(u"Archive");
    std::u16string path(u"C:\\Archive");
    SHARE_INFO_2 info{};
    info.shi2_netname = name.data();
    info.shi2_path = path.data();
    info.shi2_max_uses = SHI_USES_UNLIMITED;
    info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
    ASSERT_EQ(NetShareAdd(u"FS1", 2, reinterpret_cast<LPBYTE>(&info), nullptr), NERR_Success);
    m_shareRoot.SetFullPath(u"\\\\FS1\\Archive\\");
  }
  std::string Linux(const std::string& rest) const { return DriveCPath(root_.Path(), rest); }
  void Put(const std::string& rest, const std::string& bytes, time_t seconds) const {
    PutFile(Linux(rest), bytes);
    ASSERT_TRUE(SetFileSeconds(Linux(rest), seconds));
  }
  // Stores the PST file C:\<rest> in the single share; where it lies now.
  CString Store(const char16_t* path, BOOL& alreadyThere) {
    CZIBVOKPSTFile source;
    source.SetFullPath(path);
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&source);
    pair.SetDestination(&m_shareRoot);
    CZAVOKFileCopySingleShare store;
    EXPECT_TRUE(store.Execute(&pair)) << store.GetErrorCount();
    alreadyThere = store.GetResultFileAlreadyExists();
    return store.GetResultFile().GetFullPath().GetCString();
  }

  CZIBVOKFileFolder m_shareRoot;
};

// Archive files of several mailboxes stored once each below the share's
// "pst" folder; a search of the share lists them as PST records with the
// real sizes and times, and each record gives back a PST block that reads
// the stored file.
TEST_F(PSTFilesShareTest, StoredPSTFilesAreFoundListedAndMadeIntoBlocks) {
  Put("Mail/alice/archive.pst", std::string(3000, 'a'), 1600000000);
  Put("Mail/bob/archive.pst", std::string(3000, 'a'), 1600000500);  // the same bytes
  Put("Mail/bob/2019.pst", std::string(1234, 'b'), 1500000000);
  BOOL there = FALSE;
  const CString alice = Store(u"C:\\Mail\\alice\\archive.pst", there);
  EXPECT_FALSE(there);
  const CString bob = Store(u"C:\\Mail\\bob\\archive.pst", there);
  EXPECT_TRUE(there);
  EXPECT_EQ(bob, alice);
  const CString old = Store(u"C:\\Mail\\bob\\2019.pst", there);
  EXPECT_FALSE(there);
  for (const CString& stored : {alice, old}) {
    EXPECT_EQ(stored.Left(18), CString(u"\\\\FS1\\Archive\\pst\\")) << stored.ToUtf8();
  }

  CZIBVOKFileSearchParms search;
  search.GetFileFolderRoots().Add(CString(u"\\\\FS1\\Archive\\"));
  search.GetSearchExtension() = CString(u"pst");
  search.SetIncludeSubfolders(TRUE);
  CZIBVOKPSTFilesAssociated found;
  CZIBVOKSourceAndDestination searchPair;
  searchPair.SetSource(&search);
  searchPair.SetDestination(&found);
  CZAVOKFileSearch searching;
  ASSERT_TRUE(searching.Execute(&searchPair)) << searching.GetErrorCount();
  ASSERT_EQ(found.GetCount(), 2);
  std::set<std::string> paths;
  for (INT i = 0; i < found.GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKPSTFileAssociated, found.GetAt(i));
    ASSERT_NE(record, nullptr);
    const CString path = record->m_fullPath.GetCString();
    paths.insert(path.ToUtf8());
    const bool isAlice = path.CompareNoCase(alice) == 0;
    EXPECT_EQ(record->m_size.GetValue(), isAlice ? 3000u : 1234u);
    // The copy kept the first file's time.
    CZIBVOKFile original;
    original.SetFullPath(isAlice ? u"C:\\Mail\\alice\\archive.pst" : u"C:\\Mail\\bob\\2019.pst");
    CVOKTime originalTime;
    CVOKFileSystem times;
    ASSERT_TRUE(times.FileGetLastModified(&original, originalTime));
    ASSERT_TRUE(record->m_lastModified.IsValid());
    EXPECT_EQ(record->m_lastModified.GetSecondsUntil(originalTime), 0.0);

    auto* block = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, found.GetInfoBlockAt(i));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetFullPath().GetCString(), path);
    CVOKFileSystem files;
    CVOKString text;
    ASSERT_TRUE(files.FileReadText(block, text)) << files.GetErrorCount();
    EXPECT_EQ(text.GetCString().GetLength(), isAlice ? 3000 : 1234);
  }
  EXPECT_EQ(paths, (std::set<std::string>{alice.ToUtf8(), old.ToUtf8()}));

  // A PST block with its password: the list keeps it in memory, its text
  // never holds it.
  CZIBVOKPSTFile opened;
  opened.SetFullPath(alice);
  opened.GetPassword() = CString(u"Archive-Pass-7");
  CZIBVOKPSTFilesAssociated selected;
  auto* kept = DYNAMIC_DOWNCAST(CZIBVOKPSTFileAssociated, selected.AddAssociatedFrom(&opened));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->m_password.GetCString(), CString(u"Archive-Pass-7"));
  auto* byName = DYNAMIC_DOWNCAST(CVOKString, kept->GetValue(CString(u"pstfilepasswordkept")));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->GetCString(), CString(u"Archive-Pass-7"));
  CVOKString listText;
  ASSERT_TRUE(selected.GetRecords().SaveToText(listText));
  EXPECT_EQ(listText.GetCString().Find(u"Archive-Pass-7"), -1);
  EXPECT_NE(listText.GetCString().Find(u"FS1"), -1);
}

// The product's active PST file: keyed by its configuration ID, its
// password saved only as a reference, its assigned policies never saved.
TEST_F(PSTFilesShareTest, AnActivePSTFileOfTheProductIsSavedInTheShare) {
  InitSystemLibrary();
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(kLibraries);
  EXPECT_EQ(ClassRegistryGetClass(13000071), RUNTIME_CLASS(CZIBQJPSTFileActive));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"JZPSTFileActive")), RUNTIME_CLASS(CZIBQJPSTFileActive));
  const CVOKClassRecordIndex records(kLibraries);
  const char* const ours[] = {"CZIBQJPSTFileActive", "CZAVOKMapiFolderStructureCopy", "CZIBVOKPSTFile",
                              "CZIBVOKPSTFileActive", "CZPVOKPSTFilesSelected"};
  system_tests::ExpectFactoriesMeetTheirSettings(records, ours);

  CZIBQJPSTFileActive active;
  EXPECT_EQ(active.GetClassID(), 13000071u);
  EXPECT_EQ(active.GetTextResourceID(5), 25000230u);
  EXPECT_EQ(active.GetTextResourceID(16), 25000294u);
  CZIBVOKPSTFileActive base;
  EXPECT_EQ(active.GetTextResourceID(1), base.GetTextResourceID(1));
  EXPECT_EQ(system_tests::ItemsAfter(active, base),
            (std::vector<system_tests::ItemRow>{{u"AssignedPolicies", RUNTIME_CLASS(CVOKArrayDWORDConfigID),
                                                 system_tests::TextOf(CVOKArrayDWORDConfigID()), FALSE}}));

  Put("Archive/pst/00000001/archive.pst", std::string(10, 'p'), 1600000000);
  std::filesystem::create_directories(Linux("Archive/Config"));
  active.SetFullPath(u"\\\\FS1\\Archive\\pst\\00000001\\archive.pst");
  active.GetPassword() = CString(u"Active-Pass-9");
  active.SetConfigID(9);
  active.GetAssignedPolicies().AppendElement(3);
  active.GetAssignedPolicies().AppendElement(4);
  CVOKFileSystem files;
  ASSERT_TRUE(files.SaveBlockFile(u"\\\\FS1\\Archive\\Config\\pst.dat", &active)) << Codes(files);
  EXPECT_FALSE(platform_test::AnyFileHolds(root_.Path(), "Active-Pass-9"));

  CZIBQJPSTFileActive back;
  ASSERT_TRUE(files.LoadBlockFile(u"\\\\FS1\\Archive\\Config\\pst.dat", &back)) << files.GetErrorCount();
  EXPECT_EQ(back.GetFullPath().GetCString(), CString(u"\\\\FS1\\Archive\\pst\\00000001\\archive.pst"));
  EXPECT_EQ(back.GetPassword().GetCString(), CString(u"Active-Pass-9"));
  EXPECT_EQ(back.GetAssignedPolicies().GetCount(), 0);
  const mDWORDID key(9);
  EXPECT_TRUE(back.IsUniqueKeyEqual(&key));

  // In the list of active files it stands by its ConfigID, without password.
  CZIBVOKPSTFilesActiveAssociated list;
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKPSTFileActiveAssociated, list.AddAssociated(&back));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_configId.GetValue(), 9u);
  EXPECT_TRUE(record->m_password.IsEmpty());
}

// --- The folder-structure copy ------------------------------------------------------------

// A registry that knows the mail store and folder by their persisted names.
class CMailNamesRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD) const override { return nullptr; }
  const CRuntimeClass* FindClass(const CString& text) const override {
    if (text.Compare(u"MailStore") == 0) return RUNTIME_CLASS(CPSTTestMailStore);
    if (text.Compare(u"MailFolder") == 0) return RUNTIME_CLASS(CPSTTestMailFolder);
    return nullptr;
  }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
};

CVOKInfoBlock* g_copiedStore = nullptr;
CVOKInfoBlock* g_copiedFolder = nullptr;

BOOL FakeFolderStructureCopy(CVOKAction* action, CVOKInfoBlock* store, CVOKInfoBlock* folder,
                             CVOKPtrInfoBlock& result) {
  (void)action;
  g_copiedStore = store;
  g_copiedFolder = folder;
  result.Attach(folder);
  return TRUE;
}

TEST_F(PSTFilesTest, TheFolderStructureCopyIsTheMailLayers) {
  CPSTTestMailStore store;
  CPSTTestMailFolder folder;
  // The folder whose place is copied is the source, the store it is copied
  // into the destination; the other way round is refused.
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&folder);
  pair.SetDestination(&store);
  CZIBVOKSourceAndDestination swapped;
  swapped.SetSource(&store);
  swapped.SetDestination(&folder);
  {
    // Without the mail layer's classes or copy, nothing is copied.
    CMailNamesRegistry names;
    CVOKScopedClassRegistry registry(&names);
    CVOKScopedSeam<VOKMailStoreServices> services(MailStoreServices(), VOKMailStoreServices());
    CZAVOKMapiFolderStructureCopy copy;
    EXPECT_EQ(copy.GetInputInfo()->GetSourceClass(), RUNTIME_CLASS(CPSTTestMailFolder));
    EXPECT_EQ(copy.GetInputInfo()->GetDestinationClass(), RUNTIME_CLASS(CPSTTestMailStore));
    EXPECT_FALSE(copy.Execute(&pair));
    EXPECT_TRUE(copy.IsLastError(16000115, 0));
  }
  CVOKScopedSeam<VOKMailStoreServices> services(MailStoreServices());
  MailStoreServices().copyFolderStructure = &FakeFolderStructureCopy;
  {
    CZAVOKMapiFolderStructureCopy copy;
    EXPECT_FALSE(copy.Execute(&pair));  // the registry knows no mail classes
    EXPECT_TRUE(copy.IsLastError(16000115, 0));
  }
  CMailNamesRegistry names;
  CVOKScopedClassRegistry registry(&names);
  CZAVOKMapiFolderStructureCopy copy;
  EXPECT_FALSE(copy.Execute(&swapped));
  EXPECT_TRUE(copy.IsLastError(16000115, 0));
  EXPECT_EQ(g_copiedStore, nullptr);
  ASSERT_TRUE(copy.Execute(&pair));
  EXPECT_EQ(g_copiedStore, &store);
  EXPECT_EQ(g_copiedFolder, &folder);
  EXPECT_EQ(copy.GetResult().GetTyped(), &folder);
  EXPECT_EQ(copy.GetDataItem(u"Result"), &copy.GetResult());
}

}  // namespace
