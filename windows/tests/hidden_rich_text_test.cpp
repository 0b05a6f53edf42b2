// The hidden rich-text window opened without a modal loop: its rich edit
// control is there when the opening returns, and the wait for it is
// bounded when the control's window never comes.
#include "platform/win32/clock.h"
#include "config/files/file_blocks.h"
#include "windows/mail/hidden_rich_text_window.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

class HiddenRichTextTest : public WindowsTest {};

TEST_F(HiddenRichTextTest, OpeningWaitsForTheRichEditControlAndClosingRemovesTheDialog) {
  CZIBVOKFileFolder block;
  CZWVOKHiddenRichText window;
  ASSERT_TRUE(window.OpenAndWait(&block, nullptr)) << ErrorsOf(window);
  HWND control = window.GetRichEditWindow();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(window.GetShownBlock(), &block);
  EXPECT_NE(automation::FindDialog(static_cast<WORD>(CZWVOKHiddenRichText::kTemplate)), nullptr);
  window.Close();
  EXPECT_FALSE(IsWindow(control));
  EXPECT_EQ(window.GetRichEditWindow(), nullptr);
  EXPECT_EQ(window.GetShownBlock(), nullptr);
  EXPECT_EQ(automation::FindDialog(static_cast<WORD>(CZWVOKHiddenRichText::kTemplate)), nullptr);
}

// A control whose window is gone is waited for a hundred times 100 ms,
// then the wait gives up with 16000128; without a dialog, or in a dialog
// without the control, nothing is waited for (16000115).
TEST_F(HiddenRichTextTest, TheWaitIsBoundedAndRefusesADialogWithoutTheControl) {
  CZIBVOKFileFolder block;
  {
    CZWVOKHiddenRichText window;
    ASSERT_TRUE(window.OpenAndWait(&block, nullptr)) << ErrorsOf(window);
    DestroyWindow(window.GetRichEditWindow());
    const ULONGLONG sleeps = m_clock.SleepCount();
    const ULONGLONG start = platform::CurrentClock().MonotonicMs();
    EXPECT_FALSE(window.WaitForRichEdit());
    EXPECT_TRUE(window.HasErrorCode(16000128)) << Codes(window);
    EXPECT_EQ(m_clock.SleepCount() - sleeps, static_cast<ULONGLONG>(CZWVOKHiddenRichText::kWaitChecks));
    EXPECT_GE(platform::CurrentClock().MonotonicMs() - start, 10000u);
    window.Close();
  }
  {
    CZWVOKHiddenRichText window;
    EXPECT_FALSE(window.WaitForRichEdit());
    EXPECT_TRUE(window.HasErrorCode(16000115)) << Codes(window);
  }
  {
    CZWVOKHiddenRichText window;
    window.SetTemplateID(18422);
    EXPECT_FALSE(window.OpenAndWait(&block, nullptr));
    EXPECT_TRUE(window.HasErrorCode(16000115)) << Codes(window);
    EXPECT_EQ(window.GetDialogHostHolder().GetPtr(), nullptr) << "the dialog is closed again";
    EXPECT_EQ(automation::FindDialog(18422), nullptr);
  }
}

}  // namespace
}  // namespace windows_tests
