// Edit and rich-edit controls of a dialog. An edit shows its source value
// as text (texts with placeholders expanded, numbers as decimal text, any
// other value read-only as its display text), writes texts and numbers
// back, limits its length, can move the focus on after a fixed number of
// characters and runs its change rules on every change. A rich edit shows
// the formatted text of a text file block read-only.
#pragma once

#include "core/binary/binary.h"
#include "dialog/controls/dlg_ctrl.h"

class CZZVOKWindowEdit;

class CVOKDlgCtrlEdit : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlEdit)

 public:
  CVOKDlgCtrlEdit() = default;

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
  BOOL SetValue(CVOKObject* value) override;
  // The text changed: cut to "MaxCharacters" (moving the focus on when
  // reached), then the change rules with -1.
  virtual BOOL OnTextChanged(CVOKDlgCtrlHost* dialog);

  // Empties the window text.
  void ClearText();
  // What the dialog host keeps on every change: the text now and before.
  void SetCurrentText(const CString& text);
  const CVOKString& GetCurrentText() const { return m_currentText; }
  const CVOKString& GetPreviousText() const { return m_previousText; }
  CZZVOKWindowEdit* GetEditItem() const { return m_editItem; }
  // A copy of the item's "Type": 1000 shows a read-only edit black on white.
  DWORD GetEditType() const { return m_editType; }
  // The colours of a read-only or disabled edit of Type 1000: black text on
  // the shared white brush; null for other Types.
  HBRUSH OnCtlColor(HDC dc, HWND window, UINT type) override;

 private:
  CZZVOKWindowEdit* m_editItem = nullptr;
  DWORD m_editType = 0;
  CVOKString m_currentText;
  CVOKString m_previousText;
  // Set while the text is cut to "MaxCharacters".
  BOOL m_cutting = FALSE;
};

class CVOKDlgCtrlRichEdit : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlRichEdit)

 public:
  CVOKDlgCtrlRichEdit() = default;

  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  // Writes nothing: whether the window exists.
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  // Nothing: the rich edit keeps its text.
  void UpdateText(HWND control, BOOL flag) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;

  // Streams the buffer into the window as RTF; 16000115 without a window.
  BOOL LoadRtf();
  // The window's contents as plain text; 16000115 without a window.
  BOOL GetPlainText(CVOKString& out);
  void ClearText();
  // The buffer LoadRtf streams in and GetPlainText streams out into.
  CVOKBinary& GetBuffer() { return m_buffer; }
  // The stream-in callback's step: up to `requested` bytes from the read
  // position into `bytes`, their count into *given; 0.
  DWORD StreamBytesOut(BYTE* bytes, LONG requested, LONG* given);

 private:
  CVOKBinary m_buffer;
  // The read position of the stream-in callback.
  size_t m_readPosition = 0;
};
