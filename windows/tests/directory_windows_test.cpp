// The directory's condition editors that need no directory: the word
// editors edit the condition an exception wraps, and the options page keeps
// how mailboxes are found.
#include <string>
#include <vector>

#include "directory/accounts/ad_settings.h"
#include "directory/conditions/ad_conditions.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/listbox.h"
#include "windows/directory/directory_condition_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Drives the word editor windows for directory conditions and checks what reaches the condition
// behind them. One test opens an exception's editor on a block filled from a stored one, adds a
// word and leaves by OK or Cancel, then reads the block back to count its words. The other builds
// each editor without showing it and compares its template, caption and lookup state with a table.
// Both rely on the fixture having loaded the shipped texts after the base set-up.
class DirectoryWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The kinds of match as the product ships their words.
    ASSERT_TRUE(shipped_texts::Load(m_app));
  }
};

TEST_F(DirectoryWindowsTest, AWordExceptionEditorEditsTheWordsOfTheConditionItWraps) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZEVOKADUserWordsEmailAddress exception;
    CZEVOKADUserWordsEmailAddress stored;
    stored.GetEmbeddedCondition().GetWordList().Add(CString(u"@example.com"));
    // The source comes first and the target second: here stored fills the exception, and after the
    // edit the exception fills saved.
    ReadBackInto(stored, exception);
    CZWEVOKADUserWordsEmailAddress window;
    const BOOL result = EditDriven(window, exception, CZWCVOKTypeWords::kTemplate, [&](HWND dialog) {
      // Inside an exception only the five plain tests are offered.
      EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKTypeWords::kMatchKindCombo), CB_GETCOUNT, 0, 0), 5);
      EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKTypeWords::kWordList), LB_GETCOUNT, 0, 0), 1);
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeWords::kWordEdit), u"@example.org"));
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeWords::kAddButton)));
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    CZEVOKADUserWordsEmailAddress saved;
    ReadBackInto(exception, saved);
    // The stored word plus the added one makes 2. After Cancel the count is 1 although Add was
    // clicked, so an added word must stay in the window until OK.
    EXPECT_EQ(saved.GetEmbeddedCondition().GetWordList().GetCount(), ok ? 2 : 1);
  }
}

TEST_F(DirectoryWindowsTest, EveryWordEditorTakesItsCaptionAndTheWordsTemplate) {
  struct Case {
    std::function<std::unique_ptr<CZWCVOKTypeWords>()> make;
    DWORD caption;
    bool exception;
  };
  // Captions are not unique: 15000821 serves two of the plain editors, while their exceptions have
  // 15000822 and 15000824. That is why the trace below names the window's class.
  const std::vector<Case> cases = {
      {[] { return std::make_unique<CZWCVOKADObjectWordsDisplayName>(); }, 15001294, false},
      {[] { return std::make_unique<CZWEVOKADObjectWordsDisplayName>(); }, 15001295, true},
      {[] { return std::make_unique<CZWCVOKADUserWordsDisplayName>(); }, 15000821, false},
      {[] { return std::make_unique<CZWEVOKADUserWordsDisplayName>(); }, 15000822, true},
      {[] { return std::make_unique<CZWCVOKADUserWordsEmailAddress>(); }, 15000821, false},
      {[] { return std::make_unique<CZWEVOKADUserWordsEmailAddress>(); }, 15000824, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CZWCVOKTypeWords> window = c.make();
    SCOPED_TRACE(window->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(window->GetTemplateID(), CZWCVOKTypeWords::kTemplate);
    EXPECT_EQ(window->GetTitleTextID(), c.caption);
    EXPECT_EQ(window->IsLookupSet() != FALSE, c.exception);
  }
}

}  // namespace
}  // namespace windows_tests
