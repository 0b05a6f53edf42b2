// The question whether the console takes the server's newer program: it
// starts from the settings, is not asked once "never" was chosen, and keeps
// the answer in the settings.
#include "service/app.h"
#include "windows/files/prompt_console_update.h"
#include "windows_fixture.h"

namespace windows_tests {
namespace {

// Drives the console update prompt without showing a dialog: the tests set the application's
// settings, run the prompt's read or write step directly, and check its fields or the settings
// afterwards. The prompt is never handed the settings, so both sides meet only through the
// application object that the fixture owns.
class PromptConsoleUpdateTest : public WindowsTest {
 protected:
  CVOKApp m_application;
  CZIBVOKAppSettings& Settings() { return m_application.GetSettings(); }
};

TEST_F(PromptConsoleUpdateTest, TheChoicesStartFromTheSettingsAndNeverIsNotAskedAgain) {
  // The prompt gets no reference to the fixture's application, so the settings prepared below
  // matter only if this is the current one.
  ASSERT_EQ(GetApp(), &m_application);
  Settings().SetConsoleUpdateType(CZWVOKPromptConsoleUpdate::kChoiceRestartClosed);
  Settings().SetConsoleUpdateRestart(FALSE);
  CZWVOKPromptConsoleUpdate prompt;
  CVOKInfoBlock context;
  ASSERT_TRUE(prompt.ReadListedConfigs(&context, nullptr)) << ErrorsOf(prompt);
  EXPECT_EQ(prompt.GetChoice(), CZWVOKPromptConsoleUpdate::kChoiceRestartClosed);
  EXPECT_FALSE(prompt.GetRestartNow());
  EXPECT_FALSE(prompt.GetRestartClosed());

  Settings().SetConsoleUpdateType(CZWVOKPromptConsoleUpdate::kChoiceNever);
  CZWVOKPromptConsoleUpdate never;
  EXPECT_FALSE(never.ReadListedConfigs(&context, nullptr));
  EXPECT_TRUE(never.HasErrorCode(VOK_ERROR_CANCELLED));
}

TEST_F(PromptConsoleUpdateTest, TheAnswerGoesIntoTheSettings) {
  struct Case {
    const char* what;
    DWORD choice;
    BOOL restartNow, restartClosed, never;
    DWORD type;
    BOOL restart;
  };
  // The restart flag belonging to the choice is the one stored: row one has restartNow FALSE and
  // restartClosed TRUE, and choice 0 stores FALSE. Choice 2 without its confirmation leaves the
  // preset 1 and TRUE.
  const Case cases[] = {
      {"restart now, without the restart", 0, FALSE, TRUE, FALSE, 0, FALSE},
      {"when closed, with the restart", 1, FALSE, TRUE, FALSE, 1, TRUE},
      {"never, confirmed", 2, TRUE, TRUE, TRUE, 2, TRUE},
      {"never, not confirmed: nothing changes", 2, FALSE, FALSE, FALSE, 1, TRUE},
  };
  for (const Case& c : cases) {
    // The settings outlive each round, so every case starts again from the same preset.
    Settings().SetConsoleUpdateType(1);
    Settings().SetConsoleUpdateRestart(TRUE);
    CZWVOKPromptConsoleUpdate prompt;
    mDWORD choice(c.choice);
    mBOOL restartNow(c.restartNow), restartClosed(c.restartClosed), never(c.never);
    prompt.SetDataItemValue(u"Choice", &choice);
    prompt.SetDataItemValue(u"RestartNow", &restartNow);
    prompt.SetDataItemValue(u"RestartClosed", &restartClosed);
    prompt.SetDataItemValue(u"Never", &never);
    CVOKInfoBlock context;
    prompt.WriteListedConfigs(&context, nullptr);  // the settings file has no folder here
    EXPECT_EQ(Settings().GetConsoleUpdateType(), c.type) << c.what;
    EXPECT_EQ(Settings().GetConsoleUpdateRestart(), c.restart) << c.what;
  }
}

}  // namespace
}  // namespace windows_tests
