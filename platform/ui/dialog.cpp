// The dialog manager: dialogs made from binary templates (the standard layout
// or the extended one, signature 0xFFFF at byte 2), their controls created by
// class atom or name, dialog units, the default button, WM_INITDIALOG, keyboard
// handling and modal runs on any thread. A null or malformed template is
// refused with ERROR_INVALID_PARAMETER.
#include "platform/ui/dialog.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/resources_internal.h"
#include "platform/ui/window_internal.h"
#include "platform/win32/errors.h"

namespace platform {
namespace {

// Four horizontal dialog units make kBaseUnitX pixels and eight vertical ones make kBaseUnitY,
// whatever font the template names. A size of 50 by 14 units at the origin becomes 75 by 23 pixels
// (22.75 rounded).
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Reads a template without passing its end.
class TemplateReader {
 public:
  TemplateReader(const BYTE* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  std::size_t offset() const { return offset_; }
  bool Byte(BYTE& out) {
    // offset_ never exceeds size_, so the subtraction can't wrap. The readers compare what is left
    // rather than offset_ plus a count, which could overflow when the count or the size is huge.
    if (size_ - offset_ < 1) return false;
    out = bytes_[offset_++];
    return true;
  }
  bool Word(WORD& out) {
    if (size_ - offset_ < 2) return false;
    // The word is put together from single bytes, low byte first, so the template may lie at an
    // odd address.
    out = static_cast<WORD>(bytes_[offset_] | (bytes_[offset_ + 1] << 8));
    offset_ += 2;
    return true;
  }
  bool Short(short& out) {
    WORD value;
    if (!Word(value)) return false;
    out = static_cast<short>(value);
    return true;
  }
  bool Dword(DWORD& out) {
    WORD low;
    WORD high;
    // The check for all four bytes comes first, so a short read fails without using up the low
    // word.
    if (size_ - offset_ < 4 || !Word(low) || !Word(high)) return false;
    out = MAKELONG(low, high);
    return true;
  }
  bool Text(std::u16string& out) {
    out.clear();
    for (;;) {
      WORD c;
      // The terminating zero is read but not stored. A text that reaches the end of the template
      // without one fails.
      if (!Word(c)) return false;
      if (c == 0) return true;
      out += static_cast<char16_t>(c);
    }
  }
  bool Name(TemplateName& out) {
    // The first word decides the form: 0 means no name, 0xFFFF means that an ordinal follows, and
    // anything else is already the first character of a text. The words 0xFFFF, 0x0001 thus give
    // ordinal 1.
    WORD first;
    if (!Word(first)) return false;
    out = TemplateName{};
    if (first == 0) return true;
    if (first == 0xFFFF) {
      out.kind = TemplateName::Kind::kOrdinal;
      return Word(out.ordinal);
    }
    out.kind = TemplateName::Kind::kText;
    out.text += static_cast<char16_t>(first);
    std::u16string rest;
    if (!Text(rest)) return false;
    out.text += rest;
    return true;
  }
  bool Bytes(std::size_t count, std::vector<BYTE>& out) {
    if (size_ - offset_ < count) return false;
    out.assign(bytes_ + offset_, bytes_ + offset_ + count);
    offset_ += count;
    return true;
  }
  bool AlignDword() {
    // Padding is counted from the start of the template, not from the memory address: offset 18
    // needs 2 bytes, offset 20 none.
    const std::size_t pad = (4 - offset_ % 4) % 4;
    if (size_ - offset_ < pad) {
      // The last item may end the template without its padding.
      offset_ = size_;
      return true;
    }
    offset_ += pad;
    return true;
  }

 private:
  const BYTE* bytes_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

// Rounds to the nearest integer, halves away from zero: 5 * 6 / 4 is 7.5 and gives 8, and -5 gives
// -8. The product is 64 bits wide so that it can't overflow; the denominator must be positive.
int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// An atom that is not listed gives an empty name. CreateFromTemplate still makes such a control,
// with DefWindowProcW as its procedure.
std::u16string ClassNameOfAtom(WORD atom) {
  switch (atom) {
    case kButtonClassAtom: return kButtonClassName;
    case kEditClassAtom: return kEditClassName;
    case kStaticClassAtom: return kStaticClassName;
    case kListBoxClassAtom: return u"ListBox";
    case kScrollBarClassAtom: return kScrollBarClassName;
    case kComboBoxClassAtom: return kComboBoxClassName;
    default: return {};
  }
}

std::u16string ClassNameOf(const TemplateName& name) {
  switch (name.kind) {
    case TemplateName::Kind::kOrdinal: return ClassNameOfAtom(name.ordinal);
    case TemplateName::Kind::kText: return name.text;
    default: return {};
  }
}

bool IsButtonClass(const std::u16string& name) { return platform::EqualsNoCaseAscii(name, kButtonClassName); }

struct HookState {
  std::mutex mutex;
  DialogReadyHook hook;
};

// The state is allocated once and never freed, so it can still be used while static objects are
// destroyed at exit.
HookState& Hook() {
  static HookState* state = new HookState;
  return *state;
}

// The hook is copied under the lock and called after its release, so a hook may itself call
// SetDialogReadyHook without a deadlock.
void CallReadyHook(HWND dialog, bool modal) {
  DialogReadyHook hook;
  {
    HookState& state = Hook();
    std::lock_guard lock(state.mutex);
    hook = state.hook;
  }
  if (hook) hook(dialog, modal);
}

// The returned pointer belongs to the window record, so it may be used only while the caller's
// keep holds that record. It is null for a window that is gone or is no dialog.
DialogData* DialogOf(HWND hwnd, std::shared_ptr<Window>& keep) {
  keep = FindWindowRecord(hwnd);
  return keep ? keep->dialog.get() : nullptr;
}

// The messages whose answer is the dialog procedure's own return value
// rather than DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

// Parses the whole template before it makes anything, then creates the hidden dialog, its
// controls, the default button id and the first focus in that order. The procedure gets
// WM_INITDIALOG when all controls exist. Returns null on failure, and also when the procedure
// destroys the dialog during WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND parent, DLGPROC proc,
                        LPARAM init_param, bool modal) {
  std::optional<DialogTemplate> parsed = ParseDialogTemplate(bytes, size);
  if (!parsed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DialogTemplate& dialog_template = *parsed;
  // A template names the common controls by class: they are registered
  // before the first dialog makes them (registering again does nothing).
  platform::RegisterCommonControls();
  const bool child = (dialog_template.style & WS_CHILD) != 0;
  // A parent is optional unless the template has WS_CHILD, but one that is given must be a live
  // window.
  if ((parent != nullptr && !IsWindow(parent)) || (child && parent == nullptr)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  auto data = std::make_unique<DialogData>();
  data->proc = proc;
  data->modal = modal;
  // The plain pointer is taken now because data is moved into the window record below.
  DialogData* dialog_data = data.get();
  if ((dialog_template.style & DS_SETFONT) != 0) {
    // The font the template names, at 96 dpi.
    dialog_data->font =
        CreateFontW(-MulDivRound(dialog_template.pointSize, 96, 72), 0, 0, 0,
                    dialog_template.weight == 0 ? FW_NORMAL : dialog_template.weight, dialog_template.italic, 0, 0,
                    dialog_template.charSet, 0, 0, 0, 0, dialog_template.typeface.c_str());
  }
  const RECT rect =
      DialogUnitsToPixels(RECT{dialog_template.x, dialog_template.y, dialog_template.x + dialog_template.cx,
                               dialog_template.y + dialog_template.cy});
  // The dialog stays hidden while its controls are made and WM_INITDIALOG runs; the template's
  // WS_VISIBLE is honoured at the end.
  const DWORD style = dialog_template.style & ~WS_VISIBLE;
  // The handle is copied so that the failure branch can free the font without touching
  // dialog_data, which was handed over and may no longer exist.
  HFONT font = dialog_data->font;
  HWND dialog = CreateWindowRecord(DialogWindowProc, 0, parent, child, 0, kDialogClassName, dialog_template.title,
                                   style, dialog_template.exStyle, rect, instance, nullptr, std::move(data));
  if (dialog == nullptr) {
    if (font != nullptr) DeleteObject(font);
    return nullptr;
  }

  int default_id = 0;
  for (const DialogItemTemplate& item : dialog_template.items) {
    const std::u16string class_name = ClassNameOf(item.windowClass);
    // An unknown class does not stop the dialog: its control gets the default window procedure.
    WNDPROC control_proc = class_name.empty() ? nullptr : FindClassProc(class_name);
    if (control_proc == nullptr) control_proc = DefWindowProcW;
    // A title given as an ordinal is not shown as text, so the control starts with an empty one.
    const std::u16string title = item.title.kind == TemplateName::Kind::kText ? item.title.text : u"";
    const RECT control_rect = DialogUnitsToPixels(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy});
    // The pointer leads into the parsed template, which lives only until this function returns. A
    // control that needs the data later has to copy it.
    LPVOID param = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
    HWND control = CreateWindowRecord(control_proc, 0, dialog, true, static_cast<int>(item.id), class_name, title,
                                      item.style | WS_CHILD, item.exStyle, control_rect, instance, param, nullptr);
    // One control that can't be made gives up the whole dialog. The error is set after
    // DestroyWindow so that nothing done there can replace it.
    if (control == nullptr) {
      DestroyWindow(dialog);
      SetLastError(ERROR_CANCELLED);
      return nullptr;
    }
    if (dialog_data->font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dialog_data->font), 0);
    // The first default push button in template order wins. Id 0 stands for no default, so a
    // button with id 0 can't become one here.
    if (default_id == 0 && IsButtonClass(class_name) && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      default_id = static_cast<int>(item.id);
    }
  }
  // Set before WM_INITDIALOG, so the procedure can already ask for the default id or change it
  // with DM_SETDEFID.
  dialog_data->default_id = default_id;

  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT focus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init_param);
  if (!IsWindow(dialog)) return nullptr;  // the procedure destroyed it
  // A non-zero answer leaves the focus to the dialog manager; with 0 the procedure has placed it
  // itself. The control is checked again because the procedure may have destroyed it.
  if (focus != 0 && first != nullptr && IsWindow(first)) SetFocus(first);
  if ((dialog_template.style & WS_VISIBLE) != 0) ShowWindow(dialog, SW_SHOW);
  // RunModal calls the hook for a modal dialog, after it has shown it.
  if (!modal) CallReadyHook(dialog, false);
  return dialog;
}

// The template of a resource in the module (null: the current one).
const BYTE* TemplateResource(HINSTANCE instance, LPCWSTR name, std::size_t* size) {
  HRSRC found = FindResourceW(instance, name, RT_DIALOG);
  if (found == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  *size = SizeofResource(instance, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
}

// The bytes a template given by address may be read up to: the end of the
// resource that holds it, or its own length as it describes it.
std::size_t TemplateBound(const void* bytes) {
  // 0 means that the address lies in no known resource. Reading is then limited only by the
  // template's own counts and terminators, so the caller must pass a complete template.
  const std::size_t known = ResourceBytesFrom(bytes);
  return known != 0 ? known : std::numeric_limits<std::size_t>::max() / 2;
}

struct ModalRun {
  HWND dialog;
};

// The run is over when EndDialog has marked the dialog, or when its window no longer exists, so a
// dialog destroyed directly ends its loop too.
BOOL ModalDone(void* context) {
  const HWND dialog = static_cast<ModalRun*>(context)->dialog;
  std::shared_ptr<Window> keep;
  DialogData* data = DialogOf(dialog, keep);
  return data == nullptr || data->ended ? TRUE : FALSE;
}

BOOL ModalFilter(HWND modal, MSG* msg) { return IsDialogMessageW(modal, msg); }

// A disabled button swallows the key. A missing one does not: the command is sent with a null
// control, so Escape reaches a dialog that has no Cancel button.
void PressButton(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control != nullptr && !IsWindowEnabled(control)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// A control the Tab key stops at: its own styles say tab stop, visible and
// enabled (the dialog itself may still be hidden).
bool IsTabTarget(HWND control) {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  // One masked comparison asks for the first two bits set and WS_DISABLED clear.
  return (style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE);
}

}  // namespace

// Reads both layouts into one structure. The fields must be read in exactly the order below, since
// each read moves the reader on and the || chains run from left to right. Any read past the end
// gives nullopt, never a partial template.
std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, std::size_t size) {
  if (bytes == nullptr) return std::nullopt;
  TemplateReader reader(bytes, size);
  DialogTemplate out;
  WORD version;
  WORD signature;
  if (!reader.Word(version) || !reader.Word(signature)) return std::nullopt;
  // The first four bytes are looked at once to tell the layouts apart, then the reader starts
  // again: in the standard layout they are the style.
  out.extended = signature == 0xFFFF && version == 1;
  reader = TemplateReader(bytes, size);
  WORD count;
  // The extended layout has the extended style before the style, the standard one after it.
  if (out.extended) {
    WORD ignored;
    if (!reader.Word(out.version) || !reader.Word(ignored) || !reader.Dword(out.helpId) || !reader.Dword(out.exStyle) ||
        !reader.Dword(out.style)) {
      return std::nullopt;
    }
  } else if (!reader.Dword(out.style) || !reader.Dword(out.exStyle)) {
    return std::nullopt;
  }
  if (!reader.Word(count) || !reader.Short(out.x) || !reader.Short(out.y) || !reader.Short(out.cx) ||
      !reader.Short(out.cy) || !reader.Name(out.menu) || !reader.Name(out.windowClass) || !reader.Text(out.title)) {
    return std::nullopt;
  }
  // The font fields are there only with DS_SETFONT. Reading them without it would take the first
  // item's bytes for a font.
  if ((out.style & DS_SETFONT) != 0) {
    if (!reader.Word(out.pointSize)) return std::nullopt;
    if (out.extended && (!reader.Word(out.weight) || !reader.Byte(out.italic) || !reader.Byte(out.charSet))) {
      return std::nullopt;
    }
    if (!reader.Text(out.typeface)) return std::nullopt;
  }
  // Each item takes at least its fixed part: a count that promises more
  // items than there are bytes fails before anything is reserved.
  const std::size_t fixed = out.extended ? 24 : 18;
  // The fixed parts are 4+4+4+8+4 bytes for an extended item and 4+4+8+2 for a standard one. For a
  // template of 100 bytes that allows at most 4 extended items (100 / 24) or 5 standard ones (100
  // / 18).
  if (count > size / fixed) return std::nullopt;
  out.items.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    // Each item starts on a four-byte boundary, so this has to come before the offset is noted.
    reader.AlignDword();
    DialogItemTemplate item;
    item.offset = reader.offset();
    if (out.extended) {
      if (!reader.Dword(item.helpId) || !reader.Dword(item.exStyle) || !reader.Dword(item.style)) return std::nullopt;
    } else if (!reader.Dword(item.style) || !reader.Dword(item.exStyle)) {
      return std::nullopt;
    }
    if (!reader.Short(item.x) || !reader.Short(item.y) || !reader.Short(item.cx) || !reader.Short(item.cy)) {
      return std::nullopt;
    }
    if (out.extended) {
      if (!reader.Dword(item.id)) return std::nullopt;
    } else {
      WORD id;
      if (!reader.Word(id)) return std::nullopt;
      // The 16-bit id is widened without a sign: 0xFFFF becomes 65535, not -1.
      item.id = id;
    }
    WORD extra;
    if (!reader.Name(item.windowClass) || !reader.Name(item.title) || !reader.Word(extra)) return std::nullopt;
    // In the standard layout a count that is not 0 counts its own word.
    std::size_t data_bytes = extra;
    // A standard count of 6 means 4 bytes of data, and 1 is refused because it can't even cover
    // its own word. An extended count of 6 means 6 bytes.
    if (!out.extended && extra != 0) {
      if (extra < 2) return std::nullopt;
      data_bytes = extra - 2u;
    }
    if (!reader.Bytes(data_bytes, item.creationData)) return std::nullopt;
    out.items.push_back(std::move(item));
  }
  // After the last item the size has no padding. A template without items is rounded up instead,
  // so an end at 26 gives 28.
  out.size = reader.offset();
  if (count == 0) {
    reader.AlignDword();
    out.size = reader.offset();
  }
  return out;
}

// The edges are converted, not the width and height, so a width can depend on its position: left 1
// and right 4 give 2 and 6, 4 pixels wide, while 0 to 3 gives 0 to 5. Neighbours that share an
// edge in units share it in pixels too.
RECT DialogUnitsToPixels(const RECT& units) {
  return RECT{MulDivRound(units.left, kBaseUnitX, 4), MulDivRound(units.top, kBaseUnitY, 8),
              MulDivRound(units.right, kBaseUnitX, 4), MulDivRound(units.bottom, kBaseUnitY, 8)};
}

DialogReadyHook SetDialogReadyHook(DialogReadyHook hook) {
  HookState& state = Hook();
  std::lock_guard lock(state.mutex);
  // The swap leaves the earlier hook in the parameter, which is returned so that the caller can
  // put it back. An empty hook turns the call off.
  std::swap(state.hook, hook);
  return hook;
}

std::optional<DialogState> GetDialogState(HWND dialog) {
  std::shared_ptr<Window> keep;
  DialogData* data = DialogOf(dialog, keep);
  if (data == nullptr) return std::nullopt;
  return DialogState{data->modal, data->ended, data->result};
}

// The dialog procedure sees each message first, and DefDlgProcW gets those it leaves with FALSE.
// keep holds the window record across that call, since the procedure may destroy the window.
// Without dialog data the message gets plain default handling.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Window> keep;
  DialogData* data = DialogOf(hwnd, keep);
  if (data == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (data->proc != nullptr) {
    // Cleared first, so a procedure that answers TRUE without setting a result gives 0 and not the
    // result of an earlier message.
    data->msg_result = 0;
    const INT_PTR handled = data->proc(hwnd, message, wparam, lparam);
    // For these messages even a 0 is the final answer and DefDlgProcW is not asked.
    if (ReturnsDirectly(message)) return handled;
    if (handled != FALSE) return data->msg_result;
  }
  return DefDlgProcW(hwnd, message, wparam, lparam);
}

}  // namespace platform

using platform::DialogOf;

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                                LPARAM dwInitParam) {
  if (lpTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(lpTemplate);
  return platform::CreateFromTemplate(hInstance, bytes, platform::TemplateBound(bytes), hWndParent, lpDialogFunc,
                                      dwInitParam, false);
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  std::size_t size = 0;
  const BYTE* bytes = platform::TemplateResource(hInstance, lpTemplateName, &size);
  if (bytes == nullptr) return nullptr;
  return platform::CreateFromTemplate(hInstance, bytes, size, hWndParent, lpDialogFunc, dwInitParam, false);
}

namespace {

// Creates the dialog, runs the loop until ModalDone, then reads the result and only after that
// destroys the window that holds it. -1 means that no dialog was left to run, either because
// creation failed or because the procedure destroyed it in WM_INITDIALOG.
INT_PTR RunModal(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND parent, DLGPROC proc, LPARAM param) {
  HWND dialog = platform::CreateFromTemplate(instance, bytes, size, parent, proc, param, true);
  if (dialog == nullptr) return -1;
  // The owner is disabled while the dialog runs (when it is this thread's).
  const bool disable_owner =
      parent != nullptr && IsWindowEnabled(parent) && GetWindowThreadProcessId(parent, nullptr) == GetCurrentThreadId();
  // An owner that was already disabled is not touched here or below, so nested dialogs don't
  // enable a window that an outer one has disabled.
  if (disable_owner) EnableWindow(parent, FALSE);
  platform::ModalRun run{dialog};
  // The procedure may have called EndDialog during WM_INITDIALOG. Such a dialog is not shown and
  // the hook is not called.
  if (!platform::ModalDone(&run)) {
    ShowWindow(dialog, SW_SHOW);
    platform::CallReadyHook(dialog, true);
  }
  const BOOL ended = platform::RunModalLoop(dialog, platform::ModalDone, &run, platform::ModalFilter);
  INT_PTR result = 0;
  if (std::optional<platform::DialogState> state = platform::GetDialogState(dialog)) {
    // The result stays 0 when the loop stopped for a reason other than EndDialog.
    if (ended && state->ended) result = state->result;
  }
  // The owner is enabled before the dialog is destroyed, because a disabled window can't take the
  // activation back.
  if (disable_owner && IsWindow(parent)) EnableWindow(parent, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

}  // namespace

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (hDialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const auto* bytes = reinterpret_cast<const BYTE*>(hDialogTemplate);
  return RunModal(hInstance, bytes, platform::TemplateBound(bytes), hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  std::size_t size = 0;
  const BYTE* bytes = platform::TemplateResource(hInstance, lpTemplateName, &size);
  if (bytes == nullptr) return -1;
  return RunModal(hInstance, bytes, size, hWndParent, lpDialogFunc, dwInitParam);
}

// Only marks and hides the dialog. RunModal destroys it after its loop has seen the mark; a
// modeless dialog keeps existing until its owner code destroys it.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  std::shared_ptr<platform::Window> keep;
  platform::DialogData* data = DialogOf(hDlg, keep);
  if (data == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Stored before ended, because ended is what the loop watches before the result is read.
  data->result = nResult;
  data->ended = true;
  {
    std::lock_guard lock(keep->mutex);
    keep->style &= ~WS_VISIBLE;
  }
  // Wakes the loop, which may be waiting for a posted message.
  PostMessageW(hDlg, WM_NULL, 0, 0);
  return TRUE;
}

// TRUE means that the message has been dealt with, by a dialog key or by dispatching it here, so
// the caller must not dispatch it again. Messages for windows outside the dialog give FALSE and
// stay with the caller.
BOOL IsDialogMessageW(HWND hDlg, MSG* lpMsg) {
  if (lpMsg == nullptr || !IsWindow(hDlg)) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN) {
    LRESULT code = 0;
    if (lpMsg->hwnd != hDlg) {
      // The control with the key says which keys it wants for itself. Each break below then leads
      // to the normal dispatch, so the control gets the key.
      code = SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
    }
    const bool wants_all = (code & DLGC_WANTALLKEYS) != 0;
    switch (lpMsg->wParam) {
      case VK_TAB:
        if (wants_all || (code & DLGC_WANTTAB) != 0) break;
        // Shift+Tab goes backwards in the tab order.
        if (HWND next = GetNextDlgTabItem(hDlg, GetFocus(), GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE)) {
          SetFocus(next);
        }
        // Tab is used up even when no control can take the focus.
        return TRUE;
      case VK_RETURN: {
        if (wants_all) break;
        int id = IDOK;
        // A push button that has the key is pressed itself. From any other control Enter presses
        // the default button, or IDOK when the dialog names none.
        if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
          id = GetDlgCtrlID(lpMsg->hwnd);
        } else {
          const LRESULT def = SendMessageW(hDlg, DM_GETDEFID, 0, 0);
          if (HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID) id = LOWORD(static_cast<DWORD_PTR>(def));
        }
        platform::PressButton(hDlg, id);
        return TRUE;
      }
      case VK_ESCAPE:
        if (wants_all) break;
        platform::PressButton(hDlg, IDCANCEL);
        return TRUE;
      default: break;
    }
  }
  DispatchMessageW(lpMsg);
  return TRUE;
}

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<platform::Window> keep;
  platform::DialogData* data = DialogOf(hDlg, keep);
  if (data == nullptr) return DefWindowProcW(hDlg, Msg, wParam, lParam);
  switch (Msg) {
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (cancel == nullptr || IsWindowEnabled(cancel)) {
        // Posted rather than sent, so the command runs after WM_CLOSE has returned. A disabled
        // Cancel button keeps the dialog open.
        PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    case DM_GETDEFID: {
      const int id = data->default_id;
      return id == 0 ? 0 : MAKELRESULT(static_cast<WORD>(id), DC_HASDEFID);
    }
    case DM_SETDEFID: {
      // The old id comes out in the same step that stores the new one, so the button to be made
      // plain is the one that was really replaced.
      const int old = data->default_id.exchange(static_cast<int>(wParam));
      // The buttons' look follows: the old default becomes a plain push button.
      auto restyle = [&](int id, DWORD kind) {
        HWND button = id == 0 ? nullptr : GetDlgItem(hDlg, id);
        if (button == nullptr) return;
        std::u16string name(16, u'\0');
        // The buffer holds 15 characters and the terminator. A longer class name is cut, which is
        // enough to see that it is not the button class.
        name.resize(static_cast<std::size_t>(GetClassNameW(button, name.data(), 16)));
        const DWORD style = static_cast<DWORD>(GetWindowLongW(button, GWL_STYLE));
        const DWORD type = style & BS_TYPEMASK;
        // Only plain and default push buttons change their look; a check box or radio button named
        // as default keeps its type.
        if (!platform::EqualsNoCaseAscii(name, kButtonClassName) ||
            (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON)) {
          return;
        }
        SendMessageW(button, BM_SETSTYLE, (style & ~BS_TYPEMASK) | kind, TRUE);
        SetWindowLongW(button, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | kind));
      };
      if (old != static_cast<int>(wParam)) {
        restyle(old, BS_PUSHBUTTON);
        restyle(static_cast<int>(wParam), BS_DEFPUSHBUTTON);
      }
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      // With a non-zero low word in lParam, wParam is the control itself; otherwise wParam only
      // gives the direction, non-zero for backwards.
      HWND target = LOWORD(static_cast<DWORD_PTR>(lParam)) != 0 ? reinterpret_cast<HWND>(wParam)
                                                                : GetNextDlgTabItem(hDlg, GetFocus(), wParam != 0);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(data->font);
    case WM_DESTROY:
      if (data->font != nullptr) {
        DeleteObject(data->font);
        // Cleared so that a later WM_GETFONT can't return a deleted font and a second WM_DESTROY
        // can't delete it twice.
        data->font = nullptr;
      }
      return 0;
    default: return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

// Goes once round the children, starting after hCtl. From B in A, B, C the order is C, A, B, so
// hCtl comes last and is returned when it is the only tab stop. A null or unknown hCtl starts at
// the first child, or at the last when going backwards.
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = platform::ChildrenOf(hDlg);
  if (bPrevious) std::reverse(controls.begin(), controls.end());
  auto start = controls.begin();
  if (hCtl != nullptr) {
    auto at = std::find(controls.begin(), controls.end(), hCtl);
    if (at != controls.end()) start = at + 1;
  }
  const std::size_t n = controls.size();
  const std::size_t first = static_cast<std::size_t>(start - controls.begin());
  for (std::size_t k = 0; k < n; ++k) {
    // The remainder also covers a start after the last child, where first equals n. With no
    // children the loop never runs.
    HWND candidate = controls[(first + k) % n];
    if (platform::IsTabTarget(candidate)) return candidate;
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> controls = platform::ChildrenOf(hDlg);
  auto at = std::find(controls.begin(), controls.end(), hCtl);
  // A control that is not among the children has no group, so the search falls back to the tab
  // order.
  if (at == controls.end()) return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
  // The group of hCtl: from the last WS_GROUP control at or before it up to
  // the next WS_GROUP control.
  auto is_group = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & static_cast<LONG>(WS_GROUP)) != 0; };
  auto begin = at;
  while (begin != controls.begin() && !is_group(*begin)) --begin;
  auto end = at + 1;
  while (end != controls.end() && !is_group(*end)) ++end;
  std::vector<HWND> group(begin, end);
  if (bPrevious) std::reverse(group.begin(), group.end());
  auto pos = std::find(group.begin(), group.end(), hCtl);
  // Counting from 1 puts hCtl last. In a group A, B, C the control after C is A. Hidden and
  // disabled controls are skipped, but WS_TABSTOP is not needed.
  for (std::size_t k = 1; k <= group.size(); ++k) {
    HWND candidate = group[(static_cast<std::size_t>(pos - group.begin()) + k) % group.size()];
    const DWORD style = static_cast<DWORD>(GetWindowLongW(candidate, GWL_STYLE));
    if ((style & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE) return candidate;
  }
  return hCtl;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  std::shared_ptr<platform::Window> keep;
  if (lpRect == nullptr || DialogOf(hDlg, keep) == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = platform::DialogUnitsToPixels(*lpRect);
  return TRUE;
}

// The horizontal unit is in the low word and the vertical one in the high word: 0x000D0006.
LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(platform::kBaseUnitX, platform::kBaseUnitY)); }

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  // A missing control also gives 0, so the caller can't tell it from a control that answered 0.
  return control == nullptr ? 0 : SendMessageW(control, Msg, wParam, lParam);
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  return control == nullptr ? FALSE : SetWindowTextW(control, lpString);
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  // Emptied first, so the caller has a valid empty string even when the control does not exist.
  if (lpString != nullptr && cchMax > 0) lpString[0] = u'\0';
  HWND control = GetDlgItem(hDlg, nIDDlgItem);
  return control == nullptr ? 0 : static_cast<UINT>(GetWindowTextW(control, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  // bSigned only chooses how the same bits are read: 0xFFFFFFFF becomes -1 or 4294967295.
  const std::string digits =
      bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(static_cast<unsigned>(uValue));
  const std::u16string text(digits.begin(), digits.end());
  return SetDlgItemTextW(hDlg, nIDDlgItem, text.c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  // Success is reported only at the very end, so every early return of 0 can be told from a real 0
  // in the text.
  if (lpTranslated != nullptr) *lpTranslated = FALSE;
  char16_t buffer[32];
  if (GetDlgItem(hDlg, nIDDlgItem) == nullptr) return 0;
  const UINT length = GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 32);
  std::u16string_view text(buffer, length);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool negative = false;
  // A minus sign counts only for a signed read; a plus sign is refused in both cases.
  if (bSigned && !text.empty() && text.front() == u'-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Ten digits are enough for any 32-bit number and can't overflow the 64-bit value. Leading zeros
  // count too, so eleven digits are refused even when the number is small.
  if (text.empty() || text.size() > 10) return 0;
  unsigned long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  // The negative limit is one larger, so -2147483648 is accepted while 2147483648 is not.
  const unsigned long long limit = bSigned ? (negative ? 2147483648ull : 2147483647ull) : 4294967295ull;
  if (value > limit) return 0;
  if (lpTranslated != nullptr) *lpTranslated = TRUE;
  // The negation is done in 64 bits, where 2147483648 fits; -5 comes back as 4294967291.
  return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (button == nullptr) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  // A missing button reads as 0, the same as an unchecked one.
  return static_cast<UINT>(SendDlgItemMessageW(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (nIDFirstButton > nIDLastButton) return FALSE;
  for (HWND control : platform::ChildrenOf(hDlg)) {
    const int id = GetDlgCtrlID(control);
    // The set of buttons is given by the id range alone, not by WS_GROUP or the class. An
    // nIDCheckButton outside the range leaves every button in it unchecked.
    if (id < nIDFirstButton || id > nIDLastButton) continue;
    SendMessageW(control, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
