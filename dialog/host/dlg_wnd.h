// The dialog host: a dialog that shows one window info block. Its template
// is read from the current resource module; it owns one control object per
// template item, which moves data between its control and the shown block.
// The host turns the messages it receives into virtual operations, so the
// plain, guide and tabbed kinds change behaviour by overriding them, and it
// answers the private messages running actions and threads send the window
// that shows them (WM_VOK_THREAD_CHANGED to WM_VOK_SET_CONTROL_VALUE).
//
// Everything of a host runs on the thread that made its dialog; other
// threads reach it only through the private messages.
#pragma once

#include <map>
#include <vector>

#include "core/binary/rect.h"
#include "core/object.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "dialog/controls/dlg_ctrl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/messages.h"

class CVOKDlgGuide;
class CVOKInfoBlock;
class CVOKWindow;

class CVOKDlgWnd : public CVOKObject, public CVOKDlgCtrlHost {
  DECLARE_DYNCREATE(CVOKDlgWnd)

 public:
  // Control notifications come for control IDs up to this one.
  static constexpr UINT kLastNotifyingControlID = 28500;
  // The caption text between the product name and the dialog's own text.
  static constexpr DWORD kCaptionSeparatorTextID = 15000001;
  // Cancel's text when there is no visible OK.
  static constexpr DWORD kCloseTextID = 15000616;

  CVOKDlgWnd() : CVOKDlgWnd(0, 0, nullptr) {}
  // A host of the template, with the caption text (the template number when
  // 0) and the parent (a host, or null).
  CVOKDlgWnd(UINT templateId, DWORD captionTextId, CVOKObject* parent);
  // A host of the window's template and title, showing the window without
  // owning it.
  CVOKDlgWnd(CVOKWindow* window, CVOKObject* parent);
  ~CVOKDlgWnd() override;
  CVOKDlgWnd(const CVOKDlgWnd&) = delete;
  CVOKDlgWnd& operator=(const CVOKDlgWnd&) = delete;

  // --- Running --------------------------------------------------------------------------------
  // Runs the dialog modally: IDOK or IDCANCEL, -1 when it could not be made
  // (no template).
  virtual INT_PTR DoModal();
  // Creates the dialog modeless as a child of ParentHandle; FALSE when it
  // could not be made.
  BOOL CreateModeless();
  // Creates the dialog modeless from a copy of the template (null: the
  // resource's), with the parent window; FALSE when it could not be made.
  BOOL CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent);
  // Ends the dialog with the result (a modeless one is destroyed).
  void EndDialog(INT_PTR result);
  // Takes and dispatches every queued message of the thread while the
  // dialog has a window.
  void PumpMessages();

  // --- Virtual operations, in the order of the layer ---------------------------------------
  virtual void Init(UINT templateId, DWORD captionTextId, CVOKObject* parent);
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(VOKDataExchange* exchange);
  // The message map: answers TRUE when it handled the message (*result the
  // answer), FALSE for the dialog manager's default handling.
  virtual BOOL WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void BeforeInitDialog();
  virtual void CreateControls();
  virtual void UpdateControlTexts();
  virtual void LayoutControls();
  virtual void UpdateHelpButton();
  virtual void NotifyWindowControlChanged(UINT controlId);
  virtual void OnButtonClicked(UINT controlId);
  virtual void OnChildButtonClicked(CVOKDlgWnd* child, UINT controlId);
  virtual void OnEditChange(UINT controlId);
  virtual void OnRadioClicked(UINT controlId);
  virtual void OnCheckBoxClicked(UINT controlId);
  void OnSelectionChange(UINT controlId) override;
  void OnListBoxClicked(UINT controlId) override;
  virtual void OnListSelectionChanged(UINT listId, INT flag);
  BOOL DisplaySubBlock(UINT controlId, CVOKInfoBlock* block) override;
  virtual void OnThreadNotify(CVOKObject* thread);
  virtual void OnControlMessage(WPARAM first, LPARAM second);
  virtual void OnProgressNotify(CVOKObject* object);
  virtual void OnPageShown();
  virtual void OnSizeDelta(INT dx, INT dy);
  virtual void OnSize(UINT type, INT cx, INT cy);
  // Two hooks no message reaches by default: each leaves the message to the
  // default window processing (FALSE, the result untouched).
  virtual BOOL CallHook108(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL CallHook109(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual void OnClose();
  virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
  // TRUE when the key was taken.
  virtual BOOL OnKeyDown(UINT key);
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnSetControlValue(UINT controlId, LPARAM value);
  // TRUE while the host wants further idle calls.
  virtual BOOL OnIdle();
  void RefreshControls() override;

  // --- Operations other parts call ---------------------------------------------------------
  CVOKDlgCtrl* FindCtrl(DWORD controlId) override;
  // The block the shown window shows now; null without one.
  CVOKInfoBlock* GetInfoBlock() const;
  // The nearest host up the window parent chain; null when none.
  CVOKDlgWnd* GetParentHost() const;
  CVOKDlgGuide* GetParentGuide() const;
  // The first host up the parent chain, this one first, whose style has
  // WS_POPUP; null when none.
  CVOKDlgWnd* GetTopLevelDialog() override;
  void SetCtrlText(UINT controlId, const CString& text);
  void SetCtrlTextResource(UINT controlId, DWORD textId);
  void ShowCtrl(UINT controlId, BOOL show);
  void SetCtrlHeight(UINT controlId, INT height);
  void EnableControl(UINT controlId, BOOL enable);
  // TRUE when the control exists and the point of the dialog's client area
  // lies inside its window; FALSE for ID 0.
  BOOL IsPointInControl(UINT controlId, INT x, INT y) const;
  // Asks the shown process to stop without waiting; FALSE when the shown
  // block is no process.
  BOOL RequestStopShownProcess();
  BOOL IsShownProcessRunning();
  // Exchanges the dialog's data: save TRUE from the controls into the data,
  // FALSE from the data into the controls.
  BOOL UpdateData(BOOL save) override;
  // Appends a control object of the class (null when it cannot be made).
  CVOKDlgCtrl* AddControlOfClass(const CRuntimeClass* controlClass);
  // Sets the caption from Caption, the shown window's title and the
  // product name.
  void SetCaption();
  // With an application: gives the dialog the application's icon (its
  // number in the current resource module) as its small icon.
  void SetSmallIcon();
  // Numbers the controls whose auto-size record shares the height change.
  void AssignAutoSizeOrder();
  // Opens the file with its program and places it beside the dialog.
  BOOL OpenFileBeside(const CString& path) override;
  // Places the first top-level host up the chain and the window side by
  // side.
  void DockBeside(HWND other);
  // A placeholder page: a modeless plain dialog, a child of this dialog,
  // that shows the window and takes it over; null when it cannot be made
  // (the window stays the caller's).
  CVOKDlgCtrlHost* CreatePlaceholderDialog(CVOKWindow* window) override;
  // Closes, destroys and deletes a placeholder page and its window.
  void DestroyPlaceholderDialog(CVOKDlgCtrlHost* dialog) override;

  // --- What the controls ask of their host ----------------------------------------------------
  CVOKObject* GetHostObject() override { return this; }
  HWND GetDialogHwnd() const override { return m_hWnd; }
  INT GetCtrlCount() const override { return static_cast<INT>(m_controls.size()); }
  CVOKDlgCtrl* GetCtrlAt(INT index) const override;

  // --- Members --------------------------------------------------------------------------------
  HWND GetSafeHwnd() const { return m_hWnd; }
  CVOKWindow* GetShownWindow() const override { return m_shownWindow; }
  // Shows the window without owning it.
  void SetShownWindow(CVOKWindow* window) { m_shownWindow = window; }
  CVOKObject* GetParentObject() const { return m_parent; }
  const std::vector<CVOKDlgCtrl*>& GetControls() const { return m_controls; }
  BOOL IsNotReady() const { return m_notReady; }
  BOOL IsClosing() const { return m_closing; }
  BOOL IsEndedWithOK() const { return m_endedWithOK; }
  UINT GetTemplateID() const { return m_templateId; }
  DWORD GetCaptionTextID() const { return m_captionTextId; }
  void SetCaptionTextID(DWORD textId) { m_captionTextId = textId; }
  const CVOKString& GetCaption() const { return m_caption; }
  void SetCaptionText(const CString& caption) { m_caption = caption; }
  BOOL GetCaptionWithProduct() const { return m_captionWithProduct; }
  void SetCaptionWithProduct(BOOL with) { m_captionWithProduct = with ? TRUE : FALSE; }
  HWND GetParentHandle() const { return m_parentHandle; }
  void SetParentHandle(HWND parent) { m_parentHandle = parent; }
  DWORD GetStyle() const { return m_style; }
  DWORD GetExStyle() const { return m_exStyle; }
  RECT GetTemplateRect() const override;
  // Read by the template reader.
  void SetTemplateFrame(DWORD style, DWORD exStyle, const CVOKRect& rect);
  INT GetSharedHeightCount() const { return m_sharedHeightCount; }
  INT GetColumnCount() const override { return m_columnCount; }
  const std::map<UINT, BOOL>& GetEnableMap() const { return m_enableMap; }
  INT GetMinClientWidth() const { return m_minClientWidth; }
  INT GetMinClientHeight() const { return m_minClientHeight; }
  BOOL IsIdleWanted() const { return m_idleWanted; }
  BOOL IsChildDialog() const { return (m_style & WS_CHILD) != 0 ? TRUE : FALSE; }
  HCURSOR GetBusyCursor() const override { return m_waitCursor; }
  HCURSOR GetSavedCursor() const { return m_savedCursor; }
  void SetSavedCursor(HCURSOR cursor) { m_savedCursor = cursor; }

  // The host whose dialog is the window; null for any other window.
  static CVOKDlgWnd* FromHandle(HWND window);

 protected:
  // Removes and deletes every control, last to first.
  void DeleteControls();
  void SetClosing(BOOL closing) { m_closing = closing; }
  void SetEndedWithOK(BOOL ended) { m_endedWithOK = ended; }
  // The class library's default handling of OK and Cancel: ends the dialog.
  void OnOK() { EndDialog(IDOK); }
  void OnCancel() { EndDialog(IDCANCEL); }
  // The button routing of BN_CLICKED.
  void RouteButtonClick(UINT controlId);
  // The list selection routing of LVN_ITEMCHANGED.
  void RouteListItemChanged(const NMHDR* header, LRESULT* result);
  // Relabels Cancel as Close when there is no visible OK.
  void RelabelCancel();

 private:
  // Tells a running handler whether its host still exists: a handler may
  // end in the deletion of its own host (a guide replacing the page whose
  // button was pressed). Watches nest; the destructor clears them all.
  class AliveWatch {
   public:
    explicit AliveWatch(CVOKDlgWnd* host) : m_host(host), m_outer(host->m_watch) { host->m_watch = this; }
    ~AliveWatch() {
      if (m_alive) m_host->m_watch = m_outer;
    }
    AliveWatch(const AliveWatch&) = delete;
    AliveWatch& operator=(const AliveWatch&) = delete;
    bool IsAlive() const { return m_alive; }

   private:
    friend class CVOKDlgWnd;
    CVOKDlgWnd* m_host;
    AliveWatch* m_outer;
    bool m_alive = true;
  };

  static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // Handles the message and the idle calls after it.
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  // Forgets the window once it is destroyed.
  void Detach();

  HWND m_hWnd = nullptr;
  CVOKObject* m_parent = nullptr;
  BOOL m_notReady = TRUE;
  CVOKWindow* m_shownWindow = nullptr;
  std::vector<CVOKDlgCtrl*> m_controls;
  HCURSOR m_handCursor = nullptr;
  std::map<UINT, BOOL> m_enableMap;
  INT m_sharedHeightCount = 0;
  INT m_columnCount = 1;
  INT m_lastClientWidth = 0;
  INT m_lastClientHeight = 0;
  INT m_minClientWidth = 0;
  INT m_minClientHeight = 0;
  INT m_initialWidth = 0;
  INT m_initialHeight = 0;
  CVOKRect m_templateRect;
  UINT m_templateId = 0;
  DWORD m_captionTextId = 0;
  CVOKString m_caption;
  HWND m_parentHandle = nullptr;
  BOOL m_captionWithProduct = TRUE;
  DWORD m_style = 0;
  DWORD m_exStyle = 0;
  HCURSOR m_waitCursor = nullptr;
  HCURSOR m_savedCursor = nullptr;
  BOOL m_closing = FALSE;
  BOOL m_endedWithOK = FALSE;
  BOOL m_idleWanted = TRUE;
  BOOL m_modal = FALSE;
  INT_PTR m_result = 0;
  AliveWatch* m_watch = nullptr;
};

// Reads the template with the number from the current resource module into
// the host: its style, extended style and rectangle, and with makeControls
// one control object per item. TRUE always; a missing template changes
// nothing.
BOOL LoadDialogTemplateInto(UINT templateId, CVOKDlgWnd* host, BOOL makeControls);
