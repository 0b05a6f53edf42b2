// Static controls of a dialog: labels, texts on a coloured background,
// bitmap pictures, colour-filled panels with a vertical gradient, the text
// of a running task's progress or of a lookup value, a text panel, and a
// placeholder that hosts another window's dialog inside its rectangle.
#pragma once

#include <mutex>

#include "core/lock.h"
#include "dialog/controls/dlg_ctrl.h"

// Guards the table of the windows that static controls paint (each
// window's control and its previous procedure). A leaf: held only while the
// table is read or changed, never while a window procedure runs.
extern constinit CVOKLock g_staticControlSubclassesLock;

class CZZVOKWindowStatic;

// The static item's "Type" values handled by the static control.
enum VOKStaticType : DWORD {
  kVOKStaticProgressText = 1000,
  kVOKStaticColouredText = 1001,
  kVOKStaticPicture = 1002,
  kVOKStaticColourFill = 1003,
  kVOKStaticPlaceholder = 1004,
  kVOKStaticLookupText = 1005,
  kVOKStaticPanel = 1006,
};

// The gradient of a colour-fill control: 192 bands over the parent's
// height, band i coloured (200, i, i / 2). Draws on the device context in
// the control's client coordinates; `controlTop` and the parent's top and
// height are screen coordinates. Nothing is drawn when the control's top
// lies at or below the last band.
void VOKPaintColourFill(HDC dc, const RECT& client, LONG controlTop, LONG parentTop, LONG parentHeight);

class CVOKDlgCtrlStatic : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlStatic)

 public:
  CVOKDlgCtrlStatic();
  ~CVOKDlgCtrlStatic() override;

  void NotifyParent(CVOKObject* notification) override;
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  void UpdateText(HWND control, BOOL flag) override;
  void CalcLayout(HWND control, HWND dialog, INT widthChange, INT heightChange, INT sharingCount) override;
  BOOL ApplyChanges(CVOKObject* object, CVOKDlgCtrlHost* dialog) override;
  void ShowObject(CVOKObject* object, CVOKObject* second) override;
  void DestroyChildWindows() override;
  void CreateChildWindows(CVOKObject* argument) override;
  // Shows the dialog of the window whose class ID is the item's
  // "Placeholder" inside the control's rectangle.
  virtual BOOL CreatePlaceholderWindow();

  // Stores a new placeholder window class and shows it; nothing when it is
  // the current one.
  void SetPlaceholder(DWORD classId);
  // Sets the value the lookup finds from the window as the control's text.
  void ShowLookupText(const CVOKLookup& lookup);
  // Grows the parent dialog so that the placeholder dialog fits.
  void FitDialogToPlaceholder();

  CZZVOKWindowStatic* GetStaticItem() const { return m_staticItem; }
  // The placeholder dialog while it is shown; null otherwise.
  CVOKDlgCtrlHost* GetPlaceholderDialog() const { return m_placeholder; }
  // Colour-fill and coloured-text state taken from the item.
  COLORREF GetFillColour() const { return m_fillColour; }
  BOOL IsFillColourSet() const { return m_fillColourSet; }
  COLORREF GetTextBackground() const { return m_textColour; }
  BOOL IsTextColourSet() const { return m_textColourSet; }
  BOOL IsTextBold() const { return m_textBold; }
  DWORD GetBitmapNumber() const { return m_bitmapNumber; }
  HBITMAP GetBitmap() const { return m_bitmap; }
  // Draws the control's window by its Type (colour fill, coloured text,
  // picture); what the control window does on WM_PAINT.
  void Paint(HWND control, HDC dc);

 private:
  // The text panel of Type 1006: the listed controls' texts, or its own.
  void PaintPanel(HWND control);

  CZZVOKWindowStatic* m_staticItem = nullptr;
  COLORREF m_fillColour = 0;
  BOOL m_fillColourSet = FALSE;
  HBITMAP m_fillBitmap = nullptr;
  INT m_fillBitmapLeft = -1;
  INT m_fillBitmapTop = 0;
  COLORREF m_textColour = 0;
  BOOL m_textColourSet = FALSE;
  BOOL m_textBold = FALSE;
  CVOKString m_colouredText;
  DWORD m_bitmapNumber = 0;
  HBITMAP m_bitmap = nullptr;
  // The window procedure the control's window had before it was bound.
  WNDPROC m_previousProc = nullptr;
  // The placeholder dialog while it is shown; made and deleted through the
  // dialog host.
  CVOKDlgCtrlHost* m_placeholder = nullptr;
  // Whether the placeholder's template was found (its area is moved 10
  // pixels left and up).
  BOOL m_placeholderTemplate = FALSE;
};
