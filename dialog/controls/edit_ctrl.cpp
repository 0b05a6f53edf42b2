// Edit and rich-edit controls. An edit shows its source value as text (texts
// with placeholders expanded against the window, numbers as decimal text, any
// other value read-only as its display text), writes texts and numbers back,
// limits its length, can move the focus on after a fixed number of characters
// and runs its change rules on every change. A rich edit shows a text file
// block's formatted text read-only.
#include "dialog/controls/edit_ctrl.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <string>

#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/window.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CVOKDlgCtrlEdit, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlRichEdit, CVOKDlgCtrl)

namespace {

// A text with "<%" and, after it, "%>" is expanded against the window; a
// failed expansion shows the empty text. Other texts stay as they are.
CString ShownText(const CVOKString& source, CVOKObject* window) {
  const CString& text = source.GetCString();
  const int open = text.Find(u"<%");
  if (open < 0 || text.Find(u"%>", open + 2) < 0) return text;
  CVOKString expanded;
  if (!source.ExpandTemplate(window, expanded, nullptr)) return CString();
  return expanded.GetCString();
}

CString DecimalText(long long value) {
  CString text;
  for (char ch : std::to_string(value)) text += static_cast<char16_t>(ch);
  return text;
}

// A whole decimal number of the text (surrounding blanks allowed).
bool ParseNumber(const CString& text, bool isSigned, long long& out) {
  std::string ascii;
  for (char16_t ch : text.view()) {
    if (ch > 0x7F) return false;
    ascii += static_cast<char>(ch);
  }
  const size_t first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = ascii.find_last_not_of(" \t");
  ascii = ascii.substr(first, last - first + 1);
  if (!isSigned && ascii[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(ascii.c_str(), &end, 10);
  if (errno != 0 || end == ascii.c_str() || *end != '\0') return false;
  if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX)) return false;
  out = value;
  return true;
}

}  // namespace

// --- Edit -------------------------------------------------------------------------------

BOOL CVOKDlgCtrlEdit::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control == nullptr) return TRUE;
  SetHwnd(control);
  CZZVOKWindowItem* item = GetItem();
  if (item == nullptr) return TRUE;
  if (item->GetLimit() != 0) SendMessageW(control, EM_LIMITTEXT, item->GetLimit(), 0);
  if (item->IsRadioOn() || !item->GetTextOverride().GetCString().IsEmpty()) return TRUE;
  CVOKObject* value = GetSourceValue();
  if (value == nullptr) return TRUE;
  if (auto* text = DYNAMIC_DOWNCAST(CVOKString, value)) {
    SetWindowTextW(control, ShownText(*text, GetWindow()).GetString());
  } else if (auto* signedNumber = DYNAMIC_DOWNCAST(mLONG, value)) {
    SetWindowTextW(control, DecimalText(signedNumber->GetValue()).GetString());
  } else if (auto* number = DYNAMIC_DOWNCAST(mDWORD, value)) {
    SetWindowTextW(control, DecimalText(number->GetValue()).GetString());
  } else {
    CVOKString shown;
    value->GetDisplayText(shown);
    SetWindowTextW(control, shown.GetCString().GetString());
    SendMessageW(control, EM_SETREADONLY, TRUE, 0);
  }
  return TRUE;
}

BOOL CVOKDlgCtrlEdit::SaveValue(VOKDataExchange* exchange, HWND control) {
  CZZVOKWindowItem* item = GetItem();
  CVOKObject* value = GetSourceValue();
  if (control == nullptr || item == nullptr || value == nullptr) return TRUE;
  if (item->IsRadioOn() || !item->GetTextOverride().GetCString().IsEmpty()) return TRUE;
  const CString text = VOKControlWindowText(control);
  if (auto* target = DYNAMIC_DOWNCAST(CVOKString, value)) {
    *target = text;
    return TRUE;
  }
  auto* signedNumber = DYNAMIC_DOWNCAST(mLONG, value);
  auto* number = DYNAMIC_DOWNCAST(mDWORD, value);
  if (signedNumber == nullptr && number == nullptr) return TRUE;
  long long parsed = 0;
  if (!ParseNumber(text, signedNumber != nullptr, parsed)) {
    // The value keeps what it had; the dialog stays open on this control.
    if (exchange != nullptr) exchange->failed = TRUE;
    if (exchange != nullptr && exchange->quiet) return FALSE;
    HWND dialog = exchange != nullptr ? exchange->dialog : nullptr;
    MessageBoxW(dialog, signedNumber != nullptr ? u"Enter a whole number." : u"Enter a whole number of 0 or more.", u"",
                MB_OK | MB_ICONEXCLAMATION);
    SetFocus(control);
    return FALSE;
  }
  if (signedNumber != nullptr) {
    signedNumber->SetValue(static_cast<LONG>(parsed));
  } else {
    number->SetValue(static_cast<DWORD>(parsed));
  }
  return TRUE;
}

BOOL CVOKDlgCtrlEdit::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  m_editItem = nullptr;
  if (item == nullptr) return TRUE;
  m_editType = item->GetType();
  if (!item->IsRadioOn()) m_editItem = DYNAMIC_DOWNCAST(CZZVOKWindowEdit, item);
  return TRUE;
}

void CVOKDlgCtrlEdit::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  if (GetInitialRect().GetBottom() - GetInitialRect().GetTop() > 15) AutoSizeGrowDown(dialog);
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

BOOL CVOKDlgCtrlEdit::IsValueSet(CZZVOKWindowDependsOn* /*record*/) {
  auto* text = DYNAMIC_DOWNCAST(CVOKString, GetSourceValue());
  return text != nullptr && !text->GetCString().IsEmpty() ? TRUE : FALSE;
}

BOOL CVOKDlgCtrlEdit::SetValue(CVOKObject* /*value*/) {
  HWND control = GetHwnd();
  if (control == nullptr) return FALSE;
  CZZVOKWindowItem* item = GetItem();
  if (item != nullptr && (item->IsRadioOn() || !item->GetTextOverride().GetCString().IsEmpty())) return TRUE;
  ResolveSource();
  CVOKObject* value = GetSourceValue();
  if (value == nullptr) return FALSE;
  if (auto* text = DYNAMIC_DOWNCAST(CVOKString, value)) {
    SetWindowTextW(control, ShownText(*text, GetWindow()).GetString());
  }
  return TRUE;
}

BOOL CVOKDlgCtrlEdit::OnTextChanged(CVOKDlgCtrlHost* dialog) {
  HWND control = GetHwnd();
  if (control == nullptr) return FALSE;
  // Cutting the text changes it again; that change is this one's, so the
  // focus moves on once.
  if (m_cutting) return TRUE;
  const DWORD limit = m_editItem != nullptr ? m_editItem->GetMaxCharacters() : 0;
  if (limit != 0 && dialog != nullptr) {
    const CString text = VOKControlWindowText(control);
    const auto length = static_cast<DWORD>(text.GetLength());
    if (length > limit) {
      m_cutting = TRUE;
      SetWindowTextW(control, text.Left(static_cast<int>(limit)).GetString());
      m_cutting = FALSE;
    }
    if (length >= limit && dialog->GetDialogHwnd() != nullptr) {
      SendMessageW(dialog->GetDialogHwnd(), WM_NEXTDLGCTL, 0, 0);
    }
  }
  return ApplyChangeRules(-1);
}

void CVOKDlgCtrlEdit::ClearText() {
  if (GetHwnd() != nullptr) SetWindowTextW(GetHwnd(), u"");
}

void CVOKDlgCtrlEdit::SetCurrentText(const CString& text) {
  m_previousText = m_currentText;
  m_currentText = text;
}

HBRUSH CVOKDlgCtrlEdit::OnCtlColor(HDC dc, HWND /*window*/, UINT type) {
  if (type != CTLCOLOR_STATIC || m_editType != 1000) return nullptr;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// --- Rich edit ----------------------------------------------------------------------------

namespace {

DWORD StreamIn(DWORD_PTR cookie, LPBYTE bytes, LONG requested, LONG* given) {
  auto* control = reinterpret_cast<CVOKDlgCtrlRichEdit*>(cookie);
  if (control == nullptr || bytes == nullptr || given == nullptr) return 1;
  return control->StreamBytesOut(bytes, requested, given);
}

DWORD StreamOut(DWORD_PTR cookie, LPBYTE bytes, LONG count, LONG* written) {
  auto* control = reinterpret_cast<CVOKDlgCtrlRichEdit*>(cookie);
  if (control == nullptr || bytes == nullptr || written == nullptr) return 1;
  if (count > 0) control->GetBuffer().Append(bytes, count);
  *written = count;
  return 0;
}

}  // namespace

DWORD CVOKDlgCtrlRichEdit::StreamBytesOut(BYTE* bytes, LONG requested, LONG* given) {
  const auto size = static_cast<size_t>(m_buffer.GetSize());
  const size_t left = m_readPosition < size ? size - m_readPosition : 0;
  const size_t count = requested > 0 ? std::min(left, static_cast<size_t>(requested)) : 0;
  if (count > 0) std::memcpy(bytes, m_buffer.GetData() + m_readPosition, count);
  m_readPosition += count;
  *given = static_cast<LONG>(count);
  return 0;
}

BOOL CVOKDlgCtrlRichEdit::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  m_buffer.Clear();
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control == nullptr) return TRUE;
  SetHwnd(control);
  SetWindowTextW(control, u"");
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFileText, GetSourceBlock());
  if (file != nullptr && file->ReadNamedValue(u"Data", &m_buffer)) LoadRtf();
  return TRUE;
}

BOOL CVOKDlgCtrlRichEdit::SaveValue(VOKDataExchange* /*exchange*/, HWND control) {
  return control != nullptr && IsWindow(control) ? TRUE : FALSE;
}

void CVOKDlgCtrlRichEdit::UpdateText(HWND /*control*/, BOOL /*flag*/) {}
BOOL CVOKDlgCtrlRichEdit::IsValueSet(CZZVOKWindowDependsOn* /*record*/) { return TRUE; }

BOOL CVOKDlgCtrlRichEdit::LoadRtf() {
  HWND control = GetHwnd();
  if (control == nullptr) return ErrorFail();
  SendMessageW(control, WM_CLEAR, 0, 0);
  if (m_buffer.GetSize() > 32000) SendMessageW(control, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(m_buffer.GetSize() * 2));
  m_readPosition = 0;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(this), 0, &StreamIn};
  SendMessageW(control, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  return TRUE;
}

BOOL CVOKDlgCtrlRichEdit::GetPlainText(CVOKString& out) {
  HWND control = GetHwnd();
  if (control == nullptr) return ErrorFail();
  m_buffer.Clear();
  m_readPosition = 0;
  EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(this), 0, &StreamOut};
  SendMessageW(control, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
  std::u16string text;
  const BYTE* bytes = m_buffer.GetData();
  for (INT_PTR i = 0; i + 1 < m_buffer.GetSize(); i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    text += unit;
  }
  out = CString(text.c_str());
  return TRUE;
}

void CVOKDlgCtrlRichEdit::ClearText() {
  if (GetHwnd() != nullptr) SetWindowTextW(GetHwnd(), u"");
}
