// The console host: loads a snap-in and gives a script (or a test) the calls
// a user makes in the console window; the console object's own calls.
#include "platform/mmc/console_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/global.h"
#include "platform/mmc/console_objects_internal.h"
#include "platform/ole/taskmem.h"
#include "platform/ui/pickers.h"

namespace platform::mmc {

namespace host_records {

// Null and MMC_CALLBACK are turned away first: the latter is a marker value, not a pointer, so
// copying from it or freeing it would fail. Any other text must be a CoTaskMemAlloc block, and the
// caller may not use the pointer again.
std::u16string TakeText(LPOLESTR text) {
  if (text == nullptr || text == MMC_CALLBACK) return {};
  std::u16string copy(text);
  CoTaskMemFree(text);
  return copy;
}

// Fills bytes from a global memory block that the data object writes into. False means there was
// no object to ask or it did not answer S_OK; true with an empty vector is possible when the block
// holds nothing.
bool ReadFormat(IDataObject* object, const char16_t* format_name, std::vector<BYTE>* bytes) {
  if (object == nullptr || IS_SPECIAL_DATAOBJECT(object)) return false;
  FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(format_name)), nullptr, DVASPECT_CONTENT, -1,
                   TYMED_HGLOBAL};
  STGMEDIUM medium{};
  medium.tymed = TYMED_HGLOBAL;
  // The block starts movable and empty because the size is not known beforehand; the data object
  // grows it as it writes, and GlobalSize tells the outcome afterwards.
  medium.hGlobal = GlobalAlloc(GHND, 0);
  const HRESULT hr = object->GetDataHere(&format, &medium);
  bool done = false;
  if (hr == S_OK) {
    const SIZE_T size = GlobalSize(medium.hGlobal);
    const auto* data = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    // A failed lock gives a null pointer, and the zero length then makes this an empty range.
    bytes->assign(data, data + (data == nullptr ? 0 : size));
    GlobalUnlock(medium.hGlobal);
    done = true;
  }
  GlobalFree(medium.hGlobal);
  return done;
}

}  // namespace host_records

ConsoleObject::~ConsoleObject() {
  // Gives up the reference each list was created with; a snap-in still holding a list from HandOut
  // keeps it alive.
  m_scope_images->Release();
  m_result_images->Release();
}

// The host pointer is not counted. ConsoleHost sets it in its constructor and takes it back with
// null in its destructor, since a snap-in may hold the console longer than the host lives.
void ConsoleObject::Attach(ConsoleHost* host) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_host = host;
}

ConsoleHost* ConsoleObject::Host() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_host;
}

// Runs before the snap-in is initialized, so that kRoot already exists if the snap-in inserts
// items during Initialize. The id counters are left alone, so handles from an earlier load are not
// dealt out again from here.
void ConsoleObject::Reset(const std::u16string& root_text) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_scope.clear();
  m_rows.clear();
  m_columns.clear();
  m_selected = 0;
  m_view_type.clear();
  ScopeNode root;
  root.text = root_text;
  root.child_count = 1;
  m_scope[kRoot] = root;
}

void ConsoleObject::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_scope.clear();
  m_rows.clear();
  m_columns.clear();
  m_selected = 0;
}

HRESULT ConsoleObject::QueryResultView(IUnknown** view) {
  if (view != nullptr) *view = nullptr;
  return E_NOTIMPL;
}

HRESULT ConsoleObject::UpdateAllViews(LPDATAOBJECT object, LPARAM data, LONG_PTR hint) {
  ConsoleHost* host = Host();
  // Load sets m_component only once every start-up call has succeeded, so a snap-in calling this
  // from its own Initialize gets E_UNEXPECTED.
  if (host == nullptr || host->m_component == nullptr) return E_UNEXPECTED;
  host->m_component->Notify(object, MMCN_VIEW_CHANGE, data, hint);
  return S_OK;
}

HRESULT ConsoleObject::MessageBox(LPCWSTR text, LPCWSTR title, UINT style, int* result) {
  // The platform's message routine: a test's answerer, else Cancel.
  const int answer = MessageBoxW(nullptr, text, title, style);
  if (result != nullptr) *result = answer;
  return S_OK;
}

HRESULT ConsoleObject::QueryConsoleVerb(IUnknown** verbs) {
  if (verbs != nullptr) *verbs = nullptr;
  return E_NOTIMPL;
}

HRESULT ConsoleObject::SelectScopeItem(HSCOPEITEM item) {
  ConsoleHost* host = Host();
  if (host == nullptr) return E_UNEXPECTED;
  // Host() has let go of the lock by now, which matters because Select calls back into the
  // snap-in.
  return host->Select(item) ? S_OK : E_INVALIDARG;
}

HRESULT ConsoleObject::GetMainWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = nullptr;
  return S_OK;
}

HRESULT ConsoleObject::Expand(HSCOPEITEM item, BOOL expand) {
  ConsoleHost* host = Host();
  if (host == nullptr) return E_UNEXPECTED;
  // No collapsed state is kept, so collapsing only checks that the item exists.
  if (!expand) return HasScope(item) ? S_OK : E_INVALIDARG;
  return host->Expand(item) ? S_OK : E_INVALIDARG;
}

HRESULT ConsoleObject::HandOut(ImageListObject* list, IImageList** out) {
  if (out == nullptr) return E_POINTER;
  // The reference added here belongs to the caller, who must release it.
  list->AddRef();
  *out = list;
  return S_OK;
}

// --- ConsoleHost -------------------------------------------------------------

ConsoleHost::ConsoleHost() : m_console(new ConsoleObject) { m_console->Attach(this); }

ConsoleHost::~ConsoleHost() {
  // The order matters: unloading still needs an attached console, as the snap-in may call it while
  // being destroyed. Only then is the host detached and its own reference dropped.
  Unload();
  m_console->Attach(nullptr);
  m_console->Release();
}

bool ConsoleHost::IsLoaded() const { return m_data != nullptr; }

// Works on local pointers and stores them in the members only after all calls succeed, so m_data
// and m_component are either both set or both null. Other methods rely on this and test m_data
// alone.
HRESULT ConsoleHost::Load(IUnknown* snapin) {
  if (snapin == nullptr) return E_POINTER;
  if (m_data != nullptr) return E_UNEXPECTED;
  IComponentData* data = nullptr;
  HRESULT hr = snapin->QueryInterface(IID_IComponentData, reinterpret_cast<void**>(&data));
  if (!Succeeded(hr) || data == nullptr) return E_NOINTERFACE;
  m_console->Reset(u"");
  hr = data->Initialize(static_cast<IConsole2*>(m_console));
  IComponent* component = nullptr;
  if (Succeeded(hr)) hr = data->CreateComponent(&component);
  // A success code without a component would lead to a null call on the next line, so it is turned
  // into a failure.
  if (Succeeded(hr) && component == nullptr) hr = E_FAIL;
  if (Succeeded(hr)) hr = component->Initialize(static_cast<IConsole2*>(m_console));
  // Undoes the steps in reverse: the component, if one was created, goes before the component
  // data, and Clear drops whatever the snap-in inserted meanwhile.
  if (!Succeeded(hr)) {
    if (component != nullptr) {
      component->Destroy(0);
      component->Release();
    }
    data->Destroy();
    data->Release();
    m_console->Clear();
    return hr;
  }
  m_data = data;
  m_component = component;
  IDataObject* root = nullptr;
  std::u16string name;
  // Cookie 0 stands for the static root. A snap-in that gives no data object here still loads,
  // with an empty root caption.
  if (Succeeded(m_data->QueryDataObject(0, CCT_SCOPE, &root)) && root != nullptr) {
    name = DataObjectDisplayName(root);
    root->Release();
  }
  // Taken only after the snap-in calls above, as the lock must not be held during them.
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  m_console->m_scope[ConsoleObject::kRoot].text = name;
  return S_OK;
}

// Does nothing when no snap-in is loaded, so the destructor can call it after an explicit unload.
void ConsoleHost::Unload() {
  if (m_data == nullptr) return;
  // Deselecting comes first because the component must still be there to be told that its item is
  // no longer shown.
  Select(0);
  m_component->Destroy(0);
  m_data->Destroy();
  m_component->Release();
  m_data->Release();
  m_component = nullptr;
  m_data = nullptr;
  m_console->Clear();
}

HSCOPEITEM ConsoleHost::Root() const { return m_data != nullptr ? ConsoleObject::kRoot : 0; }

// On success the caller owns one reference to a non-null object. Scope items are asked of the
// component data, result rows of the component.
HRESULT ConsoleHost::QueryDataObject(ConsoleItem item, IDataObject** object) {
  *object = nullptr;
  if (m_data == nullptr) return E_UNEXPECTED;
  LPARAM cookie = 0;
  {
    // The lock covers only the lookup: the cookie is copied out and the block ends before the
    // snap-in is called.
    std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
    if (item.scope) {
      const auto at = m_console->m_scope.find(item.id);
      if (at == m_console->m_scope.end()) return E_INVALIDARG;
      cookie = at->second.cookie;
    } else {
      const auto at = m_console->FindRow(item.id);
      if (at == m_console->m_rows.end()) return E_INVALIDARG;
      cookie = at->cookie;
    }
  }
  const HRESULT hr = item.scope ? m_data->QueryDataObject(cookie, CCT_SCOPE, object)
                                : m_component->QueryDataObject(cookie, CCT_RESULT, object);
  if (Succeeded(hr) && *object == nullptr) return E_FAIL;
  return hr;
}

HRESULT ConsoleHost::Notify(bool to_component, ConsoleItem item, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) {
  IDataObject* object = nullptr;
  HRESULT hr = QueryDataObject(item, &object);
  if (!Succeeded(hr)) return hr;
  hr = to_component ? m_component->Notify(object, event, arg, param) : m_data->Notify(object, event, arg, param);
  object->Release();
  return hr;
}

// An unknown item gives 0, which a known item may also have as its cookie.
LPARAM ConsoleHost::Cookie(ConsoleItem item) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  if (item.scope) {
    const auto at = m_console->m_scope.find(item.id);
    return at == m_console->m_scope.end() ? 0 : at->second.cookie;
  }
  const auto at = m_console->FindRow(item.id);
  return at == m_console->m_rows.end() ? 0 : at->cookie;
}

int ConsoleHost::Image(ConsoleItem item, bool open) const {
  std::lock_guard<std::recursive_mutex> lock(m_console->m_mutex);
  if (item.scope) {
    const auto at = m_console->m_scope.find(item.id);
    if (at == m_console->m_scope.end()) return -1;
    return open ? at->second.open_image : at->second.image;
  }
  const auto at = m_console->FindRow(item.id);
  return at == m_console->m_rows.end() ? -1 : at->image;
}

// Result rows also go through the component data's IExtendContextMenu. A failure at any step gives
// an empty list, even if some entries were already added.
std::vector<MenuEntry> ConsoleHost::ContextMenu(ConsoleItem item, LONG allowed) {
  if (m_data == nullptr) return {};
  IExtendContextMenu* menu = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_IExtendContextMenu, reinterpret_cast<void**>(&menu))) || menu == nullptr) {
    return {};
  }
  std::vector<MenuEntry> entries;
  IDataObject* object = nullptr;
  if (Succeeded(QueryDataObject(item, &object))) {
    auto* callback = new MenuCallback;
    // AddMenuItems may change the positions it is given, so it gets a copy.
    LONG offered = allowed;
    if (Succeeded(menu->AddMenuItems(object, callback, &offered))) entries = callback->entries;
    callback->Release();
    object->Release();
  }
  menu->Release();
  return entries;
}

bool ConsoleHost::RunCommand(ConsoleItem item, LONG command_id, LONG allowed) {
  // The menu is built afresh, so the command is judged by what the snap-in offers now, not by an
  // earlier listing.
  const std::vector<MenuEntry> entries = ContextMenu(item, allowed);
  const auto entry = std::find_if(entries.begin(), entries.end(), [command_id](const MenuEntry& e) {
    return e.command_id == command_id && (e.flags & MF_SEPARATOR) == 0;
  });
  // Only the first entry with the id counts: if it has MF_GRAYED, the answer is false even when a
  // later entry with the same id is enabled.
  if (entry == entries.end() || (entry->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP)) != 0) return false;
  IExtendContextMenu* menu = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_IExtendContextMenu, reinterpret_cast<void**>(&menu))) || menu == nullptr) {
    return false;
  }
  IDataObject* object = nullptr;
  HRESULT hr = QueryDataObject(item, &object);
  if (Succeeded(hr)) {
    hr = menu->Command(command_id, object);
    object->Release();
  }
  menu->Release();
  return Succeeded(hr);
}

bool ConsoleHost::RunCommand(ConsoleItem item, std::u16string_view name, LONG allowed) {
  for (const MenuEntry& entry : ContextMenu(item, allowed)) {
    // Names must match exactly, including any ampersand. The call by id builds the menu a second
    // time, and its result is final: later entries of the same name are not tried.
    if ((entry.flags & MF_SEPARATOR) == 0 && entry.name == name) return RunCommand(item, entry.command_id, allowed);
  }
  return false;
}

HRESULT ConsoleHost::DoubleClick(ConsoleItem item) {
  if (m_data == nullptr) return E_UNEXPECTED;
  return Notify(true, item, MMCN_DBLCLICK, 0, 0);
}

HRESULT ConsoleHost::ContextHelp(ConsoleItem item) {
  if (m_data == nullptr) return E_UNEXPECTED;
  return Notify(true, item, MMCN_CONTEXTHELP, 0, 0);
}

HRESULT ConsoleHost::About(SnapinAboutTexts* texts) {
  if (texts == nullptr) return E_POINTER;
  *texts = SnapinAboutTexts{};
  if (m_data == nullptr) return E_UNEXPECTED;
  ISnapinAbout* about = nullptr;
  if (!Succeeded(m_data->QueryInterface(IID_ISnapinAbout, reinterpret_cast<void**>(&about))) || about == nullptr) {
    return E_NOINTERFACE;
  }
  LPOLESTR text = nullptr;
  HRESULT hr = about->GetSnapinDescription(&text);
  // Taken before the result is looked at, so a text handed back along with a failure is freed too.
  texts->description = TakeText(text);
  if (Succeeded(hr)) {
    // TakeText has freed the old block; without this reset, a call that leaves the pointer
    // untouched would get it freed twice.
    text = nullptr;
    hr = about->GetProvider(&text);
    texts->provider = TakeText(text);
  }
  if (Succeeded(hr)) {
    text = nullptr;
    hr = about->GetSnapinVersion(&text);
    texts->version = TakeText(text);
  }
  about->Release();
  return hr;
}

IConsole2* ConsoleHost::Console() const { return m_console; }
// Neither Reset nor Clear touches the image lists, so the count runs on over several loads.
int ConsoleHost::ScopeImageStrips() const { return m_console->m_scope_images->Strips(); }
int ConsoleHost::ResultImageStrips() const { return m_console->m_result_images->Strips(); }

std::u16string DataObjectDisplayName(IDataObject* object) {
  std::vector<BYTE> bytes;
  if (!ReadFormat(object, CCF_DISPLAY_NAME, &bytes)) return {};
  // Rounds down to whole characters: 17 bytes give 8, and the odd byte is dropped.
  std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
  // The block can be larger than the text, so the first null ends it: 16 bytes holding "Disk", a
  // null and filler become 8 characters, cut to 4.
  const auto end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

bool DataObjectNodeType(IDataObject* object, GUID* node_type) {
  std::vector<BYTE> bytes;
  // More than 16 bytes is accepted, as GlobalSize may report more than was written; only the first
  // 16 are used. On failure node_type is left as it was.
  if (node_type == nullptr || !ReadFormat(object, CCF_NODETYPE, &bytes) || bytes.size() < sizeof(GUID)) return false;
  std::memcpy(node_type, bytes.data(), sizeof(GUID));
  return true;
}

}  // namespace platform::mmc
