// Reports, totals, file-folder reports, languages, histories, notifications
// and temporary sub-block descriptions: their data items, sub-blocks and
// registry binding.
#include <gtest/gtest.h>

#include <vector>

#include "infoblock/classes.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/block/record_blocks.h"
#include "infoblock/rules/action_subblock_temp.h"
#include "infoblock/associated/report_blocks.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "system/classes.h"
#include "config/files/file_associated.h"
#include "system/files/history_blocks.h"
#include "system/access/mail_properties.h"
#include "system/resources/resources.h"
#include "system/tests/item_rows.h"
#include "infoblock/block/subblock_lists.h"

namespace {

using system_tests::ItemRow;
using system_tests::ItemsAfter;
using system_tests::Show;
using system_tests::TextOf;

// Builds record-like info blocks and compares what each adds to a plain CVOKInfoBlock: data items
// with their class, default text and saved flag, sub-blocks with their flags, and the class id.
// ItemsAfter takes m_plain as the baseline, so the expected lists name just the derived class's
// own items. Several checks compare addresses, because a name must lead to the member object
// itself and not to an equal one. SetUp initialises the two libraries before each test body. The
// last test registers both libraries' class records and looks classes up by id and by name.
class RecordBlocksTest : public ::testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so both calls run many times in one
  // process and must tolerate being repeated.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
  const CVOKInfoBlock m_plain;
};

TEST_F(RecordBlocksTest, FileFolderReportAndFolderRecord) {
  CZIBVOKFileFolderReport report;
  EXPECT_EQ(report.GetClassID(), 13000470u);
  const std::vector<std::u16string> names = {u"FileFolderData", u"Type", u"ConfigurationLocalInfoBlockID",
                                             u"ConfigurationLocalRelativePathFromShare"};
  const std::vector<ItemRow> items = ItemsAfter(report, m_plain);
  // Stops the test on a different count, because the loop below indexes items by the length of
  // names and would read past the end of a shorter list.
  ASSERT_EQ(items.size(), names.size()) << Show(items);
  for (size_t i = 0; i < names.size(); ++i) {
    // Compared position by position, so the order in which the class adds its items counts as well
    // as their names.
    EXPECT_EQ(items[i].name, names[i]);
    EXPECT_TRUE(items[i].saved);
  }
  EXPECT_EQ(items[0].type, RUNTIME_CLASS(CZIBVOKFileFolderAssociated));
  CZIBVOKFileFolderAssociated& folder = report.GetFileFolderData();
  // The addresses are compared: "Files" answers with the record array inside the files block,
  // while "Subfolders" answers with the block itself. The three spellings show that letter case
  // does not matter.
  EXPECT_EQ(folder.GetValue(CString(u"Files")), &folder.GetFiles().GetRecords());
  EXPECT_EQ(folder.GetValue(CString(u"files")), &folder.GetFiles().GetRecords());
  EXPECT_EQ(folder.GetValue(CString(u"SUBFOLDERS")), &folder.GetSubfolders());
  CVOKArrayString valueNames;
  folder.GetValueNames(valueNames);
  // At least four names are needed, which also keeps GetAt(0) and GetAt(1) within range. Only the
  // first two positions are fixed; "FullPath" may stand anywhere.
  ASSERT_GT(valueNames.GetCount(), 3);
  EXPECT_EQ(valueNames.GetAt(0).GetCString(), CString(u"Subfolders"));
  EXPECT_EQ(valueNames.GetAt(1).GetCString(), CString(u"Files"));
  EXPECT_NE(valueNames.IndexOf(CVOKString(u"FullPath"), TRUE), -1);
}

TEST_F(RecordBlocksTest, ReportsTotalsAndColumns) {
  CZIBVOKTotals totals;
  EXPECT_EQ(totals.GetClassID(), 13000185u);
  // Each row gives name, class, default text and saved flag, so a changed default fails here as
  // surely as a renamed item.
  const std::vector<ItemRow> totalItems = {{u"Quantity", RUNTIME_CLASS(mDWORD), TextOf(mDWORD(0)), TRUE},
                                           {u"Size", RUNTIME_CLASS(mSIZE), TextOf(mSIZE()), TRUE}};
  EXPECT_EQ(ItemsAfter(totals, m_plain), totalItems) << Show(ItemsAfter(totals, m_plain));

  CZIBVOKReport report;
  EXPECT_EQ(report.GetClassID(), 13000249u);
  // The count equals the plain block's, so a report adds no data item of its own; its content
  // hangs on the single sub-block checked next.
  EXPECT_EQ(report.GetDataItemCount(), m_plain.GetDataItemCount());
  ASSERT_EQ(report.GetSubBlockCount(), 1);
  EXPECT_EQ(report.GetSubBlockAt(0), &report.GetAssociated());
  // The flag is TRUE for this sub-block, unlike the stream sub-blocks in the mail property test,
  // where it is FALSE.
  EXPECT_TRUE(report.GetSubBlockFlag(&report.GetAssociated()));

  // Report lists nest.
  CZIBVOKReports reports;
  EXPECT_EQ(reports.GetClassID(), 13000350u);
  CZIBVOKReports inner;
  // The argument is judged by its class without being added: a list accepts another list but turns
  // down a single report.
  EXPECT_TRUE(reports.IsOfSubBlockClass(&inner));
  EXPECT_FALSE(reports.IsOfSubBlockClass(&report));
}

TEST_F(RecordBlocksTest, LanguageShowsItsNames) {
  CZIBVOKLanguage language;
  EXPECT_EQ(language.GetClassID(), 13000068u);
  EXPECT_EQ(ItemsAfter(language, m_plain).size(), 5u);
  const struct {
    const char16_t* primary;
    const char16_t* secondary;
    // The parentheses depend on the secondary name alone. With "German" and "" nothing is
    // appended; with "" and "Swiss" the separating space stays, which gives " (Swiss)" with a
    // leading blank.
    const char16_t* shown;
  } cases[] = {{u"German", u"", u"German"}, {u"German", u"Austria", u"German (Austria)"}, {u"", u"Swiss", u" (Swiss)"}};
  for (const auto& c : cases) {
    // One language object serves every case, so both names are set each round; otherwise "Austria"
    // from the second case could show up in a later one.
    language.GetNamePrimary() = CString(c.primary);
    language.GetNameSecondary() = CString(c.secondary);
    EXPECT_EQ(language.GetDisplayText().GetCString(), CString(c.shown));
  }
}

TEST_F(RecordBlocksTest, HistoryEntriesAndList) {
  CZIBVOKHistoryInfo entry;
  EXPECT_EQ(entry.GetClassID(), 13000181u);
  const std::vector<ItemRow> items = ItemsAfter(entry, m_plain);
  std::vector<std::u16string> saved;
  // Keeps the names of the saved items in their order, so the comparison covers what is written
  // and leaves the unsaved items out.
  for (const ItemRow& row : items) {
    if (row.saved) saved.push_back(row.name);
  }
  EXPECT_EQ(saved, (std::vector<std::u16string>{u"TimeStarted", u"TimeStopped"})) << Show(items);
  // "Index" is the start time again, not written.
  EXPECT_EQ(entry.GetDataItem(CString(u"Index")), &entry.GetTimeStarted());
  // GetDataItem gives the value object and FindDataItem its entry. One value can thus be listed
  // twice, under its own name as saved and under "Index" as not saved.
  EXPECT_FALSE(entry.FindDataItem(CString(u"Index"))->IsSaved());
  EXPECT_EQ(entry.GetSubBlockAt(0), &entry.GetAccount());
  EXPECT_TRUE(entry.GetSubBlockFlag(&entry.GetAccount()));

  CZIBVOKHistory history;
  EXPECT_EQ(history.GetClassID(), 13000184u);
  EXPECT_EQ(history.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKHistoryInfo));
  // Text 16 is answered by the history itself, while text 1 gives the same id as a plain block.
  EXPECT_EQ(history.GetTextResourceID(16), 15000467u);
  EXPECT_EQ(history.GetTextResourceID(1), CVOKInfoBlock().GetTextResourceID(1));
}

// The most recent entry of a history is the one with the latest start,
// whatever the order of the entries; it is also the named object
// "HistoryMostRecent". A history without entries has none.
TEST_F(RecordBlocksTest, HistoryMostRecentEntry) {
  CZIBVOKHistory history;
  EXPECT_EQ(history.GetMostRecent(), nullptr);
  // Starts as a non-null pointer, so the null seen after the call proves that GetNamedObject wrote
  // it.
  CVOKObject* named = &history;
  // The result says that the name is known, not that an entry exists: an empty history returns
  // TRUE together with a null object.
  EXPECT_TRUE(history.GetNamedObject(CString(u"HistoryMostRecent"), named));
  EXPECT_EQ(named, nullptr);

  std::vector<CZIBVOKHistoryInfo*> entries;
  // The latest year stands in the middle, so neither "take the first" nor "take the last" would
  // pass. Month, day and time are equal, which leaves the year to decide.
  for (int year : {2020, 2024, 2022}) {
    // The history creates the entry as its own sub-block; the vector keeps plain pointers for
    // comparison and deletes nothing. DYNAMIC_DOWNCAST gives null for another class, and the
    // ASSERT below stops before that is dereferenced.
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKHistoryInfo,
                                   history.CreateSubBlock(RUNTIME_CLASS(CZIBVOKHistoryInfo), 0, CString(), -1));
    ASSERT_NE(entry, nullptr);
    entry->GetTimeStarted().SetDateTime(year, 3, 1, 10, 0, 0);
    entries.push_back(entry);
  }
  EXPECT_EQ(history.GetMostRecent(), entries[1]);
  EXPECT_TRUE(history.GetNamedObject(CString(u"HistoryMostRecent"), named));
  EXPECT_EQ(named, entries[1]);
}

TEST_F(RecordBlocksTest, NotificationAndTemporarySubBlocks) {
  CVOKNotification notification;
  EXPECT_EQ(notification.GetClassID(), 12000111u);
  EXPECT_EQ(notification.GetDataItemCount(), m_plain.GetDataItemCount());
  CZIBVOKActionSubBlockTemp temp;
  const std::vector<ItemRow> items = ItemsAfter(temp, m_plain);
  ASSERT_EQ(items.size(), 3u) << Show(items);
  // All three items are unsaved, so a temporary description contributes none of its own items when
  // a block is written.
  for (const ItemRow& row : items) EXPECT_FALSE(row.saved);
  CZIBVOKActionSubBlockTempArray list;
  EXPECT_EQ(list.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKActionSubBlockTemp));
}

// A mail property is keyed by its tag; its stream kind holds a stream block
// and an attachment file answers through the stream of its property.
TEST_F(RecordBlocksTest, MailPropertiesAndAttachmentFiles) {
  CZIBVOKMapiProp prop(0x0037001F);
  EXPECT_EQ(prop.GetClassID(), 13000036u);
  const std::vector<ItemRow> items = ItemsAfter(prop, m_plain);
  std::vector<std::u16string> saved;
  for (const ItemRow& row : items) {
    if (row.saved) saved.push_back(row.name);
  }
  EXPECT_EQ(saved, (std::vector<std::u16string>{u"Value", u"PropTag", u"CDOPropTag", u"NamedPropType", u"NamedProp",
                                                u"PropError"}))
      << Show(items);
  // Both names lead to one object, so the key follows the tag without being copied. It is not
  // saved, which keeps the tag from being written twice.
  EXPECT_EQ(prop.GetDataItem(CString(u"UniqueKey")), prop.GetDataItem(CString(u"PropTag")));
  EXPECT_FALSE(prop.FindDataItem(CString(u"UniqueKey"))->IsSaved());
  EXPECT_EQ(TextOf(*prop.GetDataItem(CString(u"PropTag"))), TextOf(mDWORDID(0x0037001F)));
  // Two properties of one tag have the same key, and the key finds them.
  CZIBVOKMapiProp same(0x0037001F);
  CZIBVOKMapiProp other(0x1000001F);
  // These are keys of two different objects, so their texts are compared, not their addresses.
  EXPECT_EQ(TextOf(*same.GetDataItem(CString(u"UniqueKey"))), TextOf(*prop.GetDataItem(CString(u"UniqueKey"))));
  CVOKInfoBlock list;
  // The property with the other tag goes in first, so a search that looked only at the first
  // sub-block would fail. The list is declared after both properties and is therefore destroyed
  // before them.
  list.AddSubBlock(&other, 0);
  list.AddSubBlock(&same, 0);
  EXPECT_TRUE(VOKHasSubBlockWithUniqueKey(list, prop.GetDataItem(CString(u"UniqueKey"))));

  // Taking another property's values leaves the value empty.
  prop.GetValueHolder().HoldObject(new mDWORD(7), TRUE);
  const CVOKString named(u"Subject");
  prop.SetDataItemValue(CString(u"NamedProp"), &named);
  CZIBVOKMapiProp taken;
  // The tag and the name arrive in the taker, but not the value. The source keeps its value, so
  // the clearing does not touch the property that was passed in.
  EXPECT_TRUE(taken.AssignAndClear(&prop));
  EXPECT_EQ(taken.GetPropTag(), 0x0037001Fu);
  EXPECT_EQ(TextOf(*taken.GetDataItem(CString(u"NamedProp"))), u"Subject");
  EXPECT_EQ(taken.GetValueHolder().GetObject(), nullptr);
  EXPECT_NE(prop.GetValueHolder().GetObject(), nullptr);

  CZIBVOKMapiPropStream streamProp;
  EXPECT_EQ(streamProp.GetClassID(), 13000339u);
  EXPECT_EQ(streamProp.GetPropTag(), 0u);
  ASSERT_EQ(streamProp.GetSubBlockCount(), 1);
  EXPECT_EQ(streamProp.GetSubBlockAt(0), &streamProp.GetStream());
  EXPECT_FALSE(streamProp.GetSubBlockFlag(&streamProp.GetStream()));
  EXPECT_EQ(streamProp.GetStream().GetName().GetCString(), CString(u"13000213"));

  CZIBVOKMapiAttachmentFile file;
  EXPECT_EQ(file.GetClassID(), 13000256u);
  // The attachment file has no "Interface" item, though a plain CZIBVOKFile has one, as the next
  // line confirms.
  EXPECT_EQ(file.GetDataItem(CString(u"Interface")), nullptr);
  EXPECT_NE(CZIBVOKFile().GetDataItem(CString(u"Interface")), nullptr);
  // The stream property is the last sub-block, so its index is count - 1, behind whatever the file
  // adds before it.
  ASSERT_EQ(file.GetSubBlockAt(file.GetSubBlockCount() - 1), &file.GetStreamProp());
  EXPECT_FALSE(file.GetSubBlockFlag(&file.GetStreamProp()));
  // The sub-block's name is its class id written in decimal, the same 13000339 that streamProp
  // returned above.
  EXPECT_EQ(file.GetStreamProp().GetName().GetCString(), CString(u"13000339"));
  // Open state and mode are the stream's.
  CZIBVOKStream& stream = file.GetStreamProp().GetStream();
  EXPECT_FALSE(file.IsInterfaceOpen());
  EXPECT_EQ(file.GetFileHandle(), 0u);
  IStream* memory = nullptr;
  ASSERT_EQ(platform::CreateMemoryStream("abc", 3, &memory), S_OK);
  // The file itself is never opened here. Attaching a memory stream and setting the type on the
  // nested stream is enough to change both of the file's answers below.
  stream.GetStreamHolder().Attach(memory);
  stream.GetType().SetValue(CZIBVOKStream::kTypeCreate);
  EXPECT_TRUE(file.IsInterfaceOpen());
  // The handle is the stream's type value rather than an operating system handle; it was 0 before
  // the stream was attached.
  EXPECT_EQ(file.GetFileHandle(), CZIBVOKStream::kTypeCreate);
  EXPECT_EQ(CVOKInfoBlock().GetFileHandle(), 0u);
}

// "PropertyInfo" names a property by its name, its CDO tag and its tag.
TEST_F(RecordBlocksTest, MailPropertyInfoText) {
  struct Case {
    DWORD propTag;
    DWORD cdoPropTag;
    const char16_t* namedProp;
    const char16_t* expected;
  };
  // The text grows from left to right: "Named:" with the name and "-" if there is a name, "CDO:"
  // with the hex tag and "-" if that tag is not 0, then the property tag in hex. So name "Due
  // date", CDO tag 0x85020040 and tag 0 give "Named:Due date-CDO:85020040-0".
  const Case cases[] = {
      {0x0037001F, 0, u"", u"37001F"},  // no leading zeros
      {0, 0, u"", u"0"},
      {0xFFFFFFFF, 0, u"", u"FFFFFFFF"},
      {0x8530001F, 0x8530001F, u"", u"CDO:8530001F-8530001F"},
      {0, 0x00008534, u"", u"CDO:8534-0"},
      {0x8001001F, 0, u"Keywords", u"Named:Keywords-8001001F"},
      {0, 0x85020040, u"Due date", u"Named:Due date-CDO:85020040-0"},
      {0xabcd0003, 0, u"", u"ABCD0003"},  // upper case
  };
  for (const Case& c : cases) {
    CZIBVOKMapiProp prop(c.propTag);
    const mDWORD cdo(c.cdoPropTag);
    ASSERT_TRUE(prop.SetDataItemValue(CString(u"CDOPropTag"), &cdo));
    const CVOKString named(c.namedProp);
    ASSERT_TRUE(prop.SetDataItemValue(CString(u"NamedProp"), &named));
    // Both spellings must give the same text, since the name is matched without regard to case.
    for (const char16_t* name : {u"PropertyInfo", u"propertyinfo"}) {
      CVOKString info;
      ASSERT_TRUE(prop.ReadNamedValue(CString(name), &info)) << std::u16string(c.expected).size();
      EXPECT_EQ(std::u16string(info.GetString()), std::u16string(c.expected));
    }
  }
  // The stream kind answers too, and other names stay the block's.
  CZIBVOKMapiPropStream stream;
  CVOKString info;
  ASSERT_TRUE(stream.ReadNamedValue(CString(u"PropertyInfo"), &info));
  EXPECT_EQ(std::u16string(info.GetString()), u"0");
  // 99 is a marker: if the name were accepted but nothing written, the value would still be 99 and
  // the last check would fail.
  mDWORD total(99);
  EXPECT_TRUE(stream.ReadNamedValue(CString(u"SubBlocksTotal"), &total));
  EXPECT_NE(total.GetValue(), 99u);
}

TEST_F(RecordBlocksTest, ClassesAreBoundByIdAndName) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  // Has to come before the lookups, which ask the registry and not the classes. Both lists are
  // passed because the rows mix ids of the two libraries.
  RegisterAllClasses(libraries);
  const struct {
    DWORD id;
    const CRuntimeClass* runtimeClass;
  } rows[] = {
      {13000185, RUNTIME_CLASS(CZIBVOKTotals)},
      {13000249, RUNTIME_CLASS(CZIBVOKReport)},
      {13000350, RUNTIME_CLASS(CZIBVOKReports)},
      {13000068, RUNTIME_CLASS(CZIBVOKLanguage)},
      {12000111, RUNTIME_CLASS(CVOKNotification)},
      {13000230, RUNTIME_CLASS(CZIBVOKActionSubBlockTemp)},
      {13000231, RUNTIME_CLASS(CZIBVOKActionSubBlockTempArray)},
      {13000181, RUNTIME_CLASS(CZIBVOKHistoryInfo)},
      {13000184, RUNTIME_CLASS(CZIBVOKHistory)},
      {13000470, RUNTIME_CLASS(CZIBVOKFileFolderReport)},
      {13000114, RUNTIME_CLASS(CZIBVOKResources)},
      {13000036, RUNTIME_CLASS(CZIBVOKMapiProp)},
      {13000339, RUNTIME_CLASS(CZIBVOKMapiPropStream)},
      {13000256, RUNTIME_CLASS(CZIBVOKMapiAttachmentFile)},
  };
  // The id is streamed into the message, as a failing line number alone would not tell which row
  // went wrong.
  for (const auto& row : rows) EXPECT_EQ(ClassRegistryGetClass(row.id), row.runtimeClass) << row.id;
  EXPECT_EQ(ClassRegistryFindClass(CString(u"HistoryInfo")), RUNTIME_CLASS(CZIBVOKHistoryInfo));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"FileFolderReport")), RUNTIME_CLASS(CZIBVOKFileFolderReport));
  // The registered name is not always the class name without its prefix: CZIBVOKMapiProp is found
  // as "MailProperty".
  EXPECT_EQ(ClassRegistryFindClass(CString(u"MailProperty")), RUNTIME_CLASS(CZIBVOKMapiProp));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"MailAttachmentFile")), RUNTIME_CLASS(CZIBVOKMapiAttachmentFile));
}

}  // namespace
