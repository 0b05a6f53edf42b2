// The file and folder blocks, the event-log file and the report columns:
// their data items in declaration order with types, defaults and saved
// flags, their embedded sub-blocks, the comparison of file objects, and the
// registry binding and factories of the classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/seams.h"
#include "core/containers/ptr.h"
#include "core/strings/resource.h"
#include "testsupport/fake_application.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/classes.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/associated/report_blocks.h"
#include "system/files/report_columns.h"
#include "registry/binding.h"
#include "registry/class_registry.h"
#include "registry/factory_settings.h"
#include "system/classes.h"
#include "system/files/event_log_files.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "config/seams.h"
#include "system/tests/item_rows.h"

namespace {

using system_tests::ItemRow;
using system_tests::ItemsAfter;
using system_tests::Show;
using system_tests::TextOf;

// A fixture whose setup runs before each test. GoogleTest runs the tests of one binary in one
// process by default, so both library initialisers are called many times and have to tolerate
// repetition.
class FileBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
};

TEST_F(FileBlocksTest, FileObjectAndFolderDeclareThePathAsKey) {
  // The plain block is the baseline: ItemsAfter leaves out the items that object shares with it,
  // so the expected rows name just what the class itself declares.
  const CVOKInfoBlock plain;
  CZIBVOKFileObject object;
  EXPECT_EQ(object.GetClassID(), 13000221u);
  // A row holds the item's name, its value class, its default as text and whether it is saved. The
  // vectors are compared element by element, so swapping two declarations fails the test even when
  // the items themselves are unchanged.
  const std::vector<ItemRow> expected = {
      {u"FullPath", RUNTIME_CLASS(CVOKString), u"", TRUE},
      {u"UniqueKey", RUNTIME_CLASS(CVOKString), u"", FALSE},
      {u"Hyperlink", RUNTIME_CLASS(CVOKString), u"", FALSE},
      {u"UNCOnly", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), FALSE},
  };
  // The unique key is the path itself.
  EXPECT_EQ(ItemsAfter(object, plain), expected) << Show(ItemsAfter(object, plain));
  // This compares addresses, not texts: both names lead to one value object, so the key cannot
  // drift from the path. FullPath is the saved item of the two, which keeps the same text from
  // being written twice.
  EXPECT_EQ(object.GetDataItem(CString(u"UniqueKey")), object.GetDataItem(CString(u"FullPath")));
  EXPECT_FALSE(object.FindDataItem(CString(u"UniqueKey"))->IsSaved());

  CZIBVOKFileFolder folder;
  EXPECT_EQ(folder.GetClassID(), 13000000u);
  EXPECT_TRUE(ItemsAfter(folder, object).empty());
  // A folder adds no items of its own. Whether it counts as configured follows from its path: not
  // while the path is empty, and so once SetFullPath has given it one.
  EXPECT_FALSE(folder.IsConfigured());
  folder.SetFullPath(u"C:\\Data");
  EXPECT_TRUE(folder.IsConfigured());
}

TEST_F(FileBlocksTest, FileDeclaresItsItemsInOrderWithDefaults) {
  // The baseline here is a file object, so FullPath, UniqueKey, Hyperlink and UNCOnly do not
  // appear among the expected rows. Moving an item between the two classes changes this list.
  const CZIBVOKFileObject object;
  CZIBVOKFile file;
  EXPECT_EQ(file.GetClassID(), 13000034u);
  // None of these items is saved, so a file block stores nothing beyond what its base class saves.
  // Data, size and times describe a file on disk and start at their empty defaults.
  const std::vector<ItemRow> expected = {
      {CZIBVOKFile::kScrambleKeyName, RUNTIME_CLASS(CVOKBinary), u"", FALSE},
      {u"Save", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), FALSE},
      {u"Data", RUNTIME_CLASS(CVOKBinary), u"", FALSE},
      {u"FileVersion", RUNTIME_CLASS(mVERSION), TextOf(mVERSION()), FALSE},
      {u"ExtensionDefault", RUNTIME_CLASS(CVOKString), u"", FALSE},
      {u"Size", RUNTIME_CLASS(mSIZE), TextOf(mSIZE(0)), FALSE},
      {u"CreationTime", RUNTIME_CLASS(CVOKTime), TextOf(CVOKTime()), FALSE},
      {u"LastModified", RUNTIME_CLASS(CVOKTime), TextOf(CVOKTime()), FALSE},
      {u"TempFileDeleteWhenDestroyed", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), FALSE},
      {u"Interface", RUNTIME_CLASS(CVOKFile), TextOf(CVOKFile()), FALSE},
  };
  EXPECT_EQ(ItemsAfter(file, object), expected) << Show(ItemsAfter(file, object));

  // The scramble key's name is outside ASCII; the content is on disk; the
  // times are not set; the open file is closed in mode 0.
  for (const char16_t* c = CZIBVOKFile::kScrambleKeyName; *c != 0; ++c) EXPECT_GT(*c, 127);
  EXPECT_EQ(std::u16string(CZIBVOKFile::kScrambleKeyName).size(), 5u);
  EXPECT_TRUE(file.GetContentOnDisk());
  EXPECT_FALSE(static_cast<CVOKTime*>(file.GetDataItem(CString(u"CreationTime")))->IsValid());
  // The embedded file interface exists from construction on, but constructing the block opens
  // nothing. The item named Interface and GetInterface are both checked, as one is the route by
  // name and the other the typed route.
  EXPECT_FALSE(file.GetInterface().GetFile().IsOpen());
  EXPECT_EQ(file.GetInterface().GetOpenMode(), 0u);
  EXPECT_TRUE(file.GetDataItem(CString(u"Interface"))->IsKindOf(RUNTIME_CLASS(CVOKFile)));
}

TEST_F(FileBlocksTest, ReadActionsOfDataAndVersionAreTheRegisteredFileReaders) {
  // The read actions are found by name in the class registry, so the classes of both libraries are
  // registered before the file block is built and asked for them.
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  CZIBVOKFile file;
  // Both readers are looked up by their persisted names: the version reader
  // is not built yet, so that item has no read action.
  EXPECT_EQ(file.FindDataItem(CString(u"Data"))->GetReadActionClass(), RUNTIME_CLASS(CZAVOKFileRead));
  // The expected side asks the registry instead of stating nullptr. Both sides are null while the
  // name is unknown to the registry, and the comparison keeps its meaning once a class is
  // registered under it.
  EXPECT_EQ(file.FindDataItem(CString(u"FileVersion"))->GetReadActionClass(),
            ClassRegistryFindClass(CString(u"ActionFileReadVersion")));
  // Size serves as the counter-example: an item declared without a reader answers null, so the
  // reader found for Data is not merely a default given to every item.
  EXPECT_EQ(file.FindDataItem(CString(u"Size"))->GetReadActionClass(), nullptr);
}

TEST_F(FileBlocksTest, TextAndDelimitedFilesDeclareTheirItems) {
  const CZIBVOKFile file;
  CZIBVOKFileText text;
  EXPECT_EQ(text.GetClassID(), 13000287u);
  const std::vector<ItemRow> textItems = {
      {u"Text", RUNTIME_CLASS(CVOKString), u"", TRUE},
      {u"Encoding", RUNTIME_CLASS(mDWORD), TextOf(mDWORD(0)), TRUE},
  };
  EXPECT_EQ(ItemsAfter(text, file), textItems) << Show(ItemsAfter(text, file));
  // Dialogs propose "txt"; a plain file proposes nothing.
  CVOKString extension;
  // The same variable receives both reads. It still holds "txt" when the plain file is read, so
  // finding it empty afterwards shows that the second read really replaced the value.
  ASSERT_TRUE(text.ReadNamedValue(CString(u"ExtensionDefault"), &extension));
  EXPECT_EQ(extension.GetCString(), CString(u"txt"));
  CZIBVOKFile plainFile;
  ASSERT_TRUE(plainFile.ReadNamedValue(CString(u"ExtensionDefault"), &extension));
  EXPECT_TRUE(extension.IsEmpty());

  // The delimited text file is a text file in UTF-8, with nothing of its own.
  CZIBVOKFileDelimited delimited;
  EXPECT_EQ(delimited.GetClassID(), 13000392u);
  EXPECT_TRUE(ItemsAfter(delimited, text).empty());
  // No new rows and an equal item count together show that the delimited class only changes the
  // value of an inherited item: Encoding is 3 here and 0 in a plain text file.
  EXPECT_EQ(delimited.GetDataItemCount(), text.GetDataItemCount());
  EXPECT_EQ(delimited.GetEncoding(), 3u);
  EXPECT_EQ(text.GetEncoding(), 0u);
  // The encoding is read once through the getter and once through the item found by name, so the
  // two routes have to agree on the value 3.
  EXPECT_EQ(TextOf(*delimited.GetDataItem(CString(u"Encoding"))), TextOf(mDWORD(3)));
  EXPECT_TRUE(delimited.IsKindOf(RUNTIME_CLASS(CZIBVOKFileText)));

  // The table read from a delimited file: only the reading settings are saved.
  CZIBVOKDelimitedFile table;
  EXPECT_EQ(table.GetClassID(), 13000127u);
  const std::vector<ItemRow> tableItems = {
      {u"Columns", RUNTIME_CLASS(CVOKArrayString), TextOf(CVOKArrayString()), FALSE},
      {u"Rows", RUNTIME_CLASS(CVOKArrayStringArray), TextOf(CVOKArrayStringArray()), FALSE},
      {u"DelimitCharacters", RUNTIME_CLASS(CVOKString), u",", TRUE},
      {u"CommentCharacters", RUNTIME_CLASS(CVOKString), u"", TRUE},
      {u"CheckForQuotes", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(TRUE)), TRUE},
  };
  EXPECT_EQ(ItemsAfter(table, file), tableItems) << Show(ItemsAfter(table, file));
  // The table is measured against a plain file because it does not derive from the text file,
  // unlike the delimited text file above. Code that handles CZIBVOKFileText will not accept it.
  EXPECT_FALSE(table.IsKindOf(RUNTIME_CLASS(CZIBVOKFileText)));
}

// A template text filled for an object: its placeholders are expanded in
// the object's context; a failed expansion keeps the text and hands the
// object's errors to the file block.
TEST_F(FileBlocksTest, ATextIsExpandedInTheContextOfAnotherBlock) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  // The resolver puts angle brackets around the path it is given, which makes an expansion visible
  // in the result: the placeholder <%Name%> passes "Name" in and "<Name>" comes out, while the
  // text around it stays as it was.
  app.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
    out = CString(u"<") + path + CString(u">");
    return TRUE;
  });
  CVOKInfoBlock object;
  CZIBVOKFileText text;
  text.GetText() = CString(u"Dear <%Name%>, see <%Link%>.");
  ASSERT_TRUE(text.ExpandText(&object, FALSE));
  EXPECT_EQ(text.GetText().GetCString(), CString(u"Dear <Name>, see <Link>."));

  // The text is set again because the first expansion replaced the template in place. After the
  // failure the placeholder must still be there, so the same text can be expanded again later.
  text.GetText() = CString(u"<%Name%>");
  app.SetFailExpansion(TRUE);
  EXPECT_FALSE(text.ExpandText(&object, FALSE));
  EXPECT_EQ(text.GetText().GetCString(), CString(u"<%Name%>"));
  EXPECT_GT(object.GetErrorCount(), 0);
  // The text block had no errors of its own before this call, so equal counts mean that the
  // object's errors were handed over in full.
  EXPECT_EQ(text.GetErrorCount(), object.GetErrorCount());
  CZIBVOKFileText alone;
  // Without an object there is no context and nobody to take errors from, so the block records
  // error 16000115 itself.
  EXPECT_FALSE(alone.ExpandText(nullptr, FALSE));
  EXPECT_TRUE(alone.IsLastError(16000115, VOK_CODETYPE_FRAMEWORK));
}

// A new search matches every file ("*" for name and extension) in no folder
// until folders are added, and includes subfolders.
TEST_F(FileBlocksTest, NewSearchParametersMatchEveryFileInNoFolder) {
  const CVOKInfoBlock plain;
  CZIBVOKFileSearchParms parms;
  EXPECT_EQ(parms.GetClassID(), 13000402u);
  // All four settings are saved, so a stored search comes back with its patterns, folders and
  // subfolder choice. The list of roots starts empty, and the wildcards alone therefore name no
  // place to search.
  const std::vector<ItemRow> expected = {
      {u"SearchFilename", RUNTIME_CLASS(CVOKString), u"*", TRUE},
      {u"SearchExtension", RUNTIME_CLASS(CVOKString), u"*", TRUE},
      {u"FileFolderRoots", RUNTIME_CLASS(CVOKArrayString), TextOf(CVOKArrayString()), TRUE},
      {u"IncludeSubfolders", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(TRUE)), TRUE},
  };
  EXPECT_EQ(ItemsAfter(parms, plain), expected) << Show(ItemsAfter(parms, plain));
  EXPECT_EQ(parms.GetFileFolderRoots().GetCount(), 0);
  EXPECT_TRUE(parms.GetIncludeSubfolders());
}

// The lists of associated files and file objects declare their record and
// object classes, the derived list after its base.
TEST_F(FileBlocksTest, AssociatedFileListsDeclareTheirClasses) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  const CVOKInfoBlocksAssociated plainList;

  CZIBVOKFileObjectsAssociated objects;
  EXPECT_EQ(objects.GetClassID(), 13000404u);
  // Neither list adds data items to the plain list. What sets them apart is the classes they
  // answer: the source class of the files and the record class, which is also the class of their
  // sub-blocks.
  EXPECT_TRUE(ItemsAfter(objects, plainList).empty());
  EXPECT_EQ(objects.GetSourceObject(), RUNTIME_CLASS(CZIBVOKFileObject));
  EXPECT_EQ(objects.GetRecordClass(), RUNTIME_CLASS(CZIBVOKFileObjectAssociated));
  EXPECT_EQ(objects.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKFileObjectAssociated));

  CZIBVOKFilesAssociated files;
  EXPECT_EQ(files.GetClassID(), 13000406u);
  EXPECT_TRUE(ItemsAfter(files, plainList).empty());
  EXPECT_EQ(files.GetSourceObject(), RUNTIME_CLASS(CZIBVOKFile));
  EXPECT_EQ(files.GetRecordClass(), RUNTIME_CLASS(CZIBVOKFileAssociated));
  EXPECT_EQ(files.GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKFileAssociated));
  // The class IDs written with the list name the file and its record.
  EXPECT_EQ(TextOf(*files.GetDataItem(CString(u"InfoBlockAssociatedID"))), TextOf(mDWORDID(13000034)));
  EXPECT_EQ(TextOf(*files.GetDataItem(CString(u"AssociatedID"))), TextOf(mDWORDID(13000405)));
}

// The owning holder of a file list makes lists of the file-list class and
// its kinds only, and deletes what it made.
TEST_F(FileBlocksTest, FileListHolderMakesAndOwnsLists) {
  CVOKPtrAutoDeleteObjectFilesAssociated holder;
  // An empty class pointer asks for the holder's default, which is the file list itself. The
  // holder then has the owns flag set, so callers must not delete the list they get from GetPtr.
  ASSERT_TRUE(holder.CreateObjectOfClass(CVOKPtrRuntimeClass()));
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_EQ(holder.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKFilesAssociated));
  EXPECT_TRUE(holder.GetOwnsFlag());
  // A second create replaces the list made before, and a pointer taken from the holder earlier
  // must not be used after this call. The derived class is accepted because it is a kind of file
  // list.
  ASSERT_TRUE(holder.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFilesWithDataAssociated))));
  EXPECT_EQ(holder.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKFilesWithDataAssociated));
  // A class that is no file list gives nothing.
  EXPECT_FALSE(holder.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile))));
  // A refused class does not leave the previous list in place. The holder is empty afterwards, so
  // a caller has to check the result before using GetPtr.
  EXPECT_EQ(holder.GetPtr(), nullptr);
}

TEST_F(FileBlocksTest, ReportFilesEmbedTheirColumns) {
  const CZIBVOKFile file;
  CZIBVOKResourceFileData report;
  EXPECT_EQ(report.GetClassID(), 13000240u);
  const std::vector<ItemRow> expected = {
      {u"ResourceFilename", RUNTIME_CLASS(CVOKString), u"", FALSE},
      {u"ResourceFileData", RUNTIME_CLASS(CVOKArrayString), TextOf(CVOKArrayString()), FALSE},
      {u"ResourceTextFormatted", RUNTIME_CLASS(CVOKString), u"", FALSE},
  };
  EXPECT_EQ(ItemsAfter(report, file), expected) << Show(ItemsAfter(report, file));
  ASSERT_EQ(report.GetSubBlockCountDirect(), 1);
  // The address is compared: the sub-block is the very member that GetReportColumns returns, not a
  // copy, so changes made through either route reach the same columns. Having no name of its own,
  // it answers its class ID as text.
  EXPECT_EQ(report.GetSubBlockAt(0), &report.GetReportColumns());
  EXPECT_EQ(report.GetReportColumns().GetClassID(), 13000243u);
  EXPECT_EQ(report.GetReportColumns().GetName().GetCString(), CString(u"13000243"));
  EXPECT_TRUE(report.GetSubBlockFlag(&report.GetReportColumns()));

  CZIBVOKResourceFileDataDisplayEvents events;
  EXPECT_EQ(events.GetClassID(), 13000252u);
  EXPECT_TRUE(ItemsAfter(events, report).empty());
}

TEST_F(FileBlocksTest, ReplaceTextsComeFromTheTemplateLines) {
  CZIBVOKResourceFileData report;
  // The five lines cover one rule each. "Title" lacks the prefix, and "ReplaceText" has neither
  // name nor "=", so both are passed over. "replacetextB=x=y" shows that the prefix ignores case
  // and that the split is at the first "=", giving B the value "x=y".
  for (const char16_t* line : {u"ReplaceTextA=1", u"Title", u"replacetextB=x=y", u"ReplaceTextA=2", u"ReplaceText"}) {
    report.GetResourceFileData().Add(line);
  }
  CVOKMapStringToString texts;
  EXPECT_TRUE(report.GetReplaceTexts(texts));
  // Three lines carry a value but two of them share the name A, so the map holds two entries. The
  // later line wins: A ends as "2", not "1".
  EXPECT_EQ(texts.GetCount(), 2);
  CVOKString value;
  ASSERT_TRUE(texts.Lookup(CString(u"A"), value));
  EXPECT_EQ(value.GetCString(), CString(u"2"));
  ASSERT_TRUE(texts.Lookup(CString(u"B"), value));
  EXPECT_EQ(value.GetCString(), CString(u"x=y"));
}

TEST_F(FileBlocksTest, NewEventLogFileKeepsItemsAndHasAnEmptyReportFile) {
  const CVOKInfoBlock plain;
  CZIBVOKEventLogFile log;
  EXPECT_EQ(log.GetClassID(), 13000234u);
  const std::vector<ItemRow> expected = {
      {u"Events", RUNTIME_CLASS(CVOKEventLogItems), TextOf(CVOKEventLogItems()), TRUE},
      {u"EventLogItemsKeepInternal", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(TRUE)), FALSE},
  };
  EXPECT_EQ(ItemsAfter(log, plain), expected) << Show(ItemsAfter(log, plain));

  // What a process reads by name.
  mBOOL keep;
  ASSERT_TRUE(log.ReadNamedValue(CString(u"EventLogItemsKeepInternal"), &keep));
  EXPECT_TRUE(keep.GetValue());
  // DYNAMIC_DOWNCAST gives null when the item has another class, so the assertion after it guards
  // the count check and also proves the type of the item.
  const auto* events = DYNAMIC_DOWNCAST(CVOKEventLogItems, log.GetDataItem(CString(u"Events")));
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(events->GetCount(), 0);

  // The report file: class 13000252, unnamed (named by its class ID),
  // flag 1, with an empty "FullPath".
  const CRuntimeClass* reportClass = RUNTIME_CLASS(CZIBVOKResourceFileDataDisplayEvents);
  // The search by class must return the embedded member itself, which the next line checks by
  // address. A process that finds the report file this way works on the log's own block.
  CVOKInfoBlock* report = log.FindSubBlockOfClass(reportClass, TRUE, TRUE);
  ASSERT_EQ(report, &log.GetReportFile());
  EXPECT_EQ(report->GetClassID(), 13000252u);
  EXPECT_EQ(report->GetName().GetCString(), CString(u"13000252"));
  EXPECT_TRUE(log.GetSubBlockFlag(report));
  // The variable starts with a marker text. A read that reported success without writing would
  // leave "not read" behind, and the check for an empty path would fail.
  CVOKString path(u"not read");
  ASSERT_TRUE(report->ReadNamedValue(CString(u"FullPath"), &path));
  EXPECT_TRUE(path.IsEmpty());

  const CVOKInfoBlock plainToo;
  CZIBVOKEventLogFileCompletedWithErrors completed;
  EXPECT_EQ(completed.GetClassID(), 13000242u);
  const std::vector<ItemRow> errorsItem = {
      {u"LogEventErrors", RUNTIME_CLASS(CVOKArrayDWORD), TextOf(CVOKArrayDWORD()), TRUE}};
  // Measured against a plain block, this class shows a single item. It therefore carries neither
  // Events nor EventLogItemsKeepInternal, although its name begins like that of the log file
  // class.
  EXPECT_EQ(ItemsAfter(completed, plainToo), errorsItem) << Show(ItemsAfter(completed, plainToo));
}

TEST_F(FileBlocksTest, ReportColumnIsDisabledAndKeyedByItsName) {
  const CVOKInfoBlock plain;
  CZIBVOKReportColumn column;
  EXPECT_EQ(column.GetClassID(), 13000044u);
  std::vector<ItemRow> items = ItemsAfter(column, plain);
  // Index starts at -1, which no position in a zero-based list can equal, and Enabled starts
  // FALSE. Both are saved, while the three resource texts and the key are not.
  const std::vector<ItemRow> expected = {
      {u"Enabled", RUNTIME_CLASS(mBOOL), TextOf(mBOOL(FALSE)), TRUE},
      {u"Header", RUNTIME_CLASS(CVOKStringResource), u"", FALSE},
      {u"CellValue", RUNTIME_CLASS(CVOKStringResource), u"", FALSE},
      {u"Description", RUNTIME_CLASS(CVOKStringResource), u"", FALSE},
      {u"Index", RUNTIME_CLASS(mINT), TextOf(mINT(-1)), TRUE},
      {u"UniqueKey", RUNTIME_CLASS(CVOKString), u"", FALSE},
  };
  EXPECT_EQ(items, expected) << Show(items);
  // The key is empty in a new column and reads "Size" once the name is set, so it follows the name
  // even after construction. Being derived, it does not need to be saved.
  column.SetName(u"Size");
  const CZZVOKInfoBlockDataItemInfo* key = column.FindDataItem(CString(u"UniqueKey"));
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->IsSaved());
  EXPECT_EQ(TextOf(*key->GetValueObject()), u"Size");

  CZIBVOKReportColumns columns;
  EXPECT_EQ(columns.GetClassID(), 13000243u);
  EXPECT_TRUE(ItemsAfter(columns, plain).empty());
}

// Two file objects are the same file when their keys (paths) are equal,
// ignoring case; anything else cannot be compared.
TEST_F(FileBlocksTest, FileObjectsCompareByTheirPaths) {
  CZIBVOKFile a;
  // One side is a file and the other a folder on purpose: the comparison asks for a file object
  // and looks at the path, so the two classes need not match.
  CZIBVOKFileFolder b;
  a.SetFullPath(u"C:\\Data\\Report.csv");
  b.SetFullPath(u"c:\\data\\report.CSV");
  // The return value tells whether a comparison was possible, and outcome carries the answer: 1
  // for equal, 0 for different. Starting from -1 shows that the call has written it.
  int outcome = -1;
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 1);
  b.SetFullPath(u"C:\\Data\\other.csv");
  ASSERT_TRUE(a.Compare(&b, outcome));
  EXPECT_EQ(outcome, 0);

  struct Case {
    const char* what;
    const CVOKObject* other;
  };
  CZIBVOKFile empty;
  const CVOKString text(u"C:\\Data\\Report.csv");
  for (const Case& c : {Case{"no object", nullptr}, Case{"not a file object", &text}, Case{"no path", &empty}}) {
    outcome = -1;
    // Errors stay on the block between calls. Clearing them before each case makes sure that the
    // error found afterwards belongs to this case and not to the one before.
    a.ClearErrors();
    EXPECT_FALSE(a.Compare(c.other, outcome)) << c.what;
    // When no comparison is possible the outcome is left untouched, so a caller that ignores the
    // return value would read its own starting value.
    EXPECT_EQ(outcome, -1) << c.what;
    EXPECT_TRUE(a.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK)) << c.what;
  }
}

TEST_F(FileBlocksTest, FolderOfAPath) {
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  } cases[] = {
      {u"C:\\Data\\report.old.csv", u"C:\\Data\\"},
      {u"C:\\run.log", u"C:\\"},
      {u"\\\\server\\share\\a/b.txt", u"\\\\server\\share\\a\\"},
      {u"C:/Data/x.txt", u"C:/Data\\"},
      {u"report.csv", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CZIBVOKFile::FolderOfPath(c.path), CString(c.folder)) << CString(c.path).ToUtf8();
  }
}

TEST_F(FileBlocksTest, LongPathForm) {
  CString unc(u"\\\\server\\share\\f.txt");
  // For a share the two leading backslashes are replaced, not kept: "\\server\share\f.txt" becomes
  // "\\?\UNC\server\share\f.txt". A drive path keeps its whole text and just gets "\\?\" in front.
  AddLongPathPrefix(unc);
  EXPECT_EQ(unc, CString(u"\\\\?\\UNC\\server\\share\\f.txt"));
  CString drive(u"C:\\f.txt");
  AddLongPathPrefix(drive);
  EXPECT_EQ(drive, CString(u"\\\\?\\C:\\f.txt"));

  const CString base(u"C:\\");
  // The three characters of "C:\" and 256 letters make 259, the longest path that fits the Windows
  // limit of 260 with its terminating null. One letter more makes 260, and there the rule adds the
  // prefix.
  CString short259 = base + CString(u'a', 256);
  ASSERT_EQ(short259.GetLength(), 259);
  ApplyLongPathRule(short259);
  EXPECT_EQ(short259.GetLength(), 259);
  CString long260 = base + CString(u'a', 257);
  ApplyLongPathRule(long260);
  EXPECT_EQ(long260.Left(4), CString(u"\\\\?\\"));
  // A path in the long form keeps its one prefix.
  const CString once = long260;
  ApplyLongPathRule(long260);
  EXPECT_EQ(long260, once);
  // Both strings already carry the prefix from above. The long share form also begins with two
  // backslashes, so the function has to recognise the prefix before it treats a path as a share,
  // or it would add a second one.
  AddLongPathPrefix(drive);
  EXPECT_EQ(drive, CString(u"\\\\?\\C:\\f.txt"));
  AddLongPathPrefix(unc);
  EXPECT_EQ(unc, CString(u"\\\\?\\UNC\\server\\share\\f.txt"));
}

// The rows of the registry's tables bind to these classes, and their
// factories make what the factory settings list.
TEST_F(FileBlocksTest, RegistryBindsTheClassesAndTheirFactoriesMeetTheSettings) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords, &SystemClassRecords};
  RegisterAllClasses(libraries);
  struct Row {
    DWORD id;
    const CRuntimeClass* runtimeClass;
  } rows[] = {
      {13000221, RUNTIME_CLASS(CZIBVOKFileObject)},
      {13000000, RUNTIME_CLASS(CZIBVOKFileFolder)},
      {13000034, RUNTIME_CLASS(CZIBVOKFile)},
      {13000240, RUNTIME_CLASS(CZIBVOKResourceFileData)},
      {13000252, RUNTIME_CLASS(CZIBVOKResourceFileDataDisplayEvents)},
      {13000234, RUNTIME_CLASS(CZIBVOKEventLogFile)},
      {13000242, RUNTIME_CLASS(CZIBVOKEventLogFileCompletedWithErrors)},
      {14000105, RUNTIME_CLASS(CZCVOKFileExists)},
      {14000152, RUNTIME_CLASS(CZCVOKFileFolderExists)},
      {13000044, RUNTIME_CLASS(CZIBVOKReportColumn)},
      {13000243, RUNTIME_CLASS(CZIBVOKReportColumns)},
      {13000287, RUNTIME_CLASS(CZIBVOKFileText)},
      {13000392, RUNTIME_CLASS(CZIBVOKFileDelimited)},
      {13000127, RUNTIME_CLASS(CZIBVOKDelimitedFile)},
      {13000402, RUNTIME_CLASS(CZIBVOKFileSearchParms)},
      {13000404, RUNTIME_CLASS(CZIBVOKFileObjectsAssociated)},
      {13000406, RUNTIME_CLASS(CZIBVOKFilesAssociated)},
  };
  // For each row the registry must map the ID to the class, and an object made by that class must
  // report the same ID. A mismatch in either direction would make stored IDs come back as the
  // wrong class.
  for (const Row& row : rows) {
    EXPECT_EQ(ClassRegistryGetClass(row.id), row.runtimeClass) << row.id;
    // Created by ID, a block carries that ID.
    CObject* made = row.runtimeClass->CreateObject();
    ASSERT_NE(made, nullptr) << row.id;
    // The casts are unchecked, so a row may name only classes derived from CVOKInfoBlock.
    // CreateObject hands over ownership, and the object is deleted here.
    EXPECT_EQ(static_cast<CVOKInfoBlock*>(made)->GetClassID(), row.id);
    delete static_cast<CVOKInfoBlock*>(made);
  }
  EXPECT_EQ(ClassRegistryFindClass(CString(u"LogFile")), RUNTIME_CLASS(CZIBVOKEventLogFile));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"FileText")), RUNTIME_CLASS(CZIBVOKFileText));
  EXPECT_EQ(ClassRegistryFindClass(CString(u"DelimitedFile")), RUNTIME_CLASS(CZIBVOKDelimitedFile));
  // The file-system object is not registered.
  EXPECT_EQ(ClassRegistryGetID(RUNTIME_CLASS(CVOKFileSystem)), 0u);
  const CVOKFileSystem fileSystem;
  EXPECT_EQ(fileSystem.GetClassID(), 0u);
  // The file-system block has no ID and declares no items beyond those of a plain block, so it
  // holds no configuration of its own.
  EXPECT_EQ(fileSystem.GetDataItemCount(), CVOKInfoBlock().GetDataItemCount());

  const CVOKClassRecordIndex records(libraries);
  EXPECT_TRUE(records.GetDuplicateNames().empty());
  // These names are plain strings, so the compiler does not notice when a class is renamed. The
  // list has to be changed by hand along with the class.
  const char* const ours[] = {"CZIBVOKFileObject",
                              "CZIBVOKFileFolder",
                              "CZIBVOKFile",
                              "CZIBVOKResourceFileData",
                              "CZIBVOKResourceFileDataDisplayEvents",
                              "CZIBVOKEventLogFile",
                              "CZIBVOKEventLogFileCompletedWithErrors",
                              "CZCVOKFileExists",
                              "CZIBVOKReportColumn",
                              "CZIBVOKReportColumns",
                              "CZIBVOKFileText",
                              "CZIBVOKFileDelimited",
                              "CZIBVOKDelimitedFile",
                              "CZIBVOKFileSearchParms",
                              "CZIBVOKFileObjectsAssociated",
                              "CZIBVOKFilesAssociated"};
  system_tests::ExpectFactoriesMeetTheirSettings(records, ours);
}

namespace computed_values {

// The text a computed value answers ("<none>" when the block computes none,
// "<failed>" when it fails).
std::u16string Computed(CVOKInfoBlock& block, const char16_t* name) {
  CVOKPtrAutoDeleteObject holder;
  // A FALSE answer has two meanings, and the error count tells them apart: more errors than before
  // is a failure, an unchanged count means that nothing is computed. Comparing with the earlier
  // count keeps old errors on the block from being mistaken for new ones.
  const INT errorsBefore = block.GetErrorCount();
  if (!block.GetComputedValue(CString(name), holder)) {
    return block.GetErrorCount() > errorsBefore ? u"<failed>" : u"<none>";
  }
  if (holder.GetObject() == nullptr) return u"<null>";
  CVOKString text;
  holder.GetObject()->SaveToText(text);
  return text.GetCString().str();
}

// This hook knows a single key. The parts of the placeholder "Reports^Daily^htm" arrive joined by
// dots as "Reports.Daily.htm". Another key gives an empty path, which the caller has to report as
// an error.
CString FindDailyReport(const CString& key) {
  return key == CString(u"Reports.Daily.htm") ? CString(u"C:\\App\\Resources\\Daily.htm") : CString();
}

TEST_F(FileBlocksTest, FileValuesFollowFromThePath) {
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\Data\\report.old.csv");
  // The name is split at its last dot, so "report.old.csv" gives the name "report.old" and the
  // extension "csv". The lower-case "extension" shows that value names ignore case. For a file,
  // the parent folder is the same as its path.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"FullName", u"report.old.csv"},
      {u"Name", u"report.old"},
      {u"extension", u"csv"},
      {u"Path", u"C:\\Data\\"},
      {u"FullPath", u"C:\\Data\\report.old.csv"},
      {u"IsUNC", u"0"},
      {u"IsRoot", u"0"},
      {u"FolderPathParent", u"C:\\Data\\"},
      {u"NoSuchValue", u"<failed>"},  // neither computed nor a data item: 16000115
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Computed(file, name), expected) << CString(name).ToUtf8();

  file.SetFullPath(u"C:/Data/sub/x.txt");
  EXPECT_EQ(Computed(file, u"FullName"), u"x.txt");
  EXPECT_EQ(Computed(file, u"Path"), u"C:/Data/sub\\");
  // With neither separator nor dot the whole text is both full name and name, and the extension
  // and the path come back empty instead of failing.
  file.SetFullPath(u"bare");
  EXPECT_EQ(Computed(file, u"FullName"), u"bare");
  EXPECT_EQ(Computed(file, u"Name"), u"bare");
  EXPECT_EQ(Computed(file, u"Extension"), u"");
  EXPECT_EQ(Computed(file, u"Path"), u"");

  // Spaces in a "file:" link are written as %20, and HyperlinkPath cuts the escaped link after its
  // last separator, which becomes a backslash. The "http:" link below is returned unchanged, with
  // its space.
  CVOKString link(u"file://server/a b/c d.txt");
  file.SetDataItemValue(CString(u"Hyperlink"), &link);
  EXPECT_EQ(Computed(file, u"Hyperlink"), u"file://server/a%20b/c%20d.txt");
  EXPECT_EQ(Computed(file, u"HyperlinkPath"), u"file://server/a%20b\\");
  link = CString(u"http://server/a b");
  file.SetDataItemValue(CString(u"Hyperlink"), &link);
  EXPECT_EQ(Computed(file, u"Hyperlink"), u"http://server/a b");
}

TEST_F(FileBlocksTest, RootsAndParentsOfDrivesAndShares) {
  struct Case {
    const char16_t* path;
    const char16_t* unc;
    const char16_t* root;
    const char16_t* parent;
  };
  // On a drive the first folder level still counts as root: "C:\Data" has no parent, while
  // "C:\Data\Sub" has "C:\Data\". On a network the share is the root, so a folder right below it
  // already has a parent. A trailing backslash changes nothing, and an empty path counts as root.
  const Case cases[] = {
      {u"C:\\", u"0", u"1", u""},
      {u"C:\\Data", u"0", u"1", u""},
      {u"C:\\Data\\", u"0", u"1", u""},
      {u"C:\\Data\\Sub", u"0", u"0", u"C:\\Data\\"},
      {u"C:\\Data\\Sub\\Deeper\\", u"0", u"0", u"C:\\Data\\Sub\\"},
      {u"\\\\server\\share", u"1", u"1", u""},
      {u"\\\\server\\share\\", u"1", u"1", u""},
      {u"\\\\server\\share\\folder", u"1", u"0", u"\\\\server\\share\\"},
      {u"", u"0", u"1", u""},
  };
  for (const Case& c : cases) {
    CZIBVOKFileFolder folder;
    folder.SetFullPath(c.path);
    EXPECT_EQ(Computed(folder, u"IsUNC"), c.unc) << CString(c.path).ToUtf8();
    EXPECT_EQ(Computed(folder, u"IsRoot"), c.root) << CString(c.path).ToUtf8();
    EXPECT_EQ(Computed(folder, u"FolderPathParent"), c.parent) << CString(c.path).ToUtf8();
  }
}

TEST_F(FileBlocksTest, FolderValuesAndShareRoots) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(u"C:\\Data\\Reports");
  // The order of these reads matters. Reading FullPath adds the closing backslash to the path
  // stored in the block, so the name is read before and after it to show that "Reports" comes out
  // either way.
  EXPECT_EQ(Computed(folder, u"Name"), u"Reports");
  EXPECT_EQ(Computed(folder, u"FullPath"), u"C:\\Data\\Reports\\");
  EXPECT_EQ(folder.GetFullPath().GetCString(), CString(u"C:\\Data\\Reports\\"));  // the block keeps the "\"
  EXPECT_EQ(Computed(folder, u"Path"), u"C:\\Data\\Reports\\");
  EXPECT_EQ(Computed(folder, u"Name"), u"Reports");
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(folder.GetComputedValue(CString(u"DisplayName"), holder));
  EXPECT_TRUE(holder.GetObject()->IsKindOf(RUNTIME_CLASS(CVOKStringResource)));
  folder.SetFullPath(u"C:");
  // A bare drive answers its own text as display name, whereas the folder above answered a string
  // resource object.
  EXPECT_EQ(Computed(folder, u"DisplayName"), u"C:");
  EXPECT_EQ(Computed(folder, u"Name"), u"C:");

  // This check is stricter than IsRoot: it accepts the share without a closing backslash and
  // refuses "\\server\share\". Reading FullPath first could add that backslash and so change the
  // answer.
  const std::pair<const char16_t*, BOOL> roots[] = {
      {u"\\\\server\\share", TRUE}, {u"\\\\server\\share\\", FALSE}, {u"C:\\a\\b", FALSE}, {u"\\\\s\\h\\x", FALSE}};
  for (const auto& [path, expected] : roots) {
    folder.SetFullPath(path);
    EXPECT_EQ(folder.IsShareRootPath(), expected) << CString(path).ToUtf8();
  }

  CZIBVOKFile file;
  // The file has no path at this point and still answers a display name, again as a string
  // resource. The holder is used a second time and now refers to the new object.
  ASSERT_TRUE(file.GetComputedValue(CString(u"DisplayName"), holder));
  EXPECT_TRUE(holder.GetObject()->IsKindOf(RUNTIME_CLASS(CVOKStringResource)));
}

TEST_F(FileBlocksTest, ResourcePathsNeedTheApplicationsResourceFiles) {
  CZIBVOKFile file;
  file.SetFullPathConfigured(u"<%Resource=Reports^Daily^htm%>");
  // No application is installed yet, so there is nothing to look the resource up in, and the value
  // fails with a general error instead of returning the raw placeholder.
  EXPECT_EQ(Computed(file, u"FullPath"), u"<failed>");
  EXPECT_TRUE(file.IsLastError(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK));

  CFakeApplication app;
  app.SetHasResources(TRUE);
  // The application is declared before the scope that points to it. C++ destroys locals in reverse
  // order, so the scope ends while the application still exists.
  CVOKScopedApplication scope(&app);
  CVOKScopedSeam<VOKSystemHooks> hooks(SystemHooks());
  SystemHooks().resourceFilePath = &FindDailyReport;
  CZIBVOKFile daily;
  // The keyword is in lower case here and capitalised above, and both are recognised. The other
  // values follow from the resolved path, so FullName is "Daily.htm" and not a piece of the
  // placeholder.
  daily.SetFullPathConfigured(u"<%resource=Reports^Daily^htm%>");
  EXPECT_EQ(Computed(daily, u"FullPath"), u"C:\\App\\Resources\\Daily.htm");
  EXPECT_EQ(Computed(daily, u"FullName"), u"Daily.htm");
  CZIBVOKFile missing;
  missing.SetFullPathConfigured(u"<%Resource=Reports^Weekly%>");
  EXPECT_EQ(Computed(missing, u"FullPath"), u"<failed>");
  // The hook answers the unknown key with an empty path. That is reported as VOK_ERROR_EMPTY, so a
  // missing resource can be told from the missing application above, which gave VOK_ERROR_GENERAL.
  EXPECT_TRUE(missing.IsLastError(VOK_ERROR_EMPTY, VOK_CODETYPE_FRAMEWORK));
}

TEST_F(FileBlocksTest, TextFilesMakeDataFromTextAndBack) {
  CZIBVOKFileText text;
  text.GetText() = CString(u"Ab");
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(text.GetComputedValue(CString(u"Data"), holder));
  const auto* bytes = DYNAMIC_DOWNCAST(CVOKBinary, holder.GetObject());
  ASSERT_NE(bytes, nullptr);
  // Two characters take two bytes each, low byte first, and a two-byte terminating null follows: 2
  // * 2 + 2 = 6 bytes. Code that uses the size of the data must count that terminator.
  const BYTE expected[] = {'A', 0, 'b', 0, 0, 0};
  ASSERT_EQ(bytes->GetSize(), 6);
  EXPECT_EQ(std::memcmp(bytes->GetData(), expected, 6), 0);

  CZIBVOKFileText other;
  // In the other direction the eight bytes are three characters and the terminator, which does not
  // become part of the text. The byte pair E9 00 gives one character outside ASCII, so a
  // conversion byte by byte would show up here.
  const BYTE wide[] = {'c', 0, 'a', 0, 0xE9, 0, 0, 0};
  other.GetData().SetData(wide, 8);
  EXPECT_EQ(Computed(other, u"Text"), u"ca\u00E9");
  // The text made from the data is also found in the block itself after the computed read, not
  // just in the returned value.
  EXPECT_EQ(other.GetText().GetCString(), CString(u"ca\u00E9"));
}

}  // namespace computed_values
}  // namespace

namespace {

// This test does not use the fixture above, so it has to call both initialisers itself before it
// builds a block.
TEST(ResourceFileDataDelimitedTest, TheDelimitedFileNamesTheReportFile) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZIBVOKResourceFileDataDelimited report;
  EXPECT_EQ(report.GetClassID(), 13000245u);
  CZIBVOKDelimitedFile& file = report.GetDelimitedFile();
  ASSERT_TRUE(report.IsSubBlock(&file));
  // The embedded file does not hold a copy of the report's path. Its path is a placeholder that
  // names the parent by class ID, so it stays correct when the report's path is set later.
  EXPECT_EQ(std::u16string(file.GetFullPath().GetString()), u"<%Parent!Class=13000245.FullPath%>");
  // The delimited file is read by its read action when a lookup reaches it.
  const CZZVOKInfoBlockSubBlockInfo* record = report.FindSubBlockInfo(&file);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetMemberClass(), RUNTIME_CLASS(CZAVOKDelimitedFileRead));
  // A derived class's own ID goes into the placeholder.
  CZIBVOKResourceFileDataDelimited derived(21000099);
  EXPECT_EQ(std::u16string(derived.GetDelimitedFile().GetFullPath().GetString()),
            u"<%Parent!Class=21000099.FullPath%>");
}

}  // namespace
