// The shared set-up of the selection control tests: a small dialog host with a
// headless window that routes list and tree notifications as the dialog host
// does, and blocks with keys, names and "Enabled".
#include "list_fixture.h"

#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/messages.h"

namespace dialog_tests {

// These macros supply the runtime classes that CreateSubBlock needs to make the blocks and
// DYNAMIC_DOWNCAST needs to check them.
IMPLEMENT_DYNCREATE(CListTestBlock, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CListTestFolder, CListTestBlock)

CListTestBlock* CListTestFolder::Add(const char16_t* key, const char16_t* name, BOOL enabled) {
  // The folder creates the block itself. The cast gives null when nothing was created, and the
  // caller then gets null too.
  auto* block = DYNAMIC_DOWNCAST(CListTestBlock, CreateSubBlock(RUNTIME_CLASS(CListTestBlock), 1, CString(key), -1));
  if (block == nullptr) return nullptr;
  block->m_key = CString(key);
  // Only a null name falls back to the key: Add(u"a") names the block a, while an empty name is
  // kept as it is.
  block->m_name = CString(name != nullptr ? name : key);
  block->m_enabled.SetValue(enabled);
  return block;
}

CListTestFolder* CListTestFolder::AddFolder(const char16_t* key, const char16_t* name) {
  auto* folder = DYNAMIC_DOWNCAST(CListTestFolder, CreateSubBlock(RUNTIME_CLASS(CListTestFolder), 1, CString(key), -1));
  if (folder == nullptr) return nullptr;
  folder->m_key = CString(key);
  folder->m_name = CString(name != nullptr ? name : key);
  return folder;
}

// Gives the order of the direct sub-blocks as one string. It does not go into inner folders, and
// blocks of another class are passed over.
CString CListTestFolder::Keys() const {
  std::u16string keys;
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    auto* block = DYNAMIC_DOWNCAST(CListTestBlock, GetSubBlockAt(i));
    if (block == nullptr) continue;
    // Tests the text and not the index, so a skipped block in front leaves no leading comma.
    if (!keys.empty()) keys += u",";
    keys += block->m_key.GetCString().str();
  }
  return CString(keys.c_str());
}

CListTestHost::CListTestHost(CVOKWindow* window) : m_window(window) {
  // The control classes must be registered before AddControl can create windows of them.
  platform::RegisterCommonControls();
  // The host's address goes with the window, and Proc reads it back from the user data to find its
  // host.
  m_hwnd = platform::CreateHeadlessWindow(&CListTestHost::Proc, reinterpret_cast<LONG_PTR>(this));
  SetWindowPos(m_hwnd, nullptr, 0, 0, 640, 480, SWP_NOZORDER);
  ShowWindow(m_hwnd, SW_SHOW);
}

// Controls close while their windows still exist. The objects are freed last, because messages
// sent during the destruction still reach Proc, which searches the controls.
CListTestHost::~CListTestHost() {
  for (auto& control : m_controls) control->Close();
  if (IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_controls.clear();
}

// The window is made first and the control then learns its dialog, ID and style before it is
// bound. The host owns the control from then on, and the order of adding is the order of every
// exchange.
void CListTestHost::AddControl(std::unique_ptr<CVOKDlgCtrl> control, const char16_t* windowClass, int id, DWORD style,
                               int width, int height) {
  platform::CreateControl(windowClass, m_hwnd, id, style | WS_VISIBLE, u"", width, height);
  control->SetDialog(this);
  control->SetControlID(static_cast<DWORD>(id));
  control->SetStyle(style);
  control->BindToWindow(m_window);
  m_controls.push_back(std::move(control));
}

// A control that fails does not stop the others; the result is FALSE if one or more failed.
BOOL CListTestHost::UpdateData(BOOL save) {
  VOKDataExchange exchange;
  exchange.saving = save;
  exchange.dialog = m_hwnd;
  BOOL result = TRUE;
  for (auto& control : m_controls) {
    HWND window = GetDlgItem(m_hwnd, static_cast<int>(control->GetControlID()));
    if (save) {
      if (!control->SaveValue(&exchange, window)) result = FALSE;
    } else {
      if (!control->DoDataExchange(&exchange, window)) result = FALSE;
      // Runs after the exchange, since an entry must be in the list before it can be selected.
      control->PreselectFromDestination();
    }
  }
  return result;
}

BOOL CListTestHost::Open() {
  // While this is set, OnNotify drops every notification, so filling and preselecting rows is not
  // taken for a user's choice.
  initialising = true;
  BOOL result = UpdateData(FALSE);
  // Lists are held back and created after all the other controls, whatever the order in which they
  // were added.
  std::vector<CVOKDlgCtrl*> lists;
  for (auto& control : m_controls) {
    if (control->IsKindOf(RUNTIME_CLASS(CVOKDlgCtrlList))) {
      lists.push_back(control.get());
      continue;
    }
    HWND window = GetDlgItem(m_hwnd, static_cast<int>(control->GetControlID()));
    if (!control->CreateInDialog(window, this)) result = FALSE;
  }
  for (CVOKDlgCtrl* control : lists) {
    if (!control->CreateInDialog(GetDlgItem(m_hwnd, static_cast<int>(control->GetControlID())), this)) result = FALSE;
  }
  initialising = false;
  return result;
}

LRESULT CListTestHost::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that arrive before the user data is set find no host and get the default handling.
  auto* host = reinterpret_cast<CListTestHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host != nullptr && message == WM_NOTIFY) return host->OnNotify(reinterpret_cast<const NMHDR*>(lParam));
  // An object a running process reports goes to every control.
  if (host != nullptr && message == VOK_WM_ACTION_NOTIFY && wParam != 0) {
    for (auto& control : host->m_controls) control->ShowObject(reinterpret_cast<CVOKObject*>(wParam), nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Finds the sender by its ID and passes the change on. An ID that matches no list or tree is
// ignored.
LRESULT CListTestHost::OnNotify(const NMHDR* header) {
  if (header == nullptr || initialising) return 0;
  CVOKDlgCtrl* control = FindCtrl(static_cast<DWORD>(header->idFrom));
  if (auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, control)) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // A nonzero answer to this notification makes the list view refuse the change.
    if (header->code == LVN_ITEMCHANGING) return list->IsChangeBlocked(change);
    if (header->code == LVN_COLUMNCLICK) list->OnColumnClick(change);
    if (header->code != LVN_ITEMCHANGED || (change->uChanged & LVIF_STATE) == 0) return 0;
    // A row the control is changing itself is skipped, so its own update does not come back as a
    // new choice.
    if (change->iItem == list->GetRowBeingChanged()) return 0;
    // Only a real switch of the selected bit counts: a change of focus or check mark alone leaves
    // both values equal and calls neither handler.
    const bool now = (change->uNewState & LVIS_SELECTED) != 0;
    const bool before = (change->uOldState & LVIS_SELECTED) != 0;
    if (now && !before) {
      list->OnRowSelected(change);
      ++listSelectionsGained;
    } else if (!now && before) {
      LRESULT result = 0;
      list->OnRowReselected(change, &result);
      ++listSelectionsLost;
    }
    return 0;
  }
  if (auto* tree = DYNAMIC_DOWNCAST(CVOKDlgCtrlTree, control)) {
    if (header->code != TVN_SELCHANGEDW && header->code != TVN_ITEMEXPANDINGW) return 0;
    tree->OnNotify(reinterpret_cast<const NMTREEVIEWW*>(header));
    RefreshControls();
  }
  return 0;
}

// The window shows the root folder before the host is made, so every control is bound to a window
// that already has its block.
void ListControlTest::SetUp() {
  DialogTest::SetUp();
  m_folder.m_key = CString(u"root");
  m_window.SetShownBlock(&m_folder);
  m_host = std::make_unique<CListTestHost>(&m_window);
}

// Closes the controls while the window and the folder, which are members, still exist.
void ListControlTest::TearDown() { m_host.reset(); }

// Gives null if the ID already belongs to an item of another class. The settings must be in place
// before the host opens.
CZZVOKWindowList* ListControlTest::AddListItem(DWORD id, DWORD type, BOOL checkboxes) {
  auto* item = DYNAMIC_DOWNCAST(CZZVOKWindowList, m_window.GetOrCreateItem(id, RUNTIME_CLASS(CZZVOKWindowList)));
  if (item == nullptr) return nullptr;
  item->SetType(type);
  item->SetCheckboxes(checkboxes);
  return item;
}

}  // namespace dialog_tests
