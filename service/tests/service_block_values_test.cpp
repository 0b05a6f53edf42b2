// The computed values of a service block: the folders and paths of its
// executable, here and in the console's copy, and the summary texts of its
// state and version, with the failures of each path that lacks a part.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "infoblock/errors/error_record.h"
#include "service/service_block.h"
#include "service/service_control.h"
#include "service/tests/app_fixture.h"
#include "system/shares/share_blocks.h"

namespace service_tests {
namespace {

// The server the service runs on: the computer "FS1".
class CValuesServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CValuesServer)

 public:
  CValuesServer() : CVOKInfoBlock(0) {
    AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
    m_displayName = CString(u"FS1");
  }
  CVOKString m_displayName;
};
IMPLEMENT_DYNCREATE(CValuesServer, CVOKInfoBlock)

class ServiceBlockValuesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    VOKSetServerBlockClass(RUNTIME_CLASS(CValuesServer));
    m_app = std::make_unique<CTestApp>(ProgramFolder());
    m_app->Install();
    m_app->SetAppPath(ProgramFolder());
    SetTexts(true, true);
    m_service =
        DYNAMIC_DOWNCAST(CZIBVOKService, m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKService), 0, CString(), -1));
    ASSERT_NE(m_service, nullptr);
    CZIBVOKShare* share = m_service->GetShareService();
    ASSERT_NE(share, nullptr);
    share->GetShareName() = CString(u"Steward");
    m_service->SetServiceFileFolder(CString(u"Master"));
    m_service->SetExecutableFilename(CString(u"QKAdminMaster.exe"));
  }
  void TearDown() override {
    m_app.reset();
    VOKSetServerBlockClass(nullptr);
    AppTest::TearDown();
  }

  // The resource texts, with or without the folder names.
  void SetTexts(bool servicesFolder, bool settingsFolder) {
    CVOKArrayString lines;
    for (const char16_t* line : {u"15000314;;;Running", u"15000315;;;Stopped", u"15000316;;;Paused",
                                 u"15000313;;;Not installed", u"15000317;;;Unknown", u"15001778;;;(unknown)"}) {
      lines.Add(line);
    }
    if (servicesFolder) lines.Add(u"15000664;;;Services");
    if (settingsFolder) lines.Add(u"15000459;;;Settings");
    m_app->GetResources().ClearResourceTexts();
    ASSERT_TRUE(m_app->GetResources().SetResourceLines(lines));
  }

  // The value's text; "<failed: codes>" when the value fails.
  std::u16string Value(const char16_t* name) {
    m_service->ClearErrors();
    CVOKPtrAutoDeleteObject holder;
    if (!m_service->GetComputedValue(CString(name), holder)) {
      std::u16string failed = u"<failed:";
      for (INT i = 0; i < m_service->GetErrorCount(); ++i) {
        for (const char ch : " " + std::to_string(m_service->GetError(i)->GetCode())) failed.push_back(ch);
      }
      return failed + u">";
    }
    auto* text = dynamic_cast<CVOKString*>(holder.GetPtr());
    return text != nullptr ? std::u16string(text->GetCString().view()) : u"<no text>";
  }

  std::unique_ptr<CTestApp> m_app;
  CValuesServer m_server;
  CZIBVOKService* m_service = nullptr;
};

TEST_F(ServiceBlockValuesTest, TheExecutablesFoldersAndPathsJoinTheShareTheServicesFolderAndTheFiles) {
  const struct {
    const char16_t* name;
    const char16_t* value;
  } rows[] = {
      {u"ExecutableFolder", u"\\\\FS1\\Steward\\Services\\Master\\"},
      {u"executablefolder", u"\\\\FS1\\Steward\\Services\\Master\\"},
      {u"ExecutableFolderSettings", u"\\\\FS1\\Steward\\Services\\Master\\Settings\\"},
      {u"ExecutableFullPath", u"\\\\FS1\\Steward\\Services\\Master\\QKAdminMaster.exe"},
      {u"ExecutableFullPathConsole", u"C:\\Program Files\\Mail Steward\\Services\\QKAdminMaster.exe"},
  };
  for (const auto& row : rows) EXPECT_EQ(Value(row.name), row.value) << CString(row.name).ToUtf8();
}

TEST_F(ServiceBlockValuesTest, AFolderWithAnEmptyPartFails) {
  // No services folder name among the texts: every path built on it fails.
  SetTexts(false, true);
  for (const char16_t* name :
       {u"ExecutableFolder", u"ExecutableFolderSettings", u"ExecutableFullPath", u"ExecutableFullPathConsole"}) {
    EXPECT_EQ(Value(name), u"<failed: 16000115>") << CString(name).ToUtf8();
  }
  // No settings folder name: only the settings folder fails.
  SetTexts(true, false);
  EXPECT_EQ(Value(u"ExecutableFolderSettings"), u"<failed: 16000115>");
  EXPECT_EQ(Value(u"ExecutableFolder"), u"\\\\FS1\\Steward\\Services\\Master\\");
  // No folder of the service's files.
  SetTexts(true, true);
  m_service->SetServiceFileFolder(CString());
  EXPECT_EQ(Value(u"ExecutableFolder"), u"<failed: 16000115>");
  EXPECT_EQ(Value(u"ExecutableFullPath"), u"<failed: 16000115>");
}

TEST_F(ServiceBlockValuesTest, TheSummariesOfStateAndVersionAreTextsThatNeverFail) {
  const struct {
    DWORD status;
    const char16_t* text;
  } states[] = {{0, u"Unknown"}, {1, u"Running"},       {2, u"Stopped"},
                {3, u"Paused"},  {4, u"Not installed"}, {9, u"Unknown"}};
  for (const auto& state : states) {
    m_service->SetServiceStatus(state.status);
    EXPECT_EQ(Value(u"SummaryStatus"), state.text) << state.status;
  }
  EXPECT_EQ(Value(u"SummaryVersion"), u"(unknown)");
  const CVOKString version(u"4.2.1");
  ASSERT_TRUE(m_service->SetDataItemValue(u"ServiceVersion", &version));
  EXPECT_EQ(Value(u"SummaryVersion"), u"4.2.1");
}

// The status conditions compare the service's known "ServiceStatus" with
// their own status; the existence test holds for every known status but
// "not found", without asking the service manager.
TEST_F(ServiceBlockValuesTest, TheStatusConditionsReadTheKnownStatus) {
  CZCVOKServiceRunning running;
  CZCVOKServiceStopped stopped;
  CZCVOKServicePaused paused;
  CZCVOKServiceNotFound notFound;
  CZCVOKServiceExists exists;
  CVOKCondition* conditions[] = {&running, &stopped, &paused, &notFound, &exists};
  struct Case {
    DWORD status;
    BOOL expected[5];
  } cases[] = {
      {CZIBVOKService::kStatusRunning, {TRUE, FALSE, FALSE, FALSE, TRUE}},
      {CZIBVOKService::kStatusStopped, {FALSE, TRUE, FALSE, FALSE, TRUE}},
      {CZIBVOKService::kStatusPaused, {FALSE, FALSE, TRUE, FALSE, TRUE}},
      {CZIBVOKService::kStatusNotFound, {FALSE, FALSE, FALSE, TRUE, FALSE}},
  };
  for (const Case& c : cases) {
    m_service->SetServiceStatus(c.status);
    for (size_t i = 0; i < std::size(conditions); ++i) {
      BOOL answer = !c.expected[i];
      ASSERT_TRUE(conditions[i]->EvaluateObject(m_service, &answer)) << c.status << " " << i;
      EXPECT_EQ(answer, c.expected[i]) << c.status << " " << i;
    }
  }
}

}  // namespace
}  // namespace service_tests
