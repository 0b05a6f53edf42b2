// The INI settings condition and write action over real files, in both
// encodings, with names in other case and placeholders.
#include "system/files/ini_files.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/fake_application.h"
#include "infoblock/classes.h"
#include "infoblock/rules/input.h"
#include "platform/win32/paths.h"
#include "testsupport/test_files.h"
#include "system/classes.h"

namespace {

// Each test joins a section list, the wanted settings, to one INI file through pair_, runs the
// condition or the write action on that pair, and compares the file byte for byte. Tests fill the
// list with AddSection and set the file's starting content with Put.
class IniFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_EQ(mkdir((root_.Path() + "/drive_c").c_str(), 0777), 0);
    // The blocks see the Windows path, while Put and Bytes use drive_c/mapisvc.inf under root_.
    // Both must name the same file, or the byte checks would look at a file the action never
    // wrote.
    file_.SetFullPath(u"C:\\mapisvc.inf");
    pair_.SetSource(&sections_);
    pair_.SetDestination(&file_);
    app_.SetHasResources(TRUE);
    // Knows one placeholder name, in any case. Every other name gives FALSE, which
    // EmptyListsAndFailures relies on to make a write fail.
    app_.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
      if (path.CompareNoCase(u"Provider") != 0) return FALSE;
      out = u"msems.dll";
      return TRUE;
    });
  }
  void Put(const std::string& bytes) { platform_test::WriteAll(root_.Path() + "/drive_c/mapisvc.inf", bytes); }
  std::string Bytes() const { return platform_test::ReadAll(root_.Path() + "/drive_c/mapisvc.inf"); }
  // The section belongs to owned_, so the returned pointer stays valid while the vector grows, and
  // a test may still change the name or values after the section has joined the list.
  CZIBVOKFileINISection* AddSection(const char16_t* name) {
    owned_.push_back(std::make_unique<CZIBVOKFileINISection>());
    CZIBVOKFileINISection* section = owned_.back().get();
    section->GetSectionName() = name;
    sections_.AddSubBlock(section, 0);
    return section;
  }
  // Evaluate's return value tells whether the check could be made; the answer itself comes back in
  // result.
  BOOL Exists() {
    CZCVOKFileINISettingsExist condition;
    BOOL result = FALSE;
    EXPECT_TRUE(condition.Evaluate(&pair_, result));
    return result;
  }
  static std::string Utf16(const std::u16string& text) { return platform_test::Utf16WithMark(text); }

  platform::ScopedMachineRoot root_;
  CFakeApplication app_;
  // Declared after app_, so it is built after the application it points to and destroyed before
  // it.
  CVOKScopedApplication scope_{&app_};
  std::vector<std::unique_ptr<CZIBVOKFileINISection>> owned_;  // outlives the list that refers to them
  CZIBVOKFileINISections sections_;
  CZIBVOKFileINI file_;
  CZIBVOKSourceAndDestination pair_;
};

TEST_F(IniFilesTest, PresentSettingsAreNotWrittenAgainInEitherEncoding) {
  CZIBVOKFileINISection* section = AddSection(u"Services");
  section->GetValues().SetAt(u"Exchange", u"<%Provider%>");
  for (const std::string& bytes :
       {std::string("[SERVICES]\r\nexchange=MSEMS.DLL\r\n"), Utf16(u"[services]\r\nEXCHANGE=msems.dll\r\n")}) {
    Put(bytes);
    EXPECT_TRUE(Exists());
    CZAVOKFileINIWrite write;
    ASSERT_TRUE(write.Execute(&pair_));
    EXPECT_EQ(Bytes(), bytes);  // nothing written
  }
}

TEST_F(IniFilesTest, ASettingUnderAnotherSectionDoesNotCount) {
  // Key=1 stands only under [Other], so a search that ignored section headings would wrongly
  // report it as present.
  Put("[Other]\r\nKey=1\r\n[Wanted]\r\n");
  CZIBVOKFileINISection* section = AddSection(u"Wanted");
  section->GetValues().SetAt(u"Key", u"1");
  EXPECT_FALSE(Exists());
  CZAVOKFileINIWrite write;
  ASSERT_TRUE(write.Execute(&pair_));
  EXPECT_EQ(Bytes(), "[Other]\r\nKey=1\r\n[Wanted]\r\nKey=1\r\n");
  EXPECT_TRUE(Exists());
}

TEST_F(IniFilesTest, WritesExpandedSettingsAndSkipsEmptySections) {
  Put(Utf16(u"[Services]\r\nOld=1\r\n"));
  AddSection(u"Empty");
  CZIBVOKFileINISection* section = AddSection(u"services");
  section->GetValues().SetAt(u"Exchange", u"<%Provider%>");
  section->GetValues().SetAt(u"Old", u"2");
  EXPECT_FALSE(Exists());
  CZAVOKFileINIWrite write;
  ASSERT_TRUE(write.Execute(&pair_));
  // Old is replaced where it stands and Exchange is added behind it, although it was set first.
  // The heading keeps the file's own spelling, and no [Empty] heading appears.
  EXPECT_EQ(Bytes(), Utf16(u"[Services]\r\nOld=2\r\nExchange=msems.dll\r\n"));
}

TEST_F(IniFilesTest, SectionsAreFoundByPositionOnlyWhenTheyAreSections) {
  CZIBVOKFileINISection* first = AddSection(u"First");
  ASSERT_NE(sections_.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Other", -1), nullptr);
  EXPECT_EQ(sections_.GetSectionAt(0), first);
  EXPECT_EQ(sections_.GetSectionAt(1), nullptr);
  EXPECT_EQ(sections_.GetSectionAt(2), nullptr);
  EXPECT_EQ(sections_.GetSectionAt(-1), nullptr);
}

TEST_F(IniFilesTest, EmptyListsAndFailures) {
  Put("");
  EXPECT_TRUE(Exists());  // no sections: nothing missing
  CZAVOKFileINIWrite write;
  EXPECT_TRUE(write.Execute(&pair_));

  CZIBVOKFileINISection* unnamed = AddSection(u"");
  EXPECT_FALSE(write.Execute(&pair_));
  EXPECT_TRUE(write.HasErrorCode(VOK_ERROR_GENERAL));
  // With a name in place, the unknown placeholder is the only reason left for the second failure.
  unnamed->GetSectionName() = u"S";
  unnamed->GetValues().SetAt(u"K", u"<%Unknown%>");
  CZAVOKFileINIWrite failing;
  EXPECT_FALSE(failing.Execute(&pair_));
  EXPECT_EQ(Bytes(), "");

  CZCVOKFileINISettingsExist condition;
  BOOL result = FALSE;
  EXPECT_FALSE(condition.Evaluate(&file_, result));  // not a pair
  EXPECT_TRUE(condition.HasErrorCode(VOK_ERROR_GENERAL));
}

}  // namespace
