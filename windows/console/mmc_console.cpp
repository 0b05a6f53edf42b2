// The snap-in object: at once the class factory, the component data, the one
// component, the about interface and the context-menu extension of the
// console, and the root node of the node tree. CVOKMMCConsole is the concrete
// snap-in: it adds the application object, the first-start window and the
// final release that deletes it.
//
// This file defines what mmc_console.h declares.
#include "windows/console/mmc_console.h"

#include <algorithm>
#include <deque>

#include "core/seams.h"
#include "infoblock/rules/action_condition.h"
#include "dialog/host/help.h"
#include "infoblock/block/block_display.h"
#include "platform/com/create.h"
#include "platform/ole/taskmem.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "infoblock/errors/error_list.h"
#include "config/access/registry_access.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resources.h"
#include "windows/console/mmc_refresh.h"

// Connects the tree of CVOKMMCNode objects with the Microsoft Management Console, which calls in
// through the COM interfaces implemented here. Initialize obtains the console's interfaces;
// expanding a node leads through Notify to InsertChildren, and InsertScopeNode and
// InsertResultNode enter nodes in the console. Items are entered with a callback instead of a
// text, so the console comes back to GetDisplayInfo with a cookie. The cookie, item and data
// object maps lead from such values back to nodes; they share m_mapsLock, and ForgetNode must
// clear them before a node is deleted.
IMPLEMENT_DYNCREATE(CVOKPtrMMCIConsole, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CVOKPtrMMCIConsole2, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CVOKMMCPtrConsoleNameSpace, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CVOKPtrMMCIResultData, CVOKPtrIUnknown)
IMPLEMENT_DYNCREATE(CVOKPtrMMCIHeaderCtrl, CVOKPtrIUnknown)
IMPLEMENT_DYNAMIC(CVOKMMCConsoleInterface, CVOKMMCNode)
IMPLEMENT_DYNAMIC(CVOKMMCConsole, CVOKMMCConsoleInterface)

namespace {

// A framework code answered by a console call counts as a failure.
bool ConsoleCallFailed(HRESULT result) { return IsFailedResult(result) != FALSE; }

// The procedure of the console's merge window.
LRESULT MergeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != CVOKMMCConsoleInterface::kMergeRefreshMessage) return DefWindowProcW(window, message, wParam, lParam);
  // The window's user data holds the console and is zeroed by the destructor, so a message that
  // still arrives during destruction finds null and is swallowed.
  auto* console = reinterpret_cast<CVOKMMCConsoleInterface*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (console != nullptr) console->MergeRefresh(lParam);
  return 0;
}

// The text of a named value of a block ("" when it has none).
CString ValueText(CVOKInfoBlock* block, const char16_t* name, const CString& format = CString()) {
  if (block == nullptr) return CString();
  CVOKObject* value = block->GetDataItem(CString(name));
  if (value == nullptr) return CString();
  CVOKString text;
  value->GetDisplayText(text, format);
  return text.GetCString();
}

// Whether a condition set holds for the block; a failing evaluation does not.
BOOL SetHolds(CVOKConditionsAndExceptions& set, CVOKInfoBlock* block) {
  BOOL answer = FALSE;
  if (!set.EvaluateSet(block, &answer, TRUE)) {
    set.ClearErrors();
    return FALSE;
  }
  return answer;
}

}  // namespace

// --- Creation and identity ---------------------------------------------------------------------

CVOKMMCConsoleInterface::CVOKMMCConsoleInterface(const GUID& snapinGuid, const GUID& secondGuid, DWORD folderLargeId,
                                                 DWORD folderSmallId, DWORD stripLargeId, DWORD stripSmallId)
    : m_refs(&CVOKMMCConsoleInterface::NoFinalRelease, this),
      m_snapinGuid(snapinGuid),
      m_secondGuid(secondGuid),
      m_folderLargeId(folderLargeId),
      m_folderSmallId(folderSmallId),
      m_stripLargeId(stripLargeId),
      m_stripSmallId(stripSmallId) {
  // The root node carries the snap-in's own GUID, while inserted nodes get that GUID incremented
  // once, which keeps the root's node type apart from theirs. The reference counter starts with
  // the hook NoFinalRelease; CVOKMMCConsole replaces it with one that deletes the object.
  GetNodeGUID() = m_snapinGuid;
  SetConsole(this, this);
}

CVOKMMCConsoleInterface::~CVOKMMCConsoleInterface() {
  if (CVOKApp* app = GetApp(); app != nullptr && app->GetConsole() == this) app->SetConsole(nullptr);
  // Merges still queued are dropped with the window.
  if (m_mergeWindow != nullptr) {
    // The pointer is taken out before the window goes, so that MergeWindowProc can no longer reach
    // a console under destruction.
    SetWindowLongPtrW(m_mergeWindow, GWLP_USERDATA, 0);
    DestroyWindow(m_mergeWindow);
  }
  // The nodes go before the maps that name them.
  GetResultChildren().DeleteAll();
  GetScopeChildren().DeleteAll();
  // Data objects are reference counted and may outlive the console, since the host can hold them.
  // Without this step they would keep pointers to deleted nodes.
  for (const auto& [unused, object] : m_dataObjects) object->SetNode(nullptr);
  if (CVOKMMCDataObject* own = GetDataObjectHolder().Get()) own->SetNode(nullptr);
}

HRESULT CVOKMMCConsoleInterface::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // IUnknown is answered through the same base on each call, as COM compares IUnknown pointers to
  // decide whether two interfaces belong to one object. The explicit casts matter because each
  // interface base has its own address within the object.
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
  } else if (iid == IID_IComponent) {
    *object = static_cast<IComponent*>(this);
  } else if (iid == IID_IComponentData) {
    *object = static_cast<IComponentData*>(this);
  } else if (iid == IID_ISnapinAbout) {
    *object = static_cast<ISnapinAbout*>(this);
  } else if (iid == IID_IExtendContextMenu) {
    *object = static_cast<IExtendContextMenu*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (object == nullptr) return E_FAIL;
  // The object is its own class factory, so creating an instance hands out another interface of
  // this same object. Callers therefore share one tree and one reference count.
  return QueryInterface(iid, object);
}

HRESULT CVOKMMCConsoleInterface::LockServer(BOOL lock) {
  if (lock) {
    AddRef();
  } else {
    Release();
  }
  return S_OK;
}

// --- IComponentData ----------------------------------------------------------------------------

HRESULT CVOKMMCConsoleInterface::Initialize(IUnknown* unknown) {
  if (unknown == nullptr) return E_FAIL;
  if (!m_nameSpace.QueryInterfaceFrom(unknown, FALSE)) return E_FAIL;
  if (!m_console.QueryInterfaceFrom(unknown, FALSE)) return E_FAIL;
  HMODULE module = platform::GetCurrentResourceModule();
  if (module == nullptr) return E_FAIL;
  // Index 0 holds the small strip and index 1 the large one. They are loaded once and kept, since
  // Notify passes the same bitmaps on when the result pane asks for its images.
  if (m_stripBitmaps[0] == nullptr) m_stripBitmaps[0] = LoadBitmapW(module, MAKEINTRESOURCEW(m_stripSmallId));
  if (m_stripBitmaps[1] == nullptr) m_stripBitmaps[1] = LoadBitmapW(module, MAKEINTRESOURCEW(m_stripLargeId));
  if (m_stripBitmaps[0] == nullptr || m_stripBitmaps[1] == nullptr) return E_FAIL;
  IImageList* images = nullptr;
  if (m_console.GetInterface()->QueryScopeImageList(&images) == S_OK && images != nullptr) {
    images->ImageListSetStrip(reinterpret_cast<LONG_PTR*>(m_stripBitmaps[0]),
                              reinterpret_cast<LONG_PTR*>(m_stripBitmaps[1]), 0, kImageMask);
    images->Release();
  }
  // The application's console is this one while it is initialised.
  if (CVOKApp* app = GetAppObject()) app->SetConsole(this);
  OnInitialized();
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::CreateComponent(IComponent** component) {
  if (component == nullptr) return E_POINTER;
  return QueryInterface(IID_IComponent, reinterpret_cast<void**>(component));
}

HRESULT CVOKMMCConsoleInterface::Destroy() {
  if (CVOKApp* app = GetAppObject(); app != nullptr && app->GetConsole() == this) app->SetConsole(nullptr);
  std::unordered_map<IDataObject*, CVOKMMCDataObject*> objects;
  {
    const CVOKLockGuard guard(m_mapsLock);
    // The map is emptied by a swap under the lock and its objects are released outside it, so no
    // release runs while the maps are locked. With the map empty, a later ForgetNode finds nothing
    // to erase and does not release an object a second time.
    objects.swap(m_dataObjects);
  }
  for (const auto& [unused, object] : objects) {
    if (CVOKMMCNode* node = object->GetNode()) node->GetDataObjectHolder().Set(nullptr);
    object->Release();
  }
  return E_NOTIMPL;
}

HRESULT CVOKMMCConsoleInterface::GetDisplayInfo(SCOPEDATAITEM* item) {
  if (item == nullptr) return E_POINTER;
  if (item->lParam == 0) return S_OK;
  CVOKMMCNode* node = NodeOfCookie(item->lParam);
  if (node == nullptr) return E_FAIL;
  if ((item->mask & SDI_STR) != 0) {
    // The insertion gave MMC_CALLBACK instead of a name, so the current text is fetched at each
    // request. Column 0 is the name shown in the tree.
    CVOKString text;
    node->GetColumnText(0, text);
    item->displayname = CoTaskMemCopyText(text.GetCString().view());
  }
  if ((item->mask & SDI_IMAGE) != 0 && node->GetWindow() != nullptr) item->nImage = node->GetImageIndex(FALSE);
  return S_OK;
}

// --- IComponent --------------------------------------------------------------------------------

HRESULT CVOKMMCConsoleInterface::Initialize(LPCONSOLE console) {
  if (console != nullptr) m_console.QueryInterfaceFrom(console, FALSE);
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::Destroy(MMC_COOKIE /*cookie*/) {
  // Both interfaces are let go before ShutdownTree, so the tree is taken down without further
  // calls into a console that is closing: helpers such as SelectScopeItem find no interface and
  // answer FALSE.
  m_nameSpace.Clear();
  m_console.Clear();
  ShutdownTree();
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES /*type*/, LPDATAOBJECT* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  CVOKMMCNode* node = NodeOfCookie(cookie);
  if (node == nullptr) return E_FAIL;
  // The data object ties later calls to the node: Notify, AddMenuItems and Command receive it back
  // and look it up in m_dataObjects. The QueryInterface below adds the reference that the caller
  // has to release.
  CVOKMMCDataObject* data = node->GetDataObject();
  if (data == nullptr) return E_FAIL;
  return data->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(object));
}

HRESULT CVOKMMCConsoleInterface::GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view_type, LONG* options) {
  if (view_type == nullptr || options == nullptr) return E_POINTER;
  *view_type = nullptr;
  *options = MMC_VIEW_OPTIONS_NONE;
  CVOKMMCNode* node = NodeOfCookie(cookie);
  if (node == nullptr || node->GetWindow() == nullptr) return E_FAIL;
  node->GetWindow()->OnShowResultView(node);
  // A null view type with S_OK asks the console for its standard list view.
  if (!node->ShowsCustomView()) return S_OK;
  CVOKString url;
  if (!node->GetViewURL(url)) node->ClearErrors();
  // The node's own URL wins. Without one, the name of a fallback page is read from the text
  // resources and resolved to a file path. Errors on the way are cleared, because a missing page
  // name must not block the selection of the node.
  if (url.IsEmpty()) {
    CVOKString name;
    LoadTextResource(kViewPageTextID, name, FALSE);
    ClearErrors();
    if (!name.IsEmpty()) {
      if (CVOKApp* app = GetAppObject()) {
        url = app->GetResources().FindResourceFilePath(name.GetCString(), CString());
      }
    }
  }
  *options = MMC_VIEW_OPTIONS_NOLISTVIEWS;
  *view_type = CoTaskMemCopyText(url.GetCString().view());
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::GetDisplayInfo(RESULTDATAITEM* item) {
  if (item == nullptr) return E_POINTER;
  if (item->lParam == 0) return S_OK;
  CVOKMMCNode* node = NodeOfCookie(item->lParam);
  if (node == nullptr) return E_FAIL;
  if ((item->mask & RDI_STR) != 0) {
    CVOKString text;
    node->GetColumnText(item->nCol, text);
    item->str = CoTaskMemCopyText(text.GetCString().view());
  }
  if ((item->mask & RDI_IMAGE) != 0) item->nImage = node->GetImageIndex(FALSE);
  return S_OK;
}

// --- Notifications -----------------------------------------------------------------------------

CVOKMMCNode* CVOKMMCConsoleInterface::NodeForScopeParam(LPARAM param) {
  CVOKMMCNode* node = NodeOfItem(param);
  if (node != nullptr) return node;
  // InsertScopeNode enters the nodes it inserts in m_items, but the console makes the root's item
  // itself, so an unknown handle is taken for the root's. Storing it matters, because it becomes
  // the relativeID of the first level of children: if 7 is not found, the root gets handle 7 and
  // its children are inserted below 7.
  SetItemHandle(param);
  return this;
}

HRESULT CVOKMMCConsoleInterface::Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) {
  // Special data objects are constant markers for cases such as a multiple selection, not usable
  // pointers, so they must be turned away before any node is looked up.
  if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return S_FALSE;
  switch (event) {
    case MMCN_ADD_IMAGES: {
      auto* images = reinterpret_cast<IImageList*>(arg);
      if (images != nullptr) {
        images->ImageListSetStrip(reinterpret_cast<LONG_PTR*>(m_stripBitmaps[0]),
                                  reinterpret_cast<LONG_PTR*>(m_stripBitmaps[1]), 0, kImageMask);
      }
      return S_OK;
    }
    case MMCN_DBLCLICK: {
      CVOKMMCNode* node = NodeOfDataObject(object);
      if (node != nullptr && !node->Activate()) node->ShowErrorsUnlessDeclined();
      return S_OK;
    }
    case MMCN_DELETE: {
      CVOKMMCNode* node = NodeForScopeParam(param);
      CVOKArrayMMCNode& children = node->GetScopeChildren();
      // Runs backwards because RemoveNode deletes the child from this very array, which would
      // shift the later ones under a rising index.
      for (INT i = children.GetCount() - 1; i >= 0; --i) {
        if (!RemoveNode(children.GetAt(i))) return E_FAIL;
      }
      return S_OK;
    }
    case MMCN_EXPAND: {
      // A zero argument means the item is being collapsed, which leaves the children in place.
      // Children already inserted are not inserted again when it is expanded anew.
      if (!arg) return S_FALSE;
      CVOKMMCNode* node = NodeForScopeParam(param);
      if (!node->IsExpanded() && !node->InsertChildren(FALSE)) node->ShowErrorsUnlessDeclined();
      return S_OK;
    }
    case MMCN_SHOW: {
      if (!arg) return S_FALSE;
      CVOKMMCNode* node = NodeForScopeParam(param);
      if (!node->ShowResults(FALSE)) node->ShowErrorsUnlessDeclined();
      return S_OK;
    }
    case MMCN_SELECT: {
      m_seenSelection.store(true);
      return S_OK;
    }
    case MMCN_VIEW_CHANGE: {
      auto* node = reinterpret_cast<CVOKMMCNode*>(arg);
      // This is the far end of UpdateNodeViews, which gives UpdateAllViews the node as data and 0
      // as hint; the two come back here as arg and param.
      if (node != nullptr && param == 0) UpdateResultItem(node);
      return S_OK;
    }
    case MMCN_CONTEXTHELP: {
      CVOKMMCNode* node = NodeOfDataObject(object);
      CVOKString topic;
      // The three failures, no node, a failed topic lookup and an empty topic, are gathered as
      // errors on the console itself, shown once and then cleared, so that they do not turn up
      // again with a later message.
      if (node == nullptr) {
        ErrorFail();
      } else if (!node->GetHelpTopic(topic)) {
        ErrorFailFrom(node);
      } else if (topic.IsEmpty()) {
        ErrorFail();
      } else {
        OpenFileBesideWindow(GetAppMainWindow(), topic.GetCString());
        return S_OK;
      }
      VOKShowErrors(this, 0);
      ClearErrors();
      return S_OK;
    }
    default: return S_OK;
  }
}

// --- ISnapinAbout ------------------------------------------------------------------------------

CVOKApp* CVOKMMCConsoleInterface::GetAppObject() const { return GetApp(); }

HRESULT CVOKMMCConsoleInterface::Answer(const CString& text, LPOLESTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = CoTaskMemCopyText(text.view());
  // The text is copied with the COM task allocator because the console frees it. A null copy is
  // reported as lack of memory.
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CVOKMMCConsoleInterface::GetSnapinDescription(LPOLESTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  CVOKApp* app = GetAppObject();
  if (app == nullptr) return S_OK;
  return Answer(ValueText(app, u"Product") + u"\r\n\r\n" + ValueText(app, u"AppVersion", CString(u"English")), text);
}

HRESULT CVOKMMCConsoleInterface::GetProvider(LPOLESTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  return Answer(ValueText(GetAppObject(), u"CompanyAbout"), text);
}

HRESULT CVOKMMCConsoleInterface::GetSnapinVersion(LPOLESTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  CVOKApp* app = GetAppObject();
  if (app == nullptr) return E_FAIL;
  return Answer(ValueText(app, u"AppVersion", CString(u"English")), text);
}

HRESULT CVOKMMCConsoleInterface::GetSnapinImage(HICON* icon) {
  if (icon == nullptr) return E_POINTER;
  *icon = nullptr;
  CVOKApp* app = GetAppObject();
  if (app == nullptr) return E_FAIL;
  *icon = LoadIconW(platform::GetCurrentResourceModule(), MAKEINTRESOURCEW(app->GetSnapInIconID()));
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                                                      COLORREF* mask) {
  HMODULE module = platform::GetCurrentResourceModule();
  if (module == nullptr) return E_FAIL;
  // Index 0 is the 16 by 16 image and index 1 the 32 by 32 one. The open folder reuses the small
  // handle, so two of the returned values name one bitmap.
  m_folderBitmaps[0] = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(m_folderSmallId), IMAGE_BITMAP, 16, 16, LR_LOADTRANSPARENT));
  m_folderBitmaps[1] = static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(m_folderLargeId), IMAGE_BITMAP, 32, 32, LR_LOADTRANSPARENT));
  if (m_folderBitmaps[0] == nullptr || m_folderBitmaps[1] == nullptr) return E_FAIL;
  if (small_image != nullptr) *small_image = m_folderBitmaps[0];
  if (small_open != nullptr) *small_open = m_folderBitmaps[0];
  if (large_image != nullptr) *large_image = m_folderBitmaps[1];
  if (mask != nullptr) *mask = kImageMask;
  return S_OK;
}

// --- IExtendContextMenu ------------------------------------------------------------------------

BOOL CVOKMMCConsoleInterface::AddContextMenuItem(IContextMenuCallback* callback, CVOKMenuItem* item,
                                                 CVOKMMCNode* node) {
  CONTEXTMENUITEM entry{};
  // The text must live until AddItem returns, since strName points into its buffer. Declared
  // inside the branch below, it would leave that pointer dangling.
  CVOKString name;
  if (item->GetKind() == CVOKMMCNode::kMenuSeparator) {
    entry.fFlags = MF_SEPARATOR;
  } else {
    name.LoadResourceText(item->GetTextID(), nullptr, FALSE);
    entry.strName = const_cast<LPWSTR>(name.GetCString().GetString());
  }
  // Zero means no place was chosen yet. AddMenuItems sets the places of view menu items and
  // submenu entries beforehand; other items go to the top group.
  if (item->GetInsertionPoint() == 0) item->SetInsertionPoint(static_cast<UINT>(CCM_INSERTIONPOINTID_PRIMARY_TOP));
  CVOKInfoBlock* base = node->GetBaseBlock();
  if (base != nullptr) {
    // A display condition that fails leaves the item out, and the FALSE makes AddMenuItems skip
    // its submenu entries too. A failing enabled condition just greys the item. Without a base
    // block neither set is evaluated and the item appears enabled.
    if (!SetHolds(item->GetConditionsDisplay(), base)) return FALSE;
    if (!SetHolds(item->GetConditionsEnabled(), base)) entry.fFlags |= MF_GRAYED;
  }
  if (item->GetKind() == CVOKMMCNode::kMenuSubmenu) entry.fFlags |= MF_POPUP;
  entry.lCommandID = item->GetCommandID();
  entry.lInsertionPointID = static_cast<LONG>(item->GetInsertionPoint());
  return callback->AddItem(&entry) == S_OK ? TRUE : FALSE;
}

HRESULT CVOKMMCConsoleInterface::AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) {
  if (object == nullptr) return S_OK;
  CVOKMMCNode* node = NodeOfDataObject(object);
  if (node == nullptr || allowed == nullptr || callback == nullptr || node->GetWindow() == nullptr) return S_OK;
  CVOKWindowMMCNode* window = node->GetWindow();
  CVOKMenuItem* menu = nullptr;
  bool view = false;
  // The flags are compared as whole combinations: the main menu is built when top and task, with
  // or without new, are allowed, the view menu when view alone is. Other combinations add nothing.
  switch (*allowed) {
    case CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_TASK:
    case CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK:
      menu = &window->GetMainMenu();
      break;
    case CCM_INSERTIONALLOWED_VIEW:
      menu = &window->GetViewMenu();
      view = true;
      break;
    default: return S_OK;
  }
  CVOKApp* app = GetAppObject();
  CVOKInfoBlock* block = node->GetInfoBlock();
  for (INT i = 0; i < menu->GetSubItemCount(); ++i) {
    CVOKMenuItem* item = menu->GetSubItemAt(i);
    const DWORD kind = item->GetKind();
    if (item->GetCommandID() == 0 && kind != CVOKMMCNode::kMenuSeparator && kind != CVOKMMCNode::kMenuSubmenu) {
      // An item without a command ID takes the number the application gives for its text ID and
      // keeps it, so later menus need no second search. An item with no positive number is
      // skipped, since Command would have nothing to identify it by; separators and submenus are
      // exempt.
      const INT command = app != nullptr ? app->GetKeyNumber(item->GetTextID()) : 0;
      if (command <= 0) continue;
      item->SetCommandID(command);
    }
    // Enable and disable entries complement each other: when ConditionsCheckBeforeRun holds,
    // enable is left out and disable stays, otherwise the reverse. Without a block both are left
    // out.
    if (kind == CVOKMMCNode::kMenuEnable && (block == nullptr || block->ConditionsCheckBeforeRun())) continue;
    if (kind == CVOKMMCNode::kMenuDisable && (block == nullptr || !block->ConditionsCheckBeforeRun())) continue;
    if (view) item->SetInsertionPoint(static_cast<UINT>(CCM_INSERTIONPOINTID_PRIMARY_VIEW));
    if (!AddContextMenuItem(callback, item, node) || kind != CVOKMMCNode::kMenuSubmenu) continue;
    for (INT s = 0; s < item->GetSubItemCount(); ++s) {
      CVOKMenuItem* sub = item->GetSubItemAt(s);
      if (sub->GetCommandID() == 0 && sub->GetKind() != CVOKMMCNode::kMenuSeparator) {
        const INT command = app != nullptr ? app->GetKeyNumber(sub->GetTextID()) : 0;
        if (command <= 0) continue;
        sub->SetCommandID(command);
      }
      // MMC places an entry in a submenu when its insertion point is the command ID given to that
      // submenu. The entries of a submenu with ID 500 therefore get insertion point 500.
      sub->SetInsertionPoint(static_cast<UINT>(item->GetCommandID()));
      AddContextMenuItem(callback, sub, node);
    }
  }
  return S_OK;
}

HRESULT CVOKMMCConsoleInterface::Command(LONG command_id, LPDATAOBJECT object) {
  if (object == nullptr) return S_OK;
  if (CVOKMMCNode* node = NodeOfDataObject(object)) {
    if (!node->IsResultNode()) SelectScopeItem(node);
    if (!node->RunMenuCommand(command_id)) node->ShowErrorsUnlessDeclined();
    return S_OK;
  }
  // Without a single node the command may be meant for several selected rows. An index of -1
  // starts the search before the first row, and GetNextItem writes the found index back, so the
  // next pass continues from there.
  CVOKPtrMMCIResultData results;
  if (!results.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) return S_OK;
  std::vector<CVOKMMCNode*> nodes;
  RESULTDATAITEM item{};
  item.mask = RDI_STATE;
  item.nIndex = -1;
  item.nState = LVIS_SELECTED;
  while (results.GetInterface()->GetNextItem(&item) == S_OK) {
    if (CVOKMMCNode* selected = NodeOfCookie(item.lParam)) nodes.push_back(selected);
  }
  if (!nodes.empty() && nodes.front()->GetParentNode() != nullptr) {
    nodes.front()->GetParentNode()->RunMultiSelectCommand(command_id, nodes);
  }
  return S_OK;
}

// --- Maps and data objects ---------------------------------------------------------------------

CVOKMMCNode* CVOKMMCConsoleInterface::NodeOfCookie(MMC_COOKIE cookie) {
  // Zero stands for the root, which is the console object itself and needs no entry in m_cookies.
  if (cookie == 0) return this;
  const CVOKLockGuard guard(m_mapsLock);
  return m_cookies.Lookup(cookie);
}

CVOKMMCNode* CVOKMMCConsoleInterface::NodeOfItem(LONG_PTR item) {
  const CVOKLockGuard guard(m_mapsLock);
  return m_items.Lookup(item);
}

CVOKMMCNode* CVOKMMCConsoleInterface::NodeOfDataObject(IDataObject* object) {
  if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return nullptr;
  const CVOKLockGuard guard(m_mapsLock);
  const auto it = m_dataObjects.find(object);
  return it != m_dataObjects.end() ? it->second->GetNode() : nullptr;
}

CVOKMMCDataObject* CVOKMMCConsoleInterface::CreateDataObject(CVOKMMCNode* node) {
  auto* object = new CVOKMMCDataObject();
  object->SetNode(node);
  const CVOKLockGuard guard(m_mapsLock);
  // The map owns the reference the object is created with. Destroy and ForgetNode, which take
  // objects out of the map, release it.
  m_dataObjects.emplace(static_cast<IDataObject*>(object), object);
  return object;
}

INT CVOKMMCConsoleInterface::GetDataObjectCount() const {
  const CVOKLockGuard guard(m_mapsLock);
  return static_cast<INT>(m_dataObjects.size());
}

void CVOKMMCConsoleInterface::ForgetNode(CVOKMMCNode* node) {
  CVOKMMCDataObject* object = nullptr;
  {
    const CVOKLockGuard guard(m_mapsLock);
    m_cookies.RemoveKey(node->GetCookie());
    // Tree items and rows have separate maps, so a handle of one kind cannot be mistaken for one
    // of the other. The entry is removed only if it still names this node; a handle that now
    // stands for another node keeps its entry.
    CVOKMapPtrToMMCNode& items = node->IsResultNode() ? m_resultItems : m_items;
    if (items.Lookup(node->GetItemHandle()) == node) items.RemoveKey(node->GetItemHandle());
    if (m_shownNode == node) m_shownNode = nullptr;
    // The node's data object answers for no node from now on; the console
    // lets go of its own reference (the object lives on while the console
    // host still holds one).
    object = node->GetDataObjectHolder().Get();
    node->GetDataObjectHolder().Set(nullptr);
    if (object != nullptr) {
      object->SetNode(nullptr);
      // If Destroy has already emptied the map, nothing is erased here and the reference is not
      // given back twice. The release itself waits until the lock is gone.
      if (m_dataObjects.erase(static_cast<IDataObject*>(object)) == 0) object = nullptr;
    }
  }
  if (object != nullptr) object->Release();
}

HWND CVOKMMCConsoleInterface::GetMergeWindow() {
  // Created on first use. Windows delivers a window's messages on the thread that created it, so
  // the first caller decides on which thread MergeRefresh runs.
  if (m_mergeWindow == nullptr) {
    m_mergeWindow = platform::CreateHeadlessWindow(&MergeWindowProc, reinterpret_cast<LONG_PTR>(this));
  }
  return m_mergeWindow;
}

void CVOKMMCConsoleInterface::MergeRefresh(LPARAM cookie) {
  // The message carries a cookie instead of a pointer, so a node removed while the message was
  // queued is simply not found.
  CVOKMMCNode* node = cookie == GetCookie() ? this : NodeOfCookie(cookie);
  if (node == nullptr || node->GetWindow() == nullptr) return;
  auto* action = DYNAMIC_DOWNCAST(CZAVOKMMCNodeAutomaticRefreshConfigFile, node->GetWindow()->GetRefreshAction());
  if (action == nullptr) return;
  // The result of the refresh is held by a unique pointer, which deletes it at the end of this
  // call. A null result means there is nothing to merge.
  const std::unique_ptr<CVOKPtrAutoDeleteObjectInfoBlock> read = action->TakeRead();
  if (read != nullptr) node->MergeRefreshRead(read->GetPtr());
}

void CVOKMMCConsoleInterface::OnConsoleHook() {}

// --- The tree's console calls ------------------------------------------------------------------

BOOL CVOKMMCConsoleInterface::HasChildForBlock(CVOKMMCNode* parent, DWORD windowClassId, CVOKInfoBlock* block) {
  if (parent == nullptr || block == nullptr) return FALSE;
  // ID 0 stands for the plain CVOKWindowMMCNode. The comparison below wants exactly this class, so
  // the same block may appear twice under one parent in windows of different classes.
  const CRuntimeClass* windowClass =
      windowClassId != 0 ? ClassRegistryGetClass(windowClassId) : RUNTIME_CLASS(CVOKWindowMMCNode);
  CVOKArrayMMCNode& children = parent->GetScopeChildren();
  for (INT i = 0; i < children.GetCount(); ++i) {
    CVOKMMCNode* child = children.GetAt(i);
    CVOKWindowMMCNode* window = child->GetWindow();
    CVOKInfoBlock* shown = child->GetInfoBlock();
    if (window == nullptr || shown == nullptr || window->GetRuntimeClass() != windowClass) continue;
    if (shown == block) return TRUE;
    // An empty key (a server the directory has given no GUID yet) tells no
    // block from another.
    const CVOKObject* key = block->GetDataItem(u"UniqueKey");
    if (key != nullptr && !key->IsEmpty() && shown->HasSameUniqueKey(block)) return TRUE;
  }
  return FALSE;
}

CVOKMMCNode* CVOKMMCConsoleInterface::InsertScopeNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKInfoBlock* block) {
  if (parent == nullptr || block == nullptr) return nullptr;
  if (windowClassId != 0 && ClassRegistryGetClass(windowClassId) == nullptr) return nullptr;
  if (HasChildForBlock(parent, windowClassId, block)) return nullptr;
  IConsoleNameSpace* nameSpace = m_nameSpace.GetInterface();
  // From here on the parent owns the node. The failures below fall through to RemoveAndDelete, so
  // no half-made child stays in the tree.
  CVOKMMCNode* node = parent->GetScopeChildren().AddNew();
  node->SetInfoBlock(block);
  node->SetConsole(this, this);
  node->SetParentNode(parent);
  HRESULT result = E_FAIL;
  if (node->GetWindowHolder().CreateOfClassID(windowClassId) && nameSpace != nullptr) {
    node->GetNodeGUID() = m_snapinGuid;
    node->GetNodeGUID().Increment();
    SCOPEDATAITEM item{};
    item.mask = SDI_STR | SDI_IMAGE | SDI_OPENIMAGE | SDI_PARAM | SDI_CHILDREN;
    item.displayname = MMC_CALLBACK;
    item.nImage = node->GetImageIndex(FALSE);
    item.nOpenImage = node->GetImageIndex(TRUE);
    // Tells the console whether to draw an expand sign before any children exist. It depends on
    // the window declaring child classes, not on children having been found.
    item.cChildren = node->GetWindow()->GetScopeDeclarations().GetCount() > 0 ? 1 : 0;
    item.lParam = node->GetCookie();
    item.relativeID = parent->GetItemHandle();
    {
      const CVOKLockGuard guard(m_mapsLock);
      m_cookies.SetAt(node->GetCookie(), node);  // the console may ask for its text at once
    }
    result = nameSpace->InsertItem(&item);
    if (!ConsoleCallFailed(result)) {
      // The handle is known only after the insertion, so m_items is filled here. The lock is not
      // held during InsertItem, because the console may call back and NodeOfCookie takes the same
      // lock.
      node->SetItemHandle(item.ID);
      const CVOKLockGuard guard(m_mapsLock);
      m_items.SetAt(item.ID, node);
      return node;
    }
  }
  parent->GetScopeChildren().RemoveAndDelete(node);
  return nullptr;
}

CVOKMMCNode* CVOKMMCConsoleInterface::InsertResultNode(CVOKMMCNode* parent, DWORD windowClassId, CVOKObject* object) {
  if (parent == nullptr || object == nullptr) return nullptr;
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  auto* associated = DYNAMIC_DOWNCAST(CVOKInfoBlockAssociated, object);
  // A row can show a whole info block or an associated record; anything else is refused before a
  // node is made. Unlike InsertScopeNode, this method does not search for duplicates, so offering
  // an object twice gives two rows.
  if (block == nullptr && associated == nullptr) return nullptr;
  CVOKMMCNode* node = parent->GetResultChildren().AddNew();
  if (associated != nullptr) {
    node->SetAssociatedObject(associated);
  } else {
    node->SetInfoBlock(block);
  }
  node->SetConsole(this, this);
  node->SetParentNode(parent);
  node->SetResultNode(TRUE);
  if (node->GetWindowHolder().CreateOfClassID(windowClassId)) {
    node->GetWindow()->SetScopeNode(FALSE);
    node->GetNodeGUID() = m_snapinGuid;
    node->GetNodeGUID().Increment();
    CVOKPtrMMCIResultData results;
    if (results.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) {
      RESULTDATAITEM item{};
      item.mask = RDI_STR | RDI_IMAGE | RDI_PARAM;
      item.str = MMC_CALLBACK;
      item.nImage = node->GetImageIndex(FALSE);
      item.lParam = node->GetCookie();
      {
        const CVOKLockGuard guard(m_mapsLock);
        m_cookies.SetAt(node->GetCookie(), node);
      }
      if (!ConsoleCallFailed(results.GetInterface()->InsertItem(&item))) {
        node->SetItemHandle(item.itemID);
        const CVOKLockGuard guard(m_mapsLock);
        m_resultItems.SetAt(item.itemID, node);
        return node;
      }
    }
  }
  parent->GetResultChildren().RemoveAndDelete(node);
  return nullptr;
}

BOOL CVOKMMCConsoleInterface::RemoveNode(CVOKMMCNode* node) {
  if (node == nullptr || m_console.GetInterface() == nullptr) return FALSE;
  ForgetNode(node);
  if (node->GetInfoBlock() != nullptr) {
    // A refresh still running for the node ends before its window goes.
    if (CVOKWindowMMCNode* window = node->GetWindow()) window->StopAutomaticRefresh(node);
    node->GetWindowHolder().Clear();
    node->SetInfoBlock(nullptr);
  }
  CVOKMMCNode* parent = node->GetParentNode();
  if (node->IsResultNode()) {
    // The handle is saved because RemoveAndDelete destroys the node that holds it, and the
    // console's row is deleted after that.
    const HRESULTITEM item = node->GetItemHandle();
    if (parent == nullptr || !parent->GetResultChildren().RemoveAndDelete(node)) return TRUE;
    CVOKPtrMMCIResultData results;
    if (results.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) results.GetInterface()->DeleteItem(item, 0);
    return TRUE;
  }
  if (m_nameSpace.GetInterface() == nullptr) return FALSE;
  CVOKArrayMMCNode& children = node->GetScopeChildren();
  // Children go before their parent, last to first because each removal shortens the array. A
  // child that cannot be removed ends the whole removal with FALSE.
  for (INT i = children.GetCount() - 1; i >= 0; --i) {
    if (!RemoveNode(children.GetAt(i))) return FALSE;
  }
  if (m_shownNode == node) m_shownNode = nullptr;
  if (ConsoleCallFailed(m_nameSpace.GetInterface()->DeleteItem(node->GetItemHandle(), TRUE))) return FALSE;
  if (parent != nullptr) parent->GetScopeChildren().RemoveAndDelete(node);
  return TRUE;
}

BOOL CVOKMMCConsoleInterface::UpdateNodeViews(CVOKMMCNode* node) {
  IConsole* console = m_console.GetInterface();
  if (node == nullptr || console == nullptr) return FALSE;
  CVOKMMCDataObject* data = node->GetDataObject();
  console->UpdateAllViews(data, reinterpret_cast<LPARAM>(node), 0);
  if (node->IsResultNode()) UpdateResultImage(node);
  return TRUE;
}

BOOL CVOKMMCConsoleInterface::UpdateResultItem(CVOKMMCNode* node) {
  CVOKPtrMMCIResultData results;
  if (node == nullptr || !results.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) return FALSE;
  if (!node->IsResultNode()) return FALSE;
  return ConsoleCallFailed(results.GetInterface()->UpdateItem(node->GetItemHandle())) ? FALSE : TRUE;
}

BOOL CVOKMMCConsoleInterface::UpdateResultImage(CVOKMMCNode* node) {
  CVOKPtrMMCIResultData results;
  if (node == nullptr || !results.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) return FALSE;
  RESULTDATAITEM item{};
  item.mask = RDI_IMAGE;
  item.itemID = node->GetItemHandle();
  item.nImage = node->GetImageIndex(FALSE);
  return ConsoleCallFailed(results.GetInterface()->SetItem(&item)) ? FALSE : TRUE;
}

BOOL CVOKMMCConsoleInterface::SelectScopeItem(CVOKMMCNode* node) {
  IConsole* console = m_console.GetInterface();
  if (node == nullptr || console == nullptr) return FALSE;
  return ConsoleCallFailed(console->SelectScopeItem(node->GetItemHandle())) ? FALSE : TRUE;
}

BOOL CVOKMMCConsoleInterface::ExpandScopeItem(CVOKMMCNode* node) {
  CVOKPtrMMCIConsole2 console2;
  if (node == nullptr || !console2.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) return FALSE;
  return ConsoleCallFailed(console2.GetInterface()->Expand(node->GetItemHandle(), TRUE)) ? FALSE : TRUE;
}

BOOL CVOKMMCConsoleInterface::InsertColumns(CVOKMMCNode* node) {
  CVOKPtrMMCIHeaderCtrl header;
  if (node == nullptr || node->GetWindow() == nullptr || !header.QueryInterfaceFrom(m_console.GetInterface(), FALSE)) {
    return FALSE;
  }
  CVOKWindowColumns& columns = node->GetWindow()->GetColumns();
  node->GetWindow()->PrepareColumns(node, &columns);
  std::vector<CVOKWindowColumn*> sorted;
  for (INT i = 0; i < columns.GetColumnCount(); ++i) sorted.push_back(columns.GetColumnAt(i));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CVOKWindowColumn* a, const CVOKWindowColumn* b) { return a->GetIndex() < b->GetIndex(); });
  // The number given to the console is the column's place among the
  // columns inserted, so a hidden column leaves no gap the console refuses;
  // "Index" keeps that number for the rows' texts.
  int inserted = 0;
  for (CVOKWindowColumn* column : sorted) {
    // A column visited here loses its old number first, so a hidden one ends with -1. With A
    // visible, B hidden and C visible, A gets 0, B stays at -1 and C gets 1.
    column->SetIndex(-1);
    if (!column->IsVisible()) continue;
    CVOKString heading;
    column->GetHeadingText(heading);
    if (heading.IsEmpty()) break;
    if (ConsoleCallFailed(
            header.GetInterface()->InsertColumn(inserted, heading.GetCString().GetString(), LVCFMT_LEFT, MMCLV_AUTO))) {
      break;
    }
    column->SetIndex(inserted++);
  }
  return TRUE;
}

CVOKMMCNode* CVOKMMCConsoleInterface::FindNodeOfWindowClass(CVOKMMCNode* start, const CRuntimeClass* windowClass) {
  // Searches level by level, so of several matches one nearest to the start is returned, the start
  // itself first. Rows are not searched. IsKindOf also accepts derived classes, unlike the exact
  // comparison in HasChildForBlock.
  std::deque<CVOKMMCNode*> queue;
  if (start != nullptr) queue.push_back(start);
  while (!queue.empty()) {
    CVOKMMCNode* node = queue.front();
    queue.pop_front();
    if (node->GetWindow() != nullptr && node->GetWindow()->IsKindOf(windowClass)) return node;
    for (INT i = 0; i < node->GetScopeChildren().GetCount(); ++i) queue.push_back(node->GetScopeChildren().GetAt(i));
  }
  return nullptr;
}

// --- The console's application ----------------------------------------------------------------

BOOL CVOKConsoleApp::FindExecutablePath(CString& folder, CString& name) {
  if (!CVOKApp::FindExecutablePath(folder, name)) return FALSE;
  CVOKString registered;
  // A folder registered for the program name wins over the one the base class found. If none can
  // be read, or it is empty, the base's folder stays.
  if (ReadAppPath(this, name, registered) && !registered.GetCString().IsEmpty()) folder = registered.GetCString();
  return TRUE;
}

// --- The concrete console ----------------------------------------------------------------------

CVOKMMCConsole::CVOKMMCConsole(DWORD rootWindowClassId, const GUID& snapinGuid, const GUID& secondGuid,
                               DWORD folderLargeId, DWORD folderSmallId, DWORD stripLargeId, DWORD stripSmallId)
    : CVOKMMCConsoleInterface(snapinGuid, secondGuid, folderLargeId, folderSmallId, stripLargeId, stripSmallId) {
  // From here on the last release runs FinalRelease, which deletes the object, so a console has to
  // be created with new.
  GetRefs().SetHook(&CVOKMMCConsole::FinalRelease, this);
  m_app.InitProduct();
  SetConsole(this, this);
  GetWindowHolder().CreateOfClassID(rootWindowClassId);
  VOKMMCRegisterClipboardFormats(GetSnapinGUID());
}

CVOKMMCConsole::~CVOKMMCConsole() = default;

void CVOKMMCConsole::FinalRelease(void* owner) {
  auto* console = static_cast<CVOKMMCConsole*>(owner);
  // m_app is a member and is destroyed before the base destructor deletes the nodes. Detaching
  // first makes the nodes let go of their blocks while the application still exists.
  console->DetachTree(console);
  delete console;
}

CVOKApp* CVOKMMCConsole::GetAppObject() const {
  CVOKApp* process = GetApp();
  // An application already running in the process goes first, provided it is another object and
  // initialised; otherwise the snap-in uses its own m_app. StartApplication makes the same test,
  // so m_app is not started beside a running application.
  if (process != nullptr && process != &m_app && process->IsInitialized()) return process;
  return const_cast<CVOKConsoleApp*>(&m_app);
}

BOOL CVOKMMCConsole::StartApplication() {
  CVOKApp* process = GetApp();
  if (process != nullptr && process != &m_app && process->IsInitialized()) return TRUE;
  if (!m_app.Startup()) return ErrorFailFrom(&m_app);
  return TRUE;
}

BOOL CVOKMMCConsole::InsertChildren(BOOL flag) {
  if (!StartApplication()) return FALSE;
  const BOOL result = CVOKMMCConsoleInterface::InsertChildren(flag);
  if (GetFirstTimeWindowID() != 0) {
    mBOOL value(FALSE);
    // A value that cannot be read marks the first start; its mere presence counts, not its
    // content. It is written before the window is shown, and if writing fails the window stays
    // away, as it would otherwise return each time. The result of inserting the children is not
    // affected.
    if (!ReadProductValue(this, FALSE, CString(kFirstTimeValue), &value, TRUE, nullptr)) {
      ClearErrors();
      mBOOL written(FALSE);
      if (WriteProductValue(this, FALSE, CString(kFirstTimeValue), &written)) ShowFirstTimeWindow();
      ClearErrors();
    }
  }
  return result;
}

BOOL CVOKMMCConsole::ShowFirstTimeWindow() {
  CVOKInfoBlock* block = GetInfoBlock();
  if (block == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  settings.SetWindowClassID(GetFirstTimeWindowID());
  settings.SetTreatAsAdd(TRUE);
  return block->Display(&settings);
}

BOOL CVOKMMCConsole::GetColumnText(INT /*column*/, CVOKString& out) {
  out = GetAppObject()->GetProductGeneric();
  return TRUE;
}

INT CVOKMMCConsole::ConsoleHook2() { return 0; }

void CVOKMMCConsole::DetachTree(CVOKMMCNode* node) {
  if (node == nullptr) return;
  // Each node lets go of its block but stays in the tree; deleting the nodes is left to the
  // destructor.
  node->SetInfoBlock(nullptr);
  for (INT i = 0; i < node->GetScopeChildren().GetCount(); ++i) DetachTree(node->GetScopeChildren().GetAt(i));
  for (INT i = 0; i < node->GetResultChildren().GetCount(); ++i) DetachTree(node->GetResultChildren().GetAt(i));
}

// The cast is unchecked: it relies on the application's console being of this class, as the one
// set by Initialize is. A null pointer stays null.
CVOKMMCConsoleInterface* VOKApplicationConsole() { return static_cast<CVOKMMCConsoleInterface*>(GetAppConsole()); }
