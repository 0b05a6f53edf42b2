// The file conditions and exceptions over a small folder tree on drive C:,
// and file searches narrowed by the conditions before they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "engine/file_conditions.h"
#include "engine_fixture.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/file_stat.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "system/files/pst_files.h"

namespace engine_tests {
namespace {

// Noon stamps keep their calendar day in zones less than twelve hours from UTC. The date tests
// split the tree at the start of 2021, so the 1990 and 2020 stamps lie well before that limit and
// the 2022 one well after it.
constexpr long long k1990 = 631195200;        // 1990-01-01 12:00 UTC
constexpr long long k2020 = 1578657600;       // 2020-01-10 12:00 UTC
constexpr long long k2022 = 1646136000;       // 2022-03-01 12:00 UTC
// Kept out of kFiles on purpose of the checks: the date condition fails on a file this old, while
// Passing expects every call over the tree to succeed.
constexpr long long kBefore1982 = 328665600;  // 1980-06-01

// The path must be absolute with a three-character root such as C:\, because Put and Passing cut
// exactly that many characters. The size is in bytes and the time in Unix seconds.
struct FixtureFile {
  const char16_t* path;
  size_t size;
  long long created;
};

// The tree: C:\Data (four files), C:\Data\Sub (two), C:\Other (two).
const FixtureFile kFiles[] = {
    {u"C:\\Data\\report.doc", 3000, k2020},
    {u"C:\\Data\\Report.TXT", 100, k2022},
    {u"C:\\Data\\notes", 10, k2022},
    {u"C:\\Data\\report.doc.bak", 3000, k2022},
    {u"C:\\Data\\Sub\\budget.xls", 2100000, k2022},
    {u"C:\\Data\\Sub\\old report.doc", 50, k1990},
    {u"C:\\Other\\draft.tar.gz", 700, k2022},
    {u"C:\\Other\\report.doc", 5000, k2022},
};

// Cuts each UTF-16 unit down to one char, so the result is right for ASCII text only. Fixture
// paths must stay ASCII, since Put builds real file names from it.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Builds the folder tree anew for each test, as gtest constructs a fixture object per test. Files
// that one test adds with Put are therefore not seen by the next.
class FileConditionsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // An ASSERT that fails in Put ends that call only, so the loop goes on with the other files;
    // gtest then skips the test body because SetUp had a fatal failure.
    for (const FixtureFile& file : kFiles) Put(file.path, file.size, file.created);
  }

  // Creates the file through the host file system and then reopens it by its Windows path to set
  // its times. C:\Data\Sub\budget.xls becomes drive_c/Data/Sub/budget.xls under the root, so the
  // reopening also proves that the two paths meet at the same file.
  void Put(const std::u16string& path, size_t size, long long created) {
    std::string rest = Narrow(path.substr(3));
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const std::filesystem::path linux = std::filesystem::path(m_root.Path()) / "drive_c" / rest;
    std::filesystem::create_directories(linux.parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file. The full size is on disk before the handle below is opened, and no later write can
    // move the times set through it.
    std::ofstream(linux, std::ios::binary) << std::string(size, 'x');
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << Narrow(path);
    const FILETIME creation = platform::FileTimeFromUnix(created, 0);
    // The creation and last-write times get the same value, and the null leaves the last-access
    // time alone. A test can thus treat a fixture file as having one age.
    ASSERT_TRUE(SetFileTime(h, &creation, nullptr, &creation));
    CloseHandle(h);
  }

  // The file names (last path part) the test lets through, over the whole
  // tree, each file read afresh from the disk.
  std::set<std::u16string> Passing(const std::function<BOOL(CZIBVOKFile&, BOOL&)>& test) {
    std::set<std::u16string> names;
    for (const FixtureFile& fixture : kFiles) {
      CZIBVOKFile file;
      file.SetFullPath(CString(fixture.path));
      // Starts at FALSE, so a test that succeeds without writing its answer counts the file as
      // refused.
      BOOL answer = FALSE;
      // The return value says whether the test could run, and the answer whether the file passes.
      // A failed run is reported with its path, and the loop still visits the remaining files.
      EXPECT_TRUE(test(file, answer)) << Narrow(fixture.path);
      if (answer) names.insert(std::u16string(fixture.path).substr(3));
    }
    return names;
  }

  platform::ScopedMachineRoot m_root;
};

// The set sorts the names, so the order in which a test lists them does not matter. Letter case
// does: Report.TXT must be spelled as in kFiles.
std::set<std::u16string> Names(std::initializer_list<const char16_t*> names) {
  std::set<std::u16string> out;
  for (const char16_t* name : names) out.insert(name);
  return out;
}

// The new record already belongs to the condition's list, so the caller has nothing to free. The
// path is stored just as given, with or without a final backslash, which lets tests feed in both
// forms and even an empty one.
void AddFolder(CZCVOKFileBelongsToFileFolder& condition, const char16_t* path) {
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, condition.GetFoldersSelected().AddNewAssociated());
  ASSERT_NE(record, nullptr);
  record->m_fullPath = CString(path);
}

using Words = std::vector<std::u16string>;

// Words are appended to whatever the list already has, so a condition should be set up once. The
// kind and match type are passed on unchecked, which the narrowing test uses to set a kind that is
// not supported.
void SetWords(CZCVOKTypeWords& words, const Words& list, DWORD kind, DWORD matchType) {
  for (const std::u16string& word : list) words.GetWordList().Add(CString(word.c_str()));
  words.SetMatchStringType(kind);
  words.SetMatchType(matchType);
}

// Every single-file condition over the tree, and its exception where there is
// one: the exception lets through exactly the files the condition refuses.
TEST_F(FileConditionsTest, ConditionsAndTheirExceptionsOverTheTree) {
  // The configure step takes the condition base class, so one closure can set up both the plain
  // condition and the one embedded in the matching exception. The casts inside it are unchecked:
  // make and makeException must produce the class that configure expects.
  struct Case {
    const char* what;
    std::function<void(CVOKCondition&)> configure;
    std::function<std::unique_ptr<CVOKCondition>()> make;
    std::function<std::unique_ptr<CVOKException>()> makeException;  // may be empty
    std::set<std::u16string> expected;
  };
  const auto extension = [](Words list) {
    // The list is captured by value because this closure is stored in the case table and runs long
    // after the parameter is gone.
    return [list](CVOKCondition& c) {
      for (const std::u16string& e : list) {
        static_cast<CZCVOKFileExtension&>(c).GetExtensions().Add(CString(e.c_str()));
      }
    };
  };
  // Both limits get the same number and the limit type picks the one that counts: 0 is larger
  // than, 1 is smaller than. With type 0, limit 2 and units 0 (KB), the file of 3000 bytes passes
  // and the one of 700 does not.
  const auto size = [](DWORD limitType, DWORD limit, DWORD units) {
    return [=](CVOKCondition& c) {
      auto& s = static_cast<CZCVOKFileSize&>(c);
      s.SetLimitType(limitType);
      s.SetMoreThan(limit);
      s.SetLessThan(limit);
      s.SetUnitsType(units);
    };
  };
  const auto folder = [](const char16_t* path, BOOL subfolders) {
    return [=](CVOKCondition& c) {
      auto& f = static_cast<CZCVOKFileBelongsToFileFolder&>(c);
      AddFolder(f, path);
      f.SetIncludeSubfolders(subfolders);
    };
  };
  const auto words = [](Words list, DWORD kind, DWORD matchType) {
    return [=](CVOKCondition& c) { SetWords(static_cast<CZCVOKTypeWords&>(c), list, kind, matchType); };
  };
  // The pointer argument only carries the class for template deduction; it is null and is not
  // dereferenced. The inner closure makes a new object on each call.
  const auto makeOf = []<class C>(C*) { return [] { return std::unique_ptr<CVOKCondition>(new C); }; };
  const auto exceptionOf = []<class E>(E*) { return [] { return std::unique_ptr<CVOKException>(new E); }; };
  // The extension is what follows the last dot: report.doc.bak is no doc file, and draft.tar.gz
  // has the name draft.tar. The star-dot-star entry also takes notes, which has no dot at all.
  const std::vector<Case> cases = {
      {"one extension, any case", extension({u"DOC"}), makeOf((CZCVOKFileExtension*)nullptr), nullptr,
       Names({u"Data\\report.doc", u"Data\\Sub\\old report.doc", u"Other\\report.doc"})},
      {"a bare and a star-dot extension", extension({u"txt", u"*.XLS"}), makeOf((CZCVOKFileExtension*)nullptr), nullptr,
       Names({u"Data\\Report.TXT", u"Data\\Sub\\budget.xls"})},
      {"star-dot-star", extension({u"*.*"}), makeOf((CZCVOKFileExtension*)nullptr), nullptr,
       Names({u"Data\\report.doc", u"Data\\Report.TXT", u"Data\\notes", u"Data\\report.doc.bak",
              u"Data\\Sub\\budget.xls", u"Data\\Sub\\old report.doc", u"Other\\draft.tar.gz", u"Other\\report.doc"})},
      {"name contains", words({u"report"}, CZCVOKTypeWords::kContains, 0), makeOf((CZCVOKFileWordsName*)nullptr),
       nullptr,
       Names({u"Data\\report.doc", u"Data\\Report.TXT", u"Data\\report.doc.bak", u"Data\\Sub\\old report.doc",
              u"Other\\report.doc"})},
      {"name is, without its extension", words({u"notes", u"draft.tar"}, CZCVOKTypeWords::kIs, 1),
       makeOf((CZCVOKFileWordsName*)nullptr), nullptr, Names({u"Data\\notes", u"Other\\draft.tar.gz"})},
      {"larger than 2 KB", size(0, 2, 0), makeOf((CZCVOKFileSize*)nullptr), exceptionOf((CZEVOKFileSize*)nullptr),
       Names({u"Data\\report.doc", u"Data\\report.doc.bak", u"Data\\Sub\\budget.xls", u"Other\\report.doc"})},
      {"smaller than 1 MB", size(1, 1, 1), makeOf((CZCVOKFileSize*)nullptr), exceptionOf((CZEVOKFileSize*)nullptr),
       Names({u"Data\\report.doc", u"Data\\Report.TXT", u"Data\\notes", u"Data\\report.doc.bak",
              u"Data\\Sub\\old report.doc", u"Other\\draft.tar.gz", u"Other\\report.doc"})},
      {"created before 2021",
       [](CVOKCondition& c) {
         auto& d = static_cast<CZCVOKFileDateCreated&>(c);
         d.SetType(CZCVOKTypeDate::kBefore);
         // The limit falls between the 2020 and 2022 stamps, so only the two files dated 2020 and
         // 1990 pass.
         d.GetBeforeDate().SetDateTime(2021, 1, 1, 0, 0, 0);
       },
       makeOf((CZCVOKFileDateCreated*)nullptr), exceptionOf((CZEVOKFileDateCreated*)nullptr),
       Names({u"Data\\report.doc", u"Data\\Sub\\old report.doc"})},
      {"in a folder and below it, any case, no final backslash", folder(u"c:\\data", TRUE),
       makeOf((CZCVOKFileBelongsToFileFolder*)nullptr), exceptionOf((CZEVOKFileBelongsToFileFolder*)nullptr),
       Names({u"Data\\report.doc", u"Data\\Report.TXT", u"Data\\notes", u"Data\\report.doc.bak",
              u"Data\\Sub\\budget.xls", u"Data\\Sub\\old report.doc"})},
      {"in the folder only", folder(u"C:\\DATA\\", FALSE), makeOf((CZCVOKFileBelongsToFileFolder*)nullptr),
       exceptionOf((CZEVOKFileBelongsToFileFolder*)nullptr),
       Names({u"Data\\report.doc", u"Data\\Report.TXT", u"Data\\notes", u"Data\\report.doc.bak"})},
  };
  // A test that accepts everything yields the whole tree in the same name form as the other
  // results. It is the set from which the refused files are worked out.
  const std::set<std::u16string> all = Passing([](CZIBVOKFile&, BOOL& answer) {
    answer = TRUE;
    return TRUE;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CVOKCondition> condition = c.make();
    c.configure(*condition);
    EXPECT_EQ(Passing([&](CZIBVOKFile& file, BOOL& answer) { return condition->EvaluateObject(&file, &answer); }),
              c.expected);
    if (!c.makeException) continue;
    std::unique_ptr<CVOKException> exception = c.makeException();
    // The exception is set up through its embedded condition, with the same closure as above. Any
    // difference in the results then comes from the negation and not from the settings.
    c.configure(*exception->GetCondition());
    std::set<std::u16string> refused;
    // set_difference needs both ranges sorted by the same order, which two sets of one type
    // provide. For the case of the folder only, eight files less the four expected leave the two
    // in Data\Sub and the two in Other.
    std::set_difference(all.begin(), all.end(), c.expected.begin(), c.expected.end(),
                        std::inserter(refused, refused.end()));
    EXPECT_EQ(Passing([&](CZIBVOKFile& file, BOOL& answer) { return exception->Evaluate(&file, answer); }), refused);
  }
}

TEST_F(FileConditionsTest, ObjectsThatAreNoFiles) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(CString(u"C:\\Data"));
  // "*.*" holds for anything at all.
  CZCVOKFileExtension any;
  any.GetExtensions().Add(CString(u"*.*"));
  BOOL result = FALSE;
  EXPECT_TRUE(any.Evaluate(&folder, result));
  EXPECT_TRUE(result);
  // The single-file tests answer FALSE with no error and leave the result.
  CZCVOKFileExtension extension;
  extension.GetExtensions().Add(CString(u"doc"));
  CZCVOKFileWordsName words;
  CZCVOKFileSize size;
  CZCVOKFileDateCreated date;
  CZCVOKFileBelongsToFileFolder belongs;
  for (CVOKCondition* condition : std::initializer_list<CVOKCondition*>{&extension, &words, &size, &date, &belongs}) {
    // 7 is neither TRUE nor FALSE, so finding it unchanged shows that the condition wrote no
    // answer at all.
    result = 7;
    EXPECT_FALSE(condition->Evaluate(&folder, result));
    EXPECT_EQ(result, 7);
    // The error count is what separates an object the test does not apply to from a real failure,
    // since Evaluate returns FALSE for both.
    EXPECT_EQ(condition->GetErrorCount(), 0);
  }
  // The selected-files and two-file tests fail with 16000115.
  CZCVOKFileSpecific specific;
  CZCVOKFileIsNewer newer;
  for (CVOKCondition* condition : std::initializer_list<CVOKCondition*>{&specific, &newer}) {
    EXPECT_FALSE(condition->Evaluate(&folder, result));
    // Must stop here on a mismatch, because the next line reads the first error.
    ASSERT_EQ(condition->GetErrorCount(), 1);
    EXPECT_EQ(condition->GetError(0)->GetCode(), VOK_ERROR_GENERAL);
  }
}

TEST_F(FileConditionsTest, BadSettingsAndBadTimesFail) {
  // The file is really created, so the failure below cannot come from a path that does not exist.
  Put(u"C:\\Data\\ancient.doc", 5, kBefore1982);
  CZIBVOKFile file;
  file.SetFullPath(CString(u"C:\\Data\\ancient.doc"));
  CZCVOKFileDateCreated date;
  BOOL answer = FALSE;
  EXPECT_FALSE(date.EvaluateObject(&file, &answer));
  // Comparing the whole list, and not just looking for the code, also shows that no second error
  // was added.
  EXPECT_EQ(ErrorsOf(date), "16000115; ");

  CZCVOKFileBelongsToFileFolder belongs;
  // The list has one record, so this is not the case of no folder chosen: the blank path itself is
  // refused, with its own code.
  AddFolder(belongs, u"");
  EXPECT_FALSE(belongs.EvaluateObject(&file, &answer));
  EXPECT_EQ(ErrorsOf(belongs), "16000128; ");
}

// The source must be strictly newer: equal times give FALSE. A source that does not exist is not
// newer, while an existing source counts as newer than a destination that does not exist. Neither
// absence is an error, so the call itself succeeds in each case.
TEST_F(FileConditionsTest, IsNewer) {
  Put(u"C:\\Copy\\report.doc", 3000, k2020);  // as old as the original
  Put(u"C:\\Copy\\old.doc", 1, k1990);
  struct Case {
    const char16_t* source;
    const char16_t* destination;
    BOOL expected;
  } const cases[] = {
      {u"C:\\Data\\missing.doc", u"C:\\Data\\report.doc", FALSE},
      {u"C:\\Data\\report.doc", u"C:\\Data\\missing.doc", TRUE},
      {u"C:\\Data\\report.doc", u"C:\\Copy\\report.doc", FALSE},
      {u"C:\\Data\\report.doc", u"C:\\Copy\\old.doc", TRUE},
      {u"C:\\Copy\\old.doc", u"C:\\Data\\report.doc", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.source) + " / " + Narrow(c.destination));
    CZIBVOKFile source;
    CZIBVOKFile destination;
    source.SetFullPath(CString(c.source));
    destination.SetFullPath(CString(c.destination));
    CZCVOKFileIsNewer newer;
    // Starts at a value that no case expects, so an answer left unwritten fails the comparison.
    BOOL answer = 7;
    ASSERT_TRUE(newer.EvaluateSourceAndDestination(&source, &destination, &answer)) << ErrorsOf(newer);
    EXPECT_EQ(answer, c.expected);
  }
}

TEST_F(FileConditionsTest, SelectedFiles) {
  CZCVOKPSTFileSpecificActive active;
  // The list must occur once under its name. A second sub-block called FilesSelected would leave
  // it open which of the two is saved and read.
  INT named = 0;
  for (INT i = 0; i < active.GetSubBlockCount(); ++i) {
    if (active.GetSubBlockAt(i)->GetName().GetCString() == CString(u"FilesSelected")) ++named;
  }
  EXPECT_EQ(named, 1);
  ASSERT_NE(active.GetFilesSelected(), nullptr);
  // Compares the runtime class for identity, so a list of the base class would not do here.
  EXPECT_EQ(active.GetFilesSelected()->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKPSTFilesActiveAssociated));
  EXPECT_EQ(active.GetFilesSelected()->GetClassID(), CZIBVOKPSTFilesActiveAssociated::kClassID);
  EXPECT_EQ(active.GetTextResourceID(18), 15000746u);

  CZCVOKFileSpecific specific;
  EXPECT_FALSE(specific.IsConfigured());
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, specific.GetFilesSelected()->AddNewAssociated());
  ASSERT_NE(record, nullptr);
  record->m_fullPath = CString(u"C:\\Data\\Report.TXT");
  // A single record is enough to turn the condition from unconfigured to configured.
  EXPECT_TRUE(specific.IsConfigured());
  EXPECT_EQ(Passing([&](CZIBVOKFile& file, BOOL& answer) { return specific.EvaluateObject(&file, &answer); }),
            Names({u"Data\\Report.TXT"}));

  // The selection is copied into an empty list only.
  CZIBVOKFilesAssociated target;
  ASSERT_TRUE(specific.EvaluateAssociated(&target));
  ASSERT_EQ(target.GetCount(), 1);
  // The target still has the record from the first call, so the same call now fails. A caller must
  // pass an empty list each time.
  EXPECT_FALSE(specific.EvaluateAssociated(&target));
  EXPECT_EQ(ErrorsOf(specific), "16000115; ");
}

// Saved and read back, the selections keep their lists, each the one
// sub-block of its name and of its class.
TEST_F(FileConditionsTest, SelectionsSurviveTheirConfigurationText) {
  // Writes one block to text and reads that text into another. The ASSERTs end only this closure,
  // so the checks after a call still run when it has failed.
  const auto roundTrip = [](CVOKInfoBlock& from, CVOKInfoBlock& to) {
    CVOKErrors errors;
    CString text;
    ASSERT_TRUE(VOKWriteBlockText(errors, &from, text)) << ErrorsOf(errors);
    // The lines are views into text and own no characters, so text must stay alive and unchanged
    // until the reading is done.
    std::vector<std::u16string_view> lines;
    SplitLinesView(text.view(), lines);
    ASSERT_TRUE(VOKReadBlockFromLines(errors, &to, lines)) << ErrorsOf(errors) << text.ToUtf8();
  };
  CZCVOKPSTFileSpecificActive active;
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, active.GetFilesSelected()->AddNewAssociated());
  ASSERT_NE(record, nullptr);
  record->m_fullPath = CString(u"C:\\Mail\\archive.pst");
  CZCVOKPSTFileSpecificActive read;
  roundTrip(active, read);
  // Reading must fill the list that the new condition already has. Were a second one added beside
  // it, this count would be 2.
  INT named = 0;
  for (INT i = 0; i < read.GetSubBlockCount(); ++i) {
    if (read.GetSubBlockAt(i)->GetName().GetCString() == CString(u"FilesSelected")) ++named;
  }
  EXPECT_EQ(named, 1);
  ASSERT_NE(read.GetFilesSelected(), nullptr);
  EXPECT_EQ(read.GetFilesSelected()->GetRuntimeClass(), RUNTIME_CLASS(CZIBVOKPSTFilesActiveAssociated));
  ASSERT_EQ(read.GetFilesSelected()->GetCount(), 1);
  CZIBVOKPSTFile pst;
  // The path differs from the stored one in letter case, and no such file was created on the
  // drive. The match therefore rests on the path text alone, without regard to case.
  pst.SetFullPath(CString(u"c:\\mail\\ARCHIVE.pst"));
  BOOL answer = FALSE;
  ASSERT_TRUE(read.EvaluateObject(&pst, &answer)) << ErrorsOf(read);
  EXPECT_TRUE(answer);

  CZCVOKFileBelongsToFileFolder belongs;
  AddFolder(belongs, u"C:\\Data\\");
  AddFolder(belongs, u"C:\\Other\\");
  belongs.SetIncludeSubfolders(FALSE);
  CZCVOKFileBelongsToFileFolder belongsRead;
  roundTrip(belongs, belongsRead);
  EXPECT_FALSE(belongsRead.GetIncludeSubfolders());
  ASSERT_EQ(belongsRead.GetFoldersSelected().GetCount(), 2);
  // Index 1 shows that the records keep their order through the text, not just their number.
  auto* second = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, belongsRead.GetFoldersSelected().GetAt(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_fullPath.GetCString(), CString(u"C:\\Other\\"));
}

// The PST kinds take PST file blocks only, and then answer as their bases.
TEST_F(FileConditionsTest, PSTKindsTakePSTFiles) {
  CZCVOKPSTFileSize size;
  size.SetLimitType(0);
  size.SetMoreThan(2);
  size.SetUnitsType(0);
  CZIBVOKFile file;
  file.SetFullPath(CString(u"C:\\Data\\report.doc"));
  BOOL answer = FALSE;
  // The path and size would satisfy the limit, 3000 bytes against 2 KB; the call fails because of
  // the block's class. The PST block below names the same .doc file and is accepted, so the
  // extension plays no part.
  EXPECT_FALSE(size.EvaluateObject(&file, &answer));
  CZIBVOKPSTFile pst;
  pst.SetFullPath(CString(u"C:\\Data\\report.doc"));
  ASSERT_TRUE(size.EvaluateObject(&pst, &answer)) << ErrorsOf(size);
  EXPECT_TRUE(answer);
  CZCVOKPSTFileBelongsToFileFolder belongs;
  AddFolder(belongs, u"C:\\Data");
  ASSERT_TRUE(belongs.EvaluateObject(&pst, &answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(belongs.GetTextResourceID(1), 15001346u);
}

TEST_F(FileConditionsTest, DescriptionTexts) {
  CZCVOKFileBelongsToFileFolder belongs;
  EXPECT_EQ(belongs.GetTextResourceID(1), 15001341u);
  EXPECT_EQ(belongs.GetTextResourceID(18), 15001342u);
  // The text changes between nine and ten folders. The same path is added each time, so it is the
  // records that are counted and not distinct folders.
  for (int i = 0; i < 9; ++i) AddFolder(belongs, u"C:\\Data");
  EXPECT_EQ(belongs.GetTextResourceID(18), 15001344u);
  AddFolder(belongs, u"C:\\Data");
  EXPECT_EQ(belongs.GetTextResourceID(18), 15001345u);
  // The section text comes from the condition base.
  const mINT section(2);
  ASSERT_TRUE(belongs.SetDataItemValue(CString(u"SectionIndex"), &section));
  EXPECT_EQ(belongs.GetTextResourceID(17), 15000542u);

  CZCVOKFileSize size;
  EXPECT_EQ(size.GetTextResourceID(18), 15001311u);
  const mBOOL configured(TRUE);
  // Without this data item the text is the one for an unconfigured condition. With it, the limit
  // type and the units choose the text.
  ASSERT_TRUE(size.SetDataItemValue(CString(u"Configured"), &configured));
  size.SetLimitType(0);
  size.SetUnitsType(0);
  EXPECT_EQ(size.GetTextResourceID(18), 15001312u);
  size.SetLimitType(1);
  size.SetUnitsType(1);
  EXPECT_EQ(size.GetTextResourceID(18), 15001315u);
  CZCVOKPSTFileDateCreated pstDate;
  EXPECT_EQ(pstDate.GetTextResourceID(1), 15001347u);
}

// --- Narrowing ----------------------------------------------------------------------------

TEST_F(FileConditionsTest, NarrowingWritesTheSearch) {
  // Both start at TRUE and are shared by all the blocks below, so a narrowed of FALSE must have
  // been written by the call under test.
  BOOL narrowed = TRUE;
  BOOL keepTesting = TRUE;
  {
    // Two extensions: the search stays as it is.
    CZCVOKFileExtension extension;
    extension.GetExtensions().Add(CString(u"doc"));
    extension.GetExtensions().Add(CString(u"txt"));
    CZIBVOKFileSearchParms search;
    ASSERT_TRUE(extension.EvaluateValue(&search, &narrowed, &keepTesting));
    // Not narrowing is a success, not an error: the call returns TRUE and the caller has to go on
    // testing the files by this condition.
    EXPECT_FALSE(narrowed);
    EXPECT_EQ(search.GetSearchExtension().GetCString(), CString(u"*"));
    // One, in its star-dot form.
    extension.GetExtensions().Clear();
    extension.GetExtensions().Add(CString(u"*.doc"));
    ASSERT_TRUE(extension.EvaluateValue(&search, &narrowed, &keepTesting));
    EXPECT_TRUE(narrowed);
    // The search takes the bare extension, so the star and dot are cut off.
    EXPECT_EQ(search.GetSearchExtension().GetCString(), CString(u"doc"));
    // None fails; so does an object that is no search.
    extension.GetExtensions().Clear();
    EXPECT_FALSE(extension.EvaluateValue(&search, &narrowed, &keepTesting));
    CZIBVOKFile file;
    extension.GetExtensions().Add(CString(u"doc"));
    EXPECT_FALSE(extension.EvaluateValue(&file, &narrowed, &keepTesting));
    EXPECT_EQ(ErrorsOf(extension), "16000115; ");
    // A closed gate leaves the search alone.
    extension.SetEnabledValue(FALSE);
    CZIBVOKFileSearchParms untouched;
    ASSERT_TRUE(extension.EvaluateValue(&untouched, &narrowed, &keepTesting));
    EXPECT_FALSE(narrowed);
    EXPECT_EQ(untouched.GetSearchExtension().GetCString(), CString(u"*"));
  }
  {
    // The expected file name is the pattern left in the search; a star alone means the search was
    // not touched. An empty pattern, as for kIsEmpty, is a real narrowing and differs from that.
    struct Case {
      Words words;
      DWORD kind;
      DWORD matchType;
      BOOL narrows;
      const char16_t* filename;
    } const cases[] = {
        {{u"rep"}, CZCVOKTypeWords::kContains, 0, FALSE, u"*"},
        {{u"rep", u"ort"}, CZCVOKTypeWords::kContains, 1, TRUE, u"*rep*"},
        {{u"*rep*"}, CZCVOKTypeWords::kContains, 1, TRUE, u"*rep*"},
        {{u"rep"}, CZCVOKTypeWords::kIs, 1, TRUE, u"rep"},
        {{u"rep"}, CZCVOKTypeWords::kBeginsWith, 1, TRUE, u"rep*"},
        {{u"rep"}, CZCVOKTypeWords::kEndsWith, 1, TRUE, u"*rep"},
        // The other words would be lost: any of them may match.
        {{u"rep", u"ort"}, CZCVOKTypeWords::kBeginsWith, 1, FALSE, u"*"},
        {{}, CZCVOKTypeWords::kIsEmpty, 0, TRUE, u""},
        {{u"rep"}, CZCVOKTypeWords::kNotContains, 1, FALSE, u"*"},
    };
    // A pattern may be wider than the condition but must not lose a file that passes. For rep and
    // ort with kContains and match type 1, the pattern *rep* covers the first word only, and ort
    // is left for the later test. A word that already has its stars gets no second pair.
    for (const Case& c : cases) {
      CZCVOKFileWordsName words;
      SetWords(words, c.words, c.kind, c.matchType);
      CZIBVOKFileSearchParms search;
      ASSERT_TRUE(words.EvaluateValue(&search, &narrowed, &keepTesting));
      EXPECT_EQ(narrowed, c.narrows) << Narrow(c.filename);
      EXPECT_EQ(search.GetSearchFilename().GetCString(), CString(c.filename));
    }
    CZCVOKFileWordsName unsupported;
    // A kind that is not supported makes the call fail, unlike kNotContains, which succeeds and
    // merely leaves the search as it is.
    SetWords(unsupported, {u"rep"}, 12, 1);
    CZIBVOKFileSearchParms search;
    EXPECT_FALSE(unsupported.EvaluateValue(&search, &narrowed, &keepTesting));
  }
  {
    CZCVOKFileBelongsToFileFolder belongs;
    AddFolder(belongs, u"C:\\Data");
    AddFolder(belongs, u"C:\\Other\\");
    belongs.SetIncludeSubfolders(FALSE);
    CZIBVOKFileSearchParms search;
    ASSERT_TRUE(belongs.EvaluateValue(&search, &narrowed, &keepTesting));
    EXPECT_TRUE(narrowed);
    ASSERT_EQ(search.GetFileFolderRoots().GetCount(), 2);
    EXPECT_EQ(search.GetFileFolderRoots().GetAt(0).GetCString(), CString(u"C:\\Data\\"));
    EXPECT_EQ(search.GetFileFolderRoots().GetAt(1).GetCString(), CString(u"C:\\Other\\"));
    EXPECT_FALSE(search.GetIncludeSubfolders());
    auto* first = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, belongs.GetFoldersSelected().GetAt(0));
    // The completed path is also written back into the condition's own record, so narrowing
    // changes the condition and not just the search.
    EXPECT_EQ(first->m_fullPath.GetCString(), CString(u"C:\\Data\\"));
    AddFolder(belongs, u"");
    // One blank folder fails the whole call, even though the two before it are valid.
    EXPECT_FALSE(belongs.EvaluateValue(&search, &narrowed, &keepTesting));
    EXPECT_EQ(ErrorsOf(belongs), "16000128; ");
  }
  {
    // Inside an exception the condition is negated: it never narrows.
    CZEVOKFileBelongsToFileFolder exception;
    AddFolder(static_cast<CZCVOKFileBelongsToFileFolder&>(*exception.GetCondition()), u"C:\\Data");
    CZIBVOKFileSearchParms search;
    ASSERT_TRUE(exception.EvaluateValue(&search, &narrowed, &keepTesting));
    // Narrowing to C:\Data here would find just the files that the exception refuses and lose all
    // those it lets through.
    EXPECT_FALSE(narrowed);
    EXPECT_EQ(search.GetFileFolderRoots().GetCount(), 0);
  }
}

// A holder's conditions and exceptions select through a narrowed search the
// very files that pass them one by one.
TEST_F(FileConditionsTest, NarrowedSearchesSelectWhatTheConditionsSelect) {
  using Tests = std::vector<std::unique_ptr<CVOKInfoBlock>>;
  const auto belongs = [](const char16_t* path, BOOL subfolders) {
    auto condition = std::make_unique<CZCVOKFileBelongsToFileFolder>();
    AddFolder(*condition, path);
    condition->SetIncludeSubfolders(subfolders);
    return condition;
  };
  const auto extension = [](const char16_t* text) {
    auto condition = std::make_unique<CZCVOKFileExtension>();
    condition->GetExtensions().Add(CString(text));
    return condition;
  };
  const auto words = [](const Words& list, DWORD kind, DWORD matchType) {
    auto condition = std::make_unique<CZCVOKFileWordsName>();
    SetWords(*condition, list, kind, matchType);
    return condition;
  };
  // Each case is a function and not a finished list, because it is built twice: once for testing
  // file by file and once for the search. Narrowing can rewrite a condition's paths, so shared
  // blocks would let one run affect the other.
  std::vector<std::pair<const char*, std::function<Tests()>>> cases;
  cases.emplace_back("folder tree and one extension", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\Data", TRUE));
    t.push_back(extension(u"doc"));
    return t;
  });
  cases.emplace_back("every word contained", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\Data", TRUE));
    // The pattern for the first word also finds Data\report.doc, so the second word has to be
    // tested on the files found.
    t.push_back(words({u"report", u"old"}, CZCVOKTypeWords::kContains, 1));
    return t;
  });
  cases.emplace_back("two folder conditions must both hold", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\Data", TRUE));
    // Only the two files directly in Data\Sub meet both conditions. A search that simply joined
    // the two roots would bring in the files of Data as well.
    t.push_back(belongs(u"C:\\Data\\Sub", FALSE));
    return t;
  });
  cases.emplace_back("two extension conditions must both hold", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\", TRUE));
    t.push_back(extension(u"doc"));
    // No file has both extensions, so the right result is empty. A second narrowing that overwrote
    // the first would select the txt file instead.
    t.push_back(extension(u"txt"));
    return t;
  });
  cases.emplace_back("a name equal to one of two words", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\", TRUE));
    t.push_back(words({u"report", u"notes"}, CZCVOKTypeWords::kIs, 1));
    return t;
  });
  cases.emplace_back("a name with a dot, and an exception by size", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\", TRUE));
    t.push_back(words({u"report"}, CZCVOKTypeWords::kIs, 1));
    auto large = std::make_unique<CZEVOKFileSize>();
    large->GetEmbeddedCondition().SetLimitType(0);
    // The limit is 4 KB, so the exception drops Other\report.doc with 5000 bytes and keeps
    // Data\report.doc with 3000.
    large->GetEmbeddedCondition().SetMoreThan(4);
    large->GetEmbeddedCondition().SetUnitsType(0);
    t.push_back(std::move(large));
    return t;
  });
  cases.emplace_back("an excluded folder", [&] {
    Tests t;
    t.push_back(belongs(u"C:\\", TRUE));
    auto sub = std::make_unique<CZEVOKFileBelongsToFileFolder>();
    AddFolder(sub->GetEmbeddedCondition(), u"C:\\Data\\Sub");
    t.push_back(std::move(sub));
    // This holds for every file and so must not change the selection, whatever it does to the
    // search.
    t.push_back(extension(u"*.*"));
    return t;
  });
  for (const auto& [what, make] : cases) {
    SCOPED_TRACE(what);
    // One by one.
    Tests single = make();
    const std::set<std::u16string> expected = Passing([&](CZIBVOKFile& file, BOOL& answer) {
      answer = TRUE;
      // Every test runs even after one has refused the file, so a failure in a later one still
      // shows.
      for (auto& test : single) {
        BOOL passes = FALSE;
        // The cast tells conditions from exceptions, as the two are called differently. Anything
        // that is no condition is taken for an exception unchecked, so the cases may hold these
        // two kinds only.
        if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, test.get())) {
          if (!condition->EvaluateObject(&file, &passes)) return FALSE;
        } else if (!static_cast<CVOKException*>(test.get())->Evaluate(&file, passes)) {
          return FALSE;
        }
        answer = answer && passes;
      }
      return TRUE;
    });
    // Through the narrowed search.
    Tests held = make();
    CTestObject holder;
    // Each its own name: blocks of one class and name are one sub-block.
    for (size_t i = 0; i < held.size(); ++i) {
      holder.AddSubBlock(held[i].get(), 0, CString(u"Test") + CString(std::u16string(1, char16_t(u'A' + i)).c_str()));
    }
    CZIBVOKFilesAssociated results;
    CZIBVOKFileSearchParms search;
    CZAVOKFileSearch searchAction;
    CVOKArrayPtrRuntimeClass preferred;
    preferred.Add(RUNTIME_CLASS(CZCVOKFileBelongsToFileFolder));
    CVOKInfoBlock selector;
    const BOOL ok = VOKSelectObjectsByConditions(selector, &holder, &results, &search, &searchAction, preferred);
    // The blocks are owned by held, so the holder gives them up right after the call, before an
    // ASSERT can end the test with them still attached.
    for (auto& test : held) holder.RemoveSubBlock(test.get());
    // An error may be recorded on the selector, the action, the search or one of the tests, so all
    // of them go into the message.
    std::string detail = ErrorsOf(selector) + " action " + ErrorsOf(searchAction) + " search " + ErrorsOf(search);
    for (auto& test : held) detail += " test " + ErrorsOf(*test);
    ASSERT_TRUE(ok) << detail;
    std::set<std::u16string> selected;
    for (INT i = 0; i < results.GetCount(); ++i) {
      auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, results.GetAt(i));
      ASSERT_NE(record, nullptr);
      // The insert reports whether the name was new, so a file selected twice fails here. The set
      // comparison below would not notice it.
      EXPECT_TRUE(selected.insert(std::u16string(record->m_fullPath.GetCString().GetString()).substr(3)).second);
    }
    EXPECT_EQ(selected, expected);
  }
}

}  // namespace
}  // namespace engine_tests
