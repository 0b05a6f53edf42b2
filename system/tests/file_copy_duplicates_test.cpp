// The copy action with duplicate options: an existing destination is kept
// when it is as new, skipped when it is an exact duplicate, or the copy goes
// to the first free sequence name that the shipped name templates give.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/rules/input.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "config/files/file_tree_actions.h"
#include "system/resources/resources.h"
#include "system/tests/file_test_support.h"
#include "system/tests/shipped_resources_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kDuplicateGeneralFailure = 16000115;
constexpr DWORD kValueMissing = 16000128;

// A machine root with drive C:, the resources the build ships installed as
// the application's, and a copy action with its options.
class FileCopyDuplicatesTest : public ShippedResourcesTest {
 protected:
  void SetUp() override {
    ShippedResourcesTest::SetUp();
    m_copy.SetDuplicateOptions(&m_options);
  }

  std::string Linux(const std::string& rest) const { return DriveCPath(m_root.Path(), rest); }
  void Put(const std::string& rest, const std::string& bytes, time_t seconds = 1000000000) const {
    PutFile(Linux(rest), bytes);
    ASSERT_TRUE(SetFileSeconds(Linux(rest), seconds));
  }
  std::string Get(const std::string& rest) const { return GetFile(Linux(rest)); }
  std::string Errors() const {
    CVOKString text;
    m_copy.GetErrorsText(text, TRUE, TRUE);
    std::string codes;
    for (INT i = 0; i < m_copy.GetErrorCount(); ++i) {
      codes +=
          std::to_string(m_copy.GetError(i)->GetCode()) + "/" + std::to_string(m_copy.GetError(i)->GetCodeType()) + " ";
    }
    return codes + text.GetCString().ToUtf8();
  }

  // Copies C:\in\<source> onto C:\out\<destination>; the destination block's
  // path afterwards goes to `finalPath`.
  BOOL Copy(const char16_t* source, const char16_t* destination, CString* finalPath = nullptr) {
    CZIBVOKFile from;
    from.SetFullPath(CString(u"C:\\in\\") + source);
    CZIBVOKFile to;
    to.SetFullPath(CString(u"C:\\out\\") + destination);
    CZIBVOKSourceAndDestination pair;
    pair.SetSource(&from);
    pair.SetDestination(&to);
    const BOOL copied = m_copy.Execute(&pair);
    if (finalPath != nullptr) *finalPath = to.GetFullPath().GetCString();
    pair.SetSource(nullptr);
    pair.SetDestination(nullptr);
    return copied;
  }

  platform::ScopedVirtualClock m_clock;
  CZIBVOKFileOptionsDuplicate m_options;
  CZAVOKFileCopy m_copy;
};

TEST_F(FileCopyDuplicatesTest, NewerOnlyKeepsADestinationThatIsAsNew) {
  struct Case {
    const char* name;
    time_t sourceTime;
    time_t destinationTime;  // 0: no destination
    DWORD resultCode;
    const char* after;
  } cases[] = {
      {"no destination", 1000000000, 0, 0, "source"},
      {"same time", 1000000000, 1000000000, 2, "old"},
      {"newer destination", 1000000000, 1100000000, 2, "old"},
      {"older destination", 1100000000, 1000000000, 0, "source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Linux("out"));
    Put("in/a.txt", "source", c.sourceTime);
    if (c.destinationTime != 0) Put("out/a.txt", "old", c.destinationTime);
    ASSERT_TRUE(Copy(u"a.txt", u"a.txt")) << m_copy.GetErrorCount();
    EXPECT_EQ(m_copy.GetResultCode(), c.resultCode);
    EXPECT_EQ(Get("out/a.txt"), c.after);
  }
  EXPECT_EQ(m_options.GetDuplicateSequenceNumber(), 0u);
}

TEST_F(FileCopyDuplicatesTest, SequenceNamesFindTheFirstFreeNameOrADuplicate) {
  m_options.SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  Put("in/report.txt", "new text");
  Put("out/report.txt", "other text");
  Put("out/report-1.txt", "third text");
  CString path;
  ASSERT_TRUE(Copy(u"report.txt", u"report.txt", &path)) << Errors();
  EXPECT_EQ(m_copy.GetResultCode(), 0u);
  EXPECT_EQ(path, CString(u"C:\\out\\report-2.txt"));
  EXPECT_EQ(Get("out/report-2.txt"), "new text");
  EXPECT_EQ(Get("out/report.txt"), "other text");
  EXPECT_EQ(Get("out/report-1.txt"), "third text");
  EXPECT_EQ(m_options.GetDuplicateSequenceNumber(), 2u);
  // The candidate block is gone once the search has ended.
  EXPECT_EQ(m_copy.FindSubBlock(CString(CZAVOKFileCopy::kSequenceFileName)), nullptr);

  // Copied again: report-3 is free, but report-2 on the way holds the same
  // bytes, so nothing is copied. The counter goes on from where it stood.
  m_options.SetDuplicateSequenceNumber(1);
  ASSERT_TRUE(Copy(u"report.txt", u"report.txt", &path));
  EXPECT_EQ(m_copy.GetResultCode(), CZAVOKFileCopy::kResultDuplicate);
  EXPECT_FALSE(fs::exists(Linux("out/report-3.txt")));

  // A destination that is itself the duplicate ends at once.
  Put("out/same.txt", "new text");
  Put("in/same.txt", "new text");
  const DWORD counter = m_options.GetDuplicateSequenceNumber();
  ASSERT_TRUE(Copy(u"same.txt", u"same.txt"));
  EXPECT_EQ(m_copy.GetResultCode(), CZAVOKFileCopy::kResultDuplicate);
  EXPECT_EQ(m_options.GetDuplicateSequenceNumber(), counter);
}

TEST_F(FileCopyDuplicatesTest, TheNumberInFrontAndNamesWithoutExtension) {
  m_options.SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  m_options.SetPrefaceSequence(TRUE);
  m_options.GetPrefaceSequenceText() = CString(u" copy ");
  Put("in/notes", "a");
  Put("out/notes", "b");
  CString path;
  ASSERT_TRUE(Copy(u"notes", u"notes", &path)) << m_copy.GetErrorCount();
  EXPECT_EQ(path, CString(u"C:\\out\\1 copy notes"));
  EXPECT_EQ(Get("out/1 copy notes"), "a");
}

TEST_F(FileCopyDuplicatesTest, ABrokenTemplateOrTypeFailsWithoutCopying) {
  Put("in/a.txt", "a");
  Put("out/a.txt", "b");
  // A "Type" that is neither 0 nor 1.
  m_options.SetType(7);
  EXPECT_FALSE(Copy(u"a.txt", u"a.txt"));
  EXPECT_TRUE(m_copy.IsLastError(kValueMissing, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(Get("out/a.txt"), "b");

  // A preface text that would lead out of the destination's folder.
  m_options.SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  m_options.GetPrefaceSequenceText() = CString(u"\\..\\..\\x");
  m_copy.ClearErrors();
  EXPECT_FALSE(Copy(u"a.txt", u"a.txt"));
  EXPECT_GT(m_copy.GetErrorCount(), 0);
  EXPECT_EQ(m_copy.FindSubBlock(CString(CZAVOKFileCopy::kSequenceFileName)), nullptr);
  EXPECT_EQ(Get("out/a.txt"), "b");

  // A source that is not a file block.
  CZIBVOKSourceAndDestination pair;
  CVOKInfoBlock notAFile;
  CZIBVOKFile file;
  pair.SetSource(&notAFile);
  pair.SetDestination(&file);
  m_copy.ClearErrors();
  EXPECT_FALSE(m_copy.Execute(&pair));
  EXPECT_TRUE(m_copy.IsLastError(kDuplicateGeneralFailure, VOK_CODETYPE_FRAMEWORK));
  pair.SetSource(nullptr);
  pair.SetDestination(nullptr);
}

// A template that gives the same name each time ends the search.
TEST(FileCopySequenceTemplate, AnUnchangingTemplateEndsTheSearch) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  platform::ScopedMachineRoot root;
  fs::create_directories(root.Path() + "/drive_c");
  PutFile(DriveCPath(root.Path(), "in/a.txt"), "a");
  PutFile(DriveCPath(root.Path(), "out/a.txt"), "b");
  PutFile(DriveCPath(root.Path(), "out/fixed.txt"), "c");
  CZIBVOKResources resources;
  CVOKArrayString lines;
  lines.Add(CString(u"15000298;;;fixed.txt"));
  ASSERT_TRUE(resources.SetResourceLines(lines));
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  CZIBVOKFileOptionsDuplicate options;
  options.SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  CZAVOKFileCopy copy;
  copy.SetDuplicateOptions(&options);
  CZIBVOKFile from;
  from.SetFullPath(CString(u"C:\\in\\a.txt"));
  CZIBVOKFile to;
  to.SetFullPath(CString(u"C:\\out\\a.txt"));
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&from);
  pair.SetDestination(&to);
  EXPECT_FALSE(copy.Execute(&pair));
  EXPECT_TRUE(copy.IsLastError(kValueMissing, VOK_CODETYPE_FRAMEWORK));
  EXPECT_EQ(options.GetDuplicateSequenceNumber(), 2u);
  EXPECT_EQ(GetFile(DriveCPath(root.Path(), "out/a.txt")), "b");
  pair.SetSource(nullptr);
  pair.SetDestination(nullptr);
}

}  // namespace
