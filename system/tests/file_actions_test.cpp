// The file actions: their class IDs, the data items they add to the action
// base, their members and embedded blocks, their input declarations and
// redirect options, and the registry binding and factories of the classes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/seams.h"
#include "infoblock/rules/action.h"
#include "infoblock/classes.h"
#include "infoblock/rules/input.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "system/tests/item_rows.h"

namespace {

using system_tests::ItemRow;
using system_tests::ItemsAfter;
using system_tests::Show;
using system_tests::TextOf;

class FileActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    RegisterAllClasses(kLibraries);
  }
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  const CVOKAction action;
};

// What one action declares: its own items after the action base, its input
// (a single class, or a source and destination pair) and its redirect option.
TEST_F(FileActionsTest, ActionsDeclareTheirItemsAndInput) {
  const CRuntimeClass* const pair = RUNTIME_CLASS(CZIBVOKSourceAndDestination);
  struct Case {
    std::unique_ptr<CVOKAction> made;
    DWORD classId;
    std::vector<ItemRow> items;
    const CRuntimeClass* input;
    const CRuntimeClass* source;
    const CRuntimeClass* destination;
  };
  Case cases[] = {
      {std::make_unique<CZAVOKFileDelete>(), 11000253, {}, RUNTIME_CLASS(CZIBVOKFile), nullptr, nullptr},
      {std::make_unique<CZAVOKFileRead>(),
       11000192,
       {{u"ResultNotFound", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), FALSE}},
       RUNTIME_CLASS(CZIBVOKFile),
       nullptr,
       nullptr},
      {std::make_unique<CZAVOKInfoBlockCacheRead>(),
       11000251,
       {{u"ResultNotFound", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), FALSE}},
       RUNTIME_CLASS(CVOKInfoBlock),
       nullptr,
       nullptr},
      {std::make_unique<CZAVOKInfoBlockCacheDelete>(), 11000252, {}, RUNTIME_CLASS(CVOKInfoBlock), nullptr, nullptr},
      {std::make_unique<CZAVOKFileSearch>(),
       11000290,
       {},
       pair,
       RUNTIME_CLASS(CZIBVOKFileSearchParms),
       RUNTIME_CLASS(CZIBVOKFilesAssociated)},
      {std::make_unique<CZAVOKFileFolderSearchFiles>(),
       12000121,
       {},
       pair,
       RUNTIME_CLASS(CZIBVOKFileFolder),
       RUNTIME_CLASS(CZIBVOKFilesAssociated)},
      {std::make_unique<CZAVOKDelimitedFileRead>(),
       11000047,
       {},
       RUNTIME_CLASS(CZIBVOKDelimitedFile),
       nullptr,
       nullptr},
      {std::make_unique<CZAVOKFileDelimitedWriteRow>(), 11000045, {}, RUNTIME_CLASS(CVOKInfoBlock), nullptr, nullptr},
      {std::make_unique<CZAVOKAppCurrentFileUpdate>(),
       11000363,
       {},
       pair,
       RUNTIME_CLASS(CZIBVOKFile),
       RUNTIME_CLASS(CZIBVOKFile)},
  };
  for (Case& c : cases) {
    const char* name = c.made->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(c.made->GetClassID(), c.classId) << name;
    EXPECT_EQ(ItemsAfter(*c.made, action), c.items) << name << "\n" << Show(ItemsAfter(*c.made, action));
    const CVOKInputInfo* input = c.made->GetInputInfo();
    EXPECT_EQ(input->GetInputClass(), c.input) << name;
    EXPECT_EQ(input->GetSourceClass(), c.source) << name;
    EXPECT_EQ(input->GetDestinationClass(), c.destination) << name;
    EXPECT_EQ(c.made->GetRedirectOption(), 0u) << name;
    EXPECT_TRUE(c.made->IsEnabledValue()) << name;
  }
}

// The cache actions take any info block, although their bases take files;
// the bases keep their file input.
TEST_F(FileActionsTest, CacheActionsTakeAnyInfoBlock) {
  CZAVOKInfoBlockCacheRead cacheRead;
  CZAVOKInfoBlockCacheDelete cacheDelete;
  EXPECT_TRUE(cacheRead.IsKindOf(RUNTIME_CLASS(CZAVOKFileRead)));
  EXPECT_TRUE(cacheDelete.IsKindOf(RUNTIME_CLASS(CZAVOKFileDelete)));
  CVOKInfoBlock plain;
  CZAVOKFileRead fileRead;
  CZAVOKFileDelete fileDelete;
  for (CVOKAction* files : std::initializer_list<CVOKAction*>{&fileRead, &fileDelete}) {
    EXPECT_FALSE(plain.IsKindOf(files->GetInputInfo()->GetInputClass()));
  }
  for (CVOKAction* cache : std::initializer_list<CVOKAction*>{&cacheRead, &cacheDelete}) {
    EXPECT_TRUE(plain.IsKindOf(cache->GetInputInfo()->GetInputClass()));
  }
}

// The read action's "ResultNotFound" is kept out of its configuration.
TEST_F(FileActionsTest, NewFileReadSavesNoResultNotFound) {
  CZAVOKFileRead read;
  const CZZVOKInfoBlockDataItemInfo* record = read.FindDataItem(CString(u"ResultNotFound"));
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->IsSaved());
  EXPECT_FALSE(read.GetFileMissing());
  read.SetFileMissing(TRUE);
  EXPECT_TRUE(static_cast<mBOOL*>(read.GetDataItem(CString(u"ResultNotFound")))->GetValue());
}

// The read action's input class is the one the registry holds for the file
// class ID when the action is built: another registry, another class; none,
// no input class.
TEST_F(FileActionsTest, FileReadTakesItsInputClassFromTheRegistry) {
  CVOKClassRegistry empty;
  CVOKClassRegistry textAsFile;
  textAsFile.Register(RUNTIME_CLASS(CZIBVOKFileText), CZIBVOKFile::kClassID, nullptr, nullptr);
  // Each action is built while its registry is installed.
  const auto builtWith = [](IVOKClassRegistry* registry, auto make) {
    CVOKScopedClassRegistry installed(registry);
    return make();
  };
  const auto makeRead = [] { return std::make_unique<CZAVOKFileRead>(); };
  CVOKInputInfo info;
  const BOOL declared = builtWith(
      &empty, [&] { return CVOKInputInfo::SetInputInfoClass(&info, CVOKPtrRuntimeClass(CZIBVOKFile::kClassID)); });
  const auto withoutFile = builtWith(&empty, makeRead);
  const auto withText = builtWith(&textAsFile, makeRead);

  EXPECT_EQ(withoutFile->GetInputInfo()->GetInputClass(), nullptr);
  EXPECT_FALSE(declared);
  EXPECT_EQ(info.GetInputClass(), nullptr);
  EXPECT_EQ(withText->GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKFileText));
  // Built afterwards, the action takes the class registered again.
  CZAVOKFileRead withFile;
  EXPECT_EQ(withFile.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKFile));
  // The cache read declares its own input whatever the registry holds.
  const auto cacheRead = builtWith(&empty, [] { return std::make_unique<CZAVOKInfoBlockCacheRead>(); });
  EXPECT_EQ(cacheRead->GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

TEST_F(FileActionsTest, SearchesHoldAFileSystemAndNameTheirText) {
  CZAVOKFileSearch search;
  EXPECT_EQ(search.GetFileSystem().GetClassID(), 0u);
  EXPECT_EQ(search.GetFileSystem().GetDataItemCount(), CVOKInfoBlock().GetDataItemCount());
  EXPECT_EQ(search.GetTextResourceID(22), 16000279u);
  // Other kinds as for any action: what the block's own table says.
  EXPECT_EQ(search.GetTextResourceID(21), action.GetTextResourceID(21));
  search.SetTextResourceID(5, 15000001);
  EXPECT_EQ(search.GetTextResourceID(5), 15000001u);
  search.SetTextResourceID(22, 15000002);
  EXPECT_EQ(search.GetTextResourceID(22), 16000279u);
  // The file system is a member, not a sub-block.
  EXPECT_EQ(search.GetSubBlockCountDirect(), action.GetSubBlockCountDirect());

  CZAVOKFileFolderSearchFiles folderSearch;
  EXPECT_EQ(folderSearch.GetPattern().GetCString(), CString(u"*.*"));
  EXPECT_EQ(folderSearch.GetTextResourceID(22), 16000279u);
  EXPECT_EQ(folderSearch.GetDataItem(CString(u"Pattern")), nullptr);

  CZAVOKDelimitedFileRead delimitedRead;
  EXPECT_EQ(delimitedRead.GetLines().GetCount(), 0);
  EXPECT_EQ(delimitedRead.GetTextResourceID(22), action.GetTextResourceID(22));
}

// The delimited file of a new row writer is its sub-block
// "FileDelimitedTemp", a UTF-8 delimited file that is not written with the
// action's configuration; the columns to write are not set.
TEST_F(FileActionsTest, RowWriterEmbedsItsDelimitedFileUnsaved) {
  CZAVOKFileDelimitedWriteRow writer;
  EXPECT_EQ(writer.GetFileSystem().GetClassID(), 0u);
  EXPECT_EQ(writer.GetColumns(), nullptr);

  ASSERT_EQ(writer.GetSubBlockCountDirect(), action.GetSubBlockCountDirect() + 1);
  CVOKInfoBlock* file = writer.GetSubBlockAt(writer.GetSubBlockCountDirect() - 1);
  ASSERT_EQ(file, &writer.GetFileDelimited());
  EXPECT_EQ(writer.FindSubBlock(CString(u"FileDelimitedTemp")), file);
  EXPECT_EQ(file->GetName().GetCString(), CString(u"FileDelimitedTemp"));
  EXPECT_FALSE(writer.GetSubBlockFlag(file));
  EXPECT_EQ(file->GetParent(), &writer);
  EXPECT_EQ(file->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKFileDelimited));
  EXPECT_EQ(file->GetClassID(), 13000392u);
  EXPECT_EQ(writer.GetFileDelimited().GetEncoding(), 3u);

  // The holder of the columns is a plain pointer holder.
  CZIBVOKReportColumns columns;
  writer.SetColumns(&columns);
  EXPECT_EQ(writer.GetColumns(), &columns);
}

TEST_F(FileActionsTest, ProgramUpdateRestartsAtOnceByDefault) {
  CZAVOKAppCurrentFileUpdate update;
  EXPECT_TRUE(update.GetRestart());
  EXPECT_TRUE(update.GetImmediate());
  // Neither switch is a data item.
  EXPECT_EQ(update.GetDataItemCount(), action.GetDataItemCount());
}

TEST_F(FileActionsTest, RegistryBindsTheActionsAndTheirFactoriesMeetTheSettings) {
  struct Row {
    DWORD id;
    const CRuntimeClass* runtimeClass;
    const char16_t* persistedName;
  } rows[] = {
      {11000253, RUNTIME_CLASS(CZAVOKFileDelete), u"ActionFileDelete"},
      {11000192, RUNTIME_CLASS(CZAVOKFileRead), u"ActionFileRead"},
      {11000251, RUNTIME_CLASS(CZAVOKInfoBlockCacheRead), nullptr},
      {11000252, RUNTIME_CLASS(CZAVOKInfoBlockCacheDelete), nullptr},
      {11000290, RUNTIME_CLASS(CZAVOKFileSearch), nullptr},
      {12000121, RUNTIME_CLASS(CZAVOKFileFolderSearchFiles), nullptr},
      {11000047, RUNTIME_CLASS(CZAVOKDelimitedFileRead), nullptr},
      {11000045, RUNTIME_CLASS(CZAVOKFileDelimitedWriteRow), nullptr},
      {11000363, RUNTIME_CLASS(CZAVOKAppCurrentFileUpdate), nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ClassRegistryGetClass(row.id), row.runtimeClass) << row.id;
    EXPECT_EQ(ClassRegistryGetID(row.runtimeClass), row.id) << row.id;
    if (row.persistedName != nullptr) {
      EXPECT_EQ(ClassRegistryFindClass(CString(row.persistedName)), row.runtimeClass) << row.id;
    }
  }
  const CVOKClassRecordIndex records(kLibraries);
  EXPECT_TRUE(records.GetDuplicateNames().empty());
  const char* const ours[] = {"CZAVOKFileDelete",          "CZAVOKFileRead",
                              "CZAVOKInfoBlockCacheRead",  "CZAVOKInfoBlockCacheDelete",
                              "CZAVOKFileSearch",          "CZAVOKFileFolderSearchFiles",
                              "CZAVOKDelimitedFileRead",   "CZAVOKFileDelimitedWriteRow",
                              "CZAVOKAppCurrentFileUpdate"};
  system_tests::ExpectFactoriesMeetTheirSettings(records, ours);
}

}  // namespace
