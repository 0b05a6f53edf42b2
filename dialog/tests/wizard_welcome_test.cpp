// The welcome page: the choice not to see it again kept for the user and
// honoured, leaving it with the box clear storing false, and its banner painted
// as a gradient from the first wizard colour toward the second, row by row
// around the bitmap.
#include <vector>

#include "dialog/tests/wizard_fixture.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

// Drives a one-step guide with a welcome page through scripted clicks and compares what is shown,
// stored and painted. The fixture registers the page's text under kWelcomeFile and MakeGuide names
// the same file, while the choice is kept under kSettingName, the file name followed by " Do Not
// Show". Guides in one test share nothing but the block and the application's user settings, so a
// later guide sees the choice an earlier one left there. The last test needs no guide: it
// subclasses a plain window and compares the recorded drawing calls with a computed list.
constexpr const char16_t* kWelcomeFile = u"QK Wizard Test Welcome.dat";
constexpr const char16_t* kSettingName = u"QK Wizard Test Welcome.dat Do Not Show";

class WizardWelcomeTest : public WizardTest {
 protected:
  WizardWelcomeTest() { app_.SetResourceFile(CString(kWelcomeFile), CString(u"Welcome to the test guide.")); }

  // A guide with a welcome page (shown for existing blocks too) and one step.
  std::unique_ptr<CVOKWindowGuide> MakeGuide() {
    auto guide = std::make_unique<CVOKWindowGuide>(TRUE, 27999040, RUNTIME_CLASS(CHostBlock), 0, TRUE);
    guide->SetWelcomeFile(CString(kWelcomeFile));
    guide->AddStep(CString(u"One"), RUNTIME_CLASS(CWizardTestStep), CVOKLookup(), -1);
    return guide;
  }

  CHostBlock block_;
};

TEST_F(WizardWelcomeTest, ChoosingNotToSeeTheWelcomePageAgainIsKeptForTheUser) {
  std::unique_ptr<CVOKWindowGuide> first = MakeGuide();
  EXPECT_TRUE(RunGuide(*first, &block_, [&](HWND frame) {
    HWND welcome = automation::FindDialog(kWelcomeTemplate);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(automation::TextOf(automation::FindControl(welcome, CZWGVOKWelcome::kTextControl)),
              u"Welcome to the test guide.");
    // The box has to be ticked while the page is still up, so this comes before Next, which moves
    // on to the first step.
    EXPECT_TRUE(automation::Check(automation::FindControl(welcome, CZWGVOKWelcome::kDoNotShowControl), true));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
    EXPECT_NE(automation::FindDialog(IDD_STEP_ONE), nullptr);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish)));
  }));
  mBOOL stored;
  EXPECT_TRUE(application_.ReadUserSetting(CString(kSettingName), &stored));
  EXPECT_TRUE(stored.GetValue());

  // The next run of a guide with that page starts at its first step.
  std::unique_ptr<CVOKWindowGuide> second = MakeGuide();
  RunGuide(*second, &block_, [&](HWND frame) {
    EXPECT_EQ(automation::FindDialog(kWelcomeTemplate), nullptr);
    EXPECT_NE(automation::FindDialog(IDD_STEP_ONE), nullptr);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  // The page is gone from the second guide, not merely skipped: no step of that name is left and
  // its welcome file has been cleared.
  EXPECT_EQ(second->FindStep(CString(u"Welcome")), nullptr);
  EXPECT_TRUE(second->GetWelcomeFile().IsEmpty());
}

TEST_F(WizardWelcomeTest, TheWelcomePageIsShownUnlessTheStoredChoiceSaysOtherwise) {
  struct Case {
    const char* name;
    int stored;  // -1 nothing stored, else the stored flag
    bool shown;
  };
  // The order of the cases matters, because they share one settings store. "Nothing stored" must
  // come first, and each later case writes its own flag before its guide is made.
  for (const Case& c :
       {Case{"nothing stored", -1, true}, Case{"stored FALSE", 0, true}, Case{"stored TRUE", 1, false}}) {
    SCOPED_TRACE(c.name);
    if (c.stored >= 0) {
      const mBOOL value(c.stored != 0 ? TRUE : FALSE);
      ASSERT_TRUE(application_.WriteUserSetting(CString(kSettingName), &value));
    }
    std::unique_ptr<CVOKWindowGuide> guide = MakeGuide();
    RunGuide(*guide, &block_, [&](HWND frame) {
      EXPECT_EQ(automation::FindDialog(kWelcomeTemplate) != nullptr, c.shown);
      EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
    });
  }
}

TEST_F(WizardWelcomeTest, LeavingTheWelcomePageWithTheBoxClearStoresFalse) {
  const mBOOL set(TRUE);
  std::unique_ptr<CVOKWindowGuide> guide = MakeGuide();
  guide->SetOfferDoNotShow(FALSE);
  RunGuide(*guide, &block_, [&](HWND frame) {
    HWND welcome = automation::FindDialog(kWelcomeTemplate);
    ASSERT_NE(welcome, nullptr);
    // Not offered: the box is off the page.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(welcome, CZWGVOKWelcome::kDoNotShowControl)));
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kNext)));
    // The guide ends with Cancel, so the FALSE read below does not depend on Finish having been
    // pressed.
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  // Starts as TRUE, so that FALSE afterwards must come from the settings and cannot be the
  // variable's own starting value.
  mBOOL stored(TRUE);
  EXPECT_TRUE(application_.ReadUserSetting(CString(kSettingName), &stored));
  EXPECT_FALSE(stored.GetValue());
}

TEST_F(WizardWelcomeTest, TheBannerRunsFromTheFirstWizardColourTowardsTheSecond) {
  // The colours are set before the page is made; its gradient can then be read without showing the
  // page.
  application_.SetWizardColour(0, RGB(0, 0, 0));
  application_.SetWizardColour(1, RGB(255, 0, 100));
  CZWGVOKWelcome welcome;
  const CVOKArrayCOLOURREF& colours = welcome.GetBannerColours();
  ASSERT_EQ(colours.GetCount(), CZWGVOKWelcome::kBannerSteps);
  EXPECT_EQ(colours.GetAt(0), RGB(0, 0, 0));
  // The expected values are the colour difference times index/255, cut to a whole number. Blue at
  // 127 is 127 * 100 / 255 = 49.8, so 49; at 254 it is 99.6, so 99, one short of the second
  // colour.
  EXPECT_EQ(colours.GetAt(127), RGB(127, 0, 49));
  EXPECT_EQ(colours.GetAt(254), RGB(254, 0, 99));
  EXPECT_EQ(welcome.GetItem(CZWGVOKWelcome::kBannerControl)->GetWindowObject(), &welcome.GetBanner());

  // Without an application the banner has no colours and no bitmap.
  application_.EndApplication();
  CZWGVOKWelcome bare;
  EXPECT_EQ(bare.GetBannerColours().GetCount(), 0);
  EXPECT_EQ(bare.GetItem(CZWGVOKWelcome::kBitmapControl), nullptr);
}

TEST_F(WizardWelcomeTest, TheShownWelcomePagePaintsItsBannerWithTheGradient) {
  application_.SetWizardColour(0, RGB(10, 20, 30));
  application_.SetWizardColour(1, RGB(210, 220, 230));
  std::unique_ptr<CVOKWindowGuide> guide = MakeGuide();
  RunGuide(*guide, &block_, [&](HWND frame) {
    HWND welcome = automation::FindDialog(kWelcomeTemplate);
    ASSERT_NE(welcome, nullptr);
    HWND banner = GetDlgItem(welcome, CZWGVOKWelcome::kBannerControl);
    // Drawing recorded while the page opened is dropped first. RDW_UPDATENOW then paints before
    // RedrawWindow returns, so the record is complete when it is read and its front is the top
    // row.
    platform::ClearRecordedDrawing(banner);
    RedrawWindow(banner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::vector<platform::DrawCall> calls = platform::RecordedDrawing(banner);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().kind, platform::DrawCall::Kind::kFillRect);
    EXPECT_EQ(calls.front().colour, RGB(10, 20, 30));
    EXPECT_EQ(calls.front().rect.top, 0);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
}

// A banner 20 x 10 over a parent that holds the bitmap item at (5, 3) -
// (15, 6), with five colours: two rows per colour, rows 4 and 5 painted
// only beside the bitmap.
TEST_F(WizardTest, TheGradientPaintsOneRowAtATimeAroundTheBitmap) {
  HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND banner = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(18137)), nullptr, nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 5, 3, 10, 3, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(CVOKDlgGradientWnd::kBitmapControl)), nullptr, nullptr);
  CVOKDlgGradientWnd gradient;
  for (const COLORREF colour : {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0)}) {
    gradient.GetColours().Add(mCOLOURREF(colour));
  }
  ASSERT_TRUE(gradient.SubclassWindow(banner));
  platform::ClearRecordedDrawing(banner);
  RedrawWindow(banner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::vector<std::pair<RECT, COLORREF>> expected;
  for (LONG row = 0; row < 10; ++row) {
    // Whole-number division gives each of the five colours two rows: row 7 gives 1 + 3 = 4, the
    // fourth colour.
    const COLORREF colour = RGB(1 + row / 2, 0, 0);
    // The split starts one row below the item's top edge. With the item at y 3 to 6, row 3 is
    // still expected at full width, and rows 4 and 5 in two pieces, x 0 to 5 and 15 to 20.
    if (row == 4 || row == 5) {
      expected.push_back({RECT{0, row, 5, row + 1}, colour});
      expected.push_back({RECT{15, row, 20, row + 1}, colour});
    } else {
      expected.push_back({RECT{0, row, 20, row + 1}, colour});
    }
  }
  const std::vector<platform::DrawCall> calls = platform::RecordedDrawing(banner);
  // An ASSERT, because the loop below indexes both vectors by the size of the first.
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_TRUE(EqualRect(&calls[i].rect, &expected[i].first)) << i;
    EXPECT_EQ(calls[i].colour, expected[i].second) << i;
  }
  // Unbound, the window paints as before.
  gradient.UnsubclassWindow();
  platform::ClearRecordedDrawing(banner);
  RedrawWindow(banner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Eight whole rows and two split ones make 12 expected calls; a different count is enough to
  // show that the gradient no longer paints.
  EXPECT_NE(platform::RecordedDrawing(banner).size(), expected.size());
  DestroyWindow(parent);
}

}  // namespace
}  // namespace dialog_tests
