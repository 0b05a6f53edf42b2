// The guide host: shows a guide as a wizard. One frame dialog holds a header
// band, the page area, the buttons Back, Next, Finish, Cancel, Close and
// Help; each step of the guide is shown as a child plain dialog page inside
// it, one at a time. The frame sizes itself to its largest page.
#pragma once

#include "dialog/host/dlg.h"
#include "dialog/host/static_wnd.h"

class CVOKDlgGuide;
class CVOKWindowGuide;
class CVOKWindowStep;

// The header title (18018) of a guide: white beside the header bitmap
// (18015), the step's title word-wrapped in its own font.
class CVOKDlgGuideTitlePanel : public CVOKDlgStaticWnd {
 public:
  explicit CVOKDlgGuideTitlePanel(CVOKDlgGuide* owner) : m_owner(owner) {}
  ~CVOKDlgGuideTitlePanel() override;

  // Paints the panel when its window asks for it.
  void DrawItem(HDC dc) override { Paint(dc); }
  // Fills the parts left and right of the header bitmap white, draws the
  // window text in the left part (10 in from the left and right, 20 from
  // the top, 10 from the bottom), then redraws the bitmap at once.
  virtual void Paint(HDC dc);
  // The panel's font: a copy of the default GUI font.
  virtual void CreateFont();
  HFONT GetFont() const { return m_font; }

 private:
  CVOKDlgGuide* m_owner;
  HFONT m_font = nullptr;
};

class CVOKDlgGuide : public CVOKDlg {
  DECLARE_DYNCREATE(CVOKDlgGuide)

 public:
  // The frame's template and controls.
  static constexpr UINT kFrameTemplate = 18013;
  static constexpr UINT kFrame = 18014;
  static constexpr UINT kHeaderBitmap = 18015;
  static constexpr UINT kBottomLine = 18016;
  static constexpr UINT kHeaderLine = 18017;
  static constexpr UINT kHeaderTitle = 18018;
  // The advertisement panel's height without a guide window.
  static constexpr INT kDefaultAdvertisementHeight = 100;
  // The question asked before a running process is stopped.
  static constexpr DWORD kStopQuestionTextID = 15000215;

  CVOKDlgGuide() : CVOKDlgGuide(nullptr) {}
  explicit CVOKDlgGuide(CVOKObject* parent);
  ~CVOKDlgGuide() override;

  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void CreateControls() override;
  void LayoutControls() override;
  void OnButtonClicked(UINT controlId) override;
  void OnChildButtonClicked(CVOKDlgWnd* child, UINT controlId) override;
  void OnThreadNotify(CVOKObject* thread) override;
  void OnSizeDelta(INT dx, INT dy) override;
  void RefreshControls() override;
  BOOL CanCancel() override;
  void ShowHelp() override;
  // Searches the frame's controls, then the current page's.
  CVOKDlgCtrl* FindCtrl(DWORD controlId) override;

  // The welcome step goes when the user asked not to see it again.
  virtual void SuppressWelcome();
  virtual BOOL LeavePage();
  virtual BOOL LeaveStep(UINT pageTemplate);
  virtual BOOL EnterStep();
  // Shows the guide's advertisement window in a panel above the buttons
  // when the guide asks for it ("ADDS") and none is shown yet.
  virtual void CreateAdvertisementPanel();

  CVOKWindowGuide* GetGuideWindow() const;
  CVOKWindowStep* GetCurrentStep() const;
  CVOKDlg* GetPage() const { return m_page; }
  CVOKDlgGuideTitlePanel& GetTitlePanel() { return m_titlePanel; }
  CVOKDlg* GetAdvertisementPanel() const { return m_advertisementPanel; }
  // The height in pixels of the advertisement window's template.
  INT AdvertisementHeight() const;
  INT GetStepIndex() const { return m_stepIndex; }
  INT GetPendingNavigation() const { return m_pendingNavigation; }
  BOOL IsLastStep() const;
  INT NextStepIndex(INT from, BOOL flag) const;
  INT PreviousStepIndex(INT from, BOOL flag) const;

  // Shows the step at the index as the page (see the class comment).
  void ShowStep(INT index, BOOL backward);
  void GoNext();
  void GoBack();
  // TRUE when the move may happen now; FALSE when the page's process runs
  // and was asked to stop (the move then waits for it), or the user declined.
  BOOL ConfirmNavigation(INT kind);
  // Shows, hides, enables and disables the navigation buttons for the page.
  void UpdateNavigation();
  BOOL CheckNextDependencies(UINT buttonId);
  // The page area in the frame's client coordinates.
  RECT GetPageRect() const;
  // The largest width and height in pixels on the frame of the templates of
  // the steps that have one; 0 and 0 without a guide window or templates.
  void MeasurePages(LONG& width, LONG& height) const;
  // Removes every step from the index on whose name is the name.
  void RemoveStepsNamed(INT from, const CString& name);

 private:
  void ClosePage();

  CVOKDlgGuideTitlePanel m_titlePanel{this};
  CVOKDlg* m_page = nullptr;
  INT m_stepIndex = 0;
  INT m_pendingNavigation = 0;
  CVOKWindowStep* m_jumpTarget = nullptr;
  CVOKDlg* m_advertisementPanel = nullptr;
};
