// The windows of a service: the console-update prompt keeps the answer in
// the application's settings, the service window offers the tabs the
// service has, and the tabs' commands refuse what they cannot do.
#include <memory>
#include <string>
#include <vector>

#include "service/app.h"
#include "service/assignments_processor.h"
#include "service/communications/service_master.h"
#include "service/service_block.h"
#include "windows/files/prompt_console_update.h"
#include "windows/service/service_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// The tests reach the windows in two ways. The prompt is shown as a dialog and answered by a
// script, while the service window and its tabs are called directly without being shown. Results
// are read back from the return value, the settings of m_application, the tab list or the numeric
// error codes a window keeps.
class ServiceWindowsTest : public WindowsTest {
 protected:
  // The base set-up has to come first, because the code after it uses m_root and m_app.
  void SetUp() override {
    WindowsTest::SetUp();
    // The application object, with the fake for its resources and folders.
    ASSERT_EQ(GetApp(), &m_application);
    // The settings are saved in the application's settings folder.
    std::string folder = "Z:" + m_root.Path() + "/";
    // A root of /tmp/t becomes Z:\tmp\t\, keeping the separator at the end.
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    m_app.SetFolderPath(CString(u"FolderPathSettings"), CString::FromUtf8(folder));
  }
  // This runs before the fixture's members are destroyed, so the application is ended while the
  // test's root folder still exists.
  void TearDown() override { m_application.EndApplication(); }

  CVOKApp m_application;
};

TEST_F(ServiceWindowsTest, ThePromptKeepsTheAnswerInTheSettings) {
  // The stored values are what the settings hold before the prompt opens; type and restart are
  // what they must hold after OK. The answers map to types 0 (now), 1 (when closed) and 2 (never).
  struct Case {
    const char* name;
    DWORD storedType;
    BOOL storedRestart;
    std::function<void(HWND)> answer;
    DWORD type;
    BOOL restart;
  };
  using P = CZWVOKPromptConsoleUpdate;
  const std::vector<Case> cases = {
      {"now, restarting", 1, TRUE,
       [](HWND dialog) {
         // The stored type 1 decides which radio button starts checked, and the restart box of the
         // other choice stays disabled until its own radio button is clicked.
         EXPECT_TRUE(IsChecked(dialog, P::kRestartClosedRadio));
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, P::kRestartNowCheck)));
         EXPECT_TRUE(automation::Click(Control(dialog, P::kRestartNowRadio)));
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, P::kRestartNowCheck)));
       },
       0, TRUE},
      {"when closed, without restarting", 0, TRUE,
       [](HWND dialog) {
         EXPECT_TRUE(automation::Click(Control(dialog, P::kRestartClosedRadio)));
         EXPECT_TRUE(automation::Check(Control(dialog, P::kRestartClosedCheck), false));
       },
       1, FALSE},
      {"never, not confirmed", 1, TRUE,
       [](HWND dialog) { EXPECT_TRUE(automation::Click(Control(dialog, P::kNeverRadio))); }, 1, TRUE},
      {"never, confirmed", 0, FALSE,
       [](HWND dialog) {
         // Never counts only together with its check box. In the case above, the radio button
         // alone is clicked, and OK still returns TRUE but the stored type stays 1.
         EXPECT_TRUE(automation::Click(Control(dialog, P::kNeverRadio)));
         EXPECT_TRUE(automation::Check(Control(dialog, P::kNeverCheck), true));
       },
       2, FALSE},
  };
  CZIBVOKAppSettings& settings = m_application.GetSettings();
  for (const Case& c : cases) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? ", OK" : ", Cancel"));
      // Both values are stored again on every pass, since the OK pass before may have changed them
      // and the Cancel pass compares against them.
      settings.SetConsoleUpdateType(c.storedType);
      settings.SetConsoleUpdateRestart(c.storedRestart);
      CVOKInfoBlock block;
      CZWVOKPromptConsoleUpdate window;
      const BOOL result = ShowDriven(window, &block, P::kTemplate, [&](HWND dialog) {
        c.answer(dialog);
        automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
      });
      EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window) << "/" << ErrorsOf(settings);
      EXPECT_EQ(settings.GetConsoleUpdateType(), ok ? c.type : c.storedType);
      EXPECT_EQ(settings.GetConsoleUpdateRestart(), ok ? c.restart : c.storedRestart);
    }
  }
}

TEST_F(ServiceWindowsTest, ThePromptIsNotShownOnceNeverWasChosen) {
  m_application.GetSettings().SetConsoleUpdateType(2);
  CVOKInfoBlock block;
  CZWVOKPromptConsoleUpdate window;
  platform::automation::ReadyScript ready;
  // The script is there only to be counted: zero runs show that the call failed before any dialog
  // came up.
  ready.OnDialog(static_cast<WORD>(CZWVOKPromptConsoleUpdate::kTemplate), Closing([](HWND) {}));
  EXPECT_FALSE(window.ShowWindowDialog(&block, nullptr));
  EXPECT_EQ(ready.Runs(), 0);
  EXPECT_TRUE(window.HasErrorCode(16000214));
}

// A block of the class as the class registry makes it.
template <class T>
std::unique_ptr<T> Made(const CRuntimeClass* record) {
  std::unique_ptr<CObject> made(record->CreateObject());
  auto* typed = DYNAMIC_DOWNCAST(T, made.get());
  // Ownership moves only when the cast succeeds. Without the release two pointers would delete the
  // same object; on a failed cast the first pointer deletes it and the caller gets null.
  if (typed != nullptr) made.release();
  return std::unique_ptr<T>(typed);
}

// Names come in sub-block order, so comparing the result also checks the order of the tabs.
std::vector<std::string> TabsOf(CZWIBVOKService& window) {
  std::vector<std::string> names;
  for (INT i = 0; i < window.GetTabs().GetSubBlockCountDirect(); ++i) {
    names.push_back(window.GetTabs().GetSubBlockAt(i)->GetRuntimeClass()->m_lpszClassName);
  }
  return names;
}

TEST_F(ServiceWindowsTest, TheServiceWindowOffersTheTabsTheServiceHas) {
  {
    auto made = Made<CZIBVOKService>(RUNTIME_CLASS(CZIBVOKService));
    ASSERT_NE(made, nullptr);
    CZIBVOKService& service = *made;
    CZWIBVOKService window;
    window.SetNoRead(TRUE);
    window.SetShownBlock(&service);
    ASSERT_TRUE(window.ReadListedConfigs(&service, nullptr)) << ErrorsOf(window) << "/" << ErrorsOf(service);
    EXPECT_EQ(TabsOf(window), (std::vector<std::string>{"CZWTVOKServiceMain", "CZWTVOKServiceLog"}));
    // Reading again keeps one set of tabs.
    ASSERT_TRUE(window.ReadListedConfigs(&service, nullptr)) << ErrorsOf(window);
    EXPECT_EQ(window.GetTabs().GetSubBlockCountDirect(), 2);
    window.SetShownBlock(nullptr);
  }
  {
    auto made = Made<CZIBVOKService>(RUNTIME_CLASS(CZIBVOKService));
    ASSERT_NE(made, nullptr);
    CZIBVOKService& service = *made;
    // The processor must be in the service before the configs are read, as its presence is what
    // adds the third tab.
    ASSERT_NE(service.CreateSubBlock(RUNTIME_CLASS(CZPVOKAssignmentsProcessor), 0, CString(), -1), nullptr);
    CZWIBVOKService window;
    window.SetNoRead(TRUE);
    window.SetShownBlock(&service);
    ASSERT_TRUE(window.ReadListedConfigs(&service, nullptr)) << ErrorsOf(window);
    EXPECT_EQ(TabsOf(window),
              (std::vector<std::string>{"CZWTVOKServiceMain", "CZWTVOKServiceLog", "CZWTVOKServiceProcessing"}));
    window.SetShownBlock(nullptr);
  }
  {
    // A plain info block is not a service, so reading it fails with a code of its own.
    CVOKInfoBlock other;
    CZWIBVOKService window;
    EXPECT_FALSE(window.ReadListedConfigs(&other, nullptr));
    EXPECT_TRUE(window.HasErrorCode(16000115));
  }
}

TEST_F(ServiceWindowsTest, TabCommandsRefuseWhatTheyCannotDo) {
  auto madeMaster = Made<CZIBVOKServiceMaster>(RUNTIME_CLASS(CZIBVOKServiceMaster));
  ASSERT_NE(madeMaster, nullptr);
  CZIBVOKServiceMaster& master = *madeMaster;
  // Removing or synchronising nothing sends nothing.
  CZWTVOKServiceMaster tab;
  tab.SetShownBlock(&master);
  CVOKArrayPtr none;
  EXPECT_FALSE(tab.RemoveServices(nullptr, nullptr, &none));
  EXPECT_TRUE(tab.HasErrorCode(16000128));
  // The next call is expected to leave the same code, so one left over from this call would let
  // that check pass wrongly.
  tab.ClearErrors();
  EXPECT_FALSE(tab.SyncServices(nullptr, nullptr, &none));
  EXPECT_TRUE(tab.HasErrorCode(16000128));
  // A master that names no server has no list to refresh.
  tab.ClearErrors();
  EXPECT_FALSE(tab.RefreshServices(nullptr, nullptr, nullptr));
  EXPECT_TRUE(tab.HasErrorCode(16000128));
  // The tab lets go of the master before either of them is destroyed.
  tab.SetShownBlock(nullptr);
}

}  // namespace
}  // namespace windows_tests
