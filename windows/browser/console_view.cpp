// What the browser shows of a console host and of the live dialogs, and the
// input it gives back. Both run on the thread of the windows (the thread that
// drives the host): the state is read from the live controls and the snap-in,
// and every input goes through the automation interface or the host's script
// interface, as a person's click or key would.
//
// This file defines what console_view.h declares.
#include "windows/browser/console_view.h"

#include <algorithm>
#include <map>

#include "core/lock.h"
#include "core/strings/text_bytes.h"
#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/controls/trackbar.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/listbox.h"
#include "platform/ui/pickers.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock_wait.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/find.h"
#include "platform/win32/handles.h"
#include "platform/win32/threads.h"
#include "platform/win32/utf8.h"
#include "windows/browser/page.h"

// The input the page gives (the field "do" and the fields it needs):
//   console, refused while a dialog is open:
//     expand item / collapse item      opens or closes a scope item in the tree
//     select item                      shows the item's result pane
//     select-row row [add]             selects a result row
//     menu item|row                    answers the item's context menu
//     command item|row command         runs a command of that menu
//     open item|row                    double-clicks the item
//   dialogs (window: a control, or the dialog for "key" and "close"):
//     click window, dblclick window [index], text window text, check window on,
//     row window index [keys], row-check window index on, tree-select window
//     node, tree-expand window node, tree-check window node on, combo window
//     index, tab window index, key window key [shift] [ctrl], close window

namespace browser {

namespace {

using platform::mmc::ConsoleItem;
using platform::mmc::MenuEntry;

void AppendNumber(std::string& out, long long value) { out += std::to_string(value); }

void AppendField(std::string& out, const char* name) {
  if (out.back() != '{' && out.back() != '[') out.push_back(',');
  out.push_back('"');
  out += name;
  out += "\":";
}

void Field(std::string& out, const char* name, std::u16string_view text) {
  AppendField(out, name);
  AppendJsonString(out, text);
}
void Field(std::string& out, const char* name, long long value) {
  AppendField(out, name);
  AppendNumber(out, value);
}
void FieldBool(std::string& out, const char* name, bool value) {
  AppendField(out, name);
  out += value ? "true" : "false";
}

// Set on the calling thread when a message to another thread's window ran
// out of time.
thread_local bool t_otherThreadTimedOut = false;

// Sends the message; to a window of another thread with a bounded wait
// (that thread may be busy or hung), answering 0 when it runs out.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    return SendMessageW(window, message, wParam, lParam);
  }
  // Once one thread did not answer, the rest of the answer is given
  // without waiting again.
  if (t_otherThreadTimedOut) return 0;
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, ConsoleView::kOtherThreadWaitMs,
                          &result) == 0) {
    if (GetLastError() == ERROR_TIMEOUT) t_otherThreadTimedOut = true;
    return 0;
  }
  return static_cast<LRESULT>(result);
}

// A window's text, asked for with bounded sends.
std::u16string WindowText(HWND window) {
  const LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return {};
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  const LRESULT copied =
      Send(window, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied, 0, length)));
  return text;
}

long long IdOf(const void* handle) { return static_cast<long long>(reinterpret_cast<UINT_PTR>(handle)); }

std::u16string ClassOf(HWND window) {
  char16_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool IsClass(const std::u16string& name, std::u16string_view wanted) {
  return platform::EqualsNoCaseAscii(name, wanted);
}

bool IsTopLevelDialog(HWND window) {
  return IsClass(ClassOf(window), kDialogClassName) && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) == 0;
}

std::vector<HWND> OpenDialogs() {
  std::vector<HWND> open;
  for (HWND dialog : platform::automation::LiveDialogs()) {
    if (IsTopLevelDialog(dialog) && IsWindowVisible(dialog)) open.push_back(dialog);
  }
  return open;
}

// The top-level dialog the window is or is inside; null when none is open.
HWND OpenDialogOf(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  HWND root = GetAncestor(window, GA_ROOT);
  if (root == nullptr) root = window;
  for (HWND dialog : OpenDialogs()) {
    if (dialog == root || dialog == window) return dialog;
  }
  return nullptr;
}

std::u16string ItemText(UINT message, HWND control, WPARAM index, UINT length_message) {
  const LRESULT length = Send(control, length_message, index, 0);
  if (length < 0) return {};
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  Send(control, message, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

void AppendListView(std::string& out, HWND list) {
  AppendField(out, "columns");
  out.push_back('[');
  int columns = 0;
  for (; columns < 64; ++columns) {
    char16_t text[260] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 260;
    if (Send(list, LVM_GETCOLUMNW, static_cast<WPARAM>(columns), reinterpret_cast<LPARAM>(&column)) == 0) break;
    if (columns > 0) out.push_back(',');
    AppendJsonString(out, std::u16string_view(text));
  }
  out.push_back(']');
  const bool boxes = (Send(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
  FieldBool(out, "checkboxes", boxes);
  const int count = static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0));
  FieldBool(out, "more", count > ConsoleView::kMaxEntries);
  AppendField(out, "rows");
  out.push_back('[');
  for (int row = 0; row < std::min(count, ConsoleView::kMaxEntries); ++row) {
    if (row > 0) out.push_back(',');
    out += "{\"cells\":[";
    for (int column = 0; column < std::max(columns, 1); ++column) {
      char16_t text[1024] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 1024;
      Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
      if (column > 0) out.push_back(',');
      AppendJsonString(out, std::u16string_view(text));
    }
    out.push_back(']');
    const UINT state =
        static_cast<UINT>(Send(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    FieldBool(out, "selected", (state & LVIS_SELECTED) != 0);
    if (boxes) FieldBool(out, "checked", ((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
    out.push_back('}');
  }
  out.push_back(']');
}

HTREEITEM TreeNext(HWND tree, WPARAM code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

void AppendTreeItems(std::string& out, HWND tree, HTREEITEM first, bool boxes, int* budget) {
  out.push_back('[');
  bool any = false;
  for (HTREEITEM item = first; item != nullptr && *budget > 0; item = TreeNext(tree, TVGN_NEXT, item)) {
    --*budget;
    char16_t text[1024] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE;
    data.hItem = item;
    data.stateMask = 0xFFFF;
    data.pszText = text;
    data.cchTextMax = 1024;
    Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    if (any) out.push_back(',');
    any = true;
    out.push_back('{');
    Field(out, "id", IdOf(item));
    Field(out, "text", std::u16string_view(text));
    const HTREEITEM child = TreeNext(tree, TVGN_CHILD, item);
    FieldBool(out, "hasChildren", child != nullptr || data.cChildren != 0);
    const bool expanded = (data.state & TVIS_EXPANDED) != 0;
    FieldBool(out, "expanded", expanded);
    FieldBool(out, "selected", TreeNext(tree, TVGN_CARET, nullptr) == item);
    if (boxes) FieldBool(out, "checked", ((data.state & TVIS_STATEIMAGEMASK) >> 12) == 2);
    if (expanded && child != nullptr) {
      AppendField(out, "children");
      AppendTreeItems(out, tree, child, boxes, budget);
    }
    out.push_back('}');
  }
  out.push_back(']');
}

bool TreeHolds(HWND tree, HTREEITEM first, HTREEITEM wanted, int* budget) {
  for (HTREEITEM item = first; item != nullptr && *budget > 0; item = TreeNext(tree, TVGN_NEXT, item)) {
    --*budget;
    if (item == wanted) return true;
    if (TreeHolds(tree, TreeNext(tree, TVGN_CHILD, item), wanted, budget)) return true;
  }
  return false;
}

void AppendControl(std::string& out, HWND dialog, HWND control) {
  const std::u16string cls = ClassOf(control);
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  RECT frame{};
  RECT rect{};
  GetWindowRect(dialog, &frame);
  GetWindowRect(control, &rect);
  out.push_back('{');
  Field(out, "id", IdOf(control));
  Field(out, "cid", GetDlgCtrlID(control));
  Field(out, "x", rect.left - frame.left);
  Field(out, "y", rect.top - frame.top);
  Field(out, "w", rect.right - rect.left);
  Field(out, "h", rect.bottom - rect.top);
  FieldBool(out, "visible", IsWindowVisible(control) != FALSE);
  bool enabled = true;
  for (HWND at = control; at != nullptr && at != dialog; at = GetParent(at)) enabled = enabled && IsWindowEnabled(at);
  FieldBool(out, "enabled", enabled);
  const std::u16string text = WindowText(control);
  if (IsClass(cls, kButtonClassName)) {
    const DWORD kind = static_cast<DWORD>(style) & BS_TYPEMASK;
    const char16_t* name = u"push";
    if (kind == BS_GROUPBOX) name = u"group";
    if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE) name = u"check";
    if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) name = u"radio";
    Field(out, "kind", name);
    Field(out, "text", text);
    FieldBool(out, "default", kind == BS_DEFPUSHBUTTON);
    Field(out, "checked", static_cast<long long>(Send(control, BM_GETCHECK, 0, 0)));
  } else if (IsClass(cls, kEditClassName) || IsClass(cls, kRichEditClassName)) {
    Field(out, "kind", u"edit");
    // A password is never sent: the page shows only that there is one.
    const bool password = (style & ES_PASSWORD) != 0;
    FieldBool(out, "password", password);
    Field(out, "text", password ? std::u16string() : text);
    // Not even its length: only whether one is there.
    if (password) FieldBool(out, "filled", !text.empty());
    FieldBool(out, "multiline", (style & ES_MULTILINE) != 0);
    FieldBool(out, "readonly", (style & ES_READONLY) != 0);
  } else if (IsClass(cls, kListBoxClassName)) {
    Field(out, "kind", u"listbox");
    const int count = static_cast<int>(Send(control, LB_GETCOUNT, 0, 0));
    FieldBool(out, "more", count > ConsoleView::kMaxEntries);
    AppendField(out, "items");
    out.push_back('[');
    for (int i = 0; i < std::min(count, ConsoleView::kMaxEntries); ++i) {
      if (i > 0) out.push_back(',');
      out += "{\"text\":";
      AppendJsonString(out, ItemText(LB_GETTEXT, control, static_cast<WPARAM>(i), LB_GETTEXTLEN));
      FieldBool(out, "selected", Send(control, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0);
      out.push_back('}');
    }
    out.push_back(']');
  } else if (IsClass(cls, kComboBoxClassName)) {
    Field(out, "kind", u"combo");
    Field(out, "text", text);
    FieldBool(out, "editable", (style & 3) != CBS_DROPDOWNLIST);
    Field(out, "selected", static_cast<long long>(Send(control, CB_GETCURSEL, 0, 0)));
    const int count = static_cast<int>(Send(control, CB_GETCOUNT, 0, 0));
    AppendField(out, "items");
    out.push_back('[');
    for (int i = 0; i < std::min(count, ConsoleView::kMaxEntries); ++i) {
      if (i > 0) out.push_back(',');
      AppendJsonString(out, ItemText(CB_GETLBTEXT, control, static_cast<WPARAM>(i), CB_GETLBTEXTLEN));
    }
    out.push_back(']');
  } else if (IsClass(cls, kListViewClassName)) {
    Field(out, "kind", u"list");
    AppendListView(out, control);
  } else if (IsClass(cls, kTreeViewClassName)) {
    Field(out, "kind", u"tree");
    const bool boxes = (style & TVS_CHECKBOXES) != 0;
    FieldBool(out, "checkboxes", boxes);
    int budget = ConsoleView::kMaxEntries;
    AppendField(out, "items");
    AppendTreeItems(out, control, TreeNext(control, TVGN_ROOT, nullptr), boxes, &budget);
    FieldBool(out, "more", budget == 0);
  } else if (IsClass(cls, kTabControlClassName)) {
    Field(out, "kind", u"tab");
    Field(out, "selected", static_cast<long long>(Send(control, TCM_GETCURSEL, 0, 0)));
    const int count = static_cast<int>(Send(control, TCM_GETITEMCOUNT, 0, 0));
    AppendField(out, "items");
    out.push_back('[');
    for (int i = 0; i < std::min(count, 64); ++i) {
      char16_t label[260] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = label;
      item.cchTextMax = 260;
      Send(control, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      if (i > 0) out.push_back(',');
      AppendJsonString(out, std::u16string_view(label));
    }
    out.push_back(']');
  } else if (IsClass(cls, kProgressClassName)) {
    Field(out, "kind", u"progress");
    Field(out, "pos", static_cast<long long>(Send(control, PBM_GETPOS, 0, 0)));
    Field(out, "min", static_cast<long long>(Send(control, PBM_GETRANGE, TRUE, 0)));
    Field(out, "max", static_cast<long long>(Send(control, PBM_GETRANGE, FALSE, 0)));
  } else if (IsClass(cls, kTrackbarClassName)) {
    Field(out, "kind", u"progress");
    Field(out, "pos", static_cast<long long>(Send(control, TBM_GETPOS, 0, 0)));
    Field(out, "min", static_cast<long long>(Send(control, TBM_GETRANGEMIN, 0, 0)));
    Field(out, "max", static_cast<long long>(Send(control, TBM_GETRANGEMAX, 0, 0)));
  } else {
    Field(out, "kind", IsClass(cls, kStaticClassName) ? u"static" : u"other");
    Field(out, "text", text);
  }
  out.push_back('}');
}

BOOL CollectChild(HWND window, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

void AppendDialog(std::string& out, HWND dialog) {
  RECT rect{};
  GetWindowRect(dialog, &rect);
  out.push_back('{');
  Field(out, "id", IdOf(dialog));
  Field(out, "title", WindowText(dialog));
  Field(out, "w", rect.right - rect.left);
  Field(out, "h", rect.bottom - rect.top);
  AppendField(out, "controls");
  out.push_back('[');
  std::vector<HWND> children;
  EnumChildWindows(dialog, CollectChild, reinterpret_cast<LPARAM>(&children));
  bool any = false;
  for (HWND child : children) {
    // The controls of the dialog and of the pages inside it; a page itself is
    // only their frame, and the windows a control makes inside itself are
    // part of that control.
    HWND parent = GetParent(child);
    if (IsClass(ClassOf(child), kDialogClassName)) continue;
    if (parent != dialog && !IsClass(ClassOf(parent), kDialogClassName)) continue;
    if (any) out.push_back(',');
    any = true;
    AppendControl(out, dialog, child);
  }
  out += "]}";
}

// The positions a console offers the snap-in for an item's menu, asked for
// apart as a console builds its menus: the action entries (top, new and
// task), then the view entries. A snap-in may answer only these.
constexpr LONG kActionPositions = CCM_INSERTIONALLOWED_TOP | CCM_INSERTIONALLOWED_NEW | CCM_INSERTIONALLOWED_TASK;
constexpr LONG kViewPositions = CCM_INSERTIONALLOWED_VIEW;

// The item's menu: its action entries, then its view entries.
std::vector<MenuEntry> MenuOf(platform::mmc::ConsoleHost& host, ConsoleItem target) {
  std::vector<MenuEntry> entries = host.ContextMenu(target, kActionPositions);
  for (MenuEntry& entry : host.ContextMenu(target, kViewPositions)) entries.push_back(std::move(entry));
  return entries;
}

bool Number(const FormFields& input, const char* name, long long* value) {
  const std::string* text = FormValue(input, name);
  return text != nullptr && ParseInteger(*text, value);
}

bool Flag(const FormFields& input, const char* name) {
  const std::string* text = FormValue(input, name);
  return text != nullptr && (*text == "1" || *text == "true");
}

InputAnswer Bad(const char* why) {
  InputAnswer answer{400, "{\"ok\":false,\"error\":"};
  AppendJsonString(answer.json, std::string_view(why));
  answer.json += "}";
  return answer;
}

InputAnswer Done(bool ok) { return {200, ok ? "{\"ok\":true}" : "{\"ok\":false}"}; }

// The virtual keys the page may press, by the names browsers give them.
const std::map<std::string, UINT, std::less<>>& KeyNames() {
  static const std::map<std::string, UINT, std::less<>> kKeys = {
      {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE},  {"Tab", VK_TAB},        {" ", VK_SPACE},
      {"Backspace", VK_BACK}, {"Delete", VK_DELETE},  {"Home", VK_HOME},      {"End", VK_END},
      {"PageUp", VK_PRIOR},   {"PageDown", VK_NEXT},  {"ArrowLeft", VK_LEFT}, {"ArrowRight", VK_RIGHT},
      {"ArrowUp", VK_UP},     {"ArrowDown", VK_DOWN}, {"F1", VK_F1}};
  return kKeys;
}

const char16_t* KindName(platform::PickerKind kind) {
  switch (kind) {
    case platform::PickerKind::Folder: return u"folder";
    case platform::PickerKind::OpenFile: return u"open";
    case platform::PickerKind::SaveFile: return u"save";
    case platform::PickerKind::Question: return u"question";
    case platform::PickerKind::Message: break;
  }
  return u"message";
}

// The buttons a question offers: a message box's by its style; a picker
// OK and Cancel; a question about a choice Yes and No.
const char16_t* ButtonsOf(const platform::PickerRequest& request) {
  if (request.kind == platform::PickerKind::Question) return u"yesno";
  if (request.kind != platform::PickerKind::Message) return u"okcancel";
  switch (request.style & MB_TYPEMASK) {
    case MB_OKCANCEL: return u"okcancel";
    case MB_YESNO: return u"yesno";
    case MB_YESNOCANCEL: return u"yesnocancel";
    default: return u"ok";
  }
}

struct LoopContext {
  CVOKLock* mutex;
  const bool* answered;
  const bool* ending;
};

BOOL QuestionDone(void* context) {
  auto* loop = static_cast<LoopContext*>(context);
  const CVOKLockGuard lock(*loop->mutex);
  return *loop->answered || *loop->ending ? TRUE : FALSE;
}

}  // namespace

ConsoleView::ConsoleView(platform::mmc::ConsoleHost& host, ViewTexts texts)
    : m_host(host), m_texts(std::move(texts)), m_thread(GetCurrentThreadId()) {
  // The page's script carries the images of the programs' resources, which
  // are found from the thread of the windows: it is made here, once.
  PageScript();
  m_previousAnswerer = platform::SetPickerAnswerer(
      [this](const platform::PickerRequest& request, std::u16string& chosen) { return Ask(request, chosen); });
  m_previousOpener = platform::SetShellOpener(
      [this](platform::ShellOpenKind kind, const std::u16string& path) { return OpenFile(kind, path); });
}

ConsoleView::~ConsoleView() {
  CancelQuestions();
  platform::SetShellOpener(std::move(m_previousOpener));
  platform::SetPickerAnswerer(std::move(m_previousAnswerer));
}

namespace {

// A document's bytes as text, read as the file system reads text files (the
// system writes HTML and text reports as UTF-16 with its mark); bytes that
// read as none of those encodings show as far as UTF-8 reads them.
std::u16string DocumentText(const std::string& bytes) {
  CString text;
  if (VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), text)) {
    return std::u16string(text.GetString());
  }
  return platform::DecodeUtf8(bytes);
}

// An HTML page by its name's extension (".htm", ".html", any case): the
// reports the system writes.
bool IsPage(const std::u16string& path) {
  return platform::EndsWithNoCaseAscii(path, u".htm") || platform::EndsWithNoCaseAscii(path, u".html");
}

// Up to `limit` bytes of the file; false when it cannot be opened or read.
bool ReadDocument(const std::u16string& path, std::size_t limit, std::string* bytes, bool* more) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  char buffer[65536];
  bool ok = true;
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      ok = false;
      break;
    }
    if (read == 0) break;
    bytes->append(buffer, read);
    if (bytes->size() > limit) {
      bytes->resize(limit);
      *more = true;
      break;
    }
  }
  CloseHandle(file);
  return ok;
}

// The files of the folder by name, kMaxEntries at most: regular files
// directly inside it after every link is resolved (no folders, no links that
// lead out); false when the folder cannot be listed.
bool ListFolder(const std::u16string& folder, std::vector<std::u16string>* names, bool* more) {
  std::u16string pattern = folder;
  if (!pattern.empty() && pattern.back() != u'\\') pattern.push_back(u'\\');
  pattern += u"*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (!platform::IsRegularFileInFolder(folder.c_str(), found.cFileName)) continue;
    names->push_back(std::u16string(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names->begin(), names->end());
  if (names->size() > static_cast<std::size_t>(ConsoleView::kMaxEntries)) {
    names->resize(ConsoleView::kMaxEntries);
    *more = true;
  }
  return true;
}

}  // namespace

BOOL ConsoleView::OpenFile(platform::ShellOpenKind kind, const std::u16string& path) {
  ShownFile shown;
  shown.folder = kind == platform::ShellOpenKind::Folder;
  shown.path = path;
  if (shown.folder) {
    if (!ListFolder(path, &shown.names, &shown.more)) return FALSE;
  } else {
    std::string bytes;
    if (!ReadDocument(path, kMaxFileBytes, &bytes, &shown.more)) return FALSE;
    shown.text = DocumentText(bytes);
    shown.page = IsPage(path);
  }
  const CVOKLockGuard lock(m_mutex);
  shown.id = m_nextFile++;
  m_files.push_back(std::move(shown));
  if (m_files.size() > kMaxFiles) m_files.erase(m_files.begin());
  return TRUE;
}

bool ConsoleView::StoredPage(long long id, std::string* html) {
  const CVOKLockGuard lock(m_mutex);
  const auto shown = std::find_if(m_files.begin(), m_files.end(), [id](const ShownFile& f) { return f.id == id; });
  if (shown == m_files.end() || shown->folder || !shown->page) return false;
  html->clear();
  return platform::EncodeUtf8(shown->text, *html, false);
}

void ConsoleView::AppendFiles(std::string& out) {
  const CVOKLockGuard lock(m_mutex);
  out += ",\"files\":[";
  bool any = false;
  for (const ShownFile& file : m_files) {
    if (any) out.push_back(',');
    any = true;
    out.push_back('{');
    Field(out, "id", file.id);
    Field(out, "path", file.path);
    FieldBool(out, "folder", file.folder);
    FieldBool(out, "more", file.more);
    if (file.folder) {
      AppendField(out, "names");
      out.push_back('[');
      for (std::size_t i = 0; i < file.names.size(); ++i) {
        if (i > 0) out.push_back(',');
        AppendJsonString(out, file.names[i]);
      }
      out.push_back(']');
    } else {
      FieldBool(out, "page", file.page);
      Field(out, "text", file.text);
    }
    out.push_back('}');
  }
  out += "]";
}

InputAnswer ConsoleView::ApplyFile(const std::string& action, const FormFields& input) {
  long long id = 0;
  if (!Number(input, "file", &id)) return Bad("no file");
  std::u16string folder;
  std::u16string name16;
  {
    const CVOKLockGuard lock(m_mutex);
    const auto shown = std::find_if(m_files.begin(), m_files.end(), [id](const ShownFile& f) { return f.id == id; });
    if (shown == m_files.end()) return Bad("unknown file");
    if (action == "file-close") {
      m_files.erase(shown);
      return Done(true);
    }
    // Only a file the folder's window lists opens, by its name there.
    const std::string* name = FormValue(input, "name");
    if (!shown->folder || name == nullptr) return Bad("no file of a folder");
    const std::u16string wanted = platform::DecodeUtf8(*name);
    if (std::find(shown->names.begin(), shown->names.end(), wanted) == shown->names.end()) return Bad("unknown name");
    folder = shown->path;
    name16 = wanted;
  }
  // The name is one entry of the folder, never read as a path ("..\x" is a
  // file of that name), and opens only as a regular file inside it.
  ShownFile opened;
  opened.path = folder;
  if (!opened.path.empty() && opened.path.back() != u'\\') opened.path.push_back(u'\\');
  opened.path += name16;
  std::string bytes;
  if (!platform::ReadRegularFileInFolder(folder.c_str(), name16, kMaxFileBytes, bytes, opened.more)) {
    return Done(false);
  }
  opened.text = DocumentText(bytes);
  opened.page = IsPage(name16);
  const CVOKLockGuard lock(m_mutex);
  opened.id = m_nextFile++;
  m_files.push_back(std::move(opened));
  if (m_files.size() > kMaxFiles) m_files.erase(m_files.begin());
  return Done(true);
}

void ConsoleView::CancelQuestions() {
  {
    const CVOKLockGuard lock(m_mutex);
    m_ending = true;
  }
  m_answered.notify_all();
}

BOOL ConsoleView::Ask(const platform::PickerRequest& request, std::u16string& chosen) {
  chosen.clear();
  auto question = std::make_shared<Question>();
  question->request = request;
  {
    const CVOKLockGuard lock(m_mutex);
    if (m_ending) return FALSE;
    question->id = m_nextQuestion++;
    m_questions.push_back(question);
  }
  if (GetCurrentThreadId() == m_thread) {
    // The page's requests are served from this thread's messages: they run
    // in this loop until the answer comes (or the program is asked to quit).
    LoopContext context{&m_mutex, &question->answered, &m_ending};
    platform::RunModalLoop(nullptr, QuestionDone, &context);
  } else {
    // A question no one answers is cancelled after a while, so the asking
    // thread does not wait for ever.
    CVOKLockGuard lock(m_mutex);
    platform::WaitOnClock(m_answered, lock, kQuestionWaitMs, [&] { return question->answered || m_ending; });
  }
  const CVOKLockGuard lock(m_mutex);
  std::erase(m_questions, question);
  if (!question->answered) return FALSE;
  chosen = question->chosen;
  return question->yes;
}

void ConsoleView::AppendQuestion(std::string& out) {
  std::shared_ptr<Question> question;
  {
    const CVOKLockGuard lock(m_mutex);
    for (auto it = m_questions.rbegin(); it != m_questions.rend(); ++it) {
      if (!(*it)->answered) {
        question = *it;
        break;
      }
    }
  }
  AppendField(out, "question");
  if (question == nullptr) {
    out += "null";
    return;
  }
  out.push_back('{');
  Field(out, "id", question->id);
  Field(out, "kind", KindName(question->request.kind));
  Field(out, "text", question->request.text);
  Field(out, "buttons", ButtonsOf(question->request));
  Field(out, "current", question->request.current);
  Field(out, "filter", question->request.filter);
  out.push_back('}');
}

InputAnswer ConsoleView::Answer(const FormFields& input) {
  long long id = 0;
  if (!Number(input, "question", &id)) return Bad("no question");
  const std::string* path = FormValue(input, "path");
  {
    const CVOKLockGuard lock(m_mutex);
    const auto at = std::find_if(m_questions.begin(), m_questions.end(),
                                 [id](const auto& question) { return question->id == id && !question->answered; });
    if (at == m_questions.end()) return Bad("no such question");
    Question& question = **at;
    question.yes = Flag(input, "yes") ? TRUE : FALSE;
    if (path != nullptr) question.chosen = platform::DecodeUtf8(*path);
    // A picker chosen with OK needs a path.
    if (question.yes && question.request.kind != platform::PickerKind::Message &&
        question.request.kind != platform::PickerKind::Question && question.chosen.empty()) {
      return Bad("no path chosen");
    }
    question.answered = true;
  }
  // A question of this thread sees its answer after this message; one of
  // another thread is woken.
  m_answered.notify_all();
  return Done(true);
}

void ConsoleView::OpenRoot() {
  const HSCOPEITEM root = m_host.Root();
  if (root != 0 && m_host.Expand(root)) m_open.insert(root);
}

bool ConsoleView::DialogOpen() { return !OpenDialogs().empty(); }

void ConsoleView::AppendScopeItem(std::string& out, HSCOPEITEM item, int depth) {
  out.push_back('{');
  Field(out, "id", static_cast<long long>(item));
  Field(out, "text", m_host.Text(item));
  // Whether the snap-in said the item has children, as the console's
  // expander shows it before the item is opened; once its children are
  // known (opened here or by the console itself, shown closed again or
  // not), whether it has any: an empty item shows no expander.
  bool has_children = !m_host.Children(item).empty();
  IConsoleNameSpace* name_space = nullptr;
  if (!has_children && m_open.count(item) == 0 && !m_host.IsExpanded(item) && m_host.Console() != nullptr &&
      m_host.Console()->QueryInterface(IID_IConsoleNameSpace, reinterpret_cast<void**>(&name_space)) >= 0 &&
      name_space != nullptr) {
    SCOPEDATAITEM data{};
    data.mask = SDI_CHILDREN;
    data.ID = item;
    if (name_space->GetItem(&data) >= 0 && data.cChildren != 0) has_children = true;
    name_space->Release();
  }
  FieldBool(out, "hasChildren", has_children);
  const bool open = m_open.count(item) != 0 && depth < 64;
  FieldBool(out, "expanded", open);
  Field(out, "image", m_host.Image(ConsoleItem::Scope(item)));
  Field(out, "openImage", m_host.Image(ConsoleItem::Scope(item), true));
  if (open) {
    AppendField(out, "children");
    out.push_back('[');
    bool any = false;
    for (HSCOPEITEM child : m_host.Children(item)) {
      if (any) out.push_back(',');
      any = true;
      AppendScopeItem(out, child, depth + 1);
    }
    out.push_back(']');
  }
  out.push_back('}');
}

std::string ConsoleView::State() {
  std::string out = "{\"console\":{";
  const HSCOPEITEM root = m_host.Root();

  FieldBool(out, "loaded", root != 0);
  if (root != 0) {
    AppendField(out, "tree");
    AppendScopeItem(out, root, 0);
  }
  Field(out, "selected", static_cast<long long>(m_host.Selected()));
  Field(out, "viewType", m_host.ViewType());
  AppendField(out, "columns");
  out.push_back('[');
  bool any = false;
  for (const std::u16string& column : m_host.Columns()) {
    if (any) out.push_back(',');
    any = true;
    AppendJsonString(out, column);
  }
  out.push_back(']');
  const std::vector<HRESULTITEM> rows = m_host.ResultItems();
  const std::size_t columns = std::max<std::size_t>(m_host.Columns().size(), 1);
  FieldBool(out, "more", rows.size() > static_cast<std::size_t>(kMaxEntries));
  Field(out, "noItemsText", m_texts ? m_texts(ViewText::kNoItems) : std::u16string());
  Field(out, "moreRowsText", m_texts ? m_texts(ViewText::kMoreRows) : std::u16string());
  AppendField(out, "rows");
  out.push_back('[');
  for (std::size_t i = 0; i < std::min(rows.size(), static_cast<std::size_t>(kMaxEntries)); ++i) {
    if (i > 0) out.push_back(',');
    out.push_back('{');
    Field(out, "id", static_cast<long long>(rows[i]));
    AppendField(out, "cells");
    out.push_back('[');
    for (std::size_t column = 0; column < columns; ++column) {
      if (column > 0) out.push_back(',');
      AppendJsonString(out, m_host.ResultText(rows[i], static_cast<int>(column)));
    }
    out.push_back(']');
    Field(out, "image", m_host.Image(ConsoleItem::Result(rows[i])));
    out.push_back('}');
  }
  out += "]}";
  AppendQuestion(out);
  AppendDialogs(out, 0);
  AppendFiles(out);
  out += "}";
  return out;
}

void ConsoleView::AppendDialogs(std::string& out, DWORD except_thread) {
  out += ",\"dialogs\":[";
  bool any = false;
  for (HWND dialog : OpenDialogs()) {
    if (except_thread != 0 && GetWindowThreadProcessId(dialog, nullptr) == except_thread) continue;
    if (any) out.push_back(',');
    any = true;
    AppendDialog(out, dialog);
  }
  out += "]";
}

bool ConsoleView::BusyState(std::string* json) {
  t_otherThreadTimedOut = false;
  std::string out = "{\"console\":{\"busy\":true},\"question\":null";
  AppendDialogs(out, m_thread);
  AppendFiles(out);
  out += "}";
  if (t_otherThreadTimedOut) return false;
  *json = std::move(out);
  return true;
}

InputAnswer ConsoleView::ApplyOfAnotherThread(const FormFields& input) {
  t_otherThreadTimedOut = false;
  // The window's thread must take a message in time before its window is
  // driven: a thread that is hung is not waited for.
  long long number = 0;
  if (Number(input, "window", &number)) Send(reinterpret_cast<HWND>(static_cast<UINT_PTR>(number)), WM_NULL, 0, 0);
  if (t_otherThreadTimedOut) return {503, "{\"ok\":false,\"error\":\"the window does not answer\"}"};
  InputAnswer answer = Apply(input);
  if (t_otherThreadTimedOut) return {503, "{\"ok\":false,\"error\":\"the window does not answer\"}"};
  return answer;
}

bool ConsoleView::OfAnotherThread(const FormFields& input) const {
  long long number = 0;
  if (!Number(input, "window", &number)) return false;
  const DWORD owner = GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<UINT_PTR>(number)), nullptr);
  return owner != 0 && owner != m_thread;
}

InputAnswer ConsoleView::Apply(const FormFields& input) {
  const std::string* action = FormValue(input, "do");
  if (action == nullptr) return Bad("no action");
  if (*action == "answer") return Answer(input);
  if (*action == "file-open" || *action == "file-close") return ApplyFile(*action, input);
  {
    // An open question stands in front of the console and every dialog.
    const CVOKLockGuard lock(m_mutex);
    for (const auto& question : m_questions) {
      if (!question->answered) return {409, "{\"ok\":false,\"error\":\"a question is open\"}"};
    }
  }
  if (FormValue(input, "window") != nullptr) return ApplyDialog(*action, input);
  return ApplyConsole(*action, input);
}

InputAnswer ConsoleView::ApplyConsole(const std::string& action, const FormFields& input) {
  if (DialogOpen()) return {409, "{\"ok\":false,\"error\":\"a dialog is open\"}"};
  long long number = 0;
  ConsoleItem target;
  const bool has_item = Number(input, "item", &number);
  if (has_item) {
    target = ConsoleItem::Scope(static_cast<HSCOPEITEM>(number));
  } else if (Number(input, "row", &number)) {
    target = ConsoleItem::Result(static_cast<HRESULTITEM>(number));
  } else {
    return Bad("no item or row");
  }
  const auto known = [&] {
    if (target.scope) return target.id == m_host.Root() || m_host.Parent(target.id) != 0;
    const std::vector<HRESULTITEM> rows = m_host.ResultItems();
    return std::find(rows.begin(), rows.end(), target.id) != rows.end();
  };
  if (!known()) return Bad("unknown item");
  if (action == "expand" && target.scope) {
    const bool ok = m_host.Expand(target.id);
    if (ok) m_open.insert(target.id);
    return Done(ok);
  }
  if (action == "collapse" && target.scope) {
    m_open.erase(target.id);
    return Done(true);
  }
  if (action == "select" && target.scope) return Done(m_host.Select(target.id));
  if (action == "select-row" && !target.scope) return Done(m_host.SelectResult(target.id, Flag(input, "add")));
  if (action == "menu") {
    InputAnswer answer{200, "{\"ok\":true,\"entries\":["};
    bool any = false;
    for (const MenuEntry& entry : MenuOf(m_host, target)) {
      if (any) answer.json.push_back(',');
      any = true;
      answer.json.push_back('{');
      Field(answer.json, "name", entry.name);
      Field(answer.json, "status", entry.status_text);
      Field(answer.json, "command", entry.command_id);
      FieldBool(answer.json, "separator", (entry.flags & MF_SEPARATOR) != 0);
      FieldBool(answer.json, "disabled", (entry.flags & (MF_GRAYED | MF_DISABLED)) != 0);
      FieldBool(answer.json, "checked", (entry.flags & MF_CHECKED) != 0);
      answer.json.push_back('}');
    }
    answer.json += "]}";
    return answer;
  }
  if (action == "command") {
    long long command = 0;
    if (!Number(input, "command", &command)) return Bad("no command");
    // Run with the positions whose menu lists the command.
    const auto listed = [&](LONG positions) {
      for (const MenuEntry& entry : m_host.ContextMenu(target, positions)) {
        if (entry.command_id == command && (entry.flags & MF_SEPARATOR) == 0) return true;
      }
      return false;
    };
    const LONG positions = listed(kActionPositions) ? kActionPositions : kViewPositions;
    return Done(m_host.RunCommand(target, static_cast<LONG>(command), positions));
  }
  if (action == "open") return Done(m_host.DoubleClick(target) >= 0);
  return Bad("unknown action");
}

InputAnswer ConsoleView::ApplyDialog(const std::string& action, const FormFields& input) {
  namespace automation = platform::automation;
  long long number = 0;
  if (!Number(input, "window", &number)) return Bad("no window");
  HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(number));
  if (OpenDialogOf(window) == nullptr) return Bad("no such window");
  long long index = 0;
  const bool has_index = Number(input, "index", &index) && index >= 0 && index < (1LL << 30);
  const bool on = Flag(input, "on");
  if (action == "click") return Done(automation::Click(window));
  if (action == "dblclick") {
    // With an index: the row of a list, as a person opens a row.
    if (FormValue(input, "index") != nullptr) {
      if (!has_index) return Bad("no row");
      return Done(automation::OpenRow(window, static_cast<int>(index)));
    }
    return Done(automation::DoubleClick(window));
  }
  if (action == "close") {
    // The close box is the dialog's own; a control has none.
    if (OpenDialogOf(window) != window) return Bad("only a dialog closes");
    return Done(automation::Close(window));
  }
  if (action == "check") return Done(automation::Check(window, on));
  if (action == "text") {
    const std::string* text = FormValue(input, "text");
    if (text == nullptr) return Bad("no text");
    // A line break is typed as the Enter key's return character.
    std::u16string typed;
    const std::u16string given = platform::DecodeUtf8(*text);
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (given[i] == u'\r' && i + 1 < given.size() && given[i + 1] == u'\n') continue;
      typed.push_back(given[i] == u'\n' ? u'\r' : given[i]);
    }
    // Everything selected, then the new text typed over it, as a person
    // replaces a field's text (a backspace first clears it when the new text
    // is empty).
    // Text goes into an edit field; an editable combo box is typed into
    // through its own.
    const std::u16string cls = ClassOf(window);
    if (IsClass(cls, kComboBoxClassName)) {
      HWND field = GetDlgItem(window, kComboEditId);
      if (field == nullptr) return Bad("the combo box takes no text");
      if (!IsWindowEnabled(window)) return Done(false);
      window = field;
    } else if (!IsClass(cls, kEditClassName) && !IsClass(cls, kRichEditClassName)) {
      return Bad("the control takes no text");
    }
    if (!IsWindowEnabled(window)) return Done(false);
    Send(window, EM_SETSEL, 0, -1);
    // Typed over the selection: the field never stands empty on the way (a
    // field that checks its text as it changes, a number say, would
    // complain of the empty text).
    if (typed.empty()) return Done(automation::Type(window, u"\b"));
    return Done(automation::Type(window, typed));
  }
  if (action == "row" && has_index) {
    long long keys = 0;
    Number(input, "keys", &keys);
    return Done(
        automation::SelectRow(window, static_cast<int>(index), static_cast<WPARAM>(keys) & (MK_SHIFT | MK_CONTROL)));
  }
  if (action == "row-check" && has_index) return Done(automation::CheckRow(window, static_cast<int>(index), on));
  if (action == "combo" && has_index) return Done(automation::SelectComboEntry(window, static_cast<int>(index)));
  if (action == "tab" && has_index) return Done(automation::SelectTab(window, static_cast<int>(index)));
  if (action == "key") {
    const std::string* name = FormValue(input, "key");
    if (name == nullptr) return Bad("no key");
    const auto key = KeyNames().find(*name);
    if (key == KeyNames().end()) return Bad("unknown key");
    std::vector<UINT> held;
    if (Flag(input, "shift")) held.push_back(VK_SHIFT);
    if (Flag(input, "ctrl")) held.push_back(VK_CONTROL);
    return Done(automation::PressKey(window, key->second, held));
  }
  if (action == "tree-select" || action == "tree-expand" || action == "tree-check") {
    if (!IsClass(ClassOf(window), kTreeViewClassName) || !Number(input, "node", &number)) return Bad("no tree item");
    auto* item = reinterpret_cast<HTREEITEM>(static_cast<UINT_PTR>(number));
    int budget = 100000;
    if (!TreeHolds(window, TreeNext(window, TVGN_ROOT, nullptr), item, &budget)) return Bad("no such tree item");
    if (action == "tree-select") return Done(automation::SelectTreeItem(window, item));
    if (action == "tree-expand") return Done(automation::ExpandTreeItem(window, item));
    return Done(automation::CheckTreeItem(window, item, on));
  }
  return Bad("unknown action");
}

}  // namespace browser
