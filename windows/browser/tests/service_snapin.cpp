// The small console snap-in of the browser view's tests: "Mail Steward" >
// "Servers" > "MAIL01" > "Services", whose rows open a properties dialog by
// double-click or command, and "Delete" asks first. OK in the dialog writes the
// service's settings file "<name>.cfg" in the snap-in's folder through a
// temporary file renamed over the old one, so a test can read what was saved.
#include "service_snapin.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/com/global.h"
#include "platform/ole/taskmem.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/dialog.h"
#include "platform/win32/utf8.h"

namespace browser_test {

namespace {

// The index is the value kept in Service::priority, and the dialog's combo is filled in this
// order, so its selection index is stored straight back as the priority. Reordering the names
// would change the meaning of priorities already held; adding one also means raising the 0 to 2
// range checks in GetDisplayInfo and ServiceFileText.
const char16_t* const kPriorities[] = {u"Low", u"Normal", u"High"};

// Copies the text with its terminator into a COM task memory block, so "MAIL01" takes 7 units, 14
// bytes. Both GetDisplayInfo methods hand the block to the console and keep no pointer to it.
LPOLESTR TaskMemCopy(const std::u16string& text) {
  auto* block = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  text.copy(block, text.size());
  block[text.size()] = u'\0';
  return block;
}

// Returns null both for a null source and for a refused interface, so callers need one test. A
// non-null result carries its own reference, which the caller must Release.
template <class I>
I* Query(IUnknown* from) {
  I* result = nullptr;
  if (from == nullptr || from->QueryInterface(IIDOf<I>(), reinterpret_cast<void**>(&result)) < 0) return nullptr;
  return result;
}

// Nodes and services are held by unique_ptr because their raw addresses serve as console cookies
// and lParams; growing a vector moves the pointers, not the objects. An object must therefore
// outlive every scope item, row and data object that refers to it.
struct Node {
  std::u16string name;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<std::unique_ptr<Service>> services;
  // Said to have children before it is opened, as a node that reads them
  // only then does; it turns out to have none.
  bool saysChildren = false;
  Node* Add(std::u16string child) {
    children.push_back(std::make_unique<Node>());
    children.back()->name = std::move(child);
    return children.back().get();
  }
};

// Names one selected thing: QueryDataObject sets either node_ or service_ and leaves the other
// null, and handlers test service_ to tell a row from a scope node. Both pointers are borrowed
// from the snap-in's tree.
class DataObject : public platform::ComObject<IDataObject> {
 public:
  DataObject(Node* node, Service* service) : node_(node), service_(service) {}
  Node* node_;
  Service* service_;

  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_FAIL;
    IStream* stream = nullptr;
    // FALSE leaves the memory handle with the caller, so releasing the stream below does not free
    // the medium the caller is about to read.
    HRESULT hr = CreateStreamOnHGlobal(medium->hGlobal, FALSE, &stream);
    if (hr < 0) return hr;
    const std::u16string& name = service_ != nullptr ? service_->name : node_->name;
    if (format->cfFormat == RegisterClipboardFormatW(CCF_DISPLAY_NAME)) {
      hr = stream->Write(name.c_str(), static_cast<ULONG>((name.size() + 1) * sizeof(char16_t)), nullptr);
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
};

// Returns false when writing or renaming fails, and the service's earlier settings file is then
// still in place. The dialog relies on this result to decide whether to accept the edit.
bool WriteServiceFile(const std::string& folder, const Service& service) {
  std::string name;
  platform::EncodeUtf8(service.name, name, false);
  const std::filesystem::path path = std::filesystem::path(folder) / (name + ".cfg");
  const std::filesystem::path temporary = std::filesystem::path(folder) / (name + ".cfg.new");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << ServiceFileText(service);
    // Output is buffered, so a full disk may show up only here; flushing before the test keeps an
    // incomplete temporary file from being renamed. The enclosing block then closes the stream,
    // since Windows can refuse to rename a file that is still open.
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

// Lives on the stack of Edit, which is long enough because DialogBoxParamW returns only after the
// dialog has ended.
struct DialogContext {
  Service* service;
  const std::string* folder;
};

INT_PTR ServiceDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG stores the pointer, and messages can arrive before that one, so the
  // context may be used only in the branches below.
  auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    context = reinterpret_cast<DialogContext*>(lparam);
    SetDlgItemTextW(dialog, kScheduleEdit, context->service->schedule.c_str());
    CheckDlgButton(dialog, kEnabledCheck, context->service->enabled ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(dialog, kPasswordEdit, context->service->password.c_str());
    HWND combo = GetDlgItem(dialog, kPriorityCombo);
    for (const char16_t* priority : kPriorities)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(priority));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(context->service->priority), 0);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    if (LOWORD(wparam) == IDOK) {
      // Edits go into a copy, and the shared Service is replaced only after the file is written. A
      // failed save thus leaves the rows showing the old values and the user's input still in the
      // dialog.
      Service changed = *context->service;
      // Holds 255 characters and the terminator, so longer text from either edit field is cut to
      // that length.
      char16_t text[256] = {};
      GetDlgItemTextW(dialog, kScheduleEdit, text, 256);
      changed.schedule = text;
      changed.enabled = IsDlgButtonChecked(dialog, kEnabledCheck) == BST_CHECKED;
      GetDlgItemTextW(dialog, kPasswordEdit, text, 256);
      changed.password = text;
      changed.priority = static_cast<int>(SendMessageW(GetDlgItem(dialog, kPriorityCombo), CB_GETCURSEL, 0, 0));
      if (!WriteServiceFile(*context->folder, changed)) return TRUE;  // the dialog stays open
      *context->service = changed;
    }
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// One object plays both the scope side and the result side of the console, so the tree, the folder
// and both console pointers are shared by all the handlers. The two Initialize overloads must have
// succeeded before nodes are expanded or rows shown, edited or deleted.
class ServiceSnapin : public platform::ComObject<IComponentData, IComponent, IExtendContextMenu> {
 public:
  explicit ServiceSnapin(std::string folder) : folder_(std::move(folder)) {
    root_.name = u"Mail Steward";
    Node* services = root_.Add(u"Servers")->Add(u"MAIL01")->Add(u"Services");
    // The pointer in services stays valid although this call may reallocate the root's child list,
    // as each node has its own heap block.
    root_.Add(u"Archive servers")->saysChildren = true;
    for (const char16_t* name : {u"Archive service", u"Journal service"}) {
      services->services.push_back(std::make_unique<Service>());
      services->services.back()->name = name;
      services->services.back()->schedule = u"Daily 02:00";
    }
  }
  ~ServiceSnapin() override { Let(); }

  // IComponentData
  HRESULT Initialize(IUnknown* unknown) override {
    name_space_ = Query<IConsoleNameSpace>(unknown);
    return name_space_ != nullptr ? S_OK : E_FAIL;
  }
  HRESULT CreateComponent(IComponent** component) override {
    // Hands out this same object as the component; QueryInterface adds the reference the caller
    // will release.
    return QueryInterface(IID_IComponent, reinterpret_cast<void**>(component));
  }
  HRESULT Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override {
    auto* data = static_cast<DataObject*>(object);
    // Special data objects are marker values rather than real objects, so this test must come
    // before any use of data.
    if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return S_FALSE;
    if (event == MMCN_EXPAND && arg != FALSE && data->service_ == nullptr) {
      for (const auto& child : data->node_->children) {
        SCOPEDATAITEM item{};
        item.mask = SDI_STR | SDI_PARAM | SDI_CHILDREN;
        // The console asks for the name later through GetDisplayInfo, passing back the node
        // address stored in lParam.
        item.displayname = MMC_CALLBACK;
        item.lParam = reinterpret_cast<LPARAM>(child.get());
        // Decides whether the console offers to expand the item: "MAIL01" has a child and gets 1,
        // "Services" has none and gets 0, while "Archive servers" has none but gets 1 through
        // saysChildren.
        item.cChildren = child->children.empty() && !child->saysChildren ? 0 : 1;
        // For an expand event, param is the console's handle of the node being opened, which makes
        // the new items its children.
        item.relativeID = param;
        if (name_space_->InsertItem(&item) < 0) return E_FAIL;
      }
      return S_OK;
    }
    if (event == MMCN_SHOW && arg != FALSE && data->service_ == nullptr) return ShowRows(data->node_);
    if (event == MMCN_DBLCLICK && data->service_ != nullptr) return Edit(data->service_);
    return S_OK;
  }
  HRESULT Destroy() override {
    Let();
    return S_OK;
  }
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, LPDATAOBJECT* object) override {
    if (object == nullptr) return E_POINTER;
    // The type alone tells what the cookie points to: a result cookie is the Service address set
    // in ShowRows, any other is a Node address, with 0 standing for the root, which is never
    // inserted here.
    if (type == CCT_RESULT) {
      *object = new DataObject(nullptr, reinterpret_cast<Service*>(cookie));
    } else {
      *object = new DataObject(cookie == 0 ? &root_ : reinterpret_cast<Node*>(cookie), nullptr);
    }
    return S_OK;
  }
  HRESULT GetDisplayInfo(SCOPEDATAITEM* item) override {
    if (item != nullptr && (item->mask & SDI_STR) != 0) {
      item->displayname = TaskMemCopy(item->lParam == 0 ? root_.name : reinterpret_cast<Node*>(item->lParam)->name);
    }
    return S_OK;
  }
  HRESULT CompareObjects(LPDATAOBJECT, LPDATAOBJECT) override { return E_NOTIMPL; }
  // IComponent
  HRESULT Initialize(LPCONSOLE console) override {
    console_ = Query<IConsole>(console);
    return console_ != nullptr ? S_OK : E_FAIL;
  }
  HRESULT Destroy(MMC_COOKIE) override { return S_OK; }
  HRESULT GetResultViewType(MMC_COOKIE, LPOLESTR* view_type, LONG* options) override {
    *view_type = nullptr;
    *options = MMC_VIEW_OPTIONS_NONE;
    return S_OK;
  }
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override {
    if (item == nullptr || item->lParam == 0 || (item->mask & RDI_STR) == 0) return S_OK;
    const auto* service = reinterpret_cast<const Service*>(item->lParam);
    std::u16string text;
    switch (item->nCol) {
      case 0: text = service->name; break;
      case 1: text = service->schedule; break;
      case 2: text = service->enabled ? u"Yes" : u"No"; break;
      // Column 3 lands here. A priority outside 0 to 2 is shown as index 1, so 7 reads "Normal",
      // the same fallback the settings file uses.
      default: text = kPriorities[service->priority < 0 || service->priority > 2 ? 1 : service->priority];
    }
    item->str = TaskMemCopy(text);
    return S_OK;
  }
  // IExtendContextMenu
  HRESULT AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) override {
    auto* data = static_cast<DataObject*>(object);
    if (object == nullptr || IS_SPECIAL_DATAOBJECT(object) || data->service_ == nullptr) return S_OK;
    // As a console's snap-in may, it answers only the positions a console
    // offers apart: the view entries, or the action entries.
    if (*allowed == CCM_INSERTIONALLOWED_VIEW) {
      CONTEXTMENUITEM refresh{const_cast<LPWSTR>(u"Refresh"),    nullptr, kRefreshCommand,
                              CCM_INSERTIONPOINTID_PRIMARY_VIEW, 0,       0};
      callback->AddItem(&refresh);
      return S_OK;
    }
    // An exact match of the three flags together; a call that allows only the top position, for
    // example, adds nothing.
    if (*allowed != (CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK)) return S_OK;
    CONTEXTMENUITEM properties{const_cast<LPWSTR>(u"Properties"),
                               const_cast<LPWSTR>(u"Edit the service"),
                               kPropertiesCommand,
                               CCM_INSERTIONPOINTID_PRIMARY_TOP,
                               0,
                               0};
    callback->AddItem(&properties);
    CONTEXTMENUITEM start{const_cast<LPWSTR>(u"Start"),     nullptr,   kStartCommand,
                          CCM_INSERTIONPOINTID_PRIMARY_TOP, MF_GRAYED, 0};
    callback->AddItem(&start);
    CONTEXTMENUITEM remove{const_cast<LPWSTR>(u"Delete"),    nullptr, kDeleteCommand,
                           CCM_INSERTIONPOINTID_PRIMARY_TOP, 0,       0};
    callback->AddItem(&remove);
    return S_OK;
  }
  HRESULT Command(LONG command_id, LPDATAOBJECT object) override {
    auto* data = static_cast<DataObject*>(object);
    if (data == nullptr || data->service_ == nullptr) return S_OK;
    if (command_id == kPropertiesCommand) return Edit(data->service_);
    if (command_id == kDeleteCommand) return Delete(data->service_);
    return S_OK;
  }

 private:
  HRESULT ShowRows(Node* node) {
    if (node->services.empty()) return S_OK;
    IHeaderCtrl* header = Query<IHeaderCtrl>(console_);
    IResultData* results = Query<IResultData>(console_);
    HRESULT hr = E_FAIL;
    if (header != nullptr && results != nullptr) {
      hr = S_OK;
      int column = 0;
      // Columns go in before the rows, as the console needs them to lay out a list. Their order
      // gives the numbers 0 to 3 that the result GetDisplayInfo switches on.
      for (const char16_t* title : {u"Name", u"Schedule", u"Enabled", u"Priority"}) {
        header->InsertColumn(column++, title, LVCFMT_LEFT, MMCLV_AUTO);
      }
      for (const auto& service : node->services) {
        RESULTDATAITEM item{};
        item.mask = RDI_STR | RDI_PARAM;
        item.str = MMC_CALLBACK;
        item.lParam = reinterpret_cast<LPARAM>(service.get());
        if (results->InsertItem(&item) < 0) hr = E_FAIL;
        // The console fills itemID during the insert. Edit and Delete use it to address the row,
        // so it holds only for the latest showing of the list.
        service->row = item.itemID;
      }
    }
    if (header != nullptr) header->Release();
    if (results != nullptr) results->Release();
    return hr;
  }

  // Anything but OK gives S_FALSE and leaves the row alone. After OK the service is already
  // changed and saved, and UpdateItem makes the console fetch the row's texts again.
  HRESULT Edit(Service* service) {
    DialogContext context{service, &folder_};
    const INT_PTR answer = DialogBoxParamW(ServiceDialogResources(), MAKEINTRESOURCEW(kServiceDialog), nullptr,
                                           ServiceDialogProc, reinterpret_cast<LPARAM>(&context));
    if (answer != IDOK) return S_FALSE;
    IResultData* results = Query<IResultData>(console_);
    if (results != nullptr) {
      results->UpdateItem(service->row);
      results->Release();
    }
    return S_OK;
  }

  // Answering No returns the message box's success code. On Yes the row is removed from the list
  // by its stored item ID, while the Service object stays owned by its node, so data objects
  // pointing to it remain valid.
  HRESULT Delete(Service* service) {
    int answer = 0;
    const std::u16string question = u"Delete the service \u201c" + service->name + u"\u201d?";
    HRESULT hr = console_->MessageBox(question.c_str(), u"Services", MB_YESNO | MB_ICONQUESTION, &answer);
    if (hr < 0 || answer != IDYES) return hr;
    IResultData* results = Query<IResultData>(console_);
    if (results == nullptr) return E_FAIL;
    hr = results->DeleteItem(service->row, 0);
    results->Release();
    return hr;
  }

  // Runs from both Destroy and the destructor, so the pointers are cleared to make a second call
  // harmless. Releasing already at Destroy avoids a reference cycle in which console and snap-in
  // keep each other alive.
  void Let() {
    if (name_space_ != nullptr) name_space_->Release();
    if (console_ != nullptr) console_->Release();
    name_space_ = nullptr;
    console_ = nullptr;
  }

  std::string folder_;
  Node root_;
  IConsoleNameSpace* name_space_ = nullptr;
  IConsole* console_ = nullptr;
};

}  // namespace

IUnknown* NewServiceSnapin(std::string folder) {
  // The class inherits IUnknown through several interfaces, so the conversion has to name one of
  // them to be unambiguous.
  return static_cast<IComponentData*>(new ServiceSnapin(std::move(folder)));
}

// Builds three lines; "Daily 02:00", enabled, priority 2 gives Schedule=Daily 02:00, Enabled=1 and
// Priority=High. The password is not part of the text.
std::string ServiceFileText(const Service& service) {
  std::string schedule;
  platform::EncodeUtf8(service.schedule, schedule, false);
  std::string priority;
  platform::EncodeUtf8(kPriorities[service.priority < 0 || service.priority > 2 ? 1 : service.priority], priority,
                       false);
  return "Schedule=" + schedule + "\nEnabled=" + (service.enabled ? "1" : "0") + "\nPriority=" + priority + "\n";
}

}  // namespace browser_test
