// The panels of the guide host: the title painted white beside the header
// bitmap with the step title wrapped, the application's wizard bitmap only when
// it has one, the advertisement panel above the buttons with the page still
// fitting and its click opening what was clicked, and step preparation giving a
// step its block or failing.
#include <vector>

#include "dialog/host/dlg_guide.h"
#include "dialog/tests/wizard_fixture.h"
#include "platform/ui/controls/static.h"

namespace dialog_tests {
namespace {

namespace automation = platform::automation;

// Holds a guide with one step, "One", which the tests run or prepare directly. Options such as the
// advertisement are set on the guide before it is run, since the panels are looked up as soon as
// the frame is up.
class HostGuidePanelsTest : public WizardTest {
 protected:
  HostGuidePanelsTest() {
    guide_.AddStep(CString(u"One"), RUNTIME_CLASS(CWizardTestStep), CVOKLookup(), -1);
    app_.SetText(CWizardTestStep::kTitleTextID, u"Choose what to keep");
  }

  CHostBlock block_;
  CVOKWindowGuide guide_{FALSE, 27999030, RUNTIME_CLASS(CHostBlock), 0};
};

// The rectangle must match exactly, so a fill that also covered the bitmap's area would not pass.
bool IsWhiteFill(const platform::DrawCall& call, const RECT& rect) {
  return call.kind == platform::DrawCall::Kind::kFillRect && call.colour == RGB(255, 255, 255) &&
         EqualRect(&call.rect, &rect) != FALSE;
}

TEST_F(HostGuidePanelsTest, TheTitleIsPaintedWhiteBesideTheHeaderBitmapWithTheStepTitleWrapped) {
  RunGuide(guide_, &block_, [&](HWND frame) {
    HWND title = GetDlgItem(frame, CVOKDlgGuide::kHeaderTitle);
    HWND bitmap = GetDlgItem(frame, CVOKDlgGuide::kHeaderBitmap);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(automation::TextOf(title), u"Choose what to keep");
    RECT client{};
    GetClientRect(title, &client);
    // MoveWindow places a child in its parent's client coordinates, so the title's own offset in
    // the frame is added to bitmapLeft below.
    const RECT titleInFrame = RectIn(frame, title);
    struct Case {
      const char* name;
      LONG bitmapLeft;  // in the title's client coordinates
      std::vector<RECT> fills;
      RECT text;
    };
    // With the 40 pixel wide bitmap at 100, the title is filled in two parts, 0..100 and from 140
    // on, and the text ends at 100 - 10 = 90. With the bitmap 20 pixels past the right edge, one
    // fill covers the title and the text ends 10 pixels before that edge.
    const std::vector<Case> cases = {
        {"bitmap inside the title",
         100,
         {{0, 0, 100, client.bottom}, {140, 0, client.right, client.bottom}},
         {10, 20, 90, client.bottom - 10}},
        {"bitmap right of the title",
         client.right + 20,
         {{0, 0, client.right, client.bottom}},
         {10, 20, client.right - 10, client.bottom - 10}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      MoveWindow(bitmap, titleInFrame.left + c.bitmapLeft, titleInFrame.top, 40, 20, FALSE);
      // Drawing recorded while the frame was shown and the bitmap moved is dropped, so that the
      // calls counted below come from one repaint. RDW_UPDATENOW makes that repaint happen before
      // RedrawWindow returns.
      platform::ClearRecordedDrawing(title);
      platform::ClearRecordedDrawing(bitmap);
      RedrawWindow(title, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      const std::vector<platform::DrawCall> calls = platform::RecordedDrawing(title);
      // One text call follows the fills. The count is asserted because the loop below indexes the
      // calls by the expected fills.
      ASSERT_EQ(calls.size(), c.fills.size() + 1);
      for (size_t i = 0; i < c.fills.size(); ++i) EXPECT_TRUE(IsWhiteFill(calls[i], c.fills[i])) << i;
      // The text has to be the last call; a fill after it would paint over it.
      const platform::DrawCall& text = calls.back();
      EXPECT_EQ(text.kind, platform::DrawCall::Kind::kText);
      EXPECT_EQ(text.text, u"Choose what to keep");
      EXPECT_TRUE(EqualRect(&text.rect, &c.text));
      EXPECT_EQ(text.format, DT_WORDBREAK);
      // The panel's own copy of the default GUI font.
      LOGFONTW drawn{};
      LOGFONTW stock{};
      ASSERT_NE(text.font, nullptr);
      EXPECT_NE(text.font, GetStockObject(DEFAULT_GUI_FONT));
      GetObjectW(text.font, sizeof(drawn), &drawn);
      GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(stock), &stock);
      EXPECT_EQ(drawn.lfHeight, stock.lfHeight);
      EXPECT_EQ(drawn.lfWeight, stock.lfWeight);
    }
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
  // The host is gone: the guide's title item no longer names its panel.
  ASSERT_NE(guide_.GetItem(CVOKDlgGuide::kHeaderTitle), nullptr);
  EXPECT_EQ(guide_.GetItem(CVOKDlgGuide::kHeaderTitle)->GetWindowObject(), nullptr);
}

TEST_F(HostGuidePanelsTest, TheHeaderShowsTheApplicationsWizardBitmapOnlyWhenItHasOne) {
  // An ID of 0 means the application has no wizard bitmap.
  for (const DWORD bitmapId : {DWORD{0}, kHeaderBitmap}) {
    SCOPED_TRACE(bitmapId);
    application_.SetWizardStepBitmapID(bitmapId);
    // A new guide for each round keeps the second from reusing anything set up with the first
    // bitmap ID.
    CVOKWindowGuide guide(FALSE, 27999030, RUNTIME_CLASS(CHostBlock), 0);
    guide.AddStep(CString(u"One"), RUNTIME_CLASS(CWizardTestStep), CVOKLookup(), -1);
    RunGuide(guide, &block_, [&](HWND frame) {
      HWND bitmap = GetDlgItem(frame, CVOKDlgGuide::kHeaderBitmap);
      const LRESULT image = SendMessageW(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0);
      // Compares presence with presence: no image for ID 0, some image for the other. Which bitmap
      // it is stays unchecked.
      EXPECT_EQ(image != 0, bitmapId != 0);
      EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
    });
  }
}

TEST_F(HostGuidePanelsTest, TheAdvertisementPanelSitsAboveTheButtonsAndThePageStillFits) {
  guide_.SetShowAdvertisement(TRUE);
  app_.SetText(CZWVOKAdvertisement::kBoldTextID, u"Keep every mailbox tidy");
  app_.SetText(CZWVOKAdvertisement::kLinkTextID, u"Read more");
  RunGuide(guide_, &block_, [&](HWND frame) {
    HWND panel = automation::FindDialog(kAdvertisementTemplate);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(GetParent(panel), frame);
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(automation::TextOf(automation::FindControl(panel, CZWVOKAdvertisement::kBoldTextControl)),
              u"Keep every mailbox tidy");
    EXPECT_EQ(automation::TextOf(automation::FindControl(panel, CZWVOKAdvertisement::kLinkControl)), u"Read more");

    RECT client{};
    GetClientRect(frame, &client);
    const RECT line = RectIn(frame, GetDlgItem(frame, CVOKDlgGuide::kBottomLine));
    const RECT placed = RectIn(frame, panel);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right, client.right);
    // The panel reaches 5 pixels below the top of the bottom line.
    EXPECT_EQ(placed.bottom, line.top + 5);

    // The page keeps its template's height above the panel.
    HWND page = automation::FindDialog(IDD_STEP_ONE);
    ASSERT_NE(page, nullptr);
    // Template sizes are in dialog units; MapDialogRect turns them into pixels with the frame's
    // font, so the checks hold whatever that font is.
    RECT pageTemplate{0, 0, 300, 140};
    MapDialogRect(frame, &pageTemplate);
    RECT panelTemplate{0, 0, 320, 30};
    MapDialogRect(frame, &panelTemplate);
    const RECT pageRect = RectIn(frame, page);
    EXPECT_GE(pageRect.bottom - pageRect.top, pageTemplate.bottom);
    // The page gives up the panel's height less 10 pixels. With the line at 400 and a panel 60
    // pixels high, the page must end at 400 - 60 + 10 = 350.
    EXPECT_EQ(pageRect.bottom, line.top - panelTemplate.bottom + 10);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
}

TEST_F(HostGuidePanelsTest, AClickOnTheAdvertisementOpensTheAddressOfWhatWasClicked) {
  guide_.SetShowAdvertisement(TRUE);
  app_.SetText(CZWVOKAdvertisement::kLinkAddressTextID, u"https://offers.example/mail");
  // The picture and the background take their addresses from these paths, while the link's address
  // is a resource text. Other paths leave the output untouched and still succeed.
  app_.SetResolver([](const CString& path, const CVOKObject*, CVOKString& out) {
    if (path == CString(u"Application.CompanyWebSite")) out = CString(u"https://company.example");
    if (path == CString(u"Application.ProductWebSite")) out = CString(u"https://product.example");
    return TRUE;
  });
  RunGuide(guide_, &block_, [&](HWND frame) {
    HWND panel = automation::FindDialog(kAdvertisementTemplate);
    ASSERT_NE(panel, nullptr);
    CVOKDlgWnd* host = CVOKDlgWnd::FromHandle(panel);
    ASSERT_NE(host, nullptr);
    CZWVOKAdvertisement& advertisement = guide_.GetAdvertisement();
    // The point is in the panel's client coordinates, which is also what WM_LBUTTONDOWN carries,
    // so the same points serve ClickAddress and the real message.
    const auto middle = [&](int id) {
      const RECT rect = RectIn(panel, GetDlgItem(panel, id));
      return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    };
    const POINT picture = middle(CZWVOKAdvertisement::kPictureControl);
    const POINT link = middle(CZWVOKAdvertisement::kLinkControl);
    EXPECT_EQ(advertisement.ClickAddress(host, picture.x, picture.y), CString(u"https://company.example"));
    EXPECT_EQ(advertisement.ClickAddress(host, link.x, link.y), CString(u"https://offers.example/mail"));
    // The corner lies on neither control, so the product's site is the fallback.
    EXPECT_EQ(advertisement.ClickAddress(host, 0, 0), CString(u"https://product.example"));
    // No program opens web pages on this machine: the click reports it.
    advertisement.ClearErrors();
    // The calls above only work out an address; this message takes the whole path from the mouse
    // button to the attempt to open it.
    SendMessageW(panel, WM_LBUTTONDOWN, 0, MAKELPARAM(picture.x, picture.y));
    EXPECT_GT(advertisement.GetErrorCount(), 0);
    EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
  });
}

TEST_F(HostGuidePanelsTest, StepPreparationGivesAStepItsBlockOrFails) {
  CHostBlock shown;
  CHostBlock own;
  // Preparation is called directly, without running the guide, so no dialog is involved in this
  // test.
  guide_.SetShownBlock(&shown);
  CVOKWindowStep* step = guide_.FindStep(CString(u"One"));
  ASSERT_NE(step, nullptr);

  // A step that shows a block keeps it.
  step->SetShownBlock(&own);
  EXPECT_TRUE(guide_.PrepareStepInfoBlock(step));
  // Both blocks are of the same class, so comparing addresses is what tells the step's own block
  // from the guide's.
  EXPECT_EQ(step->GetShownBlock(), &own);

  // Otherwise it takes the guide's block of its class.
  step->SetShownBlock(nullptr);
  EXPECT_TRUE(guide_.PrepareStepInfoBlock(step));
  EXPECT_EQ(step->GetShownBlock(), &shown);

  // A step of a class that finds no block fails on the guide.
  step->SetShownBlock(nullptr);
  // A plain CVOKInfoBlock is not a CHostBlock, so the guide now shows a block that the step cannot
  // use.
  CVOKInfoBlock other;
  guide_.SetShownBlock(&other);
  EXPECT_FALSE(guide_.PrepareStepInfoBlock(step));
  EXPECT_TRUE(guide_.HasErrorCode(16000115));
  // After the failure the step is left without a block and not with one of the wrong class.
  EXPECT_EQ(step->GetShownBlock(), nullptr);

  // A step without a class needs no block.
  guide_.ClearErrors();
  // The guide still shows the unsuitable block here, so success shows that this step does not look
  // for one.
  CVOKWindowStep* plain = guide_.AddStep(CString(u"Plain"), RUNTIME_CLASS(CVOKWindowStep), CVOKLookup(), -1);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(guide_.PrepareStepInfoBlock(plain));
  EXPECT_EQ(guide_.GetErrorCount(), 0);
}

}  // namespace
}  // namespace dialog_tests
