// The guide host: shows a guide as a wizard. One frame dialog holds a header
// band, the page area and the buttons Back, Next, Finish, Cancel, Close and
// Help; each step is a child plain dialog page shown one at a time, and the
// frame sizes itself to its largest page. Next and Finish carry a page's input
// into the block first, and a step whose page cannot be written keeps its page;
// a guide cancelled ends with 16000214.
#include "dialog/host/dlg_guide.h"

#include <algorithm>

#include "dialog/host/dlg_template.h"
#include "dialog/host/host_internal.h"
#include "dialog/wizard/guide.h"
#include "dialog/wizard/process_run.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "service/app.h"
#include "infoblock/block/block_display.h"

// Drives a wizard around one replaceable page: DoModal prepares the guide's items, OnInitDialog
// shows the first step, and ShowStep then swaps m_page for each move. Going forward runs the
// page's UpdateData, then LeaveStep, then picks either the jump target LeaveStep stored or the
// next index. A move requested while a process runs is parked in m_pendingNavigation and repeated
// from OnThreadNotify once the process has ended. m_stepIndex names the step last entered, while
// GetCurrentStep reads the step from the page itself, so both must change together.
IMPLEMENT_DYNCREATE(CVOKDlgGuide, CVOKDlg)

namespace {

constexpr DWORD kCancelledCode = 16000214;

// The template rectangle of the template in pixels on the dialog.
RECT TemplatePixels(HWND dialog, UINT templateId) {
  const CVOKRect units = LoadDialogTemplateRect(templateId);
  RECT rect{units.GetLeft(), units.GetTop(), units.GetRight(), units.GetBottom()};
  // MapDialogRect scales by the font of the given dialog, so it needs a live dialog window, and
  // pages are measured in the frame's font.
  MapDialogRect(dialog, &rect);
  return rect;
}

// The rectangle of the dialog item in the client coordinates of the window.
BOOL ItemRectIn(HWND window, HWND item, RECT& rect) {
  // On FALSE the rectangle holds nothing usable. Otherwise, for a client area starting at screen
  // point (100, 200), an item at (110, 220) comes out at (10, 20).
  if (window == nullptr || item == nullptr || !GetWindowRect(item, &rect)) return FALSE;
  POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  ScreenToClient(window, &corners[0]);
  ScreenToClient(window, &corners[1]);
  rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return TRUE;
}

// The name of the user setting that hides the welcome page of the file.
CString DoNotShowSettingName(const CString& welcomeFile) { return welcomeFile + CString(u" Do Not Show"); }

}  // namespace

// --- The header title ---------------------------------------------------------------------

CVOKDlgGuideTitlePanel::~CVOKDlgGuideTitlePanel() {
  // The window is detached from this object before the font goes, because Paint selects that font.
  UnsubclassWindow();
  if (m_font != nullptr) DeleteObject(m_font);
}

void CVOKDlgGuideTitlePanel::CreateFont() {
  // The font is made once and kept until destruction. If it cannot be made, m_font stays null and
  // Paint draws with the font already in the device context.
  if (m_font != nullptr) return;
  LOGFONTW font{};
  if (GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font) == 0) return;
  m_font = CreateFontIndirectW(&font);
}

void CVOKDlgGuideTitlePanel::Paint(HDC dc) {
  HWND window = GetSafeHwnd();
  if (window == nullptr || dc == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  RECT left = client;
  // The right part starts with no width, so without a header bitmap the left part alone covers the
  // whole band.
  RECT right{client.right, client.top, client.right, client.bottom};
  HWND bitmap = m_owner != nullptr ? GetDlgItem(m_owner->GetSafeHwnd(), CVOKDlgGuide::kHeaderBitmap) : nullptr;
  RECT bitmapRect{};
  if (ItemRectIn(window, bitmap, bitmapRect)) {
    // The strip under the bitmap is left unfilled. With a client width of 400 and a bitmap from
    // 300 to 380, white goes to 0..300 and 380..400.
    left.right = std::clamp(bitmapRect.left, client.left, client.right);
    right.left = std::clamp(bitmapRect.right, client.left, client.right);
  }
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  if (left.right > left.left) FillRect(dc, &left, white);
  if (right.right > right.left) FillRect(dc, &right, white);
  DeleteObject(white);
  const int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  // The text is confined to the left part, so in that example it wraps between 10 and 290 and
  // stays clear of the bitmap.
  RECT area{left.left + 10, left.top + 20, left.right - 10, left.bottom - 10};
  HGDIOBJ previous = m_font != nullptr ? SelectObject(dc, m_font) : nullptr;
  const int previousMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_WORDBREAK);
  SetBkMode(dc, previousMode);
  if (previous != nullptr) SelectObject(dc, previous);
  // The bitmap is redrawn at once, after the band has been painted around it.
  if (bitmap != nullptr) RedrawWindow(bitmap, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// --- The guide host -----------------------------------------------------------------------

CVOKDlgGuide::CVOKDlgGuide(CVOKObject* parent) : CVOKDlg(kFrameTemplate, 0, parent) {}

CVOKDlgGuide::~CVOKDlgGuide() {
  m_titlePanel.UnsubclassWindow();
  // The guide window keeps its items: the title's must not point at this
  // host's panel once it is gone.
  if (CVOKWindowGuide* guide = GetGuideWindow()) {
    CZZVOKWindowItem* title = guide->GetItem(kHeaderTitle);
    if (title != nullptr && title->GetWindowObject() == &m_titlePanel) title->SetWindowObject(nullptr);
  }
  // The page and the advertisement panel were both created with this host as their parent, so they
  // are deleted before the base class is torn down.
  ClosePage();
  ClosePageOf(m_advertisementPanel);
}

void CVOKDlgGuide::ClosePage() { ClosePageOf(m_page); }

CVOKWindowGuide* CVOKDlgGuide::GetGuideWindow() const { return DYNAMIC_DOWNCAST(CVOKWindowGuide, GetShownWindow()); }

CVOKWindowStep* CVOKDlgGuide::GetCurrentStep() const {
  // The step comes from the page and not from m_stepIndex, so there is none while no page exists.
  return m_page != nullptr ? DYNAMIC_DOWNCAST(CVOKWindowStep, m_page->GetShownWindow()) : nullptr;
}

INT CVOKDlgGuide::NextStepIndex(INT from, BOOL /*flag*/) const {
  CVOKWindowGuide* guide = GetGuideWindow();
  // Passing -1 asks for the first step. Callers read a result at or above the step count as being
  // past the last step, and a negative one as no step.
  return guide != nullptr ? guide->GetNextStep(from) : -1;
}

INT CVOKDlgGuide::PreviousStepIndex(INT from, BOOL /*flag*/) const {
  CVOKWindowGuide* guide = GetGuideWindow();
  return guide != nullptr ? guide->GetPreviousStep(from) : -1;
}

BOOL CVOKDlgGuide::IsLastStep() const {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return TRUE;
  return NextStepIndex(m_stepIndex, FALSE) >= guide->GetStepCount() ? TRUE : FALSE;
}

CVOKDlgCtrl* CVOKDlgGuide::FindCtrl(DWORD controlId) {
  // The frame is searched first, so an ID used by both the frame and the page resolves to the
  // frame's control.
  if (CVOKDlgCtrl* control = CVOKDlg::FindCtrl(controlId)) return control;
  return m_page != nullptr ? m_page->FindCtrl(controlId) : nullptr;
}

// --- Running ----------------------------------------------------------------------------------

INT_PTR CVOKDlgGuide::DoModal() {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return -1;
  // This runs before the dialog exists, so a suppressed welcome step is already gone when
  // OnInitDialog asks for the first step.
  SuppressWelcome();
  m_titlePanel.CreateFont();
  // The guide's item now points at a member of this host; the destructor takes the pointer back
  // because the guide can outlive the host.
  guide->SetItemWindowObject(kHeaderTitle, &m_titlePanel);
  guide->SetCtrlAutoSize(kBottomLine, TRUE, FALSE, FALSE, TRUE);
  guide->SetCtrlAutoSize(kHeaderTitle, FALSE, FALSE, FALSE, TRUE);
  if (CVOKApp* application = GetApp(); application != nullptr && application->GetWizardStepBitmapID() != 0) {
    guide->AddItemBitmap(kHeaderBitmap, application->GetWizardStepBitmapID());
  }
  guide->SetCtrlAutoSize(kHeaderBitmap, FALSE, TRUE, FALSE, FALSE);
  SetCaptionTextID(guide->GetTitleTextID());
  return CVOKDlg::DoModal();
}

BOOL CVOKDlgGuide::OnInitDialog() {
  if (CVOKWindowGuide* guide = GetGuideWindow()) SetCaptionTextID(guide->GetTitleTextID());
  CVOKDlg::OnInitDialog();
  if (CVOKWindowGuide* guide = GetGuideWindow(); guide != nullptr && guide->IsShowAdvertisement()) {
    // The panel is made before the first step is shown, since ShowStep ends by refreshing the
    // panel's texts.
    CreateAdvertisementPanel();
  }
  ShowWindow(GetSafeHwnd(), SW_SHOW);
  const INT first = NextStepIndex(-1, FALSE);
  if (first < 0) return FALSE;
  ShowStep(first, FALSE);
  return TRUE;
}

void CVOKDlgGuide::CreateControls() {
  // The line heights are set before the base class creates the controls.
  SetCtrlHeight(kBottomLine, 8);
  SetCtrlHeight(kHeaderLine, 8);
  CVOKDlg::CreateControls();
}

void CVOKDlgGuide::SuppressWelcome() {
  CVOKWindowGuide* guide = GetGuideWindow();
  CVOKApp* application = GetApp();
  if (guide == nullptr || application == nullptr || guide->GetWelcomeFile().IsEmpty()) return;
  mBOOL doNotShow;
  // The setting is named after the welcome file, so "intro.htm" gives "intro.htm Do Not Show", the
  // name LeaveStep writes. A setting that cannot be read counts as not set, and the welcome page
  // stays.
  if (!application->ReadUserSetting(DoNotShowSettingName(guide->GetWelcomeFile().GetCString()), &doNotShow) ||
      !doNotShow.GetValue()) {
    return;
  }
  guide->SetWelcomeFile(CString());
  guide->RemoveStep(CString(u"Welcome"));
}

void CVOKDlgGuide::CreateAdvertisementPanel() {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr || !guide->IsShowAdvertisement() || m_advertisementPanel != nullptr) return;
  CZWVOKAdvertisement& advertisement = guide->GetAdvertisement();
  m_advertisementPanel = new CVOKDlg(advertisement.GetTemplateID(), 0, this);
  m_advertisementPanel->SetShownWindow(&advertisement);
  // The panel's data is read before its window is created.
  advertisement.ReadListedConfigsWorking(nullptr, this);
  if (!m_advertisementPanel->CreateModeless() || m_advertisementPanel->GetSafeHwnd() == nullptr) {
    // A panel that cannot be created is dropped and m_advertisementPanel becomes null again; the
    // guide carries on without it.
    ClosePageOf(m_advertisementPanel);
    return;
  }
  HWND panel = m_advertisementPanel->GetSafeHwnd();
  RECT client{};
  GetClientRect(GetSafeHwnd(), &client);
  RECT line{};
  const LONG lineTop = ItemRectIn(GetSafeHwnd(), GetDlgItem(GetSafeHwnd(), kBottomLine), line) ? line.top : 0;
  RECT own{};
  GetClientRect(panel, &own);
  // The panel's lower edge lies 5 pixels below the top of the bottom line. With the line at 400
  // and a panel 60 high, it spans 345 to 405 across the full client width.
  const LONG bottom = lineTop + 5;
  const LONG height = own.bottom - own.top;
  MoveWindow(panel, 0, bottom - height, client.right, height, TRUE);
  ShowWindow(panel, SW_SHOW);
  m_advertisementPanel->OnPageShown();
}

INT CVOKDlgGuide::AdvertisementHeight() const {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return kDefaultAdvertisementHeight;
  // The height comes from the template and not from the panel's window, so the layout can reserve
  // the room before the panel exists.
  const RECT pixels = TemplatePixels(GetSafeHwnd(), guide->GetAdvertisement().GetTemplateID());
  return pixels.bottom - pixels.top;
}

// --- Steps ------------------------------------------------------------------------------------

void CVOKDlgGuide::RemoveStepsNamed(INT from, const CString& name) {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return;
  CVOKWindowGuideSteps& steps = guide->GetSteps();
  // The loop runs downwards so that a removal does not shift the steps still to be visited: with 6
  // steps and from = 3 it visits 5, 4 and 3. The step at `from` is included.
  for (INT i = steps.GetSubBlockCountDirect() - 1; i >= from && i >= 0; --i) {
    CVOKInfoBlock* step = steps.GetSubBlockAt(i);
    if (step == nullptr) continue;
    const CString& stepName = step->GetName().GetCString();
    if (stepName == name || VOKIsSameName(stepName, name)) steps.RemoveSubBlockAt(i);
  }
}

void CVOKDlgGuide::ShowStep(INT index, BOOL backward) {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return;
  CVOKWindowStep* step = guide->GetStepAt(index);
  if (step == nullptr) return;
  // A back marker is never shown as a page. Reached backwards, it removes the later steps that
  // bear its name and passes on to the step before it; reached forwards, it leaves the current
  // page in place.
  if (step->IsBackMarker()) {
    if (backward) {
      RemoveStepsNamed(index + 1, step->GetName().GetCString());
      const INT previous = PreviousStepIndex(index, TRUE);
      // A marker with no step before it ends the walk back here.
      if (previous >= 0 && previous != index) ShowStep(previous, TRUE);
    }
    return;
  }
  // A step without a template is turned away before any state changes, so the present page and
  // index stay valid.
  if (step->GetTemplateID() == 0) return;
  m_stepIndex = index;
  ClosePage();
  m_page = new CVOKDlg(step->GetTemplateID(), 0, this);
  m_page->SetShownWindow(step);
  // The step's data is prepared before the page's window is created. On failure the walk falls
  // back to the previous step, and with none left the frame is closed.
  if (!EnterStep()) {
    const INT previous = PreviousStepIndex(index, TRUE);
    if (previous >= 0 && previous != index) {
      ShowStep(previous, TRUE);
    } else {
      // The close is posted and not sent, so it is handled only after ShowStep and its callers
      // have returned.
      PostMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
    return;
  }
  // An empty rectangle keeps the template's own size; the page is then moved into the page area
  // while still hidden, and shown once header and buttons are set.
  m_page->CreateAsPage(CVOKRect());
  const RECT area = GetPageRect();
  if (m_page->GetSafeHwnd() != nullptr) {
    MoveWindow(m_page->GetSafeHwnd(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
  const BOOL header = step->IsNoHeader() ? FALSE : TRUE;
  if (header) SetCtrlTextResource(kHeaderTitle, step->GetTitleTextID());
  ShowCtrl(kHeaderBitmap, header);
  ShowCtrl(kHeaderTitle, header);
  ShowCtrl(kHeaderLine, header);
  ShowCtrl(kFrame, FALSE);
  UpdateNavigation();
  if (m_page->GetSafeHwnd() != nullptr) ShowWindow(m_page->GetSafeHwnd(), SW_SHOW);
  // This must follow UpdateNavigation, which decides which button is enabled. Focus goes to Next
  // if it can be pressed, otherwise to Finish, and stays on the frame when neither can.
  if (step->IsKindOf(RUNTIME_CLASS(CZWGVOKText)) || step->IsFocusNext()) {
    SetFocus(GetSafeHwnd());
    HWND next = GetDlgItem(GetSafeHwnd(), CVOKWindowGuide::kNext);
    HWND finish = GetDlgItem(GetSafeHwnd(), CVOKWindowGuide::kFinish);
    if (next != nullptr && IsWindowEnabled(next)) {
      SetFocus(next);
    } else if (finish != nullptr && IsWindowEnabled(finish)) {
      SetFocus(finish);
    }
  }
  m_page->OnPageShown();
  if (m_advertisementPanel != nullptr) {
    if (auto* advertisement = DYNAMIC_DOWNCAST(CZWVOKAdvertisement, m_advertisementPanel->GetShownWindow())) {
      advertisement->RefreshTexts(m_advertisementPanel);
    }
  }
}

BOOL CVOKDlgGuide::EnterStep() {
  CVOKWindowGuide* guide = GetGuideWindow();
  CVOKWindowStep* step = GetCurrentStep();
  if (m_page == nullptr || step == nullptr || guide == nullptr) return FALSE;
  // A preparation that failed with the cancelled code does not stop the step; any other failure is
  // shown and refuses entry.
  if (!guide->PrepareStepInfoBlock(step) && !guide->HasErrorCode(kCancelledCode)) {
    VOKShowErrorsUnlessCancelled(guide);
    return FALSE;
  }
  if (auto* welcome = DYNAMIC_DOWNCAST(CZWGVOKWelcome, step)) {
    welcome->SetPageFile(guide->GetWelcomeFile().GetCString());
    if (!guide->IsOfferDoNotShow()) welcome->HideDoNotShow();
  }
  // The page has no window at this point, so the frame is passed as the dialog.
  return step->ReadListedConfigsWorking(m_page->GetInfoBlock(), this);
}

BOOL CVOKDlgGuide::LeaveStep(UINT /*pageTemplate*/) {
  CVOKWindowGuide* guide = GetGuideWindow();
  CVOKWindowStep* step = GetCurrentStep();
  if (m_page == nullptr || step == nullptr || guide == nullptr) return FALSE;
  // A welcome page writes nothing but the user's choice not to see it again.
  if (step->GetClassID() == CZWGVOKWelcome::kClassID) {
    if (CVOKApp* application = GetApp()) {
      const mBOOL doNotShow(guide->IsDoNotShowWelcome());
      application->WriteUserSetting(DoNotShowSettingName(guide->GetWelcomeFile().GetCString()), &doNotShow);
    }
    return TRUE;
  }
  // The order matters: the configurations are written first, the guide then checks the step with
  // that data in place, and a jump is resolved only when both have succeeded.
  if (!step->WriteListedConfigsWorking(m_page->GetInfoBlock(), m_page)) {
    VOKShowErrorsUnlessCancelled(step);
    return FALSE;
  }
  if (!guide->CheckStepAvailable(step, m_page)) {
    VOKShowErrorsUnlessCancelled(guide);
    return FALSE;
  }
  CVOKLookup& jump = step->GetNextStepLookup();
  if (!jump.IsEmpty()) {
    // The target is kept for GoNext and the lookup emptied, so a jump serves one departure only. A
    // lookup that finds no step leaves null, and GoNext then takes the usual next step.
    m_jumpTarget = DYNAMIC_DOWNCAST(CVOKWindowStep, VOKFindByLookup(&guide->GetSteps(), jump, TRUE));
    jump.Assign(CVOKLookup());
  }
  return TRUE;
}

BOOL CVOKDlgGuide::LeavePage() {
  // Having no page counts as having left it, so Finish can proceed without one.
  if (m_page == nullptr) return TRUE;
  // A text the page refuses (it said why) keeps the page.
  if (!m_page->UpdateData(TRUE)) return FALSE;
  return LeaveStep(m_page->GetTemplateID());
}

void CVOKDlgGuide::GoNext() {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return;
  // Without a page there is nothing to leave, and the step at the present index is shown again.
  INT target = m_stepIndex;
  if (m_page != nullptr) {
    if (!m_page->UpdateData(TRUE)) return;
    if (!LeaveStep(m_page->GetTemplateID())) return;
    // The index is tested again because leaving a step can run code that changes the list of
    // steps.
    if (m_stepIndex < 0 || m_stepIndex >= guide->GetStepCount()) return;
    target = -1;
    if (m_jumpTarget != nullptr) {
      CVOKWindowGuideSteps& steps = guide->GetSteps();
      for (INT i = 0; i < steps.GetSubBlockCountDirect(); ++i) {
        // The target is only compared by address. If it is no longer among the steps, the index
        // stays -1 and the guide does not move.
        if (steps.GetSubBlockAt(i) == m_jumpTarget) target = i;
      }
      m_jumpTarget = nullptr;
    } else {
      target = NextStepIndex(m_stepIndex, TRUE);
    }
    if (target < 0) return;
  }
  // A target equal to the step count means the end: index 5 among 5 steps presses Finish instead
  // of showing a page.
  if (target < guide->GetStepCount()) {
    ShowStep(target, FALSE);
  } else {
    OnButtonClicked(CVOKWindowGuide::kFinish);
  }
}

void CVOKDlgGuide::GoBack() {
  if (!ConfirmNavigation(1) || m_page == nullptr) return;
  // The result is ignored, so input the page refuses does not prevent going back. LeaveStep is not
  // called either, so the step's configurations are not written.
  m_page->UpdateData(TRUE);
  const INT previous = PreviousStepIndex(m_stepIndex, TRUE);
  // With no earlier step the guide shows step 0. The backward flag lets ShowStep act on back
  // markers along the way.
  ShowStep(previous < 0 ? 0 : previous, TRUE);
}

void CVOKDlgGuide::OnButtonClicked(UINT controlId) {
  switch (controlId) {
    case CVOKWindowGuide::kFinish:
      // The page is left first, which carries its input into the block, and only then are the
      // frame's controls and the guide's own configurations written. A failure in either keeps the
      // dialog open.
      if (LeavePage() && ValidateAndWrite()) {
        SetClosing(TRUE);
        SetEndedWithOK(TRUE);
        OnClose();
        OnOK();
      }
      return;
    case CVOKWindowGuide::kCancel:
      // FALSE can also mean that a running process was asked to stop; OnThreadNotify then presses
      // this button again.
      if (CanCancel()) {
        SetClosing(TRUE);
        OnClose();
        OnCancel();
      }
      return;
    case CVOKWindowGuide::kNext: GoNext(); return;
    case CVOKWindowGuide::kBack: GoBack(); return;
    case CVOKWindowGuide::kClose: {
      CVOKWindowGuide* guide = GetGuideWindow();
      const BOOL welcomeFirst =
          (guide != nullptr && DYNAMIC_DOWNCAST(CZWGVOKWelcome, guide->GetStepAt(0)) != nullptr) ? TRUE : FALSE;
      // Close returns to the first step after a leading welcome page, then brings back the buttons
      // that UpdateNavigation hid for a process-run step.
      ShowStep(welcomeFirst ? 1 : 0, FALSE);
      ShowCtrl(CVOKWindowGuide::kBack, TRUE);
      ShowCtrl(CVOKWindowGuide::kNext, TRUE);
      ShowCtrl(CVOKWindowGuide::kCancel, TRUE);
      ShowCtrl(CVOKWindowGuide::kClose, FALSE);
      return;
    }
    default: CVOKDlg::OnButtonClicked(controlId); return;
  }
}

void CVOKDlgGuide::OnChildButtonClicked(CVOKDlgWnd* child, UINT controlId) {
  // The comparison with m_page keeps buttons of the advertisement panel out. Both OK and Cancel of
  // the page move the guide forward.
  if (child == m_page && m_page != nullptr && (controlId == IDOK || controlId == IDCANCEL)) GoNext();
}

BOOL CVOKDlgGuide::CanCancel() { return ConfirmNavigation(2); }

BOOL CVOKDlgGuide::ConfirmNavigation(INT kind) {
  // With no process running, the move is allowed at once. Otherwise the answer is FALSE even after
  // the user agrees, because the move has to wait for the process to stop.
  if (m_page == nullptr || !m_page->IsShownProcessRunning()) return TRUE;
  CVOKString question;
  CVOKWindow* pageWindow = m_page->GetShownWindow();
  // The user is asked only if a question text is found for the page's window; without one the
  // process is stopped without asking.
  if (question.LoadResourceText(kStopQuestionTextID, pageWindow, FALSE) && !question.IsEmpty() &&
      pageWindow != nullptr) {
    if (VOKShowMessageBox(question.GetCString(), MB_YESNO | MB_ICONEXCLAMATION, this) != IDYES) return FALSE;
  }
  // The frame takes no input until the process has ended; OnThreadNotify enables it again and
  // restores the cursor saved here.
  EnableWindow(GetSafeHwnd(), FALSE);
  SetSavedCursor(GetCursor());
  if (GetBusyCursor() != nullptr) SetCursor(GetBusyCursor());
  m_page->RequestStopShownProcess();
  // Kind 1 stands for Back and 2 for Cancel; 0 means that nothing is waiting.
  m_pendingNavigation = kind;
  return FALSE;
}

void CVOKDlgGuide::OnThreadNotify(CVOKObject* /*thread*/) {
  if (auto* run = DYNAMIC_DOWNCAST(CZWGVOKProcessRun, GetCurrentStep())) run->ShowEndedRunErrors();
  if (m_pendingNavigation == 0) return;
  // A notification that arrives while the process still runs leaves the move pending for a later
  // one.
  if (m_page != nullptr && m_page->IsShownProcessRunning()) return;
  EnableWindow(GetSafeHwnd(), TRUE);
  if (GetSavedCursor() != nullptr) SetCursor(GetSavedCursor());
  const INT kind = m_pendingNavigation;
  // The pending move is cleared before the button is pressed, since the press goes through
  // ConfirmNavigation again and may store a new one.
  m_pendingNavigation = 0;
  OnButtonClicked(kind == 1 ? CVOKWindowGuide::kBack : CVOKWindowGuide::kCancel);
}

// --- Navigation -------------------------------------------------------------------------------

void CVOKDlgGuide::RefreshControls() {
  // The base class refreshes first, so the navigation rules have the last word on the buttons.
  CVOKDlg::RefreshControls();
  UpdateNavigation();
}

BOOL CVOKDlgGuide::CheckNextDependencies(UINT buttonId) {
  CVOKWindowStep* step = GetCurrentStep();
  if (m_page == nullptr || step == nullptr) return FALSE;
  CVOKArrayWindowDependsOn& records = step->GetDependsOn();
  for (INT i = 0; i < records.GetCount(); ++i) {
    CZZVOKWindowDependsOn* record = records.GetObject(i);
    // Only records naming this button count, and all of them must hold. A step with no such record
    // leaves the button available, while a source control that is not found counts as unmet.
    if (record == nullptr || record->GetDependent() != buttonId) continue;
    CVOKDlgCtrl* source = m_page->FindCtrl(record->GetSource());
    if (source == nullptr || !source->IsValueSet(record)) return FALSE;
  }
  return TRUE;
}

void CVOKDlgGuide::UpdateNavigation() {
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr || GetSafeHwnd() == nullptr) return;
  CVOKWindowStep* step = GetCurrentStep();
  const BOOL processRun = (step != nullptr && step->IsKindOf(RUNTIME_CLASS(CZWGVOKProcessRun))) ? TRUE : FALSE;
  // The guide can replace Back, Next and Cancel with Close on a process-run step; the buttons come
  // back through the Close handler in OnButtonClicked.
  if (processRun && guide->IsProcessRunHidesNavigation()) {
    ShowCtrl(CVOKWindowGuide::kBack, FALSE);
    ShowCtrl(CVOKWindowGuide::kNext, FALSE);
    ShowCtrl(CVOKWindowGuide::kCancel, FALSE);
    ShowCtrl(CVOKWindowGuide::kClose, TRUE);
  }
  if (m_page != nullptr && m_page->IsShownProcessRunning()) {
    for (UINT id : {CVOKWindowGuide::kBack, CVOKWindowGuide::kNext, CVOKWindowGuide::kFinish, CVOKWindowGuide::kCancel,
                    CVOKWindowGuide::kClose}) {
      EnableControl(id, FALSE);
    }
  } else {
    // On a process-run step Cancel stays disabled even after the process has ended.
    EnableControl(CVOKWindowGuide::kCancel, processRun ? FALSE : TRUE);
    EnableControl(CVOKWindowGuide::kClose, TRUE);
    EnableControl(CVOKWindowGuide::kBack, PreviousStepIndex(m_stepIndex, FALSE) >= 0 ? TRUE : FALSE);
    const BOOL nextAvailable = NextStepIndex(m_stepIndex, FALSE) < guide->GetStepCount() ? TRUE : FALSE;
    EnableControl(CVOKWindowGuide::kNext,
                  (nextAvailable && CheckNextDependencies(CVOKWindowGuide::kNext)) ? TRUE : FALSE);
    CVOKInfoBlock* block = guide->GetShownBlock();
    // A block that is not transient can be finished from any step, unless the guide is set to
    // welcome existing blocks or to finish at the last step only.
    const BOOL editsExisting = (!guide->IsWelcomeForExisting() && !guide->IsFinishAtLastStepOnly() &&
                                block != nullptr && !block->IsTransient())
                                   ? TRUE
                                   : FALSE;
    // One reason is enough: no further step, an existing block being edited, or a step that allows
    // finishing itself.
    const BOOL finish =
        (!nextAvailable || editsExisting || (step != nullptr && step->IsFinishAllowed())) ? TRUE : FALSE;
    EnableControl(CVOKWindowGuide::kFinish, finish);
  }
  const BOOL help = (step != nullptr && step->HasHelpFile()) ? TRUE : FALSE;
  ShowCtrl(CVOKWindowGuide::kHelp, help);
}

void CVOKDlgGuide::ShowHelp() {
  // Help is passed to the page, so the step's help file is opened and not the guide's;
  // UpdateNavigation shows the button only when the step has one.
  if (m_page != nullptr) m_page->ShowHelp();
}

// --- Layout -----------------------------------------------------------------------------------

RECT CVOKDlgGuide::GetPageRect() const {
  RECT client{};
  GetClientRect(GetSafeHwnd(), &client);
  // Top and bottom start at 0 and are moved by whichever of the two lines exists. A step without a
  // header keeps its top at 0 and so covers the header band.
  RECT area{0, 0, client.right, 0};
  CVOKWindowStep* step = GetCurrentStep();
  if (step != nullptr && step->IsKindOf(RUNTIME_CLASS(CZWGVOKWelcome))) area.right += 5;
  HWND headerLine = GetDlgItem(GetSafeHwnd(), kHeaderLine);
  if (headerLine != nullptr && (step == nullptr || !step->IsNoHeader())) {
    RECT line{};
    GetWindowRect(headerLine, &line);
    POINT corner{line.right, line.bottom};
    ScreenToClient(GetSafeHwnd(), &corner);
    area.top = corner.y + 5;
  }
  HWND bottomLine = GetDlgItem(GetSafeHwnd(), kBottomLine);
  if (bottomLine != nullptr) {
    RECT line{};
    GetWindowRect(bottomLine, &line);
    POINT corner{line.left, line.top};
    ScreenToClient(GetSafeHwnd(), &corner);
    area.bottom = corner.y;
  }
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide != nullptr && guide->IsShowAdvertisement()) {
    // With the bottom line at 400 and a panel 70 high the page ends at 340; without a panel it
    // ends at 405.
    area.bottom += 10 - AdvertisementHeight();
  } else {
    area.bottom += 5;
  }
  return area;
}

void CVOKDlgGuide::MeasurePages(LONG& width, LONG& height) const {
  width = 0;
  height = 0;
  CVOKWindowGuide* guide = GetGuideWindow();
  if (guide == nullptr) return;
  for (INT i = 0; i < guide->GetStepCount(); ++i) {
    CVOKWindowStep* step = guide->GetStepAt(i);
    // Steps not yet visited are measured too, so the frame need not grow later. Width and height
    // are maximised separately and may come from different pages.
    if (step == nullptr || step->GetTemplateID() == 0) continue;
    const RECT pixels = TemplatePixels(GetSafeHwnd(), step->GetTemplateID());
    width = std::max(width, pixels.right - pixels.left);
    height = std::max(height, pixels.bottom - pixels.top);
  }
}

void CVOKDlgGuide::LayoutControls() {
  if (GetGuideWindow() == nullptr) return;
  LONG widest = 0;
  LONG tallest = 0;
  MeasurePages(widest, tallest);
  // The page area already leaves the advertisement panel's room, so the
  // frame grows by what the largest page needs beyond it.
  tallest += 5;
  const RECT area = GetPageRect();
  // A page needing 500 pixels in an area of 460 gives 40 extra. A negative difference is ignored
  // below, so the frame only grows, and its top left corner stays where it is.
  const LONG extraWidth = widest - (area.right - area.left);
  const LONG extraHeight = tallest - (area.bottom - area.top);
  RECT frame{};
  GetWindowRect(GetSafeHwnd(), &frame);
  if (extraWidth > 0) frame.right += extraWidth;
  if (extraHeight > 0) frame.bottom += extraHeight;
  MoveWindow(GetSafeHwnd(), frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
}

void CVOKDlgGuide::OnSizeDelta(INT dx, INT dy) {
  CVOKDlg::OnSizeDelta(dx, dy);
  if (m_page != nullptr && m_page->GetSafeHwnd() != nullptr) {
    // The page area is worked out after the base class has handled the size change, because it is
    // measured from where the header and bottom lines now stand.
    const RECT area = GetPageRect();
    MoveWindow(m_page->GetSafeHwnd(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
  }
}
