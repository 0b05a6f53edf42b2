// Dialog templates read from the current resource module: an in-memory copy of
// one template that can be rewritten (rectangle and style) before a dialog is
// made from it, a template's rectangle, and which control class each item gets.
// A template is read only within its resource: one whose bytes do not hold the
// whole template they describe is treated as missing.
#include "dialog/host/dlg_template.h"

#include <cstring>
#include <string_view>

#include "dialog/controls/button_ctrl.h"
#include "dialog/controls/common.h"
#include "dialog/controls/dlg_ctrl.h"
#include "dialog/controls/edit_ctrl.h"
#include "dialog/controls/lists/combo.h"
#include "dialog/controls/lists/list.h"
#include "dialog/controls/lists/list_box.h"
#include "dialog/controls/lists/tree.h"
#include "core/strings/no_case.h"
#include "dialog/controls/static_ctrl.h"
#include "platform/ole/taskmem.h"
#include "platform/win32/ascii.h"

// Finds a dialog resource, has it parsed, and hands out either a private editable copy, its
// rectangle or its size. FindDialogTemplate is the common entry: Load copies what it finds into an
// mDLGTEMPLATE, and LoadDialogTemplateRect takes just the measurements. The setters of
// mDLGTEMPLATE then patch fields in place at offsets that depend on whether the template is
// standard or extended. Separately, a parsed item's window class and style are turned into a class
// name, which is looked up in kControlClasses to get the runtime class.
IMPLEMENT_DYNCREATE(mDLGTEMPLATE, CVOKObject)

namespace {

// Offsets of the header fields the templates are rewritten at.
constexpr std::size_t kStandardStyle = 0;
// In a DLGTEMPLATE the style (4 bytes), extended style (4) and item count (2) come first, so x
// starts at 10. The fields y, cx and cy follow as shorts.
constexpr std::size_t kStandardX = 10;
// An extended template starts with version, signature, help ID and extended style, 2 + 2 + 4 + 4
// bytes, which puts the style at 12. The item count after it moves x to 18.
constexpr std::size_t kExtendedStyle = 12;
constexpr std::size_t kExtendedX = 18;

// Copied bytewise, so the address needs no alignment for a short.
void WriteShort(BYTE* at, short value) { std::memcpy(at, &value, sizeof(value)); }
short ReadShort(const BYTE* at) {
  short value = 0;
  std::memcpy(&value, at, sizeof(value));
  return value;
}

// A button item's class by the low four bits of its style.
const char* ButtonClassName(DWORD style) {
  // The low bits are one number, not separate flags: 0x50010009 gives 9, a radio button, whatever
  // the window style bits above say.
  switch (style & 0x0F) {
    case 3: return "CVOKDlgCtrlCheckBox";  // BS_AUTOCHECKBOX
    case 4:                                // BS_RADIOBUTTON
    case 9: return "CVOKDlgCtrlRadio";     // BS_AUTORADIOBUTTON
    case 7: return "CVOKDlgCtrlFrame";     // BS_GROUPBOX
    default: return "CVOKDlgCtrlButton";
  }
}

constexpr char kBaseControl[] = "CVOKDlgCtrl";

// The control object classes a template item can get; one line per class.
constinit const CRuntimeClass* const kControlClasses[] = {
    RUNTIME_CLASS(CVOKDlgCtrl),         RUNTIME_CLASS(CVOKDlgCtrlButton),   RUNTIME_CLASS(CVOKDlgCtrlCheckBox),
    RUNTIME_CLASS(CVOKDlgCtrlFrame),    RUNTIME_CLASS(CVOKDlgCtrlRadio),    RUNTIME_CLASS(CVOKDlgCtrlEdit),
    RUNTIME_CLASS(CVOKDlgCtrlRichEdit), RUNTIME_CLASS(CVOKDlgCtrlStatic),   RUNTIME_CLASS(CVOKDlgCtrlSpin),
    RUNTIME_CLASS(CVOKDlgCtrlSlider),   RUNTIME_CLASS(CVOKDlgCtrlProgress), RUNTIME_CLASS(CVOKDlgCtrlAnimation),
    RUNTIME_CLASS(CVOKDlgCtrlDateTime), RUNTIME_CLASS(CVOKDlgCtrlTab),      RUNTIME_CLASS(CVOKDlgCtrlList),
    RUNTIME_CLASS(CVOKDlgCtrlListBox),  RUNTIME_CLASS(CVOKDlgCtrlCombo),    RUNTIME_CLASS(CVOKDlgCtrlTree),
};

}  // namespace

// --- mDLGTEMPLATE -------------------------------------------------------------------------------

mDLGTEMPLATE::~mDLGTEMPLATE() { Clear(); }

// At most one of the two pointers is set, and CoTaskMemFree accepts null, so both can be passed.
// Resetting the fields makes a second call harmless.
BOOL mDLGTEMPLATE::Clear() {
  if (m_loaded) {
    CoTaskMemFree(m_standard);
    CoTaskMemFree(m_extended);
  }
  m_standard = nullptr;
  m_extended = nullptr;
  m_size = 0;
  m_loaded = FALSE;
  return TRUE;
}

// The old template goes first, so after a failed Load the object is empty rather than still
// holding the previous one.
BOOL mDLGTEMPLATE::Load(UINT templateId) {
  Clear();
  const BYTE* bytes = nullptr;
  const std::optional<platform::DialogTemplate> parsed = FindDialogTemplate(templateId, &bytes);
  if (!parsed || parsed->size == 0) return FALSE;
  auto* copy = static_cast<BYTE*>(CoTaskMemAlloc(parsed->size));
  if (copy == nullptr) return FALSE;
  // Resource memory is not meant to be written, so the setters work on this copy. It holds the
  // parsed size, which may be less than the whole resource.
  std::memcpy(copy, bytes, parsed->size);
  // Which pointer is set also records the format; the getters and setters choose their offsets by
  // testing m_extended.
  if (parsed->extended) {
    m_extended = copy;
  } else {
    m_standard = reinterpret_cast<DLGTEMPLATE*>(copy);
  }
  m_size = parsed->size;
  m_loaded = TRUE;
  return TRUE;
}

BYTE* mDLGTEMPLATE::Bytes() const {
  if (m_extended != nullptr) return m_extended;
  return reinterpret_cast<BYTE*>(m_standard);
}

// The pointer refers to the object's own buffer and ends with the next Load, Clear or the
// destructor. An extended template goes out under the same type, since Windows tells the two apart
// by the signature.
const DLGTEMPLATE* mDLGTEMPLATE::GetTemplate() const { return reinterpret_cast<const DLGTEMPLATE*>(Bytes()); }

// Turns edges into position and size, in dialog units: 10, 20, 110, 80 is stored as x 10, y 20,
// width 100, height 60. Each value must fit a short.
void mDLGTEMPLATE::SetRect(const CVOKRect& rect) {
  BYTE* bytes = Bytes();
  if (bytes == nullptr) return;
  BYTE* at = bytes + (m_extended != nullptr ? kExtendedX : kStandardX);
  WriteShort(at, static_cast<short>(rect.GetLeft()));
  WriteShort(at + 2, static_cast<short>(rect.GetTop()));
  WriteShort(at + 4, static_cast<short>(rect.GetRight() - rect.GetLeft()));
  WriteShort(at + 6, static_cast<short>(rect.GetBottom() - rect.GetTop()));
}

DWORD mDLGTEMPLATE::GetStyle() const {
  const BYTE* bytes = Bytes();
  if (bytes == nullptr) return 0;
  DWORD style = 0;
  std::memcpy(&style, bytes + (m_extended != nullptr ? kExtendedStyle : kStandardStyle), sizeof(style));
  return style;
}

// Replaces the whole style, so callers that change one bit start from GetStyle. DS_SETFONT must
// stay as loaded, because it says whether font data follows in the header.
void mDLGTEMPLATE::SetStyle(DWORD style) {
  BYTE* bytes = Bytes();
  if (bytes == nullptr) return;
  std::memcpy(bytes + (m_extended != nullptr ? kExtendedStyle : kStandardStyle), &style, sizeof(style));
}

short mDLGTEMPLATE::GetHeight() const {
  const BYTE* bytes = Bytes();
  if (bytes == nullptr) return 0;
  // The height is the fourth short from x, hence 6 bytes further on.
  return ReadShort(bytes + (m_extended != nullptr ? kExtendedX : kStandardX) + 6);
}

void mDLGTEMPLATE::SetHeight(short cy) {
  BYTE* bytes = Bytes();
  if (bytes == nullptr) return;
  WriteShort(bytes + (m_extended != nullptr ? kExtendedX : kStandardX) + 6, cy);
}

// --- Finding and measuring templates ----------------------------------------------------------

std::optional<platform::DialogTemplate> FindDialogTemplate(UINT templateId, const BYTE** bytes) {
  // Cleared up front, so every failing return leaves the caller with null. On success it points
  // into the resource, which the caller must not free.
  if (bytes != nullptr) *bytes = nullptr;
  // MAKEINTRESOURCEW keeps 16 bits; without this check 0x10001 would find template 1.
  if (templateId == 0 || templateId > 0xFFFF) return std::nullopt;
  HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  if (resource == nullptr) return std::nullopt;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const auto* data = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD size = SizeofResource(nullptr, resource);
  if (data == nullptr || size == 0) return std::nullopt;
  std::optional<platform::DialogTemplate> parsed = platform::ParseDialogTemplate(data, size);
  if (parsed && bytes != nullptr) *bytes = data;
  return parsed;
}

// Gives edges in dialog units: x 10 and width 200 become left 10 and right 210. A missing template
// gives a default rectangle, and callers wanting pixels must map the result.
CVOKRect LoadDialogTemplateRect(UINT templateId) {
  const std::optional<platform::DialogTemplate> parsed = FindDialogTemplate(templateId);
  if (!parsed) return CVOKRect();
  return CVOKRect(parsed->x, parsed->y, parsed->x + parsed->cx, parsed->y + parsed->cy);
}

std::size_t DialogTemplateSize(const BYTE* bytes, std::size_t available) {
  if (bytes == nullptr) return 0;
  const std::optional<platform::DialogTemplate> parsed = platform::ParseDialogTemplate(bytes, available);
  return parsed ? parsed->size : 0;
}

// --- Control classes of template items ---------------------------------------------------------

const char* ControlClassNameOfTemplateItem(const platform::DialogItemTemplate& item) {
  using Kind = platform::TemplateName::Kind;
  // Templates name the standard controls by number. One without a case here, such as the scroll
  // bar's 0x0084, gets the base control.
  if (item.windowClass.kind == Kind::kOrdinal) {
    switch (item.windowClass.ordinal) {
      case 0x0080: return ButtonClassName(item.style);
      case 0x0081: return "CVOKDlgCtrlEdit";
      case 0x0082: return "CVOKDlgCtrlStatic";
      case 0x0083: return "CVOKDlgCtrlListBox";
      case 0x0085: return "CVOKDlgCtrlCombo";
      default: return kBaseControl;
    }
  }
  if (item.windowClass.kind != Kind::kText) return kBaseControl;
  const std::u16string_view name = item.windowClass.text;
  if (platform::EqualsNoCaseAscii(name, u"Button")) return ButtonClassName(item.style);
  if (platform::EqualsNoCaseAscii(name, u"ComboBox")) return "CVOKDlgCtrlCombo";
  if (platform::EqualsNoCaseAscii(name, u"Edit")) return "CVOKDlgCtrlEdit";
  if (platform::EqualsNoCaseAscii(name, u"Static")) return "CVOKDlgCtrlStatic";
  // Prefix and ending are tested apart: msctls_trackbar32 becomes a slider, while
  // msctls_statusbar32 matches no ending and gets the base control.
  if (VOKStartsWithNoCase(name, u"msctls_")) {
    if (VOKEndsWithNoCase(name, u"trackbar32")) return "CVOKDlgCtrlSlider";
    if (VOKEndsWithNoCase(name, u"updown32")) return "CVOKDlgCtrlSpin";
    if (VOKEndsWithNoCase(name, u"progress32")) return "CVOKDlgCtrlProgress";
    return kBaseControl;
  }
  if (VOKStartsWithNoCase(name, u"Sys")) {
    if (VOKEndsWithNoCase(name, u"ListView32")) return "CVOKDlgCtrlList";
    if (VOKEndsWithNoCase(name, u"TreeView32")) return "CVOKDlgCtrlTree";
    if (VOKEndsWithNoCase(name, u"Animate32")) return "CVOKDlgCtrlAnimation";
    if (VOKEndsWithNoCase(name, u"DateTimePick32")) return "CVOKDlgCtrlDateTime";
    if (VOKEndsWithNoCase(name, u"TabControl32")) return "CVOKDlgCtrlTab";
    return kBaseControl;
  }
  // Just the start is compared, so that versioned names such as RichEdit20W match too.
  if (VOKStartsWithNoCase(name, u"RichEdit")) return "CVOKDlgCtrlRichEdit";
  return kBaseControl;
}

// A new control kind needs both a name returned above and a row in kControlClasses; with the name
// alone the search ends at the base control.
const CRuntimeClass* ControlClassOfTemplateItem(const platform::DialogItemTemplate& item) {
  const char* name = ControlClassNameOfTemplateItem(item);
  for (const CRuntimeClass* controlClass : kControlClasses) {
    if (controlClass->IsNamed(name)) return controlClass;
  }
  // A kind this build does not have yet is shown by the base control.
  return RUNTIME_CLASS(CVOKDlgCtrl);
}
