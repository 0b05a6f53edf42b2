// The dialog host: a dialog that shows one window info block. Its template
// comes from the current resource module; it owns one control object per
// template item, which moves data between its control and the shown block. The
// host turns the messages it receives into virtual operations for the plain,
// guide and tabbed kinds, and answers the private messages running actions and
// threads send the window that shows them (WM_VOK_THREAD_CHANGED to
// WM_VOK_SET_CONTROL_VALUE).
#include "dialog/host/dlg_wnd.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "core/lock.h"
#include "dialog/controls/app_images.h"
#include "dialog/controls/lists/list.h"
#include "dialog/controls/lists/tree.h"
#include "dialog/controls/static_ctrl.h"
#include "dialog/host/dlg.h"
#include "dialog/host/dlg_guide.h"
#include "dialog/host/dlg_template.h"
#include "dialog/host/host_internal.h"
#include "dialog/host/help.h"
#include "dialog/host/static_wnd.h"
#include "dialog/window/window_block.h"
#include "dialog/wizard/progress_window.h"
#include "dialog/wizard/standard_steps.h"
#include "dialog/wizard/window_step.h"
#include "infoblock/rules/action_process.h"
#include "platform/ui/controls/listview.h"
#include "service/app.h"
#include "infoblock/block/block_display.h"

IMPLEMENT_DYNCREATE(CVOKDlgWnd, CVOKObject)

namespace {

// The live hosts by their dialog window: a dialog's messages reach its host
// through it, and the parent chain finds hosts by window.
// Guards the map of the hosts. A leaf.
CVOKLock g_hostsLock{kVOKLockLeaf, "g_hostsLock"};
// The map is built at the first call, so it is ready whatever the order of static initialisation.
// The function does not lock: its callers hold g_hostsLock for as long as they use the map or an
// iterator into it.
std::unordered_map<HWND, CVOKDlgWnd*>& Hosts() {
  static std::unordered_map<HWND, CVOKDlgWnd*> hosts;
  return hosts;
}

// The guide buttons and Help keep their enabled state out of the refresh.
bool IsNavigationButton(DWORD id) {
  // These ids get no entry from the condition pass of RefreshControls, so the refresh does not
  // override the state their owner set. A dependency record that names one of them as its
  // dependent still adds an entry.
  return id == 9 || id == 23000 || id == 23001 || id == 23002 || id == 23003 || id == 23575;
}

}  // namespace

// Climbs the chain of run-time classes and compares names, so a control of a derived class counts
// as its base kind too. Null is of no kind.
BOOL VOKIsControlOfKind(const CObject* control, const char* className) {
  if (control == nullptr) return FALSE;
  for (const CRuntimeClass* runtimeClass = control->GetRuntimeClass(); runtimeClass != nullptr;
       runtimeClass = runtimeClass->m_pBaseClass) {
    if (runtimeClass->IsNamed(className)) return TRUE;
  }
  return FALSE;
}

// Error 16000214 silences the whole block, including other errors it may hold beside it.
void VOKShowErrorsUnlessCancelled(CVOKInfoBlock* block) {
  if (block != nullptr && !block->HasErrorCode(16000214)) VOKShowErrors(block, 0);
}

// --- Construction ---------------------------------------------------------------------------

CVOKDlgWnd::CVOKDlgWnd(UINT templateId, DWORD captionTextId, CVOKObject* parent) : m_parent(parent) {
  Init(templateId, captionTextId, parent);
}

// Without a window, Init does not run: no template is read and no control objects are made.
CVOKDlgWnd::CVOKDlgWnd(CVOKWindow* window, CVOKObject* parent) : m_parent(parent) {
  if (window == nullptr) return;
  m_shownWindow = window;
  Init(window->GetTemplateID(), window->GetTitleTextID(), parent);
}

CVOKDlgWnd::~CVOKDlgWnd() {
  // Each watch is a local of a handler still running further up the stack. Marking them lets
  // Dispatch, RouteButtonClick and RouteListItemChanged see, once control returns to them, that
  // their members are gone.
  for (AliveWatch* watch = m_watch; watch != nullptr; watch = watch->m_outer) watch->m_alive = false;
  m_watch = nullptr;
  if (m_hWnd != nullptr) {
    // The window goes first, so that no message of its end reaches a host
    // that is half gone.
    HWND window = m_hWnd;
    // Detach also clears m_hWnd, which is why the handle was copied first. From here DialogProc
    // finds no host for the window.
    Detach();
    DestroyWindow(window);
  }
  // The control objects hold items of the shown window, so they are deleted while that window
  // object is still in use here.
  DeleteControls();
  // The window no longer has this dialog: a step whose page is gone answers
  // no dialog instead of the one deleted here.
  if (m_shownWindow != nullptr && m_shownWindow->GetCurrentDialog() == static_cast<CVOKObject*>(this)) {
    // Cleared just when the window still names this host; a dialog that has taken its place since
    // then stays registered.
    m_shownWindow->SetCurrentDialog(nullptr);
  }
  m_shownWindow = nullptr;
}

// Sets up the host before there is a window: it picks the parent handle and builds the control
// objects from the template. The controls' own windows come later, when the system makes the
// dialog, and CreateControls joins the two by control id.
void CVOKDlgWnd::Init(UINT templateId, DWORD captionTextId, CVOKObject* parent) {
  m_notReady = TRUE;
  m_templateId = templateId;
  // Without a caption text of its own the dialog takes the text with its template's number:
  // template 1200 with caption 0 uses text 1200.
  m_captionTextId = captionTextId != 0 ? captionTextId : templateId;
  m_waitCursor = LoadCursorW(nullptr, IDC_WAIT);
  m_handCursor = LoadCursorW(nullptr, IDC_HAND);
  m_parent = parent;
  auto* parentHost = DYNAMIC_DOWNCAST(CVOKDlgWnd, parent);
  m_parentHandle = parentHost != nullptr ? parentHost->GetSafeHwnd() : nullptr;
  // The application's window stands in just when the parent is no host. A parent host that has no
  // window yet leaves the handle null.
  if (m_parentHandle == nullptr && parentHost == nullptr) {
    // The application's dialog parent window.
    if (IVOKApplication* app = GetApplication()) m_parentHandle = app->GetMainWindow();
  }
  // Makes a second Init start from an empty list instead of adding the template's controls twice.
  DeleteControls();
  if (templateId != 0) LoadDialogTemplateInto(templateId, this, TRUE);
}

// m_controls owns its objects. They go in reverse order, so a control's destructor runs while
// those made before it still exist.
void CVOKDlgWnd::DeleteControls() {
  while (!m_controls.empty()) {
    delete m_controls.back();
    m_controls.pop_back();
  }
}

// The rectangle is in dialog units, not pixels. Both styles are the template's until OnInitDialog
// replaces them with those of the real window.
void CVOKDlgWnd::SetTemplateFrame(DWORD style, DWORD exStyle, const CVOKRect& rect) {
  m_style = style;
  m_exStyle = exStyle;
  m_templateRect.Copy(rect);
}

RECT CVOKDlgWnd::GetTemplateRect() const {
  return RECT{m_templateRect.GetLeft(), m_templateRect.GetTop(), m_templateRect.GetRight(), m_templateRect.GetBottom()};
}

CVOKDlgCtrl* CVOKDlgWnd::GetCtrlAt(INT index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_controls.size()) return nullptr;
  return m_controls[static_cast<size_t>(index)];
}

// The derivation test is what makes the cast below valid. The new object belongs to m_controls
// from the moment it is added; the pointer returned is for setting it up and must not be deleted
// by the caller.
CVOKDlgCtrl* CVOKDlgWnd::AddControlOfClass(const CRuntimeClass* controlClass) {
  if (controlClass == nullptr || !controlClass->IsDerivedFrom(RUNTIME_CLASS(CVOKDlgCtrl))) return nullptr;
  auto* control = static_cast<CVOKDlgCtrl*>(controlClass->CreateObject());
  if (control == nullptr) return nullptr;
  m_controls.push_back(control);
  control->SetDialog(this);
  return control;
}

// Returns TRUE on all paths, so the result does not tell whether a template was found. When none
// is found, the host keeps the frame and controls it had.
BOOL LoadDialogTemplateInto(UINT templateId, CVOKDlgWnd* host, BOOL makeControls) {
  if (host == nullptr) return TRUE;
  const std::optional<platform::DialogTemplate> parsed = FindDialogTemplate(templateId);
  if (!parsed) return TRUE;
  host->SetTemplateFrame(parsed->style, parsed->exStyle,
                         CVOKRect(parsed->x, parsed->y, parsed->x + parsed->cx, parsed->y + parsed->cy));
  if (!makeControls) return TRUE;
  for (const platform::DialogItemTemplate& item : parsed->items) {
    CVOKDlgCtrl* control = host->AddControlOfClass(ControlClassOfTemplateItem(item));
    // An item without a control object still gets its window from the system but takes no part in
    // data exchange or refresh. Positions in m_controls can therefore differ from positions in the
    // template.
    if (control == nullptr) continue;
    control->SetStyle(item.style);
    control->SetExStyle(item.exStyle);
    // The template gives position and size, the rectangle wants edges: x 7, y 7, cx 50, cy 14
    // becomes {7, 7, 57, 21}.
    control->SetInitialRect(CVOKRect(item.x, item.y, item.x + item.cx, item.y + item.cy));
    control->SetControlID(item.id);
  }
  return TRUE;
}

// --- Running ----------------------------------------------------------------------------------

CVOKDlgWnd* CVOKDlgWnd::FromHandle(HWND window) {
  // The lock covers the lookup and no more. It does not keep the host alive after the return, so a
  // caller that runs handlers on it needs an AliveWatch if they may delete it.
  if (window == nullptr) return nullptr;
  const CVOKLockGuard lock(g_hostsLock);
  const auto found = Hosts().find(window);
  return found != Hosts().end() ? found->second : nullptr;
}

// The entry is removed just when it still names this host, since the system can give a dead
// window's handle to a new one. Calling it again is harmless: m_hWnd is null by then and null is
// not a key in the map.
void CVOKDlgWnd::Detach() {
  const CVOKLockGuard lock(g_hostsLock);
  const auto found = Hosts().find(m_hWnd);
  if (found != Hosts().end() && found->second == this) Hosts().erase(found);
  m_hWnd = nullptr;
}

// The host arrives as the creation parameter with WM_INITDIALOG and is entered in the map there.
// Messages sent before that, such as WM_SETFONT, find no host and get the default handling.
INT_PTR CVOKDlgWnd::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CVOKDlgWnd* host = nullptr;
  if (message == WM_INITDIALOG) {
    host = reinterpret_cast<CVOKDlgWnd*>(lParam);
    if (host == nullptr) return FALSE;
    host->m_hWnd = dialog;
    const CVOKLockGuard lock(g_hostsLock);
    // The guard ends with this block, so the leaf lock is free again before Dispatch runs handlers
    // that call FromHandle themselves.
    Hosts()[dialog] = host;
  } else {
    host = FromHandle(dialog);
  }
  if (host == nullptr) return FALSE;
  if (message == WM_DESTROY) {
    // A window gets WM_DESTROY before its children are destroyed, so whatever they still send
    // finds no host. The host object itself lives on; its owner deletes it.
    host->Detach();
    return FALSE;
  }
  return host->Dispatch(message, wParam, lParam);
}

INT_PTR CVOKDlgWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // Initialisation goes past the watch, the idle call and the stored result: for this message the
  // return value itself tells the system whether to set the focus.
  if (message == WM_INITDIALOG) return OnInitDialog();
  LRESULT result = 0;
  AliveWatch watch(this);
  const BOOL handled = WindowProc(message, wParam, lParam, &result);
  // A handler that ended in the deletion of this host leaves nothing to do.
  if (!watch.IsAlive()) return handled;
  // One idle call after each message while the queue holds no input: a
  // window that always wants idle work is called again after the next
  // message, never in a loop that nothing ends.
  if (m_idleWanted && m_hWnd != nullptr && HIWORD(GetQueueStatus(QS_ALLINPUT)) == 0) m_idleWanted = OnIdle();
  if (!handled) return FALSE;
  // For colour messages the system takes the brush from the dialog procedure's own return value.
  // For the others the result goes into DWLP_MSGRESULT and TRUE says that it is there.
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return static_cast<INT_PTR>(result);
    default: break;
  }
  // The handler may have destroyed the window while the host lives on; then there is nowhere to
  // store the result.
  if (m_hWnd != nullptr) SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

// Returns -1 when the template is missing, the same value DialogBoxIndirectParamW gives when it
// cannot make the dialog, so callers test one value for both.
INT_PTR CVOKDlgWnd::DoModal() {
  const BYTE* bytes = nullptr;
  if (!FindDialogTemplate(m_templateId, &bytes)) return -1;
  m_modal = TRUE;
  // Runs its own message loop and returns after EndDialog. The host must outlive the call, because
  // DialogProc works on the pointer passed here and the result is stored in it afterwards.
  const INT_PTR result = DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes), m_parentHandle,
                                                 &CVOKDlgWnd::DialogProc, reinterpret_cast<LPARAM>(this));
  m_modal = FALSE;
  m_result = result;
  return result;
}

// WM_INITDIALOG is sent from within the creation call, so when this returns TRUE, OnInitDialog has
// already run. Taking the template as a parameter lets a caller pass a rewritten copy instead of
// the resource.
BOOL CVOKDlgWnd::CreateIndirect(const DLGTEMPLATE* dialogTemplate, HWND parent) {
  if (dialogTemplate == nullptr) return FALSE;
  m_modal = FALSE;
  HWND made = CreateDialogIndirectParamW(nullptr, dialogTemplate, parent, &CVOKDlgWnd::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
  return made != nullptr ? TRUE : FALSE;
}

BOOL CVOKDlgWnd::CreateModeless() {
  const BYTE* bytes = nullptr;
  if (!FindDialogTemplate(m_templateId, &bytes)) return FALSE;
  return CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes), m_parentHandle);
}

// The result is stored first, so it is kept even without a window. The system call only marks the
// dialog as ending; the window goes once the running handler has returned to the modal loop.
void CVOKDlgWnd::EndDialog(INT_PTR result) {
  m_result = result;
  if (m_hWnd != nullptr) ::EndDialog(m_hWnd, result);
}

void CVOKDlgWnd::PumpMessages() {
  MSG message;
  // m_hWnd is tested again for each message, since the one just dispatched may have closed the
  // dialog. The null filter takes messages for all windows of the thread, not just this one.
  while (m_hWnd != nullptr && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    HWND top = m_hWnd;
    // Keyboard navigation has to be offered to the outermost dialog, so that Tab and Enter work
    // across nested pages. Without a popup ancestor the host's own window is used.
    if (CVOKDlgWnd* topLevel = GetTopLevelDialog()) top = topLevel->GetSafeHwnd();
    if (top != nullptr && IsDialogMessageW(top, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// --- Initialisation ---------------------------------------------------------------------------

BOOL CVOKDlgWnd::OnInitDialog() {
  // While this is set, WindowProc swallows the change and click notifications that filling the
  // controls provokes. It is set again here because the same host can be run more than once.
  m_notReady = TRUE;
  CVOKWindow* window = m_shownWindow;
  // Just a dialog without a parent object is entered in the application's window list; nested
  // pages are not. Without a shown block its class id is 0 and no key text is written.
  if (m_parent == nullptr) {
    if (CVOKApp* app = GetApp()) {
      CVOKAppWindowInfo record;
      record.window = m_hWnd;
      record.resourceNumber = m_templateId;
      record.dialog = this;
      record.windowBlock = window;
      record.windowClassId = window != nullptr ? window->GetClassID() : 0;
      CVOKInfoBlock* shown = window != nullptr ? window->GetShownBlock() : nullptr;
      record.shownBlock = shown;
      record.shownClassId = shown != nullptr ? shown->GetClassID() : 0;
      const CVOKObject* key = shown != nullptr ? shown->GetUniqueKey() : nullptr;
      if (key != nullptr) key->SaveToText(record.shownKey);
      app->GetWindows().Add(record);
    }
  }
  if (window != nullptr) {
    // The window learns its dialog before the calls below, which may need to ask for it. A host
    // that is not a CVOKDlg is reported as null.
    window->SetCurrentDialog(IsKindOf(RUNTIME_CLASS(CVOKDlg)) ? this : nullptr);
    window->OnDialogInitialising(this);
    // Items that cannot be added are reported, but initialisation goes on with those that were.
    if (!window->AddItems(this) && !window->HasErrorCode(16000214)) VOKShowErrors(window, 0);
  }
  // Must come after AddItems, since it looks at the items of OK and Cancel, and before
  // UpdateControlTexts, which puts the changed text on the button.
  RelabelCancel();
  BeforeInitDialog();
  UpdateData(FALSE);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  m_lastClientWidth = client.right - client.left;
  m_lastClientHeight = client.bottom - client.top;
  UpdateControlTexts();
  CreateControls();
  // The refresh reads the controls back into the values, so it has to follow UpdateData(FALSE) and
  // CreateControls. Earlier, controls that were not yet filled could overwrite the values.
  RefreshControls();
  AssignAutoSizeOrder();
  m_style = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_STYLE));
  m_exStyle = static_cast<DWORD>(GetWindowLongW(m_hWnd, GWL_EXSTYLE));
  if (!IsChildDialog()) {
    SetCaption();
    SetSmallIcon();
  }
  // A dialog opened on its own goes under the application's dialog parent.
  if (m_parent == nullptr && m_parentHandle != nullptr && IsWindow(m_parentHandle) &&
      GetParent(m_hWnd) != m_parentHandle) {
    SetParent(m_hWnd, m_parentHandle);
  }
  // Runs before the sizes are taken, so what an override changes in the layout counts towards the
  // initial and smallest size.
  LayoutControls();
  RECT bounds{};
  GetWindowRect(m_hWnd, &bounds);
  // Two pairs are kept: the whole window's size, which OnSize restores, and the client size, which
  // it compares with, because WM_SIZE reports the client area.
  m_initialWidth = bounds.right - bounds.left;
  m_initialHeight = bounds.bottom - bounds.top;
  GetClientRect(m_hWnd, &client);
  m_minClientWidth = client.right - client.left;
  m_minClientHeight = client.bottom - client.top;
  // A pass with no change in size lets the controls take their first calculated layout. It needs
  // the count and order that AssignAutoSizeOrder has set.
  OnSizeDelta(0, 0);
  if (!IsChildDialog()) {
    // Centred on the desktop.
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // Half of the free space goes on each side: a 600 pixel wide dialog on a 1920 pixel desktop
    // starts at (1920 - 600) / 2 = 660.
    const int x = desktop.left + ((desktop.right - desktop.left) - m_initialWidth) / 2;
    const int y = desktop.top + ((desktop.bottom - desktop.top) - m_initialHeight) / 2;
    // A dialog larger than the desktop would start at a negative position with its title bar out
    // of reach: height 1200 on 1080 gives -60, which is raised to 0.
    SetWindowPos(m_hWnd, nullptr, std::max(x, 0), std::max(y, 0), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  UpdateHelpButton();
  // Cleared before OnDialogReady, so control changes made from there are handled as ordinary
  // notifications.
  m_notReady = FALSE;
  if (window != nullptr) {
    window->SetModalRunMarked(FALSE);
    window->OnDialogReady(this);
  }
  return TRUE;
}

// Gives Cancel the Close text when there is no OK to choose instead. That is so when the template
// has no OK at all, or when OK's item is hidden.
void CVOKDlgWnd::RelabelCancel() {
  CVOKWindow* window = m_shownWindow;
  if (window == nullptr) return;
  CVOKDlgCtrl* ok = FindCtrl(IDOK);
  CVOKDlgCtrl* cancel = FindCtrl(IDCANCEL);
  if (cancel == nullptr) return;
  BOOL noVisibleOk = ok == nullptr ? TRUE : FALSE;
  if (ok != nullptr) {
    CZZVOKWindowItem* okItem = window->GetItem(IDOK);
    if (okItem == nullptr) return;  // an OK without an item leaves Cancel as it is
    // Being invisible is not enough: the item's visibility must also have been set, so an item
    // nobody has decided on leaves Cancel unchanged.
    noVisibleOk = (!okItem->IsVisible() && okItem->IsVisibleSet()) ? TRUE : FALSE;
  }
  if (!noVisibleOk) return;
  CZZVOKWindowItem* cancelItem = window->GetItem(IDCANCEL);
  // The text override needs an item to live in, so one is made for a Cancel that has none. The
  // control was set up without it and is bound to the window again below.
  if (cancelItem == nullptr) cancelItem = window->GetOrCreateItem(IDCANCEL, RUNTIME_CLASS(CZZVOKWindowButton));
  if (cancelItem == nullptr) return;
  cancelItem->SetTextOverride(MakeResourcePlaceholder(kCloseTextID).GetCString());
  if (cancel->GetItem() == nullptr) cancel->BindToWindow(window);
}

// Hook for derived hosts. The items are in place when it runs, but the values have not been put
// into the controls yet.
void CVOKDlgWnd::BeforeInitDialog() {}

void CVOKDlgWnd::UpdateControlTexts() {
  for (CVOKDlgCtrl* control : m_controls) {
    HWND item = GetDlgItem(m_hWnd, static_cast<int>(control->GetControlID()));
    if (item != nullptr) control->UpdateText(item, TRUE);
  }
}

// Lists are created last. The first row inserted in a list makes WM_NOTIFY refresh the dialog even
// while it is not ready, and that refresh reads the other controls, which must have been created
// by then.
void CVOKDlgWnd::CreateControls() {
  std::vector<std::pair<CVOKDlgCtrl*, HWND>> lists;
  for (CVOKDlgCtrl* control : m_controls) {
    HWND item = GetDlgItem(m_hWnd, static_cast<int>(control->GetControlID()));
    if (item == nullptr) continue;
    if (VOKIsControlOfKind(control, "CVOKDlgCtrlList")) {
      lists.emplace_back(control, item);
      continue;
    }
    control->CreateInDialog(item, this);
  }
  for (auto& [control, item] : lists) control->CreateInDialog(item, this);
}

void CVOKDlgWnd::LayoutControls() {}

// A caption set on the host wins and is used as it stands. Otherwise the shown window's title text
// goes before the one given at construction, and the product name may be put in front of it.
void CVOKDlgWnd::SetCaption() {
  CString caption;
  if (!m_caption.IsEmpty()) {
    caption = m_caption.GetCString();
  } else {
    if (m_shownWindow != nullptr && m_shownWindow->GetTitleTextID() != 0) {
      m_captionTextId = m_shownWindow->GetTitleTextID();
    }
    CVOKString text;
    if (m_captionTextId != 0) text.LoadResourceText(m_captionTextId, GetInfoBlock(), FALSE);
    caption = text.GetCString();
    CVOKApp* app = GetApp();
    const CString product = app != nullptr ? app->GetProduct().GetCString() : CString();
    // With product P, text T and separator " - " the caption becomes "P - T". With no text it is
    // the product alone, even if the product was not asked for.
    if ((m_captionWithProduct || caption.IsEmpty()) && !product.IsEmpty()) {
      if (caption.IsEmpty()) {
        caption = product;
      } else {
        CVOKString separator;
        separator.LoadResourceText(kCaptionSeparatorTextID, nullptr, FALSE);
        const CString between = separator.IsEmpty() ? CString(u" ") : separator.GetCString();
        caption = product + between + caption;
      }
    }
  }
  SetWindowTextW(m_hWnd, caption.GetString());
}

void CVOKDlgWnd::SetSmallIcon() {
  CVOKApp* app = GetApp();
  // Without an icon number the window keeps the icon it has.
  if (app == nullptr || app->GetSnapInIconID() == 0) return;
  // A shared icon of the resource module: it lives as long as the module.
  HICON icon = LoadIconW(VOKGetAppResourceModule(), MAKEINTRESOURCEW(app->GetSnapInIconID()));
  SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// Numbers the controls that share the height from top to bottom, by their position in the
// template. Tops 80, 10 and 40 get the numbers 2, 0 and 1.
void CVOKDlgWnd::AssignAutoSizeOrder() {
  std::vector<CZZVOKDlgCtrlAutoSize*> sharing;
  std::vector<LONG> tops;
  for (CVOKDlgCtrl* control : m_controls) {
    CZZVOKDlgCtrlAutoSize* record = control->GetAutoSize();
    if (record == nullptr || !record->ShareHeight.GetValue()) continue;
    ++m_sharedHeightCount;
    sharing.push_back(record);
    tops.push_back(control->GetInitialRect().GetTop());
  }
  for (INT number = 0; number < m_sharedHeightCount; ++number) {
    // Starts above the range of a template's 16-bit coordinates, so the first record without a
    // number is taken. As the comparison is strict, of two equal tops the control that comes first
    // in m_controls gets the lower number.
    LONG smallest = 55555;
    CZZVOKDlgCtrlAutoSize* chosen = nullptr;
    for (size_t i = 0; i < sharing.size(); ++i) {
      // A number of 0 or more was either given before or assigned in an earlier round; such a
      // record is not numbered again.
      if (sharing[i]->VerticalIndex.GetValue() >= 0) continue;
      if (tops[i] < smallest) {
        smallest = tops[i];
        chosen = sharing[i];
      }
    }
    // Reached when some records came with a number of their own, so fewer are left than the count.
    if (chosen == nullptr) break;
    chosen->VerticalIndex.SetValue(number);
  }
}

// A nested page without a Help button of its own controls its parent's, so that button follows the
// page being shown. Without a help file the button is both disabled and hidden.
void CVOKDlgWnd::UpdateHelpButton() {
  HWND help = GetDlgItem(m_hWnd, IDHELP);
  if (help == nullptr && IsChildDialog()) {
    if (CVOKDlgWnd* parent = GetParentHost()) help = GetDlgItem(parent->GetSafeHwnd(), IDHELP);
  }
  if (help == nullptr) return;
  const BOOL hasHelp = (m_shownWindow != nullptr && m_shownWindow->HasHelpFile()) ? TRUE : FALSE;
  EnableWindow(help, hasHelp);
  ShowWindow(help, hasHelp ? SW_SHOW : SW_HIDE);
}

// --- Data exchange and refresh ----------------------------------------------------------------

BOOL CVOKDlgWnd::UpdateData(BOOL save) {
  // FALSE means there is no window or a control refused its value. The exchange is not quiet here,
  // so the refusal is told to the user, unlike in RefreshControls.
  if (m_hWnd == nullptr) return FALSE;
  VOKDataExchange exchange;
  exchange.saving = save ? TRUE : FALSE;
  exchange.dialog = m_hWnd;
  DoDataExchange(&exchange);
  return exchange.failed ? FALSE : TRUE;
}

void CVOKDlgWnd::DoDataExchange(VOKDataExchange* exchange) {
  if (exchange == nullptr) return;
  for (CVOKDlgCtrl* control : m_controls) {
    HWND item = GetDlgItem(m_hWnd, static_cast<int>(control->GetControlID()));
    if (item == nullptr) continue;
    if (exchange->saving) {
      CZZVOKWindowItem* windowItem = control->GetItem();
      // While saving, a control object not yet joined to its window is passed over, so its value
      // stays as it was.
      if (control->GetHwnd() == nullptr) continue;
      if (windowItem != nullptr && windowItem->IsNoTransferDlgToControl()) continue;
      control->SaveValue(exchange, item);
    } else {
      control->DoDataExchange(exchange, item);
      control->PreselectFromDestination();
      // A window object the item carries paints the control from now on.
      CZZVOKWindowItem* windowItem = control->GetItem();
      auto* painter =
          windowItem != nullptr ? DYNAMIC_DOWNCAST(CVOKDlgStaticWnd, windowItem->GetWindowObject()) : nullptr;
      if (painter != nullptr) painter->SubclassWindow(item);
    }
  }
}

// Works out in m_enableMap which controls are enabled, then applies the map to the windows in one
// go. The order counts: the controls' own conditions first, then the dependency records, then the
// nested pages, each step changing what the one before it left.
void CVOKDlgWnd::RefreshControls() {
  CVOKWindow* window = m_shownWindow;
  if (window == nullptr || m_hWnd == nullptr) return;
  // What was typed reaches the values; a text a control refuses is said
  // when the value is taken, not at every change.
  VOKDataExchange exchange;
  exchange.saving = TRUE;
  exchange.quiet = TRUE;
  exchange.dialog = m_hWnd;
  DoDataExchange(&exchange);
  m_enableMap.clear();
  for (CVOKDlgCtrl* control : m_controls) {
    const DWORD id = control->GetControlID();
    if (IsNavigationButton(id)) continue;
    m_enableMap[id] = control->IsEnabledByConditions(this);
  }
  // The records are applied in their stored order and each sees the states left by earlier ones.
  // If B depends on A and C on B, C follows a disabled A just when B's record comes first.
  CVOKArrayWindowDependsOn& records = window->GetDependsOn();
  for (INT i = 0; i < records.GetCount(); ++i) {
    CZZVOKWindowDependsOn* record = records.GetObject(i);
    if (record == nullptr) continue;
    const DWORD dependent = record->GetDependent();
    if (FindCtrl(dependent) == nullptr) continue;
    CVOKDlgCtrl* source = FindCtrl(record->GetSource());
    if (source == nullptr) continue;
    const auto sourceState = m_enableMap.find(record->GetSource());
    if (sourceState != m_enableMap.end() && !sourceState->second) {
      // For kind 5 a disabled source has no say: the dependent keeps its state. For the others it
      // disables the dependent.
      if (record->GetKind() == 5) continue;
      m_enableMap[dependent] = FALSE;
    } else if (!source->IsValueSet(record)) {
      m_enableMap[dependent] = FALSE;
    }
    // Kind 6 reverses the outcome: a source without the value has just set the dependent to FALSE,
    // which becomes TRUE, and a dependent left at TRUE becomes FALSE. A dependent without an entry
    // counts as FALSE.
    if (record->GetKind() == 6) {
      const auto state = m_enableMap.find(dependent);
      const BOOL current = state != m_enableMap.end() ? state->second : FALSE;
      m_enableMap[dependent] = current ? FALSE : TRUE;
    }
  }
  // A placeholder page whose own OK is disabled keeps this dialog's OK
  // disabled.
  for (CVOKDlgCtrl* control : m_controls) {
    auto* placeholder = DYNAMIC_DOWNCAST(CVOKDlgCtrlStatic, control);
    if (placeholder == nullptr || placeholder->GetStaticItem() == nullptr ||
        placeholder->GetStaticItem()->GetType() != kVOKStaticPlaceholder) {
      continue;
    }
    CVOKDlgCtrlHost* page = placeholder->GetPlaceholderDialog();
    auto* pageHost = page != nullptr ? DYNAMIC_DOWNCAST(CVOKDlg, page->GetHostObject()) : nullptr;
    if (pageHost == nullptr) continue;
    const auto pageOk = pageHost->GetEnableMap().find(IDOK);
    // A page can take the OK away but not give it back: an enabled OK on the page leaves this
    // dialog's state as it was worked out.
    if (pageOk != pageHost->GetEnableMap().end() && !pageOk->second) m_enableMap[IDOK] = FALSE;
  }
  for (const auto& [id, enabled] : m_enableMap) {
    // A nested page does not touch its own OK and Cancel windows. Its entry for OK stays in the
    // map, where the parent's refresh reads it.
    if (IsChildDialog() && (id == IDOK || id == IDCANCEL)) continue;
    HWND item = GetDlgItem(m_hWnd, static_cast<int>(id));
    if (item == nullptr) continue;
    // Touches a window just when its state really changes, as EnableWindow sends messages and can
    // cause a repaint.
    if ((IsWindowEnabled(item) ? TRUE : FALSE) != (enabled ? TRUE : FALSE)) EnableWindow(item, enabled);
  }
  // Last, so that the parent reads this page's finished map. The parent does the same in turn, up
  // to the outermost host.
  if (CVOKDlgWnd* parent = GetParentHost()) parent->RefreshControls();
}

// --- The message map --------------------------------------------------------------------------

BOOL CVOKDlgWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  // TRUE means the message is done and *result holds the answer; FALSE leaves it to the default
  // dialog handling, even where a handler was called first.
  switch (message) {
    case WM_ERASEBKGND: return FALSE;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_WINDOWPOSCHANGING: return FALSE;
    case WM_CLOSE: OnClose(); return FALSE;  // then the default: Cancel
    case WM_SHOWWINDOW:
      // A progress window keeps its dialog hidden until its work lets it
      // show.
      if (wParam != FALSE && m_hWnd != nullptr) {
        const auto* progress = DYNAMIC_DOWNCAST(CZWVOKProgress, m_shownWindow);
        if (progress != nullptr && !progress->IsDialogShowAllowed()) ShowWindow(m_hWnd, SW_HIDE);
      }
      return FALSE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message);
      // No brush from the control object means the system's default colours.
      if (brush == nullptr) return FALSE;
      *result = reinterpret_cast<LRESULT>(brush);
      return TRUE;
    }
    case WM_KEYDOWN: return OnKeyDown(static_cast<UINT>(wParam));
    case WM_MOUSEMOVE:
      OnMouseMove(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return FALSE;
    case WM_LBUTTONDOWN:
      OnLButtonDown(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return FALSE;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      if (id > kLastNotifyingControlID) return FALSE;
      if (m_notReady) return TRUE;
      switch (code) {
        case 1:  // LBN_SELCHANGE, CBN_SELCHANGE
          // A list box's selection change is dropped here but still counts as handled; combo boxes
          // share the code and go on to OnSelectionChange.
          if (!VOKIsControlOfKind(FindCtrl(id), "CVOKDlgCtrlListBox")) OnSelectionChange(id);
          return TRUE;
        case BN_CLICKED: RouteButtonClick(id); return TRUE;
        case EN_CHANGE: OnEditChange(id); return TRUE;
        default: return FALSE;
      }
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header == nullptr || header->idFrom > kLastNotifyingControlID) return FALSE;
      const UINT id = static_cast<UINT>(header->idFrom);
      // Comes before the m_notReady test, because rows are inserted while the dialog is still
      // being filled. The refresh happens when the count reaches 1, so filling an empty list with
      // 500 rows costs one refresh, not 500.
      if (header->code == LVN_INSERTITEM) {
        if (SendMessageW(header->hwndFrom, LVM_GETITEMCOUNT, 0, 0) == 1) RefreshControls();
        return TRUE;
      }
      if (m_notReady) return TRUE;
      // For TVN_ITEMEXPANDINGW a nonzero result keeps the node from expanding, so the tree's
      // answer has to be passed on.
      if (header->code == TVN_SELCHANGEDW || header->code == TVN_ITEMEXPANDINGW) {
        auto* tree = DYNAMIC_DOWNCAST(CVOKDlgCtrlTree, FindCtrl(id));
        if (tree == nullptr) return FALSE;
        *result = tree->OnNotify(reinterpret_cast<const NMTREEVIEWW*>(header));
        RefreshControls();
        return TRUE;
      }
      auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, FindCtrl(id));
      if (list == nullptr) return FALSE;
      const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
      // The control asks before it changes the row, and TRUE refuses the change.
      if (header->code == LVN_ITEMCHANGING) {
        *result = list->IsChangeBlocked(change) ? TRUE : FALSE;
        return TRUE;
      }
      if (header->code == LVN_COLUMNCLICK) {
        list->OnColumnClick(change);
        return TRUE;
      }
      if (header->code == LVN_ITEMACTIVATE) {
        list->OnItemActivate(reinterpret_cast<const NMITEMACTIVATE*>(header));
        return TRUE;
      }
      if (header->code == LVN_ITEMCHANGED) {
        RouteListItemChanged(header, result);
        return TRUE;
      }
      return FALSE;
    }
    case WM_VOK_THREAD_CHANGED:
      // wParam carries an object pointer, so 0 is ignored. The refresh comes first and
      // OnThreadNotify then finds the controls' states up to date.
      if (wParam != 0) {
        RefreshControls();
        OnThreadNotify(reinterpret_cast<CVOKObject*>(wParam));
      }
      return TRUE;
    case WM_VOK_SHOW_OBJECT:
      if (wParam != 0 && lParam != 0) OnControlMessage(wParam, lParam);
      return TRUE;
    case WM_VOK_PROGRESS_OBJECT:
      if (wParam != 0) OnProgressNotify(reinterpret_cast<CVOKObject*>(wParam));
      return TRUE;
    case WM_VOK_STATUS_CHANGED: RefreshControls(); return TRUE;
    case WM_VOK_SET_CONTROL_VALUE: OnSetControlValue(static_cast<UINT>(wParam), lParam); return TRUE;
    default: return FALSE;
  }
}

// Radio buttons and check boxes go their own way, without the save and the wait cursor. For a push
// button the values are saved first, so that its handler works with what the user typed.
void CVOKDlgWnd::RouteButtonClick(UINT controlId) {
  if (m_notReady) return;
  CVOKDlgCtrl* control = FindCtrl(controlId);
  if (VOKIsControlOfKind(control, "CVOKDlgCtrlRadio")) {
    OnRadioClicked(controlId);
    return;
  }
  if (VOKIsControlOfKind(control, "CVOKDlgCtrlCheckBox")) {
    OnCheckBoxClicked(controlId);
    return;
  }
  // A value the user typed that its control refuses (it said why) keeps the
  // dialog open: OK must not close it with the old value in place.
  if (!UpdateData(TRUE) && controlId == IDOK) return;
  HCURSOR saved = nullptr;
  if (m_waitCursor != nullptr) {
    saved = GetCursor();
    m_savedCursor = saved;
    if (saved != nullptr) SetCursor(m_waitCursor);
  }
  // The handler may close the dialog or delete this host. That is why the cursor is put back from
  // the local copy, and no member is read until the watch has answered.
  AliveWatch watch(this);
  OnButtonClicked(controlId);
  if (saved != nullptr) SetCursor(saved);
  if (!watch.IsAlive()) return;
  if (m_closing || m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  // The handler may have changed the shown block, so the values go into the controls before the
  // refresh, which would otherwise save the old contents over them.
  UpdateData(FALSE);
  RefreshControls();
}

void CVOKDlgWnd::RouteListItemChanged(const NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // The notification also comes for changes of text or image, which say nothing about the
  // selection.
  if ((change->uChanged & LVIF_STATE) == 0) return;
  auto* list = DYNAMIC_DOWNCAST(CVOKDlgCtrlList, FindCtrl(static_cast<DWORD>(header->idFrom)));
  // The row the list object is itself changing is left out, so its own update is not taken for a
  // choice by the user.
  if (list == nullptr || change->iItem == list->GetRowBeingChanged()) return;
  const BOOL wasSelected = (change->uOldState & LVIS_SELECTED) != 0 ? TRUE : FALSE;
  const BOOL isSelected = (change->uNewState & LVIS_SELECTED) != 0 ? TRUE : FALSE;
  const UINT id = static_cast<UINT>(header->idFrom);
  AliveWatch watch(this);
  // Only a change of the selected bit counts; a row that just gains or loses the focus does
  // nothing. Moving the selection from row 2 to row 5 brings two notifications, one per row: flag
  // 1 for the row left and flag 0 for the row chosen.
  if (isSelected && !wasSelected) {
    list->OnRowSelected(change);
    if (watch.IsAlive()) OnListSelectionChanged(id, 0);
  } else if (wasSelected && !isSelected) {
    list->OnRowReselected(change, result);
    if (watch.IsAlive()) OnListSelectionChanged(id, 1);
  }
}

// --- Base behaviour of the notifications ------------------------------------------------------

void CVOKDlgWnd::OnButtonClicked(UINT controlId) {
  // A host that does not override this passes the click to its parent host, with itself as the
  // child.
  if (CVOKDlgWnd* parent = GetParentHost()) parent->OnChildButtonClicked(this, controlId);
}

void CVOKDlgWnd::OnChildButtonClicked(CVOKDlgWnd* /*child*/, UINT /*controlId*/) {}

// The refresh comes first because it saves the typed text, so the window is told of the change
// when the value is already in place.
void CVOKDlgWnd::OnEditChange(UINT controlId) {
  RefreshControls();
  NotifyWindowControlChanged(controlId);
}

void CVOKDlgWnd::OnSelectionChange(UINT controlId) {
  RefreshControls();
  NotifyWindowControlChanged(controlId);
}

void CVOKDlgWnd::OnRadioClicked(UINT /*controlId*/) { RefreshControls(); }
void CVOKDlgWnd::OnCheckBoxClicked(UINT /*controlId*/) { RefreshControls(); }
void CVOKDlgWnd::OnListBoxClicked(UINT /*controlId*/) { RefreshControls(); }

// The base shows nothing itself, and FALSE says so to the caller.
BOOL CVOKDlgWnd::DisplaySubBlock(UINT /*controlId*/, CVOKInfoBlock* /*block*/) {
  RefreshControls();
  return FALSE;
}

void CVOKDlgWnd::NotifyWindowControlChanged(UINT controlId) {
  CVOKDlgCtrl* control = FindCtrl(controlId);
  if (control == nullptr || m_shownWindow == nullptr) return;
  m_shownWindow->OnControlChanged(IsKindOf(RUNTIME_CLASS(CVOKDlg)) ? this : nullptr, control);
}

// Climbs from host to host until an override takes it or there is no parent. The id stays that of
// the list in the dialog where the change began.
void CVOKDlgWnd::OnListSelectionChanged(UINT listId, INT flag) {
  if (CVOKDlgWnd* parent = GetParentHost()) parent->OnListSelectionChanged(listId, flag);
}

void CVOKDlgWnd::OnThreadNotify(CVOKObject* thread) {
  if (CVOKDlgWnd* parent = GetParentHost()) {
    parent->RefreshControls();
    parent->OnThreadNotify(thread);
  }
}

// WindowProc lets this run just when both values are nonzero, so the controls get two object
// pointers that are not null.
void CVOKDlgWnd::OnControlMessage(WPARAM first, LPARAM second) {
  for (CVOKDlgCtrl* control : m_controls) {
    control->ShowObject(reinterpret_cast<CVOKObject*>(first), reinterpret_cast<CVOKObject*>(second));
  }
}

void CVOKDlgWnd::OnProgressNotify(CVOKObject* object) {
  for (CVOKDlgCtrl* control : m_controls) control->NotifyParent(object);
}

void CVOKDlgWnd::OnPageShown() {
  for (CVOKDlgCtrl* control : m_controls) control->CreateChildWindows(this);
}

void CVOKDlgWnd::OnSetControlValue(UINT controlId, LPARAM value) {
  CVOKDlgCtrl* control = FindCtrl(controlId);
  if (control == nullptr) return;
  // The number lives on the stack for this call, so a control must take its value and not keep the
  // pointer. It is cut to 32 bits.
  mDWORD number(static_cast<DWORD>(value));
  control->SetValue(&number);
  RefreshControls();
}

// --- Sizing -----------------------------------------------------------------------------------

void CVOKDlgWnd::OnSize(UINT type, INT cx, INT cy) {
  // A minimised window reports a client area of 0 by 0, which the test below would answer by
  // restoring the initial size.
  if (type == 1) return;  // SIZE_MINIMIZED
  // Smaller than the initial client area is not allowed. Restoring the window's size sends a new
  // WM_SIZE, and that nested call passes this test and updates the last size.
  if (cx < m_minClientWidth || cy < m_minClientHeight) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_initialWidth, m_initialHeight, SWP_NOMOVE | SWP_NOZORDER);
    return;
  }
  // Controls are moved by the change since the last size: from 400 to 450 wide gives dx = 50. A
  // last width of 0 means nothing has been measured yet, so there is no change to pass on.
  if (m_lastClientWidth != 0) OnSizeDelta(cx - m_lastClientWidth, cy - m_lastClientHeight);
  m_lastClientWidth = cx;
  m_lastClientHeight = cy;
}

BOOL CVOKDlgWnd::CallHook108(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*result*/) {
  return FALSE;
}

BOOL CVOKDlgWnd::CallHook109(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*result*/) {
  return FALSE;
}

void CVOKDlgWnd::OnSizeDelta(INT dx, INT dy) {
  for (CVOKDlgCtrl* control : m_controls) {
    HWND item = GetDlgItem(m_hWnd, static_cast<int>(control->GetControlID()));
    if (item != nullptr) control->CalcLayout(item, m_hWnd, dx, dy, m_sharedHeightCount);
  }
  // Repaints at once, so moved controls leave no traces behind. A window still hidden, as during
  // initialisation, is left for its first paint.
  if (IsWindowVisible(m_hWnd)) RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// --- Other messages ---------------------------------------------------------------------------

void CVOKDlgWnd::OnClose() {
  // Also called by DestroyPlaceholderDialog, since destroying a window sends no WM_CLOSE. The
  // controls close before the shown window is told.
  for (CVOKDlgCtrl* control : m_controls) control->Close();
  if (m_shownWindow != nullptr) m_shownWindow->OnDialogClose();
}

HBRUSH CVOKDlgWnd::OnCtlColor(HDC dc, HWND control, UINT type) {
  CVOKDlgCtrl* object = FindCtrl(static_cast<DWORD>(GetDlgCtrlID(control)));
  return object != nullptr ? object->OnCtlColor(dc, control, type) : nullptr;
}

// On a step page Enter acts as Next of the enclosing guide, but just when that button exists and
// is enabled; otherwise the key gets its default handling.
BOOL CVOKDlgWnd::OnKeyDown(UINT key) {
  if (key != VK_RETURN || m_shownWindow == nullptr || !m_shownWindow->IsKindOf(RUNTIME_CLASS(CVOKWindowStep))) {
    return FALSE;
  }
  CVOKDlgGuide* guide = GetParentGuide();
  if (guide == nullptr) return FALSE;
  CVOKDlgCtrl* next = guide->FindCtrl(CVOKWindowGuide::kNext);
  HWND nextWindow = next != nullptr ? GetDlgItem(guide->GetSafeHwnd(), CVOKWindowGuide::kNext) : nullptr;
  if (nextWindow == nullptr || !IsWindowEnabled(nextWindow)) return FALSE;
  guide->GoNext();
  return TRUE;
}

void CVOKDlgWnd::OnMouseMove(UINT /*flags*/, POINT /*point*/) {
  if (m_shownWindow != nullptr && m_shownWindow->IsKindOf(RUNTIME_CLASS(CZWVOKAdvertisement))) {
    SetCursor(m_handCursor);
  }
}

void CVOKDlgWnd::OnLButtonDown(UINT /*flags*/, POINT point) {
  if (m_shownWindow == nullptr || !m_shownWindow->IsKindOf(RUNTIME_CLASS(CZWVOKAdvertisement))) return;
  // The click position travels as an empty rectangle at the point.
  CVOKRect position(point.x, point.y, point.x, point.y);
  m_shownWindow->DisplayInfoBlock(IsKindOf(RUNTIME_CLASS(CVOKDlg)) ? this : nullptr, nullptr, &position, 0);
}

// FALSE ends the idle calls: Dispatch stores the answer in m_idleWanted and makes no more until
// that is set again.
BOOL CVOKDlgWnd::OnIdle() { return FALSE; }

// --- Operations other parts call --------------------------------------------------------------

CVOKDlgCtrl* CVOKDlgWnd::FindCtrl(DWORD controlId) {
  // Ids need not be unique: several static texts often share IDC_STATIC. The first one in template
  // order is returned.
  for (CVOKDlgCtrl* control : m_controls) {
    if (control->GetControlID() == controlId) return control;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKDlgWnd::GetInfoBlock() const {
  return m_shownWindow != nullptr ? m_shownWindow->GetShownBlock() : nullptr;
}

// Climbs through windows that are no hosts, as a page may sit inside other windows. For a popup
// GetParent gives the owner, so an owned dialog's owner counts as its parent too.
CVOKDlgWnd* CVOKDlgWnd::GetParentHost() const {
  for (HWND window = m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr; window != nullptr; window = GetParent(window)) {
    if (CVOKDlgWnd* host = FromHandle(window)) return host;
  }
  return nullptr;
}

// Unlike GetParentHost it also passes over hosts that are not guides, so a page nested in another
// page still finds its guide.
CVOKDlgGuide* CVOKDlgWnd::GetParentGuide() const {
  for (HWND window = m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr; window != nullptr; window = GetParent(window)) {
    if (auto* guide = DYNAMIC_DOWNCAST(CVOKDlgGuide, FromHandle(window))) return guide;
  }
  return nullptr;
}

// The nearest popup host, starting with this one; null when there is none. A host without a window
// is judged by its stored style and ends the climb, since it has no parent window to go on from.
CVOKDlgWnd* CVOKDlgWnd::GetTopLevelDialog() {
  for (CVOKDlgWnd* host = this; host != nullptr; host = host->GetParentHost()) {
    const DWORD style =
        host->m_hWnd != nullptr ? static_cast<DWORD>(GetWindowLongW(host->m_hWnd, GWL_STYLE)) : host->m_style;
    if ((style & WS_POPUP) != 0) return host;
    if (host->m_hWnd == nullptr) break;
  }
  return nullptr;
}

void CVOKDlgWnd::SetCtrlText(UINT controlId, const CString& text) {
  if (HWND item = GetDlgItem(m_hWnd, static_cast<int>(controlId))) SetWindowTextW(item, text.GetString());
}

void CVOKDlgWnd::SetCtrlTextResource(UINT controlId, DWORD textId) {
  CVOKString text;
  text.LoadResourceText(textId, GetInfoBlock(), FALSE);
  SetCtrlText(controlId, text.GetCString());
}

void CVOKDlgWnd::ShowCtrl(UINT controlId, BOOL show) {
  if (HWND item = GetDlgItem(m_hWnd, static_cast<int>(controlId))) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// The height is in pixels and the width stays. The bounds are screen coordinates, but just their
// difference is used, so they need no conversion.
void CVOKDlgWnd::SetCtrlHeight(UINT controlId, INT height) {
  HWND item = GetDlgItem(m_hWnd, static_cast<int>(controlId));
  if (item == nullptr) return;
  RECT bounds{};
  GetWindowRect(item, &bounds);
  SetWindowPos(item, nullptr, 0, 0, bounds.right - bounds.left, height, SWP_NOMOVE | SWP_NOZORDER);
}

void CVOKDlgWnd::EnableControl(UINT controlId, BOOL enable) {
  if (HWND item = GetDlgItem(m_hWnd, static_cast<int>(controlId))) EnableWindow(item, enable);
}

// The point is in client coordinates and is converted, since the control's bounds are in screen
// coordinates. The right and bottom edges lie outside: bounds from 10 to 110 hold 109 but not 110.
BOOL CVOKDlgWnd::IsPointInControl(UINT controlId, INT x, INT y) const {
  if (controlId == 0 || m_hWnd == nullptr) return FALSE;
  HWND item = GetDlgItem(m_hWnd, static_cast<int>(controlId));
  if (item == nullptr) return FALSE;
  POINT point{x, y};
  ClientToScreen(m_hWnd, &point);
  RECT bounds{};
  GetWindowRect(item, &bounds);
  return PtInRect(&bounds, point);
}

// On failure the page is deleted here and the window stays the caller's. On success the window
// belongs to the page, and both are ended through DestroyPlaceholderDialog.
CVOKDlgCtrlHost* CVOKDlgWnd::CreatePlaceholderDialog(CVOKWindow* window) {
  if (window == nullptr || m_hWnd == nullptr) return nullptr;
  auto page = std::make_unique<CVOKDlg>(window, this);
  if (!page->CreateModeless()) return nullptr;
  return page.release();
}

void CVOKDlgWnd::DestroyPlaceholderDialog(CVOKDlgCtrlHost* dialog) {
  auto* page = dialog != nullptr ? DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog->GetHostObject()) : nullptr;
  if (page == nullptr) return;
  // The page took its window over: it goes after the page, whose controls
  // hold the window's items.
  std::unique_ptr<CVOKWindow> window(page->GetShownWindow());
  // Destroying the window detaches the page through WM_DESTROY, so its destructor finds no window
  // left to destroy. That destructor still uses the shown window, which the smart pointer keeps
  // until the function ends.
  if (page->GetSafeHwnd() != nullptr) {
    page->OnClose();
    DestroyWindow(page->GetSafeHwnd());
  }
  delete page;
}

// Sets the request and returns at once; the process may still be running afterwards. FALSE means
// the shown block is no process.
BOOL CVOKDlgWnd::RequestStopShownProcess() {
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetInfoBlock());
  if (process == nullptr) return FALSE;
  process->SetStopRequest();
  return TRUE;
}

BOOL CVOKDlgWnd::IsShownProcessRunning() {
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetInfoBlock());
  // A process without thread information counts as not running, whatever IsEnded would say.
  if (process == nullptr || process->GetThreadInfo() == nullptr) return FALSE;
  return process->IsEnded() ? FALSE : TRUE;
}
