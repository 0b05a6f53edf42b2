// The list box of a dialog, by its item's "Type": the strings of its source
// value (saved back into it), the objects a running process reports (1000),
// a formatted view of its source block (1002) or the tail of the text file
// that is its source block (1004). An owner-drawn box draws each line as up
// to three parts, the middle one an underlined link that opens the line's
// object when clicked.
#pragma once

#include <vector>

#include "core/containers/array_ptr.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/lists/control_window.h"
#include "dialog/controls/lists/hot_track.h"
#include "platform/ui/listbox.h"
#include "platform/ui/messages.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"
#include "system/resources/resource_format.h"

class CVOKDlgCtrlListBox;
class CZZVOKWindowListBox;

// The list box's window: the hover tracker, the pixel width of each line,
// and the drawing of owner-drawn lines.
class CVOKDlgCtrlListBoxWnd : public CVOKDlgCtrlWindow {
 public:
  explicit CVOKDlgCtrlListBoxWnd(CVOKDlgCtrlListBox* owner);
  ~CVOKDlgCtrlListBoxWnd() override;

  CVOKDlgCtrlHotTrack& GetHotTrack() { return m_hotTrack; }
  std::vector<INT>& GetLineWidths() { return m_widths; }
  // Sends LB_SETHORIZONTALEXTENT: the widest line plus 20 pixels.
  void UpdateExtent();
  // Draws one line of an owner-drawn box (the dialog hands WM_DRAWITEM on).
  virtual void DrawItem(const DRAWITEMSTRUCT* item);
  // Every pair of lines compares equal.
  virtual INT CompareItem(LPARAM first, LPARAM second);

 protected:
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  virtual void OnMouseMove(UINT flags, POINT point);
  virtual BOOL OnLButtonDown(UINT flags, POINT point, LRESULT& result);

 private:
  CVOKDlgCtrlListBox* m_owner;
  CVOKDlgCtrlHotTrack m_hotTrack;
  std::vector<INT> m_widths;
  // The fonts of the plain parts and of the link part.
  HFONT m_plainFont = nullptr;
  HFONT m_linkFont = nullptr;
};

class CVOKDlgCtrlListBox : public CVOKDlgCtrl {
  DECLARE_DYNCREATE(CVOKDlgCtrlListBox)

 public:
  // The item types of a process display, a formatted view and a file tail.
  static constexpr DWORD kTypeProcess = 1000;
  static constexpr DWORD kTypeFormatted = 1002;
  static constexpr DWORD kTypeFileTail = 1004;

  CVOKDlgCtrlListBox();
  ~CVOKDlgCtrlListBox() override;

  BOOL AttachItem(CVOKWindow* window, CZZVOKWindowItem* item) override;
  // Owner-drawn by the template style, then filled by the item's "Type".
  BOOL DoDataExchange(VOKDataExchange* exchange, HWND control) override;
  // The non-empty lines go back into the source's string array.
  BOOL SaveValue(VOKDataExchange* exchange, HWND control) override;
  BOOL CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) override;
  void AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) override;
  BOOL IsValueSet(CZZVOKWindowDependsOn* record) override;
  void OnLButtonDown(UINT flags, INT x, INT y) override;
  // A "Type" 1000 box shows the object a process reports at the top.
  void ShowObject(CVOKObject* object, CVOKObject* second) override;
  // Fills the box again by its "Type"; the value is not used.
  BOOL SetValue(CVOKObject* value) override;
  void OnSelectionChanged(CVOKDlgCtrlHost* dialog, DWORD controlId, BOOL selected) override;
  void OnObjectChosen(CVOKDlgCtrlHost* dialog, DWORD controlId) override;
  void OnObjectDisplayed(DWORD controlId) override;
  virtual void RefreshFormattedView();
  BOOL RefreshFileTail();

  // --- Lines ----------------------------------------------------------------------------
  INT AddLine(const CString& text);
  // A line for the object, with the text a reader of the box's lines (not
  // its drawing) takes: a single blank unless given.
  INT AddObjectLine(CVOKObject* object, const CString& text = CString(u" "));
  void AddLines(const CVOKArrayString& lines);
  // Drops lines from the top beyond "MaximumNumberOfLines", then adds.
  INT AppendLimitedLine(const CString& text);
  void DeleteLine(INT index);
  void ClearLines();
  INT FindObjectLine(const CVOKObject* object) const;
  CString GetLineText(INT index) const;
  // The texts of the non-empty lines joined by the separator.
  CString GetAllText(const CString& separator) const;
  INT GetLineCount() const;
  void GetSelectedLines(std::vector<INT>& out) const;
  void GetAllLineObjects(CVOKArrayPtr& out) const;

  CZZVOKWindowListBox* GetListBoxItem() const { return m_listBoxItem.GetTyped(); }
  CVOKDlgCtrlListBoxWnd& GetListBoxWnd() { return m_listBoxWnd; }
  BOOL IsAddingLine() const { return m_adding.GetValue(); }
  const CVOKTime& GetFileTime() const { return m_fileTime; }
  CVOKArrayString& GetFormatStrings() { return m_formatStrings; }

 private:
  mBOOL m_adding;
  CVOKDlgCtrlListBoxWnd m_listBoxWnd;
  CVOKPtrTyped<CZZVOKWindowListBox> m_listBoxItem;
  CZAVOKResourceFileFormat m_format;
  CZIBVOKFileText m_templateFile;
  CVOKArrayString m_formatStrings;
  CVOKArrayPtrAutoDeleteObject m_lineObjects;
  CVOKTime m_fileTime;
  CVOKFileSystem m_fileSystem;
};
