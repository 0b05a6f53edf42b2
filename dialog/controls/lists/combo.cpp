// The combo box of a dialog: its list is filled once, from the item's selection
// map (stored numbers with text labels), its selection array, the lookup data
// items of its source, or the sub-blocks of its source block labelled by a data
// item; it shows the current value of its source or destination and writes the
// user's choice back to the same place; with a selection map the number behind
// the chosen label is what is written.
#include "dialog/controls/lists/combo.h"

#include <vector>

#include "core/strings/array_string.h"
#include "core/values.h"
#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "dialog/window/window_records.h"
#include "infoblock/lookup/lookup_data.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/gdi.h"
#include "platform/ui/messages.h"
#include "infoblock/block/block_values.h"

// Fills a combo box, shows the current value in it and writes the user's choice back. Entries are
// tied to their data by label text: m_numbers maps a label to its stored number, m_keys to a
// unique key, and with neither map filled the list index serves as the number. DoDataExchange
// attaches the window and fills an empty list, ShowPreselected turns the source or destination
// value into a label and selects it, and SaveValue goes the opposite way. For a destination block
// the writing is left to the base class's TransferChoice, which calls back into
// GetSelectedObjects.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlCombo, CVOKDlgCtrl)

namespace {

constexpr char16_t kComboUniqueKeyName[] = u"UniqueKey";
constexpr char16_t kComboDisplayName[] = u"DisplayName";

std::u16string ComboKey(const CString& text) { return std::u16string(text.view()); }

CString ComboEntryText(HWND combo, INT index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length < 0) return CString();
  // The reported length leaves out the terminator that CB_GETLBTEXT writes, so the buffer has one
  // more character and is cut back afterwards: "Yes" reports 3 and needs 4.
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return CString(text.c_str());
}

CString ComboObjectText(const CVOKObject* object) {
  CVOKString text;
  if (object != nullptr) object->GetDisplayText(text);
  return text.GetCString();
}

// Called for each child window of the combo; returning TRUE keeps the enumeration going.
BOOL ComboSetReadOnlyChild(HWND child, LPARAM /*unused*/) {
  SendMessageW(child, EM_SETREADONLY, TRUE, 0);
  return TRUE;
}

// The block, or the first of its descendants, whose "DisplayName" is the
// text ignoring case.
CVOKInfoBlock* ComboFindByDisplayName(CVOKInfoBlock* block, const CString& text) {
  if (block == nullptr) return nullptr;
  CVOKString name;
  if (CVOKObject* value = block->GetDataItem(CString(kComboDisplayName))) value->GetDisplayText(name);
  if (!name.GetCString().IsEmpty() && name.GetCString().CompareNoCase(text) == 0) return block;
  for (INT i = 0; i < block->GetSubBlockCount(); ++i) {
    if (CVOKInfoBlock* found = ComboFindByDisplayName(block->GetSubBlockAt(i), text)) return found;
  }
  return nullptr;
}

}  // namespace

// --- The window ----------------------------------------------------------------------------------

BOOL CVOKDlgCtrlComboWnd::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return FALSE;
  // The colour messages are numbered consecutively in the order of the CTLCOLOR kinds, so the
  // difference is the kind: WM_CTLCOLORSTATIC, 0x138, less WM_CTLCOLORMSGBOX, 0x132, gives 6,
  // which is CTLCOLOR_STATIC.
  HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                            static_cast<UINT>(message - WM_CTLCOLORMSGBOX));
  if (brush == nullptr) return FALSE;
  result = reinterpret_cast<LRESULT>(brush);
  return TRUE;
}

// Windows sends the static colour request for a read-only edit field, which would otherwise be
// drawn in the grey of a disabled one. A disabled combo keeps the default colours, so it still
// looks disabled.
HBRUSH CVOKDlgCtrlComboWnd::OnCtlColor(HDC dc, HWND /*window*/, UINT type) {
  CZZVOKWindowCombo* item = m_owner != nullptr ? m_owner->GetComboItem() : nullptr;
  if (item == nullptr || !item->IsEditReadOnly() || !IsWindowEnabled(GetHwnd()) || type != CTLCOLOR_STATIC ||
      dc == nullptr) {
    return nullptr;
  }
  // The text background is set as well as the brush, or the characters would stand on a
  // differently coloured strip. The system owns the returned brush, so it must not be deleted.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

// --- The control ------------------------------------------------------------------------------------

CVOKDlgCtrlCombo::CVOKDlgCtrlCombo() : m_comboWnd(this) { SetResolveBlockFirst(TRUE); }

// The window object refers back to this control through its owner pointer, so it lets go of the
// window before the control's members are destroyed.
CVOKDlgCtrlCombo::~CVOKDlgCtrlCombo() { m_comboWnd.Detach(); }

BOOL CVOKDlgCtrlCombo::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  // SaveValue hands a destination block to TransferChoice, which writes nothing for Type 0; Type 1
  // makes it copy the single selected object.
  if (GetDestinationBlock() != nullptr && item != nullptr) item->SetType(1);
  m_comboItem = DYNAMIC_DOWNCAST(CZZVOKWindowCombo, item);
  if (m_comboItem == nullptr) return ErrorFail();
  return TRUE;
}

BOOL CVOKDlgCtrlCombo::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (exchange == nullptr || m_comboItem == nullptr) return FALSE;
  // A window handed in wins over the one the control already knows; with neither, nothing is
  // attached here.
  HWND window = control != nullptr ? control : GetCtrlWnd();
  if (window != nullptr) m_comboWnd.Attach(window);
  m_numbers.clear();
  m_keys.clear();
  if (m_comboWnd.GetHwnd() != nullptr && m_comboWnd.Send(CB_GETCOUNT) == 0) Fill();
  return TRUE;
}

// Any negative answer, CB_ERR or CB_ERRSPACE, becomes -1.
INT CVOKDlgCtrlCombo::AddEntry(const CString& label) {
  const LRESULT index = m_comboWnd.Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.GetString()));
  return index >= 0 ? static_cast<INT>(index) : -1;
}

// The first source that applies wins: the selection map, then the selection array, then lookup
// items or sub-blocks. Only the selection map fills m_numbers, and only lookup items and
// sub-blocks fill m_keys.
void CVOKDlgCtrlCombo::Fill() {
  CVOKMapDWORDToDWORD& selections = m_comboItem->GetSelectionsMap();
  if (selections.GetCount() > 0) {
    // The labels' texts are loaded with the source block as context, or with the shown block when
    // there is no source block.
    CVOKObject* context = GetSourceBlock();
    if (context == nullptr) context = GetShownInfoBlock();
    for (INT i = 0; i < selections.GetCount(); ++i) {
      CVOKString label;
      label.LoadResourceText(selections.GetValueAt(i), context, FALSE);
      const CString text = label.GetCString();
      // A number is found again by its label, so labels must be unique: if 1 and 2 both read
      // "Yes", only the first of them in map order is listed. Empty labels are left out too.
      if (text.IsEmpty() || m_numbers.count(ComboKey(text)) != 0) continue;
      AddEntry(text);
      // Keying by text instead of index keeps the number right even when the list box sorts its
      // entries.
      m_numbers.emplace(ComboKey(text), selections.GetKeyAt(i));
    }
    return;
  }
  CVOKArrayStringResource& texts = m_comboItem->GetSelectionsArray();
  if (texts.GetCount() == 0) {
    auto addKeyed = [this](const CString& label, CVOKInfoBlock* block) {
      if (label.IsEmpty() || block == nullptr) return;
      const CVOKObject* key = block->GetUniqueKey();
      // An entry without a unique key could not be written back, so it is not offered at all.
      if (key == nullptr || key->IsEmpty()) return;
      AddEntry(label);
      m_keys[ComboKey(label)] = std::make_unique<CVOKPtrAutoDeleteObject>(key);
    };
    if (auto* items = DYNAMIC_DOWNCAST(CVOKLookupDataItems, GetSourceValue())) {
      for (INT i = 0; i < items->GetCount(); ++i) {
        CVOKLookupDataItem* element = items->GetItem(i);
        if (element == nullptr || element->GetValue() == nullptr) continue;
        addKeyed(ComboObjectText(element), element->GetBlock());
      }
    } else if (CVOKInfoBlock* source = GetSourceBlock()) {
      const CString name = m_comboItem->GetComboDataItem().GetCString();
      // Runs from the last sub-block to the first, so an unsorted list shows them in reverse
      // order.
      for (INT i = source->GetSubBlockCount() - 1; i >= 0; --i) {
        CVOKInfoBlock* sub = source->GetSubBlockAt(i);
        if (sub == nullptr) continue;
        CVOKPtrAutoDeleteObject value;
        // A sub-block whose label item is missing or cannot be expanded is passed over without
        // ending the fill.
        if (!VOKGetDataItemValueExpanded(*sub, name, value) || value.GetPtr() == nullptr) continue;
        addKeyed(ComboObjectText(value.GetPtr()), sub);
      }
    }
    return;
  }
  // These entries go into neither map, so GetSelectedNumber returns the list index. Empty labels
  // are added as well, which keeps the positions of an unsorted list equal to those of the array.
  for (INT i = 0; i < texts.GetCount(); ++i) {
    CVOKString label = texts.GetAt(i);
    if (label.GetCString().Find(u"<%") >= 0) {
      CVOKString expanded;
      // If the placeholders cannot be expanded, the label is shown as it was stored.
      if (label.ExpandTemplate(this, expanded, nullptr)) label = expanded;
    }
    AddEntry(label.GetCString());
  }
}

BOOL CVOKDlgCtrlCombo::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::CreateInDialog(control, dialog);
  // Attaches only when the data exchange has not already done so.
  if (m_comboWnd.GetHwnd() == nullptr && control != nullptr) m_comboWnd.Attach(control);
  if (m_comboItem != nullptr && control != nullptr) {
    // The edit field is a child window of the combo, so read-only is set on the children and not
    // on the combo itself.
    if (m_comboItem->IsEditReadOnly()) EnumChildWindows(control, &ComboSetReadOnlyChild, 0);
    const CString text = m_comboItem->GetEditText().GetCString();
    if (!text.IsEmpty()) SetWindowTextW(control, text.GetString());
  }
  // The rules run once for the initial selection, and the dialog is told afterwards, so the
  // dependent controls start in a state that fits it.
  ApplyChangeRules(dialog);
  if (dialog != nullptr) dialog->OnSelectionChange(GetControlID());
  return TRUE;
}

void CVOKDlgCtrlCombo::ApplyChangeRules(CVOKDlgCtrlHost* /*dialog*/) {
  if (m_comboItem == nullptr) return;
  const INT selection = GetCurSel();
  // Index 0 is a valid selection; only the -1 of an empty selection skips the rules.
  if (selection >= 0) CVOKDlgCtrl::ApplyChangeRules(selection);
}

// Returns the zero-based index, or -1 both without a window and without a selection, since CB_ERR
// is -1.
INT CVOKDlgCtrlCombo::GetCurSel() const {
  HWND window = GetCtrlWnd();
  if (window == nullptr) window = m_comboWnd.GetHwnd();
  if (window == nullptr) return -1;
  return static_cast<INT>(SendMessageW(window, CB_GETCURSEL, 0, 0));
}

CString CVOKDlgCtrlCombo::GetSelectedText() const {
  HWND window = m_comboWnd.GetHwnd();
  if (window == nullptr) return CString();
  const auto selection = static_cast<INT>(SendMessageW(window, CB_GETCURSEL, 0, 0));
  if (selection < 0) return CString();
  return ComboEntryText(window, selection);
}

// A map of 10 to "Low" and 20 to "High" gives 20 when "High" is selected; without a map the third
// entry gives 2. A result of 0 is ambiguous: it can mean no selection, the first entry of a list
// without a map, or a label missing from the map.
DWORD CVOKDlgCtrlCombo::GetSelectedNumber() const {
  const INT selection = GetCurSel();
  if (selection < 0) return 0;
  if (m_numbers.empty()) return static_cast<DWORD>(selection);
  auto it = m_numbers.find(ComboKey(GetSelectedText()));
  return it != m_numbers.end() ? it->second : 0;
}

// The label must match exactly, case included. The returned key stays owned by m_keys and is valid
// only until its entry is replaced or the map is cleared.
const CVOKObject* CVOKDlgCtrlCombo::KeyOfLabel(const CString& label) const {
  auto it = m_keys.find(ComboKey(label));
  return it != m_keys.end() ? it->second->GetPtr() : nullptr;
}

CString CVOKDlgCtrlCombo::LabelOfKey(const CVOKObject* key) const {
  if (key == nullptr || key->IsEmpty()) return CString();
  // The map is keyed by label, so the reverse search compares key after key and returns the first
  // match in label order.
  for (const auto& [label, held] : m_keys) {
    if (AreObjectsEqual(held->GetPtr(), key)) return CString(label.c_str());
  }
  return CString();
}

// The shared routine filters the objects and remembers their keys, then calls ShowPreselected,
// which picks the entry from the source or destination value and not from the objects.
void CVOKDlgCtrlCombo::PreselectObjects(CVOKArrayPtr& objects) { PreselectChoosable(objects); }

void CVOKDlgCtrlCombo::ShowPreselected(CVOKArrayPtr& /*objects*/) {
  HWND window = m_comboWnd.GetHwnd();
  if (window == nullptr) return;
  CVOKObject* sourceValue = GetSourceValue();
  if (sourceValue == nullptr && GetSourceBlock() == nullptr) return;
  CString text;
  if (auto* number = DYNAMIC_DOWNCAST(mDWORD, sourceValue)) {
    if (m_numbers.empty()) {
      // Without a number map the stored number is itself the list index, the counterpart of what
      // GetSelectedNumber returns.
      SendMessageW(window, CB_SETCURSEL, number->GetValue(), 0);
      return;
    }
    for (const auto& [label, stored] : m_numbers) {
      // Translates the stored number back to its label: with 20 stored for "High", the text
      // becomes "High". A number not in the map leaves the text empty and falls through to the
      // destination.
      if (stored == number->GetValue()) {
        text = CString(label.c_str());
        break;
      }
    }
  } else if (auto* string = DYNAMIC_DOWNCAST(CVOKString, sourceValue)) {
    text = string->GetCString();
  }
  // The destination is asked only when the source gave no text. A destination block is looked up
  // by its key among the labels; a destination string is taken as the key of a source sub-block,
  // whose display name is then the text.
  if (text.IsEmpty()) {
    if (CVOKInfoBlock* destination = GetDestinationBlock()) {
      text = LabelOfKey(destination->GetUniqueKey());
    } else if (auto* key = DYNAMIC_DOWNCAST(CVOKString, GetDestinationValue());
               key != nullptr && !key->GetCString().IsEmpty() && GetSourceBlock() != nullptr) {
      if (CVOKInfoBlock* sub = GetSourceBlock()->FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString())) {
        text = ComboObjectText(sub->GetDataItem(CString(kComboDisplayName)));
      }
    }
  }
  // Starting at -1 searches the whole list from the top; the comparison covers the full entry but
  // ignores case.
  LRESULT index =
      SendMessageW(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
  // With no matching entry the first one is selected, so a list that has entries does not stay
  // without a selection.
  if (index < 0) index = 0;
  SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Goes from the selected label to its key and from the key to the object in the source. No
// selection, or a label without a key, is a success with an empty result, which TransferChoice
// turns into a reset of the destination.
BOOL CVOKDlgCtrlCombo::GetSelectedObjects(CVOKArrayPtr& out) {
  out.Clear();
  const CVOKObject* key = KeyOfLabel(GetSelectedText());
  if (key == nullptr) return TRUE;
  CVOKObject* found = nullptr;
  if (CVOKInfoBlock* source = GetSourceBlock()) {
    found = source->FindSubBlockByUniqueKey(key, FALSE, nullptr, FALSE, CString());
  } else if (auto* items = DYNAMIC_DOWNCAST(CVOKLookupDataItems, GetSourceValue())) {
    // Ends at the first item whose block carries the key.
    for (INT i = 0; i < items->GetCount() && found == nullptr; ++i) {
      CVOKLookupDataItem* element = items->GetItem(i);
      CVOKInfoBlock* block = element != nullptr ? element->GetBlock() : nullptr;
      if (block != nullptr && block->IsUniqueKeyEqual(key)) found = block;
    }
  } else if (GetSourceValue() == nullptr) {
    return IsSourceUnset();
  } else {
    found = GetDestinationValue();
  }
  if (found != nullptr) out.AddPtr(found);
  return TRUE;
}

// Tries the places to write in a fixed order: destination block, destination value, then the
// source value itself. Without an exchange nothing is written and the call still succeeds.
BOOL CVOKDlgCtrlCombo::SaveValue(VOKDataExchange* exchange, HWND /*control*/) {
  if (exchange == nullptr) return TRUE;
  CVOKObject* sourceValue = GetSourceValue();
  if (sourceValue == nullptr && GetSourceBlock() == nullptr) return IsSourceUnset();
  if (GetDestinationBlock() != nullptr) {
    TransferChoice();
    return TRUE;
  }
  HWND window = m_comboWnd.GetHwnd();
  if (CVOKObject* destinationValue = GetDestinationValue()) {
    // Cleared before the search, so a text that matches no block leaves the destination empty
    // instead of keeping the former key.
    destinationValue->Clear();
    const CString text = window != nullptr ? VOKControlWindowText(window) : CString();
    if (!text.IsEmpty()) {
      // Searches by the window text and not by the selected entry, so a name typed into the edit
      // field is found too, in any case and at any depth below the source block.
      if (CVOKInfoBlock* found = ComboFindByDisplayName(GetSourceBlock(), text)) {
        if (CVOKObject* key = found->GetDataItem(CString(kComboUniqueKeyName))) destinationValue->SetFrom(key);
      }
    }
    return TRUE;
  }
  if (auto* number = DYNAMIC_DOWNCAST(mDWORD, sourceValue)) {
    // Stores the number behind the label, or the index without a map; with no selection this
    // writes 0.
    number->SetValue(GetSelectedNumber());
  } else if (auto* string = DYNAMIC_DOWNCAST(CVOKString, sourceValue)) {
    *string = window != nullptr ? VOKControlWindowText(window) : CString();
  }
  return TRUE;
}

// The allowed values take precedence: when there are any, the disallowed ones are not looked at.
// With 1 and 2 allowed, a selected number 2 gives TRUE and 3 gives FALSE. With neither list, a
// string source must not be empty, and otherwise a destination block must have a key; without a
// destination the value counts as set.
BOOL CVOKDlgCtrlCombo::IsValueSet(CZZVOKWindowDependsOn* record) {
  if (record == nullptr) return FALSE;
  const DWORD number = GetSelectedNumber();
  auto holds = [number](const CVOKArrayDWORD& values) {
    for (INT i = 0; i < values.GetCount(); ++i) {
      if (values.GetAt(i) == number) return true;
    }
    return false;
  };
  if (record->GetAllowedValues().GetCount() > 0) return holds(record->GetAllowedValues()) ? TRUE : FALSE;
  if (record->GetDisallowedValues().GetCount() > 0) return holds(record->GetDisallowedValues()) ? FALSE : TRUE;
  if (auto* string = DYNAMIC_DOWNCAST(CVOKString, GetSourceValue())) {
    // Tests the stored source string, not the window text, so an edit counts only after SaveValue
    // has written it.
    return string->GetCString().IsEmpty() ? FALSE : TRUE;
  }
  CVOKInfoBlock* destination = GetDestinationBlock();
  if (destination == nullptr) return TRUE;
  const CVOKObject* key = destination->GetUniqueKey();
  return key != nullptr && !key->IsEmpty() ? TRUE : FALSE;
}

// Leaves the two maps alone; DoDataExchange clears them before it fills the emptied list. Succeeds
// without a window as well.
BOOL CVOKDlgCtrlCombo::ResetContent() {
  if (m_comboWnd.GetHwnd() != nullptr) m_comboWnd.Send(CB_RESETCONTENT);
  return TRUE;
}

// Deletes entry 0 until the count reaches 0, as the remaining entries move up after each deletion.
// An error answer to the count is negative and ends the loop too.
void CVOKDlgCtrlCombo::DeleteAllStrings() {
  HWND window = GetCtrlWnd();
  if (window == nullptr) return;
  while (SendMessageW(window, CB_GETCOUNT, 0, 0) > 0) SendMessageW(window, CB_DELETESTRING, 0, 0);
}

// Because the number map is kept, a new string that is not in a filled map gives 0 from
// GetSelectedNumber; with an empty map its index is returned.
BOOL CVOKDlgCtrlCombo::SetStrings(const CVOKArrayString& strings) {
  HWND window = GetCtrlWnd();
  if (window == nullptr) return FALSE;
  DeleteAllStrings();
  for (INT i = 0; i < strings.GetCount(); ++i) {
    const CString text = strings.GetAt(i).GetCString();
    SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
  }
  return TRUE;
}
