// A small snap-in for the console host's tests: a root with two scope children,
// one with two children of its own, and "Servers" showing rows with "Start" and
// "Stop" commands and a property page, enough to exercise each host call.
#include "test_snapin.h"

#include <cstring>

#include "mmc_test_resources.h"
#include "platform/com/global.h"
#include "platform/ole/taskmem.h"
#include "platform/ui/dialog.h"

namespace mmc_test {

namespace {

// Plays the snap-in's side of the console protocol over a tree of TestNode objects kept in memory.
// A node's address serves as its cookie and lParam, with cookie 0 for the root, so callbacks reach
// the node by a cast and nodes must outlive the items that refer to them. One TestSnapin is both
// component data and component: the Initialize methods store the console's interfaces, then
// MMCN_EXPAND fills the tree and MMCN_SHOW the pane. Items go in with callback text that
// GetDisplayInfo supplies later, so an edit changes the node first and then asks for a redraw.
LPOLESTR TaskMemCopy(const std::u16string& text) {
  // One extra unit makes room for the terminator, which copy does not write: "1.0" takes (3 + 1) *
  // 2 = 8 bytes.
  auto* block = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  text.copy(block, text.size());
  block[text.size()] = u'\0';
  return block;
}

// Asks for an interface by its type. The caller owns the returned reference and must release it; a
// null source and a refused interface both give nullptr.
template <class I>
I* Query(IUnknown* from) {
  I* result = nullptr;
  if (from == nullptr || from->QueryInterface(IIDOf<I>(), reinterpret_cast<void**>(&result)) < 0) return nullptr;
  return result;
}

// Describes one node to the console through GetDataHere, which knows two formats, the display name
// and the node type. The node is borrowed, so it has to outlive the data object.
class TestDataObject : public platform::ComObject<IDataObject> {
 public:
  explicit TestDataObject(TestNode* node, bool root) : node_(node), root_(root) {}
  TestNode* Node() const { return node_; }

  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_FAIL;
    IStream* stream = nullptr;
    // FALSE leaves the memory with the caller: releasing the stream below must not free the block
    // that the caller is about to read.
    HRESULT hr = CreateStreamOnHGlobal(medium->hGlobal, FALSE, &stream);
    if (hr < 0) return hr;
    // Registering a format name again returns the same number, so comparing with a fresh
    // registration is enough.
    if (format->cfFormat == RegisterClipboardFormatW(CCF_DISPLAY_NAME)) {
      // The terminator is written too, so "Servers" makes (7 + 1) * 2 = 16 bytes.
      hr = stream->Write(node_->name.c_str(), static_cast<ULONG>((node_->name.size() + 1) * sizeof(char16_t)), nullptr);
    } else if (format->cfFormat == RegisterClipboardFormatW(CCF_NODETYPE)) {
      GUID type = kSnapinGuid;
      // Changes the local copy only. The root keeps the snap-in's GUID, and all other nodes share
      // a second type derived from it.
      if (!root_) ++type.Data1;
      hr = stream->Write(&type, sizeof(type), nullptr);
    } else {
      hr = E_NOTIMPL;
    }
    stream->Release();
    return hr;
  }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IUnknown*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IUnknown**) override { return E_NOTIMPL; }

 private:
  TestNode* node_;
  bool root_;
};

INT_PTR RowPageProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the node, since messages can arrive before that one. Only
  // the OK branch uses it, and that runs later.
  auto* node = reinterpret_cast<TestNode*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    SetDlgItemTextW(dialog, kNameEdit, reinterpret_cast<TestNode*>(lparam)->name.c_str());
    return TRUE;
  }
  // Escape arrives here as IDCANCEL, so it closes the page the same way as a cancel button,
  // without touching the node.
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      // The limit of 100 includes the terminator, so at most 99 characters of a longer name are
      // kept.
      char16_t text[100] = {};
      GetDlgItemTextW(dialog, kNameEdit, text, 100);
      node->name = text;
    }
    // The button's id becomes the result of DialogBoxParamW, which EditRow compares with IDOK.
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// The returned pointer stays good when more children are added: a growing vector moves the
// unique_ptrs, not the nodes they own. Handles and lParams rely on this.
TestNode* TestNode::AddChild(std::u16string child_name) {
  children.push_back(std::make_unique<TestNode>());
  children.back()->name = std::move(child_name);
  children.back()->parent = this;
  return children.back().get();
}

// Rows differ from scope nodes by their state text, which EditRow and AddMenuItems test for. A row
// given an empty state would be treated as a scope node.
TestNode* TestNode::AddRow(std::u16string row_name, std::u16string row_state) {
  rows.push_back(std::make_unique<TestNode>());
  rows.back()->name = std::move(row_name);
  rows.back()->state = std::move(row_state);
  rows.back()->parent = this;
  return rows.back().get();
}

TestSnapin* NewTestSnapin() { return new TestSnapin; }

// Builds the tree that the tests expect. Servers has rows and no children, Policies has children
// and no rows, so each node exercises a different kind of pane.
TestSnapin::TestSnapin() {
  root.name = u"Test Console";
  TestNode* servers = root.AddChild(u"Servers");
  servers->AddRow(u"Alpha", u"Stopped");
  servers->AddRow(u"Beta", u"Running");
  TestNode* policies = root.AddChild(u"Policies");
  policies->AddChild(u"Daily");
  policies->AddChild(u"Weekly");
}

// Releases whatever Destroy has not. Both Destroy methods null the pointers they release, so
// nothing is given back twice.
TestSnapin::~TestSnapin() {
  if (m_console != nullptr) m_console->Release();
  if (m_name_space != nullptr) m_name_space->Release();
  if (m_component_console != nullptr) m_component_console->Release();
}

TestNode* TestSnapin::NodeOf(IDataObject* object) const {
  // Special data objects are marker values rather than addresses and must be sorted out before the
  // cast. The cast itself holds only for objects made by QueryDataObject below.
  if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return nullptr;
  return static_cast<TestDataObject*>(object)->Node();
}

// Matches event and node name but not the argument, so a node shown and then hidden counts twice
// for MMCN_SHOW.
int TestSnapin::NoticeCount(MMC_NOTIFY_TYPE event, std::u16string_view node) const {
  int count = 0;
  for (const Notice& notice : notices) count += notice.event == event && notice.node == node ? 1 : 0;
  return count;
}

// The component data's side of the start: one console object supplies both interfaces, and
// MMCN_EXPAND later inserts through the name space kept here.
HRESULT TestSnapin::Initialize(IUnknown* unknown) {
  m_console = Query<IConsole>(unknown);
  m_name_space = Query<IConsoleNameSpace>(unknown);
  if (m_console == nullptr || m_name_space == nullptr) return E_FAIL;
  IImageList* images = nullptr;
  if (m_console->QueryScopeImageList(&images) < 0) return E_FAIL;
  LONG_PTR small_strip = 1;
  LONG_PTR large_strip = 2;
  images->ImageListSetStrip(&small_strip, &large_strip, 0, RGB(0, 128, 128));
  images->Release();
  return S_OK;
}

HRESULT TestSnapin::CreateComponent(IComponent** component) {
  // Hands out this same object with one more reference, so notices for the tree and for the pane
  // end up in one list.
  return QueryInterface(IID_IComponent, reinterpret_cast<void**>(component));
}

// The component's side of the start. This console is kept apart from the one above because panes,
// views and messages are reached through it, and it is released by the other Destroy.
HRESULT TestSnapin::Initialize(LPCONSOLE console) {
  m_component_console = Query<IConsole>(console);
  return m_component_console != nullptr ? S_OK : E_FAIL;
}

HRESULT TestSnapin::Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) {
  TestNode* node = NodeOf(object);
  // Notices without a node, such as those with a special data object, are neither recorded nor
  // handled.
  if (node == nullptr) return S_FALSE;
  // Recorded before the switch, so a notice counts even when handling it fails.
  notices.push_back({event, node->name, arg});
  switch (event) {
    case MMCN_EXPAND:
      if (arg == FALSE) return S_FALSE;
      // The handle of the item being expanded. For the root this is the only way to learn it,
      // since the console created that item itself.
      node->item = param;
      for (const auto& child : node->children) {
        SCOPEDATAITEM item{};
        item.mask = SDI_STR | SDI_PARAM | SDI_CHILDREN;
        // No text is handed over; the console asks GetDisplayInfo with the lParam set below.
        item.displayname = MMC_CALLBACK;
        item.lParam = reinterpret_cast<LPARAM>(child.get());
        // Tells the console whether the item can be expanded: 0 for Servers, 1 for Policies.
        item.cChildren = child->children.empty() ? 0 : 1;
        item.relativeID = param;
        if (m_name_space->InsertItem(&item) < 0) return E_FAIL;
        // InsertItem fills in the new handle, so it can be read only after the call has succeeded.
        child->item = item.ID;
      }
      return S_OK;
    case MMCN_SHOW:
      if (arg == FALSE) {
        m_shown = nullptr;
        return S_OK;
      }
      ShowRows(node);
      return S_OK;
    case MMCN_ADD_IMAGES: {
      LONG_PTR small_strip = 3;
      LONG_PTR large_strip = 4;
      return reinterpret_cast<IImageList*>(arg)->ImageListSetStrip(&small_strip, &large_strip, 0, RGB(0, 128, 128));
    }
    case MMCN_VIEW_CHANGE: {
      // The changed node comes in arg, as passed to UpdateAllViews. Its row_item must already be
      // set, which happens when the row is inserted in the pane.
      auto* changed = reinterpret_cast<TestNode*>(arg);
      IResultData* results = Query<IResultData>(m_component_console);
      if (results == nullptr) return E_FAIL;
      const HRESULT hr = results->UpdateItem(changed->row_item);
      results->Release();
      return hr;
    }
    // S_FALSE tells the console that nothing was changed, either because the page was cancelled or
    // because the node is not a row.
    case MMCN_DBLCLICK: return EditRow(object, node) ? S_OK : S_FALSE;
    default: return S_OK;
  }
}

void TestSnapin::ShowRows(TestNode* node) {
  // Set before the early return, so that Command knows which node is on show even if it has no
  // rows yet.
  m_shown = node;
  if (node->rows.empty()) return;
  IHeaderCtrl* header = Query<IHeaderCtrl>(m_component_console);
  IResultData* results = Query<IResultData>(m_component_console);
  // Columns go in before the rows, as an MMC list needs them to place the cells; their numbers
  // come back as nCol in GetDisplayInfo.
  header->InsertColumn(0, u"Name", LVCFMT_LEFT, MMCLV_AUTO);
  header->InsertColumn(1, u"State", LVCFMT_LEFT, MMCLV_AUTO);
  for (const auto& row : node->rows) {
    RESULTDATAITEM item{};
    item.mask = RDI_STR | RDI_PARAM;
    item.str = MMC_CALLBACK;
    item.lParam = reinterpret_cast<LPARAM>(row.get());
    results->InsertItem(&item);
    // Kept for later updates and deletions, which name the row by this handle. Showing the node
    // again inserts new items and overwrites it.
    row->row_item = item.itemID;
  }
  header->Release();
  results->Release();
}

bool TestSnapin::EditRow(IDataObject* object, TestNode* node) {
  if (!node->state.size()) return false;  // only rows have pages
  // Blocks until the page closes. The node travels as the init parameter, and by the time IDOK
  // comes back RowPageProc has already stored the new name in it.
  const INT_PTR answer = DialogBoxParamW(MmcTestResources(), MAKEINTRESOURCEW(kRowPage), nullptr, RowPageProc,
                                         reinterpret_cast<LPARAM>(node));
  if (answer != IDOK) return false;
  // Comes back to Notify as MMCN_VIEW_CHANGE with the node as its argument, and there the row is
  // redrawn.
  m_component_console->UpdateAllViews(object, reinterpret_cast<LPARAM>(node), 0);
  return true;
}

HRESULT TestSnapin::Destroy() {
  ++destroyed;
  if (m_console != nullptr) m_console->Release();
  if (m_name_space != nullptr) m_name_space->Release();
  // Nulled so that the destructor does not release them again, and so that the same object can be
  // initialized by a later load.
  m_console = nullptr;
  m_name_space = nullptr;
  return S_OK;
}

// The component's half: it gives up only the console from the second Initialize and has its own
// counter.
HRESULT TestSnapin::Destroy(MMC_COOKIE) {
  ++component_destroyed;
  if (m_component_console != nullptr) m_component_console->Release();
  m_component_console = nullptr;
  return S_OK;
}

HRESULT TestSnapin::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES, LPDATAOBJECT* object) {
  if (object == nullptr) return E_POINTER;
  // Cookie 0 is the root, which was never inserted and so has no lParam. Any other cookie is the
  // address of a node.
  TestNode* node = cookie == 0 ? &root : reinterpret_cast<TestNode*>(cookie);
  *object = new TestDataObject(node, cookie == 0);
  return S_OK;
}

HRESULT TestSnapin::GetDisplayInfo(SCOPEDATAITEM* item) {
  if (item == nullptr || item->lParam == 0) return S_OK;
  // The name is copied from the node at each request, so a renamed node shows its new text the
  // next time the console asks.
  if ((item->mask & SDI_STR) != 0) item->displayname = TaskMemCopy(reinterpret_cast<TestNode*>(item->lParam)->name);
  return S_OK;
}

HRESULT TestSnapin::GetDisplayInfo(RESULTDATAITEM* item) {
  if (item == nullptr || item->lParam == 0) return S_OK;
  const auto* node = reinterpret_cast<TestNode*>(item->lParam);
  // Column 0 is the name and any other column the state, so a running Beta gives "Beta", then
  // "Running".
  if ((item->mask & RDI_STR) != 0) item->str = TaskMemCopy(item->nCol == 0 ? node->name : node->state);
  return S_OK;
}

HRESULT TestSnapin::GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view_type, LONG* options) {
  const TestNode* node = cookie == 0 ? &root : reinterpret_cast<TestNode*>(cookie);
  *view_type = nullptr;
  *options = MMC_VIEW_OPTIONS_NONE;
  // Policies gets a web page with list views ruled out. Other nodes keep the null string, which
  // means the standard list.
  if (node->name == u"Policies") {
    *view_type = TaskMemCopy(u"file:///policies.html");
    *options = MMC_VIEW_OPTIONS_NOLISTVIEWS;
  }
  return S_OK;
}

HRESULT TestSnapin::AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) {
  TestNode* node = NodeOf(object);
  if (node == nullptr || callback == nullptr || allowed == nullptr) return S_OK;
  auto add = [&](const char16_t* name, LONG id, LONG point, LONG flags) {
    CONTEXTMENUITEM item{const_cast<LPWSTR>(name), nullptr, id, point, flags, 0};
    callback->AddItem(&item);
  };
  // A state marks a row, whose menu ends here; scope nodes go on to the entries below.
  if (!node->state.empty()) {
    // The console says in allowed which positions it will take, and entries for other positions
    // must not be added.
    if ((*allowed & CCM_INSERTIONALLOWED_TOP) != 0) {
      // Exactly one of the two is greyed for a known state: with "Stopped", Start gets 0 and Stop
      // gets MF_GRAYED.
      add(u"Start", kStart, CCM_INSERTIONPOINTID_PRIMARY_TOP, node->state == u"Running" ? MF_GRAYED : 0);
      add(u"Stop", kStop, CCM_INSERTIONPOINTID_PRIMARY_TOP, node->state == u"Stopped" ? MF_GRAYED : 0);
      add(u"Delete", kDelete, CCM_INSERTIONPOINTID_PRIMARY_TOP, 0);
    }
    return S_OK;
  }
  if ((*allowed & CCM_INSERTIONALLOWED_TOP) != 0 && node->name == u"Servers") {
    add(u"New server", kNewServer, CCM_INSERTIONPOINTID_PRIMARY_TOP, 0);
  }
  // Not tied to a name, so every scope node offers these, the root included.
  if ((*allowed & CCM_INSERTIONALLOWED_VIEW) != 0) {
    add(nullptr, 0, CCM_INSERTIONPOINTID_PRIMARY_VIEW, MF_SEPARATOR);
    add(u"Refresh", kRefresh, CCM_INSERTIONPOINTID_PRIMARY_VIEW, 0);
  }
  return S_OK;
}

HRESULT TestSnapin::Command(LONG command_id, LPDATAOBJECT object) {
  TestNode* node = NodeOf(object);
  if (node == nullptr) return S_OK;
  commands.push_back(command_id);
  if (command_id == kStart || command_id == kStop) {
    // The state is changed before the views are told, because the redraw reads the text back from
    // the node.
    node->state = command_id == kStart ? u"Running" : u"Stopped";
    return m_component_console->UpdateAllViews(object, reinterpret_cast<LPARAM>(node), 0);
  }
  if (command_id == kDelete) {
    int answer = 0;
    const HRESULT hr = m_component_console->MessageBox(u"Delete the server?", u"Servers", MB_YESNO, &answer);
    // Declining is not a failure: with an answer other than yes, hr is the message box's own
    // success code.
    if (hr < 0 || answer != IDYES) return hr;
    IResultData* results = Query<IResultData>(m_component_console);
    const HRESULT deleted = results->DeleteItem(node->row_item, 0);
    results->Release();
    return deleted;
  }
  if (command_id == kNewServer) {
    TestNode* row = node->AddRow(u"Gamma", u"Stopped");
    // If another node is on show there is no pane to add to. The row is already in the node, and
    // ShowRows will insert it when the node is next shown.
    if (m_shown != node) return S_OK;
    IResultData* results = Query<IResultData>(m_component_console);
    RESULTDATAITEM item{};
    item.mask = RDI_STR | RDI_PARAM;
    item.str = MMC_CALLBACK;
    item.lParam = reinterpret_cast<LPARAM>(row);
    const HRESULT hr = results->InsertItem(&item);
    row->row_item = item.itemID;
    results->Release();
    return hr;
  }
  // Refresh ends here: it is recorded in commands and has no other effect.
  return S_OK;
}

HRESULT TestSnapin::GetSnapinDescription(LPOLESTR* text) {
  *text = TaskMemCopy(u"Servers and policies");
  return S_OK;
}
HRESULT TestSnapin::GetProvider(LPOLESTR* text) {
  *text = TaskMemCopy(u"Brindlecove");
  return S_OK;
}
HRESULT TestSnapin::GetSnapinVersion(LPOLESTR* text) {
  *text = TaskMemCopy(u"1.0");
  return S_OK;
}
HRESULT TestSnapin::GetSnapinImage(HICON* icon) {
  *icon = nullptr;
  // The handle is set to null before failing, so the caller never reads an unset one.
  return E_FAIL;
}
HRESULT TestSnapin::GetStaticFolderImage(HBITMAP*, HBITMAP*, HBITMAP*, COLORREF*) { return E_FAIL; }

}  // namespace mmc_test
