// The list control of a dialog: a report-view list showing objects (info blocks
// or associated records) as rows, one column per column of its window item,
// letting the user choose rows by selecting or checking them, and writing the
// choice to the control's destination by the item's "Type". "Type" 1000 makes
// it the display of a running process, listing the objects the process reports.
// Rows refer to objects by address with their instance numbers, so a row whose
// object is gone is never used.
#include "dialog/controls/lists/list.h"

#include <algorithm>
#include <vector>

#include "dialog/controls/app_images.h"
#include "dialog/controls/lists/lists_internal.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_columns.h"
#include "dialog/window/window_items.h"
#include "dialog/window/window_records.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/storage/config_road.h"
#include "platform/ui/messages.h"
#include "system/resources/resource_format.h"
#include "infoblock/block/subblock_lists.h"

// Fills a list view with rows whose item data is the address of the shown object, and reads the
// user's choice back from the window's selection or check state. Filling runs from CreateInDialog
// or ResetContent through the display action, whose Execute calls back into DisplayRows; each row
// ends in InsertRow and SetRowData. The columns must be created before the rows, because
// SetRowData writes one text per column. The set of kept row objects is shared by the row methods,
// which use it to tell a live object from an earlier one at the same address. Mouse presses are
// bracketed by OnListButtonDown and OnListButtonUp, which hold the state from before the press and
// then write the choice out.
IMPLEMENT_DYNCREATE(CZAVOKWindowDisplayList, CVOKAction)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlList, CVOKDlgCtrl)

namespace {

// Pixels; a column is inserted with this width and falls back to it when its share of the window
// comes to zero.
constexpr INT kListDefaultColumnWidth = 150;
constexpr DWORD kListProcessType = 1000;
constexpr DWORD kListDisplayNameHeading = 15000438;

// The list view hands over the item data of the two rows, which are object addresses, and as
// context the list that SortByColumn passed with the message.
int CompareRowsCallback(LPARAM first, LPARAM second, LPARAM context) {
  auto* list = reinterpret_cast<CVOKDlgCtrlList*>(context);
  return list->CompareRows(reinterpret_cast<CVOKObject*>(first), reinterpret_cast<CVOKObject*>(second));
}

}  // namespace

// --- The window ---------------------------------------------------------------------------------

BOOL CVOKDlgCtrlListWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // Decoded before the message is known, so the point has a meaning in the mouse cases only.
  const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    // Answered here because the default processing of WM_CLOSE destroys the window.
    case WM_CLOSE: result = 0; return TRUE;
    case WM_MOUSEMOVE:
      if (m_owner != nullptr && m_owner->IsOwnerDrawn()) m_hotTrack.Track(GetHwnd(), point, FALSE);
      return FALSE;
    case WM_LBUTTONDOWN:
      // An active link takes the press whole: even when no object could be shown, the list view
      // does not see it and the selection stays as Track left it. Without a link the press is
      // handled like the other buttons below.
      if (m_hotTrack.IsActive()) {
        m_hotTrack.OnClick(GetHwnd(), point, FALSE);
        result = 0;
        return TRUE;
      }
      [[fallthrough]];
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
      result = 0;
      // FALSE from the owner swallows the press, so neither the list view nor AfterDefaultMouse
      // runs.
      if (!BeforeDefaultMouse(static_cast<UINT>(wParam), point)) return TRUE;
      // The list view changes its selection and checks inside this call, which is why the owner is
      // asked before it and told after it.
      result = Default(message, wParam, lParam);
      AfterDefaultMouse(static_cast<UINT>(wParam), point);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CVOKDlgCtrlListWnd::BeforeDefaultMouse(UINT flags, POINT point) {
  // A window without an owner lets the press through.
  return m_owner != nullptr ? m_owner->OnListButtonDown(flags, point.x, point.y) : TRUE;
}

void CVOKDlgCtrlListWnd::AfterDefaultMouse(UINT flags, POINT point) {
  if (m_owner != nullptr) m_owner->OnListButtonUp(flags, point.x, point.y);
}

// --- The display action -------------------------------------------------------------------------

BOOL CZAVOKWindowDisplayList::Execute(CVOKObject* object) {
  if (m_list == nullptr || m_list->GetListItem() == nullptr || m_list->GetDialog() == nullptr ||
      m_list->GetWindow() == nullptr) {
    return ErrorFail();
  }
  // Read from the window at each run, since DoDataExchange may have left the checkboxes out
  // although the item asks for them.
  m_checkboxes = m_list->HasCheckboxes() != FALSE;
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  // DisplayRows recognises this action by its address and sends a block of associated records back
  // to ListAssociated; other blocks are listed by their sub-blocks.
  return m_list->DisplayRows(block, this);
}

// Adds one row per record and looks for a stop request after each, so a request made during the
// listing still leaves the rows added so far. A missing record ends the listing with FALSE, as a
// stop does.
BOOL CZAVOKWindowDisplayList::ListAssociated(CVOKInfoBlocksAssociated* list) {
  if (list == nullptr || m_list == nullptr) return FALSE;
  // The count is read again after each record.
  for (INT i = 0; i < list->GetCount(); ++i) {
    CVOKInfoBlockAssociated* record = list->GetAt(i);
    if (record == nullptr) return FALSE;
    m_list->AddObjectRow(record);
    // The list's own stop request, then the thread's stop check (a thread
    // the system does not know has no requests to honour).
    if (IsStopRequested()) return FALSE;
    if (GetCurrentThreadInfo() != nullptr && CheckPauseAndStop()) return FALSE;
  }
  return TRUE;
}

// --- The control ---------------------------------------------------------------------------------

CVOKDlgCtrlList::CVOKDlgCtrlList() : m_listWnd(this) {
  m_listWnd.GetHotTrack().SetOwner(this);
  m_displayAction.SetList(this);
  SetResolveBlockFirst(TRUE);
}

CVOKDlgCtrlList::~CVOKDlgCtrlList() {
  // The copy ends first, while the list's window object is still attached, because stopping it
  // processes messages.
  StopProcessCopy();
  m_listWnd.Detach();
}

BOOL CVOKDlgCtrlList::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  // An item of another class attaches as null, so the control is left without an item and the
  // other methods take their branch for a missing item.
  m_listItem.Attach(DYNAMIC_DOWNCAST(CZZVOKWindowList, item));
  if (m_listItem.GetTyped() == nullptr) return ErrorFail();
  return TRUE;
}

// Asks the window and not the item, so the answer is what was really set up: a single-choice list
// answers FALSE even if its item wants checkboxes.
BOOL CVOKDlgCtrlList::HasCheckboxes() const {
  if (m_listWnd.GetHwnd() == nullptr) return FALSE;
  const auto extended = static_cast<DWORD>(m_listWnd.Send(LVM_GETEXTENDEDLISTVIEWSTYLE));
  return (extended & LVS_EX_CHECKBOXES) != 0 ? TRUE : FALSE;
}

// Without a block behind the source the list counts as multiple choice.
BOOL CVOKDlgCtrlList::IsSingleChoice() const {
  // The block the list shows: the source when it resolved to a block.
  const CVOKInfoBlock* block = GetSourceBlock();
  if (block == nullptr) block = DYNAMIC_DOWNCAST(CVOKInfoBlock, GetSourceValue());
  return block != nullptr && block->IsSingleChoice() ? TRUE : FALSE;
}

BOOL CVOKDlgCtrlList::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  // An error of the last display run is passed on before the window is touched; ResetContent
  // clears it.
  if (m_displayAction.GetErrorCount() > 0) return ErrorFailFrom(&m_displayAction);
  HWND window = control != nullptr ? control : GetCtrlWnd();
  // Attaching the same window again changes nothing, so repeated exchanges do not stack window
  // procedures.
  if (window != nullptr) m_listWnd.Attach(window);
  CZZVOKWindowList* item = GetListItem();
  if (m_listWnd.GetHwnd() == nullptr || item == nullptr) return FALSE;
  if (item->HasIcons()) {
    if (HIMAGELIST small = GetAppImageListSmall()) {
      m_listWnd.Send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small));
    }
  }
  const BOOL single = IsSingleChoice();
  // Single choice wins over checkboxes, since checks would let several rows be chosen at once.
  const BOOL checkboxes = item->HasCheckboxes() && !single ? TRUE : FALSE;
  LONG style = GetWindowLongW(m_listWnd.GetHwnd(), GWL_STYLE);
  style |= static_cast<LONG>(LVS_SHOWSELALWAYS);
  if (single) style |= static_cast<LONG>(LVS_SINGLESEL);
  SetWindowLongW(m_listWnd.GetHwnd(), GWL_STYLE, style);
  const DWORD extended = checkboxes ? (LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES) : LVS_EX_FULLROWSELECT;
  // The mask covers all the bits, so extended styles not named here are switched off. Leaving
  // checkboxes out of the value therefore removes them from a window that had them.
  m_listWnd.Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0xFFFFFFFF, extended);
  return TRUE;
}

// Missing columns are skipped, which closes the gaps: with columns A, null, B the result is A at 0
// and B at 1. CreateColumns, SizeColumns and SetRowData all number the columns by this result and
// so agree with one another.
void CVOKDlgCtrlList::CollectColumns(std::vector<CVOKWindowColumn*>& columns) const {
  columns.clear();
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr) return;
  CVOKWindowColumns& all = item->GetColumns();
  for (INT i = 0; i < all.GetColumnCount(); ++i) {
    if (CVOKWindowColumn* column = all.GetColumnAt(i)) columns.push_back(column);
  }
}

BOOL CVOKDlgCtrlList::CreateColumns() {
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr) return FALSE;
  HWND window = m_listWnd.GetHwnd();
  std::vector<CVOKWindowColumn*> columns;
  CollectColumns(columns);
  const BOOL header = window != nullptr && (GetWindowLongW(window, GWL_STYLE) & LVS_NOCOLUMNHEADER) == 0 ? TRUE : FALSE;
  // A list with neither a header nor columns of its own gets one column for the display name, so
  // that its rows have a text to show. A list with a header and no columns stays without any.
  if (!header && columns.empty()) {
    item->GetColumns().AddColumnDisplayName(kListDisplayNameHeading);
    CollectColumns(columns);
  }
  if (columns.empty()) return TRUE;
  item->GetColumns().ComputeWidthsFromHeadings(window);
  for (size_t i = 0; i < columns.size(); ++i) {
    CVOKString heading;
    // With the header hidden the heading stays empty.
    if (header) columns[i]->GetHeadingText(heading);
    CString text = heading.GetCString();
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = kListDefaultColumnWidth;
    column.pszText = const_cast<LPWSTR>(text.GetString());
    column.iSubItem = static_cast<int>(i);
    const LRESULT index =
        window != nullptr ? SendMessageW(window, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)) : -1;
    // The index the window answered with is what SortByColumn looks for later; it is -1 when there
    // is no window or the insertion failed.
    columns[i]->SetIndex(static_cast<INT>(index));
  }
  // Replaces the provisional widths set at insertion by shares of the client width.
  SizeColumns();
  return TRUE;
}

void CVOKDlgCtrlList::SizeColumns() {
  HWND window = m_listWnd.GetHwnd();
  if (window == nullptr) return;
  std::vector<CVOKWindowColumn*> columns;
  CollectColumns(columns);
  RECT client{};
  GetClientRect(window, &client);
  const LONG width = client.right - client.left;
  for (size_t i = 0; i < columns.size(); ++i) {
    // The share is a fraction despite the name: a client width of 400 and a share of 0.25 give 100
    // pixels. A share of 0, or a client area without width, gives 0 and takes the default of 150.
    INT pixels = static_cast<INT>(static_cast<FLOAT>(width) * columns[i]->GetWidthPercentage());
    if (pixels == 0) pixels = kListDefaultColumnWidth;
    SendMessageW(window, LVM_SETCOLUMNWIDTH, i, MAKELPARAM(static_cast<WORD>(pixels), 0));
  }
}

void CVOKDlgCtrlList::AdjustHorizontal(RECT& rect, HWND control, HWND dialog, INT widthChange) {
  CVOKDlgCtrl::AdjustHorizontal(rect, control, dialog, widthChange);
  SizeColumns();
}

void CVOKDlgCtrlList::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  AutoSizeGrowDown(dialog);
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

// Prepares the window and columns, then fills the list in one of two ways. An ordinary list runs
// the display action on its source and returns the result of that run. For the process type TRUE
// only means that the copy was started; its rows come through ShowObject.
BOOL CVOKDlgCtrlList::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::CreateInDialog(control, dialog);
  if (m_displayAction.GetErrorCount() > 0) return ErrorFailFrom(&m_displayAction);
  // Needed only when no data exchange has attached the window yet.
  if (m_listWnd.GetHwnd() == nullptr && control != nullptr) m_listWnd.Attach(control);
  // Must come before any row, because the texts of a row are written into existing columns.
  CreateColumns();
  CVOKInfoBlock* source = GetSourceBlock();
  if (source == nullptr) return FALSE;
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr || item->GetType() != kListProcessType) {
    const BOOL result = m_displayAction.Run(source, FALSE);
    if (!result) ErrorFailFrom(&m_displayAction);
    return result;
  }
  // The list shows what a copy of the process reports while it runs on a
  // thread of its own.
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, source);
  if (process == nullptr) return ErrorFail();
  // A copy from an earlier call is ended before m_processCopy is filled again.
  StopProcessCopy();
  if (!process->CreateCopy(m_processCopy, nullptr)) return ErrorFailFrom(process);
  auto* copy = DYNAMIC_DOWNCAST(CVOKProcess, m_processCopy.GetPtr());
  if (copy == nullptr) return ErrorFail();
  copy->SetParentLink(process->GetParent());
  // The copy reports to the dialog's window; StopProcessCopy takes this window away again before
  // it deletes the copy.
  copy->SetWindow(dialog != nullptr ? dialog->GetDialogHwnd() : nullptr);
  CVOKInfoBlock* destination = GetDestinationBlock();
  // Without a destination block the copy itself is the object it runs on.
  if (!copy->Run(destination != nullptr ? static_cast<CVOKObject*>(destination) : copy, TRUE)) {
    return ErrorFailFrom(copy);
  }
  return TRUE;
}

// Does nothing when no thread is held, so the destructor, DestroyChildWindows and CreateInDialog
// can each call it without asking first.
void CVOKDlgCtrlList::StopProcessCopy() {
  auto* copy = DYNAMIC_DOWNCAST(CVOKThread, m_processCopy.GetPtr());
  if (copy == nullptr) return;
  if (copy->IsRunning()) {
    CVOKDlgCtrlHost* dialog = GetDialog();
    copy->StopAndWait(TRUE, dialog != nullptr ? dialog->GetDialogHwnd() : nullptr);
  }
  // The copy's last steps may still send to the dialog: it reports to no
  // window from now on, and what it sent already is taken, so deleting it
  // does not wait on a thread that waits on this one.
  copy->SetWindow(nullptr);
  platform::RunUntilIdle();
  m_processCopy.Clear();
}

// Replaces all rows by those of the block, which must not be null. Only the listing of associated
// records by the display action can make the result FALSE; a stop in the other branches just ends
// the listing early.
BOOL CVOKDlgCtrlList::DisplayRows(CVOKInfoBlock* block, CVOKAction* action) {
  DeleteAllRows();
  BOOL listed = TRUE;
  if (auto* associated = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, block)) {
    if (action == &m_displayAction) {
      listed = m_displayAction.ListAssociated(associated);
    } else {
      for (INT i = 0; i < associated->GetCount(); ++i) {
        if (action != nullptr && action->IsStopRequested()) break;
        AddObjectRow(associated->GetAt(i));
      }
    }
  } else {
    DisplaySubBlocks(block, action);
    if (IsSingleChoice()) {
      auto* collection = DYNAMIC_DOWNCAST(CZIBVOKLookupSubBlocks, block);
      // Selects the first sub-block whose conditions hold, and only that one: if the second and
      // third of three qualify, the second is taken. The search ends there even when that
      // sub-block has no row, and then nothing is selected.
      for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
        CVOKInfoBlock* sub = collection != nullptr ? collection->GetMember(i) : block->GetSubBlockAt(i);
        if (sub == nullptr || !sub->ConditionsCheckBeforeRun()) continue;
        const INT row = FindRow(sub);
        if (row >= 0) {
          SelectRow(row, TRUE);
          m_listWnd.Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        }
        break;
      }
    }
  }
  // Sorting waits until all rows are in, so it runs once per filling and not once per row.
  if (CZZVOKWindowList* item = GetListItem(); item != nullptr && item->GetSort()) SortByColumn(0);
  return listed;
}

// Lists each sub-block before its own sub-blocks, depth first. A stop request returns FALSE
// through all levels, so no outer level goes on listing.
BOOL CVOKDlgCtrlList::DisplaySubBlocks(CVOKInfoBlock* block, CVOKAction* action) {
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr) return FALSE;
  // A lookup's collection ("SubBlocks!Class=...") lists its members, which
  // are not its sub-blocks.
  auto* collection = DYNAMIC_DOWNCAST(CZIBVOKLookupSubBlocks, block);
  for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
    if (action != nullptr && action->IsStopRequested()) return FALSE;
    CVOKInfoBlock* sub = collection != nullptr ? collection->GetMember(i) : block->GetSubBlockAt(i);
    if (sub == nullptr) continue;
    if (!IsObjectExcluded(sub, TRUE) && (!item->IsDisabledHide() || sub->ConditionsCheckBeforeRun())) {
      // Text and image are left open here because SetRowData fills both from the object. Unlike
      // AddObjectRow, this way also lists a block whose display text is empty.
      InsertRow(-1, CString(), -1, sub);
    }
    // Stands outside the condition above, so the children of an excluded or hidden sub-block are
    // still listed.
    if (item->IsIncludeMultipleLevels() && !DisplaySubBlocks(sub, action)) return FALSE;
  }
  return TRUE;
}

// --- Rows ------------------------------------------------------------------------------------------

INT CVOKDlgCtrlList::GetRowCount() const {
  return m_listWnd.GetHwnd() != nullptr ? static_cast<INT>(m_listWnd.Send(LVM_GETITEMCOUNT)) : 0;
}

// Gives back the address stored in the row without checking that its object still exists. A
// negative row, or one past the end, gives null.
CVOKObject* CVOKDlgCtrlList::GetRowObject(INT row) const {
  if (m_listWnd.GetHwnd() == nullptr || row < 0) return nullptr;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!m_listWnd.Send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<CVOKObject*>(item.lParam);
}

// Finds the row by comparing addresses from the top. A stale address gives -1 even if a row holds
// it, because that row was made for an earlier object at the same place.
INT CVOKDlgCtrlList::FindRow(const CVOKObject* object) const {
  if (object == nullptr || m_rowObjects.IsStale(object)) return -1;
  const INT count = GetRowCount();
  for (INT row = 0; row < count; ++row) {
    if (GetRowObject(row) == object) return row;
  }
  return -1;
}

BOOL CVOKDlgCtrlList::IsRowChecked(INT row) const {
  if (m_listWnd.GetHwnd() == nullptr || row < 0) return FALSE;
  const auto state = static_cast<UINT>(m_listWnd.Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
  // The state image number starts at bit 12: 1 is an empty box and 2 a ticked one, so a state of
  // 0x2000 gives 2 and counts as checked.
  return (state >> 12) == 2 ? TRUE : FALSE;
}

BOOL CVOKDlgCtrlList::IsRowSelected(INT row) const {
  if (m_listWnd.GetHwnd() == nullptr || row < 0) return FALSE;
  return m_listWnd.Send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0 ? TRUE : FALSE;
}

namespace {

// Changes only the state bits named in the mask. The row must not be negative: LVM_SETITEMSTATE
// takes -1 as every row.
void ListSetRowState(const CVOKDlgCtrlListWnd& window, INT row, UINT state, UINT mask) {
  LVITEMW item{};
  item.mask = LVIF_STATE;
  item.state = state;
  item.stateMask = mask;
  window.Send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ListSetRowCheck(const CVOKDlgCtrlListWnd& window, INT row, BOOL on) {
  ListSetRowState(window, row, INDEXTOSTATEIMAGEMASK(on ? 2 : 1), LVIS_STATEIMAGEMASK);
}

}  // namespace

void CVOKDlgCtrlList::SelectRow(INT row, BOOL on) {
  if (m_listWnd.GetHwnd() == nullptr || row < 0) return;
  // The list view sends its change notifications before the message returns, so the row is
  // announced for exactly that time and set back to -1 afterwards.
  m_rowBeingChanged.SetValue(row);
  ListSetRowState(m_listWnd, row, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
  m_rowBeingChanged.SetValue(-1);
}

INT CVOKDlgCtrlList::SelectObject(CVOKObject* object, BOOL on) {
  const INT row = FindRow(object);
  if (row >= 0) SelectRow(row, on);
  return row;
}

// Writes the choice to the destination at once, which SelectObject does not do itself. Returns the
// row, or -1 when the object has none.
INT CVOKDlgCtrlList::CheckObject(CVOKObject* object, BOOL on) {
  const INT row = FindRow(object);
  if (row < 0) return -1;
  ListSetRowCheck(m_listWnd, row, on);
  TransferChoice();
  return row;
}

INT CVOKDlgCtrlList::AddObjectRow(CVOKObject* object) {
  if (object == nullptr) return -1;
  CVOKString text;
  object->GetDisplayText(text);
  // An object without a display text gets no row.
  if (text.GetCString().IsEmpty()) return -1;
  return InsertRow(-1, VOKCleanListText(text.GetCString()), object->GetImageIndex(FALSE), object);
}

// Inserts a row and returns its number, or -1 when there is no window, the object is excluded or
// the insertion fails. A negative index appends: with five rows the new one gets index 5.
INT CVOKDlgCtrlList::InsertRow(INT index, const CString& text, INT image, CVOKObject* object) {
  HWND window = m_listWnd.GetHwnd();
  if (window == nullptr) return -1;
  if (IsObjectExcluded(object, TRUE)) return -1;
  // Has to come before SetRowData, which keeps the object as live; a row left by an earlier object
  // at this address would then pass for a row of the new one.
  DeleteStaleRows(object);
  const BOOL filling = IsFilling();
  // SaveValue writes nothing while this is set, so a half-filled list does not overwrite the
  // destination. The former value is put back at the end, which keeps the flag right when an outer
  // caller had set it.
  SetFilling(TRUE);
  if (index < 0) index = GetRowCount();
  CString shown = text;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(shown.GetString());
  item.lParam = reinterpret_cast<LPARAM>(object);
  if (image >= 0) {
    item.mask |= LVIF_IMAGE;
    item.iImage = image;
  }
  const auto row = static_cast<INT>(SendMessageW(window, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (row >= 0) {
    // Uses the row the window answered with, which may differ from the one asked for in a list
    // view that sorts itself.
    SetRowData(row, object);
    CZZVOKWindowList* listItem = GetListItem();
    if (listItem != nullptr && listItem->GetType() == kListProcessType) {
      SendMessageW(window, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    }
    // Comes after SetRowData, which sets the row to its initial choice and would undo a
    // preselection made earlier.
    if (IsPreselected(object)) {
      if (HasCheckboxes()) {
        CheckObject(object, TRUE);
      } else {
        SelectObject(object, TRUE);
      }
    }
  }
  SetFilling(filling);
  return row;
}

BOOL CVOKDlgCtrlList::InsertRow(CVOKObject* object, const CString& text, INT position) {
  // Row 0 is a success too, hence the comparison instead of using the row as the result.
  return InsertRow(position, text, -1, object) >= 0 ? TRUE : FALSE;
}

// Ties the row to the object and rewrites its image, texts and choice. It serves new rows, updates
// and the swaps of MoveSelected alike, so it must not rely on what the row held before.
void CVOKDlgCtrlList::SetRowData(INT row, CVOKObject* object) {
  HWND window = m_listWnd.GetHwnd();
  if (window == nullptr || row < 0) return;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  item.lParam = reinterpret_cast<LPARAM>(object);
  const int image = object != nullptr ? object->GetImageIndex(FALSE) : -1;
  // An object without an image leaves the row's present image as it is.
  if (image >= 0) {
    item.mask |= LVIF_IMAGE;
    item.iImage = image;
  }
  SendMessageW(window, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  m_rowObjects.Keep(object);
  std::vector<CVOKWindowColumn*> columns;
  CollectColumns(columns);
  // Starts at sub-item 0, so the first column's text replaces the one given at insertion. A null
  // object gives empty texts.
  for (size_t i = 0; i < columns.size(); ++i) {
    CVOKString text;
    if (object != nullptr) columns[i]->GetText(object, text);
    CString shown = VOKCleanListText(text.GetCString());
    LVITEMW sub{};
    sub.iSubItem = static_cast<int>(i);
    sub.pszText = const_cast<LPWSTR>(shown.GetString());
    SendMessageW(window, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
  }
  // A lone column follows its widest text instead of the share set by SizeColumns.
  if (columns.size() == 1) SendMessageW(window, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(LVSCW_AUTOSIZE, 0));
  // The choice goes back to the initial one on each rewrite, so a caller that wants another
  // selection must set it afterwards.
  const BOOL chosen = IsInitiallyChosen(object);
  CZZVOKWindowList* listItem = GetListItem();
  if (listItem != nullptr && listItem->HasCheckboxes() && HasCheckboxes()) {
    ListSetRowCheck(m_listWnd, row, chosen);
    TransferChoice();
  } else {
    SelectRow(row, chosen);
  }
}

void CVOKDlgCtrlList::DeleteAllRows() {
  if (m_listWnd.GetHwnd() != nullptr) m_listWnd.Send(LVM_DELETEALLITEMS);
  // The kept objects go with the rows, so no record of an address outlives its row here.
  m_rowObjects.Clear();
}

void CVOKDlgCtrlList::DeleteStaleRows(const CVOKObject* object) {
  if (!m_rowObjects.IsStale(object)) return;
  // Runs from the bottom because a deletion moves the rows below it up: with matches at 2 and 4,
  // deleting 4 first leaves 2 in place.
  for (INT row = GetRowCount() - 1; row >= 0; --row) {
    if (GetRowObject(row) == object) m_listWnd.Send(LVM_DELETEITEM, static_cast<WPARAM>(row));
  }
  m_rowObjects.Forget(object);
}

// Collects the checked rows in a list with checkboxes and the selected rows in any other, in row
// order. OnListButtonUp relies on that order when it compares two results.
BOOL CVOKDlgCtrlList::GetSelectedObjects(CVOKArrayPtr& out) {
  out.Clear();
  const BOOL checkboxes = HasCheckboxes();
  const INT count = GetRowCount();
  for (INT row = 0; row < count; ++row) {
    const BOOL chosen = checkboxes ? IsRowChecked(row) : IsRowSelected(row);
    if (chosen) out.AddPtr(GetRowObject(row));
  }
  return TRUE;
}

// Looks at the selection even in a list with checkboxes: with row 1 checked and row 3 selected
// this gives row 3, GetSelectedObjects row 1.
BOOL CVOKDlgCtrlList::GetHighlightedObjects(CVOKArrayPtr& out) {
  out.Clear();
  const INT count = GetRowCount();
  for (INT row = 0; row < count; ++row) {
    if (IsRowSelected(row)) out.AddPtr(GetRowObject(row));
  }
  return TRUE;
}

BOOL CVOKDlgCtrlList::GetAllObjects(CVOKArrayPtr& out) {
  out.Clear();
  const INT count = GetRowCount();
  for (INT row = 0; row < count; ++row) out.AddPtr(GetRowObject(row));
  return TRUE;
}

BOOL CVOKDlgCtrlList::RemoveObjects(CVOKArrayPtr& objects) {
  for (INT i = 0; i < objects.GetCount(); ++i) {
    // The row is looked up anew for each object, since each deletion shifts the rows below it.
    const INT row = FindRow(static_cast<CVOKObject*>(objects.GetAt(i)));
    if (row >= 0) m_listWnd.Send(LVM_DELETEITEM, static_cast<WPARAM>(row));
  }
  return objects.GetCount();
}

BOOL CVOKDlgCtrlList::SaveValue(VOKDataExchange* /*exchange*/, HWND /*control*/) {
  if (IsFilling()) return TRUE;
  return TransferChoice();
}

void CVOKDlgCtrlList::PreselectObjects(CVOKArrayPtr& objects) { PreselectChoosable(objects); }

// Answers a dependency on the list's state. Apart from kind 0 the answers count selected rows, not
// checked ones. With rows 0 and 2 of three selected, kinds 1, 5 and 7 hold, while 2, 3 and 4 do
// not.
BOOL CVOKDlgCtrlList::IsValueSet(CZZVOKWindowDependsOn* record) {
  if (m_listWnd.GetHwnd() == nullptr || record == nullptr) return FALSE;
  const INT rows = GetRowCount();
  const auto selected = static_cast<INT>(m_listWnd.Send(LVM_GETSELECTEDCOUNT));
  switch (record->GetKind()) {
    case 0: return HasNoChoice() ? FALSE : TRUE;
    case 1: return selected > 0 ? TRUE : FALSE;
    case 2: return selected == 1 ? TRUE : FALSE;
    // Holds when a selection exists and leaves out the first row, the condition under which
    // MoveSelected can move up; the next kind is its counterpart for moving down.
    case 3: return selected > 0 && !IsRowSelected(0) ? TRUE : FALSE;
    case 4: return selected > 0 && !IsRowSelected(rows - 1) ? TRUE : FALSE;
    case 5: return rows > 0 ? TRUE : FALSE;
    // An empty list answers FALSE, since 0 selected equals 0 rows.
    case 7: return selected != rows ? TRUE : FALSE;
    default: return FALSE;
  }
}

// --- Values set by the dialog ----------------------------------------------------------------------

BOOL CVOKDlgCtrlList::SetValue(CVOKObject* value) {
  DWORD kind = 0;
  if (value != nullptr) {
    mDWORD number;
    if (value->GetValueDWORD(&number)) kind = number.GetValue();
  }
  switch (kind) {
    case 1: return Resync();
    case 2: DeleteAllRows(); return TRUE;
    default: return ResetContent();
  }
}

// Brings the rows in line with the source without rebuilding the list: rows that are still wanted
// keep their place and choice, and new objects are appended in the source's order.
BOOL CVOKDlgCtrlList::Resync() {
  CVOKInfoBlock* source = GetSourceBlock();
  if (source == nullptr) return FALSE;
  HWND control = GetHwnd();
  // A disabled control starts from an empty list, so all its rows are made new below.
  if (control != nullptr && !IsWindowEnabled(control)) DeleteAllRows();
  if (CVOKObject* read = source->GetDataItem(CString(u"ConfigHasBeenRead"))) {
    mBOOL no(FALSE);
    // Setting the mark back to FALSE makes the call below read the configuration again.
    read->SetFrom(&no);
  }
  VOKConfigReadIfNeeded(*source, CString(), FALSE);
  CVOKArrayPtr wanted;
  if (auto* associated = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, source)) {
    associated->CopyObjectsTo(wanted);
  } else {
    VOKCollectDeclaredSubBlocks(*source, wanted, TRUE);
  }
  // The row of an object that is gone goes, also when a wanted object has
  // been made since at its address (only a wanted object is looked at: it
  // lives).
  for (INT row = GetRowCount() - 1; row >= 0; --row) {
    CVOKObject* object = GetRowObject(row);
    if (!wanted.Contains(object) || m_rowObjects.IsStale(object)) {
      m_listWnd.Send(LVM_DELETEITEM, static_cast<WPARAM>(row));
    }
  }
  for (INT i = 0; i < wanted.GetCount(); ++i) {
    auto* object = static_cast<CVOKObject*>(wanted.GetAt(i));
    if (FindRow(object) < 0) AddObjectRow(object);
  }
  return TRUE;
}

// Fills the list from the start with a freshly resolved source. It refuses while the dialog is
// initialising.
BOOL CVOKDlgCtrlList::ResetContent() {
  CVOKDlgCtrlHost* dialog = GetDialog();
  if (dialog == nullptr || dialog->IsInitialising()) return FALSE;
  // A run still under way would add rows to the list that the new run clears and fills, so it has
  // to end first.
  if (m_displayAction.IsRunning()) {
    m_displayAction.SetStopRequest();
    m_displayAction.WaitUntilEnded(dialog->GetDialogHwnd());
  }
  m_displayAction.SetActionObject(nullptr);
  // Errors left from the former run would make DoDataExchange and CreateInDialog fail.
  m_displayAction.ClearErrors();
  // Resolves the source again; GetSourceBlock below must see the new one.
  BindToWindow(GetWindow());
  CVOKInfoBlock* source = GetSourceBlock();
  if (source == nullptr) {
    // Rows of the former source must not remain when there is no source now.
    DeleteAllRows();
    return FALSE;
  }
  const BOOL result = m_displayAction.Run(source, FALSE);
  if (!result) ErrorFailFrom(&m_displayAction);
  return result;
}

void CVOKDlgCtrlList::DestroyChildWindows() {
  if (m_displayAction.IsRunning()) {
    CVOKDlgCtrlHost* dialog = GetDialog();
    m_displayAction.StopAndWait(TRUE, dialog != nullptr ? dialog->GetDialogHwnd() : nullptr);
  }
  // The running copy reports to the dialog: it ends before the dialog goes.
  StopProcessCopy();
}

// Adds a row for an object reported by the process; lists of other types ignore the call.
void CVOKDlgCtrlList::ShowObject(CVOKObject* object, CVOKObject* /*second*/) {
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr || item->GetType() != kListProcessType) return;
  AddObjectRow(object);
}

// --- Sorting ------------------------------------------------------------------------------------------

BOOL CVOKDlgCtrlList::SortByColumn(INT columnIndex) {
  std::vector<CVOKWindowColumn*> columns;
  CollectColumns(columns);
  CVOKWindowColumn* found = nullptr;
  for (CVOKWindowColumn* column : columns) {
    // Compares the index the window gave the column at insertion. A column that was not inserted
    // has -1 and is not found by a real index.
    if (column->GetIndex() == columnIndex) {
      found = column;
      break;
    }
  }
  if (found == nullptr || m_listWnd.GetHwnd() == nullptr) return FALSE;
  // Set before the message is sent, because CompareRows reads it while the list view is sorting.
  m_sortColumn.Attach(found);
  m_sortColumnIndex.SetValue(columnIndex);
  return m_listWnd.Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(this),
                        reinterpret_cast<LPARAM>(&CompareRowsCallback)) != 0
             ? TRUE
             : FALSE;
}

// Compares the texts the rows show, cleaned the same way as in SetRowData, so the order fits what
// the user sees. Without a sort column the display texts decide. A result of 0 means that the two
// rows count as equal.
INT CVOKDlgCtrlList::CompareRows(CVOKObject* first, CVOKObject* second) {
  if (m_listWnd.GetHwnd() == nullptr || first == nullptr || second == nullptr || GetListItem() == nullptr) return 0;
  CVOKWindowColumn* column = m_sortColumn.GetTyped();
  if (column != nullptr && column->GetType() >= kColumnNumber) return 0;
  CVOKString firstText;
  CVOKString secondText;
  if (column != nullptr) {
    column->GetText(first, firstText);
    column->GetText(second, secondText);
  } else {
    first->GetDisplayText(firstText);
    second->GetDisplayText(secondText);
  }
  return VOKCompareListTexts(VOKGetAppResourcesBlock(), VOKCleanListText(firstText.GetCString()),
                             VOKCleanListText(secondText.GetCString()));
}

// --- Notifications --------------------------------------------------------------------------------

BOOL CVOKDlgCtrlList::OnRowSelected(const NMLISTVIEW* /*notification*/) { return TransferChoice(); }

BOOL CVOKDlgCtrlList::OnRowReselected(const NMLISTVIEW* notification, LRESULT* result) {
  if (notification == nullptr || result == nullptr) return FALSE;
  // A kept object means that a press beside the rows cleared a single choice: it is selected again
  // instead of writing an empty choice to the destination.
  if (CVOKObject* kept = m_keptSelection.GetTyped()) {
    SelectObject(kept, TRUE);
  } else {
    TransferChoice();
  }
  return TRUE;
}

BOOL CVOKDlgCtrlList::IsChangeBlocked(const NMLISTVIEW* /*notification*/) {
  // Changes are held back only between the press that kept a selection and OnListButtonUp, which
  // releases it.
  return m_keptSelection.GetTyped() != nullptr ? TRUE : FALSE;
}

void CVOKDlgCtrlList::OnColumnClick(const NMLISTVIEW* /*notification*/) {}

void CVOKDlgCtrlList::RefreshDialog() {
  if (CVOKDlgCtrlHost* dialog = GetDialog()) dialog->RefreshControls();
}

BOOL CVOKDlgCtrlList::OnItemActivate(const NMITEMACTIVATE* notification) {
  if (notification == nullptr || m_listWnd.GetHwnd() == nullptr) return FALSE;
  CZZVOKWindowList* item = GetListItem();
  if (item != nullptr && item->GetType() == kListProcessType) return FALSE;
  // An activation outside the rows comes with -1, for which GetRowObject gives null, and ends here
  // with FALSE.
  CVOKObject* object = GetRowObject(notification->iItem);
  if (object == nullptr || !DisplayObject(object)) return FALSE;
  RedrawWindow(m_listWnd.GetHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  return TRUE;
}

// Runs before the list view handles the press and records what may be lost by it. FALSE keeps the
// press from the list view, which makes the rows of a process list unclickable.
BOOL CVOKDlgCtrlList::OnListButtonDown(UINT /*flags*/, INT x, INT y) {
  if (m_listWnd.GetHwnd() == nullptr) return TRUE;
  CZZVOKWindowList* item = GetListItem();
  if (item != nullptr && item->GetType() == kListProcessType) return FALSE;
  if (GetSourceBlock() == nullptr) return TRUE;
  if (HasCheckboxes()) {
    CVOKArrayPtr checked;
    GetSelectedObjects(checked);
    // The checks from before the press; OnListButtonUp compares against them to see whether the
    // press changed any.
    m_checkedSnapshot.Clear();
    m_checkedSnapshot.Append(checked);
  }
  if (IsSingleChoice()) {
    LVHITTESTINFO hit{};
    hit.pt = POINT{x, y};
    m_listWnd.Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // A press beside the rows would clear the selection, and a single choice should not become
    // empty that way, so its object is kept until the press is over.
    if (hit.iItem < 0) {
      const auto first = static_cast<INT>(m_listWnd.Send(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      if (first >= 0) m_keptSelection.Attach(GetRowObject(first));
    }
  }
  return TRUE;
}

void CVOKDlgCtrlList::OnListButtonUp(UINT /*flags*/, INT /*x*/, INT /*y*/) {
  CVOKDlgCtrlHost* dialog = GetDialog();
  if (dialog == nullptr) return;
  // Released before the choice is written, so that IsChangeBlocked no longer holds back changes.
  m_keptSelection.Attach(nullptr);
  TransferChoice();
  if (HasCheckboxes()) {
    CVOKArrayPtr checked;
    GetSelectedObjects(checked);
    bool same = checked.GetCount() == m_checkedSnapshot.GetCount();
    // Compares object by object in row order. Going from A to B keeps the count at 1 but differs
    // at the first place, so it counts as a change.
    for (INT i = 0; same && i < checked.GetCount(); ++i) same = checked.GetAt(i) == m_checkedSnapshot.GetAt(i);
    if (!same) {
      m_checkedSnapshot.Clear();
      m_checkedSnapshot.Append(checked);
      CVOKInfoBlock* single = checked.GetCount() == 1
                                  ? DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(checked.GetAt(0)))
                                  : nullptr;
      // A lone checked info block is shown as the sub-block. Going from A to A and B gives two
      // objects and therefore null, as does a single associated record.
      dialog->DisplaySubBlock(GetControlID(), single);
    }
  }
  dialog->RefreshControls();
}

// --- Row operations of the buttons -----------------------------------------------------------------

BOOL CVOKDlgCtrlList::AddRows(CVOKArrayPtr& objects) {
  for (INT i = 0; i < objects.GetCount(); ++i) {
    auto* object = static_cast<CVOKObject*>(objects.GetAt(i));
    if (object != nullptr &&
        (object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlock)) || object->IsKindOf(RUNTIME_CLASS(CVOKInfoBlockAssociated)))) {
      AddObjectRow(object);
    }
  }
  return TRUE;
}

BOOL CVOKDlgCtrlList::UpdateObjectRow(CVOKObject* object) {
  const INT row = FindRow(object);
  if (row < 0) return FALSE;
  // Also puts the row's choice back to its initial state.
  SetRowData(row, object);
  return TRUE;
}

BOOL CVOKDlgCtrlList::UpdateRows(CVOKArrayPtr& objects) {
  for (INT i = 0; i < objects.GetCount(); ++i) UpdateObjectRow(static_cast<CVOKObject*>(objects.GetAt(i)));
  return TRUE;
}

BOOL CVOKDlgCtrlList::UpdateRows() {
  CVOKArrayPtr all;
  GetAllObjects(all);
  return UpdateRows(all);
}

namespace {

// Sets the states directly and writes the choice once at the end; going through CheckObject would
// write it again for each row.
void ListSetAllRows(CVOKDlgCtrlList& list, BOOL on) {
  const BOOL checkboxes = list.HasCheckboxes();
  const INT count = list.GetRowCount();
  for (INT row = 0; row < count; ++row) {
    if (checkboxes) {
      ListSetRowCheck(list.GetListWnd(), row, on);
    } else {
      ListSetRowState(list.GetListWnd(), row, on ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
  }
  list.TransferChoice();
}

}  // namespace

BOOL CVOKDlgCtrlList::SelectAll() {
  ListSetAllRows(*this, TRUE);
  return TRUE;
}

BOOL CVOKDlgCtrlList::SelectNone() {
  ListSetAllRows(*this, FALSE);
  return TRUE;
}

// Moves the blocks in the source itself, for item types 0 and 4 only. One highlighted object that
// is no info block stops the whole move, so the source is never changed for part of the selection.
BOOL CVOKDlgCtrlList::MoveSelectedSubBlocks(BOOL up) {
  CZZVOKWindowList* item = GetListItem();
  if (item == nullptr || (item->GetType() != 0 && item->GetType() != 4)) return FALSE;
  CVOKInfoBlock* source = GetSourceBlock();
  CVOKArrayPtr highlighted;
  GetHighlightedObjects(highlighted);
  if (source == nullptr || highlighted.GetCount() == 0) return FALSE;
  for (INT i = 0; i < highlighted.GetCount(); ++i) {
    if (!IsInfoBlock(static_cast<CVOKObject*>(highlighted.GetAt(i)))) return FALSE;
  }
  return up ? source->MoveSubBlocks(highlighted) : source->MoveSubBlocksDown(highlighted);
}

// Swaps each selected row with its neighbour, the whole selection by one place. The rows are
// collected in ascending order, so the first and last entries tell whether an edge is in the way.
BOOL CVOKDlgCtrlList::MoveSelected(BOOL up) {
  const INT count = GetRowCount();
  std::vector<INT> rows;
  for (INT row = 0; row < count; ++row) {
    if (IsRowSelected(row)) rows.push_back(row);
  }
  if (rows.empty()) return FALSE;
  // The first row cannot move up, nor the last row down: nothing moves then.
  if ((up && rows.front() == 0) || (!up && rows.back() == count - 1)) return FALSE;
  // Has to run before the swaps, since it reads the highlighted rows. Its result is not used: the
  // rows also move in lists whose source keeps its order.
  MoveSelectedSubBlocks(up);
  // Moving down starts at the lowest row. With A B C D and rows 1 and 2 selected, swapping 2 with
  // 3 and then 1 with 2 gives A D B C; in the other order B would move twice and C would go up.
  if (!up) std::reverse(rows.begin(), rows.end());
  for (INT row : rows) {
    const INT other = up ? row - 1 : row + 1;
    CVOKObject* moving = GetRowObject(row);
    CVOKObject* displaced = GetRowObject(other);
    SetRowData(row, displaced);
    SetRowData(other, moving);
    // The selection follows the moved object. It is set after both SetRowData calls, because those
    // put each row back to its initial choice.
    SelectRow(row, FALSE);
    SelectRow(other, TRUE);
  }
  return TRUE;
}

BOOL CVOKDlgCtrlList::MoveSelectedUp() { return MoveSelected(TRUE); }
BOOL CVOKDlgCtrlList::MoveSelectedDown() { return MoveSelected(FALSE); }
