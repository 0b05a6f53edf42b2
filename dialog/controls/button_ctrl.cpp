// Push buttons, check boxes, frames and radio buttons of a dialog. A push
// button's item "Type" says what a press does (work on the objects of a list
// control, run a process command, open a file, export a list, hand the press to
// the window); check boxes and radio buttons show and write back a Boolean or
// numeric value; frames only take part in layout and enabling.
#include "dialog/controls/button_ctrl.h"

#include "dialog/window/window_block.h"
#include "dialog/window/window_items.h"
#include "core/containers/array_ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/storage/config_road.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listbox.h"
#include "platform/ui/window.h"
#include "service/seams.h"
#include "infoblock/block/block_display.h"
#include "infoblock/block/subblock_lists.h"

// The second name is the run-time base: a kind test for CVOKDlgCtrlButton also accepts check
// boxes, frames and radio buttons.
IMPLEMENT_DYNCREATE(CVOKDlgCtrlButton, CVOKDlgCtrl)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlCheckBox, CVOKDlgCtrlButton)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlFrame, CVOKDlgCtrlButton)
IMPLEMENT_DYNCREATE(CVOKDlgCtrlRadio, CVOKDlgCtrlButton)

namespace {

// The check state of a button window.
BOOL IsChecked(HWND control) {
  // The third state of a three-state box, BST_INDETERMINATE, counts as not checked, and so does a
  // null window.
  return control != nullptr && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? TRUE : FALSE;
}

// The source value as a number; FALSE when it does not convert.
bool SourceNumber(const CVOKObject* value, DWORD& out) {
  // On failure out keeps its old content, so callers test the result before they compare the
  // number.
  if (value == nullptr) return false;
  mDWORD number;
  if (!number.SetFrom(value)) return false;
  out = number.GetValue();
  return true;
}

bool IsWindowOfClass(HWND window, const char16_t* className) {
  WCHAR buffer[64] = {};
  // A null window or a failed name query gives false, so callers can pass the result of GetCtrlWnd
  // without testing it.
  if (window == nullptr || GetClassNameW(window, buffer, 64) == 0) return false;
  return CString(buffer).CompareNoCase(className) == 0;
}

}  // namespace

// --- Push buttons -----------------------------------------------------------------------

BOOL CVOKDlgCtrlButton::AttachItem(CVOKWindow* /*window*/, CZZVOKWindowItem* item) {
  // An item of another kind leaves m_buttonItem null and still gives TRUE; this is why the press
  // methods test the pointer or get a null list from GetListTarget.
  m_buttonItem = DYNAMIC_DOWNCAST(CZZVOKWindowButton, item);
  return TRUE;
}

// Derives the move rules from the button's place in the dialog template. With a template 300 wide
// and 200 high, a button whose bottom is at 192 lies 8 from the edge (below 10) and moves down;
// one whose right is at 288 lies 12 from the edge (below 15) and moves right. Rules are switched
// on here but never off, and they are set before the base method runs, so it already finds them.
void CVOKDlgCtrlButton::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CZZVOKDlgCtrlAutoSize* record = GetAutoSize();
  if (record != nullptr && dialog != nullptr) {
    const RECT frame = dialog->GetTemplateRect();
    const CVOKRect& mine = GetInitialRect();
    if (frame.bottom - mine.GetBottom() < 10) record->MoveDown.SetValue(TRUE);
    if (frame.right - mine.GetRight() < 15) {
      record->MoveRight.SetValue(TRUE);
      std::vector<CVOKDlgCtrl*> row;
      // The buttons to the left move right as well, although they are further from the edge
      // themselves; otherwise the gaps in the row would grow with the dialog.
      dialog->GetButtonsLeftOf(this, row);
      for (CVOKDlgCtrl* button : row) {
        if (CZZVOKDlgCtrlAutoSize* theirs = button->GetAutoSize()) theirs->MoveRight.SetValue(TRUE);
      }
    }
  }
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

// Stop, Pause and Continue follow the state of the process and skip the common conditions; the
// other types use the common conditions alone.
BOOL CVOKDlgCtrlButton::IsEnabledByConditions(CVOKDlgCtrlHost* dialog) {
  const DWORD type = m_buttonItem != nullptr ? m_buttonItem->GetType() : 0;
  if (type != kVOKButtonStop && type != kVOKButtonPause && type != kVOKButtonContinue) {
    return CVOKDlgCtrl::IsEnabledByConditions(dialog);
  }
  CVOKInfoBlock* source = GetSourceBlock();
  // Without a source block the button stays enabled, but a source that is not a process disables
  // it. The kind test also has to come before the static_cast below.
  if (source == nullptr) return TRUE;
  if (!source->IsKindOf(RUNTIME_CLASS(CVOKProcess))) return FALSE;
  auto* process = static_cast<CVOKProcess*>(source);
  if (type == kVOKButtonStop) return process->IsEnded() ? FALSE : TRUE;
  // Pause needs run state 1 and Continue run state 2, so for one process at most one of the two is
  // enabled.
  return process->GetRunState() == (type == kVOKButtonPause ? 1 : 2) ? TRUE : FALSE;
}

// Runs a press in a fixed order: validation by the window, the command chosen by the item's type,
// the list refresh, the change rules, and last the notice to the window.
BOOL CVOKDlgCtrlButton::OnPress(CVOKDlgCtrlHost* dialog) {
  // In a dialog that is itself a child window, the Cancel button's press ends here as a success,
  // before validation or any command.
  if (GetControlID() == IDCANCEL && dialog != nullptr && dialog->GetDialogHwnd() != nullptr &&
      (GetWindowLongW(dialog->GetDialogHwnd(), GWL_STYLE) & WS_CHILD) != 0) {
    return TRUE;
  }
  CVOKWindow* window = GetWindow();
  // Failed validation stops the whole press: no command runs, the list is not refreshed and no
  // change rules are applied. Without a window or a dialog the check is skipped.
  if (window != nullptr && dialog != nullptr && !window->ValidateValues(dialog->GetHostObject(), GetItem())) {
    return ErrorFailFrom(window);
  }
  if (m_buttonItem == nullptr) return TRUE;
  BOOL result = TRUE;
  const DWORD type = m_buttonItem->GetType();
  // A callback window definition takes precedence over the type, so even a button of the Delete
  // type then goes to RunCustom.
  if (m_buttonItem->IsCallbackWindowDefinition() || type == kVOKButtonCustom) {
    result = RunCustom(dialog);
  } else {
    switch (type) {
      case kVOKButtonModify:
      // Both types enter by the same method; ModifyHighlighted reads the type again to tell one
      // object from several.
      case kVOKButtonModifyMultiple: result = ModifyObject(dialog, FALSE); break;
      case kVOKButtonModifyDirect: result = ModifyObject(dialog, TRUE); break;
      case kVOKButtonAdd: result = AddObject(dialog); break;
      case kVOKButtonOpen: result = OpenHighlighted(dialog); break;
      case kVOKButtonDelete: result = DeleteSelected(dialog); break;
      case kVOKButtonDeleteConfirmed: result = DeleteSelectedConfirmed(dialog); break;
      case kVOKButtonCopy: result = CopyHighlighted(dialog); break;
      case kVOKButtonMoveUp: result = MoveUp(dialog); break;
      case kVOKButtonMoveDown: result = MoveDown(dialog); break;
      case kVOKButtonEditSource: result = EditSourceWithSettings(dialog); break;
      case 1008: result = ReservedPress1(dialog); break;
      case 1009: result = ReservedPress2(dialog); break;
      case 1010: result = ReservedPress3(dialog); break;
      case kVOKButtonTransferSelected: result = TransferSelected(dialog); break;
      case kVOKButtonTransferAll: result = TransferAll(dialog); break;
      case kVOKButtonOpenHtml: result = OpenHtmlFile(dialog); break;
      case kVOKButtonSendMail: result = SendPreparedMail(dialog); break;
      case kVOKButtonSelectAll: result = SelectAllRows(dialog); break;
      case kVOKButtonSelectNone: result = SelectNoRows(dialog); break;
      case kVOKButtonExport: result = ExportList(dialog); break;
      case kVOKButtonRunData: result = RunData(dialog); break;
      case kVOKButtonStop: result = StopProcess(dialog); break;
      case kVOKButtonPause: result = PauseProcess(dialog); break;
      case kVOKButtonContinue: result = ContinueProcess(dialog); break;
      // A type without a case leaves the result TRUE, and the steps below still run.
      default: break;
    }
  }
  // From here on the steps run even when the command failed; its result is kept and returned at
  // the end.
  if (m_buttonItem->IsListReset()) {
    if (CVOKDlgCtrl* list = GetListTarget(dialog)) list->Refresh();
  }
  ApplyChangeRules(-1);
  if (window != nullptr && dialog != nullptr) window->OnButtonPressed(dialog->GetHostObject(), this);
  return result;
}

void CVOKDlgCtrlButton::PrepareSettings(CZZVOKInfoBlockDisplaySettings& settings, CVOKDlgCtrlHost* dialog) {
  if (m_buttonItem != nullptr) settings.SetFrom(&m_buttonItem->GetDisplaySettings());
  // Set after the copy, so the item's settings cannot replace the dialog parent. Callers that
  // change a setting, such as SetModifyDirect, must do it after this method for the same reason.
  settings.SetDlgParent(dialog != nullptr ? dialog->GetHostObject() : nullptr);
}

CVOKDlgCtrl* CVOKDlgCtrlButton::GetListTarget(CVOKDlgCtrlHost* dialog) const {
  // Null can mean no dialog, no button item or no control with that ID. A result that is not null
  // therefore proves that both the dialog and m_buttonItem are set, which some callers rely on.
  return dialog != nullptr && m_buttonItem != nullptr ? dialog->FindCtrl(m_buttonItem->GetIDList()) : nullptr;
}

// Picks the object to edit by one of three routes: the button's own source block when no list is
// named, the highlighted rows of the list, or a block looked up from the list's source block.
BOOL CVOKDlgCtrlButton::ModifyObject(CVOKDlgCtrlHost* dialog, BOOL modifyDirect) {
  if (m_buttonItem == nullptr || dialog == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings, dialog);
  settings.SetModifyDirect(modifyDirect);
  // A list ID of 0 means that the button works without a list, which differs from a named list
  // that cannot be found: that one ends below as a quiet success.
  if (m_buttonItem->GetIDList() == 0) {
    CVOKInfoBlock* source = GetSourceBlock();
    if (source == nullptr) return ErrorFail();
    if (!VOKDisplayForEdit(*source, &settings)) return ErrorFailFrom(source);
    return TRUE;
  }
  CVOKDlgCtrl* list = GetListTarget(dialog);
  if (list == nullptr) return TRUE;
  // ModifyHighlighted prepares settings of its own, so those made above serve the other two
  // routes.
  if (!m_buttonItem->IsInfoBlockListParent()) return ModifyHighlighted(list);
  CVOKInfoBlock* parent = list->GetSourceBlock();
  auto* found = parent != nullptr
                    ? DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(parent, m_buttonItem->GetLookupSource(), FALSE))
                    : nullptr;
  if (found == nullptr) return ErrorFail();
  if (!VOKDisplayForEdit(*found, &settings)) return ErrorFailFrom(found);
  list->Refresh();
  return TRUE;
}

BOOL CVOKDlgCtrlButton::ModifyHighlighted(CVOKDlgCtrl* list) {
  if (m_buttonItem == nullptr) return ErrorFail();
  if (list == nullptr) return TRUE;
  CVOKArrayPtr highlighted;
  list->GetHighlightedObjects(highlighted);
  // Pressing with nothing highlighted is not an error.
  if (highlighted.GetCount() == 0) return TRUE;
  CZZVOKInfoBlockDisplaySettings settings;
  CVOKDlgCtrlHost* parent = GetDialog() != nullptr ? GetDialog()->GetTopLevelDialog() : nullptr;
  // The top-level dialog is preferred as parent of the edit window; the button's own dialog is the
  // fallback.
  PrepareSettings(settings, parent != nullptr ? parent : GetDialog());
  const DWORD type = m_buttonItem->GetType();
  // The single-object types need exactly one highlighted row: with two highlighted, a Modify press
  // does nothing and still returns TRUE.
  if ((type == kVOKButtonModify || type == kVOKButtonModifyDirect) && highlighted.GetCount() == 1) {
    settings.SetModifyDirect(type == kVOKButtonModifyDirect ? TRUE : FALSE);
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(highlighted.GetAt(0)));
    // An edit that does not succeed is not reported as an error; it merely leaves the rows without
    // an update.
    if (block != nullptr && VOKDisplayForEdit(*block, &settings)) list->UpdateRows();
  }
  if (type == kVOKButtonModifyMultiple) {
    CVOKArrayPtrInfoBlock blocks;
    for (INT i = 0; i < highlighted.GetCount(); ++i) {
      auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(highlighted.GetAt(i)));
      // All highlighted objects are checked before the edit opens, so one object that is no info
      // block fails the press with nothing edited.
      if (block == nullptr) return ErrorFail();
      blocks.AddPtr(block);
    }
    CVOKInfoBlock* source = list->GetSourceBlock();
    if (source != nullptr && source->DisplayForEditSeveral(&settings, blocks)) list->UpdateRows();
  }
  return TRUE;
}

// Reads the item's data as text and either runs it as a command line or has the dialog open it as
// a file, depending on IsHalfOnDesktopWith.
BOOL CVOKDlgCtrlButton::RunData(CVOKDlgCtrlHost* dialog) {
  if (m_buttonItem == nullptr || m_buttonItem->GetData().GetPtr() == nullptr) return ErrorFail();
  CVOKString text;
  // The data is fetched by a lookup on the item itself, which delivers it as text whatever kind of
  // object the data is.
  if (!VOKGetValueByLookup(m_buttonItem, CVOKLookup(CString(u"Data")), &text, FALSE)) {
    return ErrorFailFrom(m_buttonItem);
  }
  if (text.GetCString().IsEmpty()) return ErrorFail();
  if (!m_buttonItem->IsHalfOnDesktopWith()) {
    // The command line is the window's own declared data, not user input.
    CVOKFileSystem fileSystem;
    if (!fileSystem.RunCommandLine(text.GetCString(), nullptr)) return ErrorFailFrom(&fileSystem);
    return TRUE;
  }
  if (dialog == nullptr) return ErrorFail();
  return dialog->OpenFileBeside(text.GetCString());
}

// Adds a sub-block and shows it in the list. With no lookup source the parent is the list's source
// block, unless that holds a lookup's sub-blocks; in the remaining cases it is the button's own
// source block.
BOOL CVOKDlgCtrlButton::AddObject(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* list = GetListTarget(dialog);
  if (m_buttonItem == nullptr || list == nullptr) return ErrorFail();
  CVOKInfoBlock* parent = nullptr;
  if (m_buttonItem->GetLookupSource().IsEmpty()) {
    parent = list->GetSourceBlock();
    // A list without a source block ends the press as a success; the button's own source block is
    // not tried instead.
    if (parent == nullptr) return TRUE;
    // The list of a lookup's sub-blocks holds no sub-blocks of its own.
    if (parent->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) parent = nullptr;
  }
  if (parent == nullptr) parent = GetSourceBlock();
  if (parent == nullptr) return ErrorFail();
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings, dialog);
  CVOKPtrObject made;
  if (!parent->AddDynamicSubBlock(&settings, made)) return ErrorFailFrom(parent);
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.GetTyped());
  // With class mode 2 the new block must also be saved. If saving fails, the error is taken over
  // from the block before the block is removed from its parent, while the pointer is still sure to
  // be good.
  if (block != nullptr && parent->GetSubBlockClassMode() == 2 && !block->SaveConfig(FALSE)) {
    ErrorFailFrom(block);
    parent->RemoveSubBlock(block);
    return FALSE;
  }
  // For an item with list reset, OnPress refreshes the whole list after this method, so a row
  // added here would be wasted work.
  if (made.GetTyped() != nullptr && !m_buttonItem->IsListReset()) {
    CVOKArrayPtr rows;
    rows.AddPtr(made.GetTyped());
    list->AddRows(rows);
  }
  return TRUE;
}

namespace {

// The one highlighted info block of the list; null when none or several
// are highlighted.
CVOKInfoBlock* SingleHighlighted(CVOKDlgCtrl* list) {
  CVOKArrayPtr highlighted;
  list->GetHighlightedObjects(highlighted);
  // A single highlighted object that is no info block gives null too, so callers treat it like an
  // empty selection.
  if (highlighted.GetCount() != 1) return nullptr;
  return DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(highlighted.GetAt(0)));
}

}  // namespace

BOOL CVOKDlgCtrlButton::OpenHighlighted(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* list = GetListTarget(dialog);
  if (dialog == nullptr || m_buttonItem == nullptr || list == nullptr) return ErrorFail();
  CVOKInfoBlock* block = SingleHighlighted(list);
  if (block == nullptr) return TRUE;
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings, dialog);
  // The row is updated only after the window was created; a failure to create it still returns
  // TRUE.
  if (block->CreateWindowObject(&settings)) list->UpdateObjectRow(block);
  return TRUE;
}

BOOL CVOKDlgCtrlButton::CopyHighlighted(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* list = GetListTarget(dialog);
  // A missing list makes source null as well, so the one test below covers both.
  CVOKInfoBlock* source = list != nullptr ? list->GetSourceBlock() : nullptr;
  if (dialog == nullptr || m_buttonItem == nullptr || source == nullptr) return ErrorFail();
  CVOKInfoBlock* block = SingleHighlighted(list);
  if (block == nullptr) return TRUE;
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings, dialog);
  CVOKPtrObject copy;
  if (!source->DisplayCopyOfSubBlock(&settings, block, copy)) return FALSE;
  auto* made = DYNAMIC_DOWNCAST(CVOKInfoBlock, copy.GetTyped());
  // A copy that succeeds without yielding an info block adds no row and is no error.
  if (made == nullptr) return TRUE;
  CVOKString name;
  made->ReadNamedValue(u"DisplayName", &name);
  list->InsertRow(made, name.GetCString(), -1);
  return TRUE;
}

// Removes the selected entries from the list and from what lies behind it. For a plain list box
// that is the dialog's values, read back from the window; for other controls it is the source
// block.
BOOL CVOKDlgCtrlButton::DeleteSelected(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* target = GetListTarget(dialog);
  if (target == nullptr) return TRUE;
  HWND window = target->GetCtrlWnd();
  if (IsWindowOfClass(window, u"ListBox")) {
    // Last first, so the indexes still to delete stay valid.
    const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
    for (LRESULT i = count - 1; i >= 0; --i) {
      // LB_GETSEL gives a positive number for a selected line, 0 for an unselected one and LB_ERR,
      // which is negative, on failure, so the comparison with 0 also leaves failed lines alone.
      if (SendMessageW(window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
        SendMessageW(window, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
      }
    }
    // Saves the remaining lines into the values behind the controls. The dialog cannot be null
    // here, because GetListTarget finds no target without one.
    dialog->UpdateData(TRUE);
    return TRUE;
  }
  CVOKArrayPtr selected;
  if (!target->GetSelectedObjects(selected)) return TRUE;
  // The rows go first, so no row is left pointing at an object that has already been taken out of
  // the source block.
  target->RemoveObjects(selected);
  CVOKInfoBlock* source = target->GetSourceBlock();
  if (source == nullptr || selected.GetCount() == 0) return TRUE;
  // A source of this kind drops the objects through its own method; any other source loses them as
  // sub-blocks.
  if (source->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
    static_cast<CVOKInfoBlocksAssociated*>(source)->RemoveAssociatedArray(selected);
  } else {
    VOKRemoveSubBlocks(*source, selected);
  }
  return TRUE;
}

// Asks first, then deletes the config files of the selected blocks, and leaves rows and sub-blocks
// to DeleteSelected. Unlike there, an empty selection is an error here.
BOOL CVOKDlgCtrlButton::DeleteSelectedConfirmed(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* target = GetListTarget(dialog);
  CVOKArrayPtr chosen;
  if (target == nullptr || !target->GetSelectedObjects(chosen) || chosen.GetCount() == 0) return ErrorFail();
  // The item's data must be a number: the ID of the resource text that holds the question.
  // m_buttonItem needs no test, since a target was found through it.
  auto* number = DYNAMIC_DOWNCAST(mDWORD, static_cast<CVOKObject*>(m_buttonItem->GetData().GetPtr()));
  if (number == nullptr) return ErrorFail();
  CVOKString text;
  text.LoadResourceText(number->GetValue(), GetSourceBlock(), FALSE);
  if (text.GetCString().IsEmpty()) return ErrorFailEmpty();
  HWND owner = dialog != nullptr ? dialog->GetDialogHwnd() : nullptr;
  // Any answer other than Yes ends the press as a success with nothing deleted.
  if (MessageBoxW(owner, text.GetCString().GetString(), u"", 0x34) != IDYES) return TRUE;
  // An error leaves the loop before DeleteSelected runs, so all rows and blocks stay, while files
  // deleted in earlier rounds remain deleted.
  for (INT i = 0; i < chosen.GetCount(); ++i) {
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(chosen.GetAt(i)));
    if (block == nullptr) return ErrorFail();
    if (!VOKDeleteConfigFile(*block, CString())) return ErrorFailFrom(block);
  }
  // Reads the selection from the list again, so the selection must not change between the question
  // and this call.
  return DeleteSelected(dialog);
}

namespace {

// The list's selected objects move one place in the source block's order
// (lists of sub-blocks only), then in the list.
BOOL MoveSelected(CVOKDlgCtrl* list, bool up) {
  if (list == nullptr) return TRUE;
  CVOKInfoBlock* source = list->GetSourceBlock();
  const DWORD listType = list->GetItem() != nullptr ? list->GetItem()->GetType() : 0;
  // With any other list type the rows alone move and the source block keeps its order. A list
  // without an item counts as type 0 and so does move its blocks.
  if (source != nullptr && (listType == 0 || listType == 4)) {
    CVOKArrayPtr selected;
    if (list->GetSelectedObjects(selected) && selected.GetCount() > 0) {
      if (up) {
        source->MoveSubBlocks(selected);
      } else {
        source->MoveSubBlocksDown(selected);
      }
    }
  }
  // The "|| TRUE" still runs the move but drops its result, so a move the list refuses also counts
  // as success.
  return up ? list->MoveSelectedUp() || TRUE : list->MoveSelectedDown() || TRUE;
}

}  // namespace

BOOL CVOKDlgCtrlButton::MoveUp(CVOKDlgCtrlHost* dialog) { return MoveSelected(GetListTarget(dialog), true); }
BOOL CVOKDlgCtrlButton::MoveDown(CVOKDlgCtrlHost* dialog) { return MoveSelected(GetListTarget(dialog), false); }

BOOL CVOKDlgCtrlButton::EditSourceWithSettings(CVOKDlgCtrlHost* dialog) {
  CVOKInfoBlock* source = GetSourceBlock();
  if (source == nullptr || m_buttonItem == nullptr) return TRUE;
  CZZVOKInfoBlockDisplaySettings settings;
  PrepareSettings(settings, dialog);
  // Nothing opens unless the settings name a window class. The list is refreshed after a
  // successful edit; one that fails is not reported.
  if (settings.GetWindowClassID() != 0 && VOKDisplayForEdit(*source, &settings)) {
    if (CVOKDlgCtrl* list = GetListTarget(dialog)) list->Refresh();
  }
  return TRUE;
}

// The three reserved presses only report success; OnPress still does the list refresh, the change
// rules and the notice to the window after them.
BOOL CVOKDlgCtrlButton::ReservedPress1(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ReservedPress2(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }
BOOL CVOKDlgCtrlButton::ReservedPress3(CVOKDlgCtrlHost* /*dialog*/) { return TRUE; }

BOOL CVOKDlgCtrlButton::TransferSelected(CVOKDlgCtrlHost* dialog) { return TransferObjects(dialog, FALSE); }
BOOL CVOKDlgCtrlButton::TransferAll(CVOKDlgCtrlHost* dialog) { return TransferObjects(dialog, TRUE); }

// Moves entries from the control named by IDTransfersFrom to the one named by IDList, either all
// or just the selected ones. If either control is missing, the press does nothing and succeeds.
BOOL CVOKDlgCtrlButton::TransferObjects(CVOKDlgCtrlHost* dialog, BOOL all) {
  if (dialog == nullptr || m_buttonItem == nullptr) return TRUE;
  CVOKDlgCtrl* source = dialog->FindCtrl(m_buttonItem->GetIDTransfersFrom());
  CVOKDlgCtrl* destination = dialog->FindCtrl(m_buttonItem->GetIDList());
  if (source == nullptr || destination == nullptr) return TRUE;
  HWND sourceWindow = source->GetCtrlWnd();
  // An edit control has no selected objects: its whole text is taken as one new list box line.
  // Transferring all skips this branch.
  if (!all && IsWindowOfClass(sourceWindow, kEditClassName)) {
    const int length = GetWindowTextLengthW(sourceWindow);
    // One character more than the text length, because the count given to GetWindowTextW includes
    // the closing null.
    std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(sourceWindow, buffer.data(), length + 1);
    const CString text(buffer.c_str());
    // The text has been copied by now, so the edit control can be emptied for the next entry.
    SetWindowTextW(sourceWindow, u"");
    if (text.IsEmpty()) return TRUE;
    HWND destinationWindow = destination->GetCtrlWnd();
    if (IsWindowOfClass(destinationWindow, u"ListBox")) {
      SendMessageW(destinationWindow, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
      dialog->UpdateData(TRUE);
    }
    return TRUE;
  }
  CVOKArrayPtr objects;
  if (!(all ? source->GetAllObjects(objects) : source->GetSelectedObjects(objects))) return TRUE;
  source->RemoveObjects(objects);
  // Saves once with the objects gone from the source control, before the destination gets them, so
  // the first save sees them in neither control; the second save below picks them up from the
  // destination.
  dialog->UpdateData(TRUE);
  if (objects.GetCount() > 0 && IsWindowOfClass(destination->GetCtrlWnd(), u"SysListView32")) {
    destination->AddRows(objects);
    dialog->UpdateData(TRUE);
  }
  return TRUE;
}

// The item's data gives the path in one of two forms: a number is the ID of a resource text that
// contains the path, a string is the path itself. Data of another kind, or none, is an error.
BOOL CVOKDlgCtrlButton::OpenHtmlFile(CVOKDlgCtrlHost* /*dialog*/) {
  if (m_buttonItem == nullptr) return ErrorFail();
  auto* data = static_cast<CVOKObject*>(m_buttonItem->GetData().GetPtr());
  CString path;
  if (auto* number = DYNAMIC_DOWNCAST(mDWORD, data)) {
    CVOKString text;
    text.LoadResourceText(number->GetValue(), this, FALSE);
    path = text.GetCString();
  } else if (auto* text = DYNAMIC_DOWNCAST(CVOKString, data)) {
    path = text->GetCString();
  } else {
    return ErrorFail();
  }
  CZIBVOKFile file;
  file.SetFullPath(path);
  CVOKFileSystem fileSystem;
  if (!fileSystem.FileOpenHTML(&file, nullptr)) return ErrorFailFrom(&fileSystem);
  return TRUE;
}

namespace {

// The value of the "Key: value" line of the key; FALSE when no line has it.
bool PreparedMailValue(const std::u16string& text, std::u16string_view key, CString& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line(text.data() + start, end - start);
    // Lines may end in "\r\n" or "\n"; without this step a value from a "\r\n" file would keep the
    // carriage return.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    // The key must start the line, match in case and be followed by a colon and a space. For key
    // "Subject" and line "Subject: Hello", 14 characters are at least 7 + 2, and the value starts
    // at 9: "Hello". "Subject: " alone is found with an empty value. The first matching line wins.
    if (line.size() >= key.size() + 2 && line.substr(0, key.size()) == key &&
        line.substr(key.size(), 2) == std::u16string_view(u": ")) {
      out = CString(std::u16string(line.substr(key.size() + 2)).c_str());
      return true;
    }
    // After the last line end equals the text size, so start passes it and the loop stops.
    start = end + 1;
  }
  return false;
}

}  // namespace

// Works in two stages: the item's data names a resource file with the header lines, and one of
// those lines names the file for the body, which is formatted with this control as its source. The
// result goes to the mail hook of the service layer.
BOOL CVOKDlgCtrlButton::SendPreparedMail(CVOKDlgCtrlHost* /*dialog*/) {
  if (m_buttonItem == nullptr) return ErrorFail();
  auto* name = DYNAMIC_DOWNCAST(CVOKString, static_cast<CVOKObject*>(m_buttonItem->GetData().GetPtr()));
  IVOKApplication* app = GetAppResources();
  if (name == nullptr || app == nullptr) return ErrorFail();
  CVOKString prepared;
  // When the call has already recorded an error on this control, that one is kept; a general error
  // is added only if there is none.
  if (!app->GetResourceFileText(name->GetCString(), prepared, this)) return GetErrorCount() > 0 ? FALSE : ErrorFail();
  const std::u16string text(prepared.GetCString().view());
  CString subject;
  CString toName;
  CString toAddress;
  CString bodyFile;
  // All four lines are required; the first one not found fails the press before the body is read.
  if (!PreparedMailValue(text, u"Subject", subject) || !PreparedMailValue(text, u"To Name", toName) ||
      !PreparedMailValue(text, u"To SMTP E-mail Address", toAddress) ||
      !PreparedMailValue(text, u"Body Resource File", bodyFile)) {
    return ErrorFailEmpty();
  }
  CVOKString body;
  if (!app->FormatResourceFile(bodyFile, this, body, this)) return GetErrorCount() > 0 ? FALSE : ErrorFail();
  const VOKServiceHooks& hooks = ServiceHooks();
  // The hook is a pointer that may be unset; the press then fails and nothing is sent.
  if (hooks.sendPreparedMail == nullptr) return ErrorFail();
  return hooks.sendPreparedMail(this, subject, body.GetCString(), toName, toAddress);
}

BOOL CVOKDlgCtrlButton::SelectAllRows(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* list = GetListTarget(dialog);
  // Here a missing list is an error, as it is for SelectNoRows, whereas DeleteSelected and the
  // moves accept it quietly.
  if (list == nullptr) return ErrorFail();
  list->SelectAll();
  return TRUE;
}

BOOL CVOKDlgCtrlButton::SelectNoRows(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* list = GetListTarget(dialog);
  if (list == nullptr) return ErrorFail();
  list->SelectNone();
  return TRUE;
}

namespace {

CString ListViewCell(HWND list, int row, int column) {
  // The size includes the closing null, so a cell longer than 1023 characters is cut off.
  std::u16string buffer(1024, u'\0');
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = buffer.data();
  item.cchTextMax = static_cast<int>(buffer.size());
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return CString(buffer.c_str());
}

// Counts by asking for columns 0, 1, 2 and so on until one does not exist: with three columns the
// query for index 3 fails and the count is 3.
int ListViewColumnCount(HWND list) {
  int count = 0;
  for (;; ++count) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    if (SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&column)) == 0) break;
  }
  return count;
}

}  // namespace

// Turns a list into text lines in one of three ways: list box lines, display texts for a list view
// without headers, or comma-separated cells for one with headers. FALSE means that the control is
// missing or of another window class.
BOOL CVOKDlgCtrlButton::CollectExportLines(CVOKDlgCtrl* control, CVOKArrayString& lines) {
  HWND window = control != nullptr ? control->GetCtrlWnd() : nullptr;
  if (IsWindowOfClass(window, kListBoxClassName)) {
    const bool ownerDrawn = (GetWindowLongW(window, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      if (ownerDrawn) {
        // In an owner-drawn box the item data is taken to be a CVOKObject pointer, so a box
        // exported this way must hold such a pointer or null for each line. Null gives an empty
        // line, which keeps the line count equal to the row count.
        auto* object = reinterpret_cast<CVOKObject*>(SendMessageW(window, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        CVOKString text;
        if (object != nullptr) object->GetDisplayText(text);
        lines.Add(text);
      } else {
        const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        // LB_GETTEXTLEN gives LB_ERR, a negative number, on failure; it is treated as length 0, so
        // the buffer still has room for the closing null.
        std::u16string buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
        SendMessageW(window, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
        lines.Add(CString(buffer.c_str()));
      }
    }
    return TRUE;
  }
  if (!IsWindowOfClass(window, u"SysListView32")) return FALSE;
  // Without headers a row is exported as its object's display text, with no separate cells and no
  // quoting.
  if ((GetWindowLongW(window, GWL_STYLE) & LVS_NOCOLUMNHEADER) != 0) {
    CVOKArrayPtr objects;
    control->GetAllObjects(objects);
    for (INT i = 0; i < objects.GetCount(); ++i) {
      CVOKString text;
      if (auto* object = static_cast<CVOKObject*>(objects.GetAt(i))) object->GetDisplayText(text);
      lines.Add(text);
    }
    return TRUE;
  }
  const int columns = ListViewColumnCount(window);
  const auto rows = static_cast<int>(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) {
    CString line;
    for (int column = 0; column < columns; ++column) {
      CString cell = ListViewCell(window, row, column);
      // Quotes keep a comma inside a cell apart from the separators: the cells A and B,C become
      // A,"B,C". Empty cells still get their separator, so the columns stay aligned.
      if (cell.Find(u',') >= 0) cell = CString(u"\"") + cell + CString(u"\"");
      if (column > 0) line += u',';
      line += cell;
    }
    lines.Add(line);
  }
  return TRUE;
}

BOOL CVOKDlgCtrlButton::ExportList(CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl* target = GetListTarget(dialog);
  if (target == nullptr) return ErrorFail();
  CZIBVOKFileText file;
  // The user chooses the file by editing this file block, before any line is collected.
  if (!VOKDisplayForEditWithParent(file, dialog != nullptr ? dialog->GetHostObject() : nullptr)) {
    return ErrorFailFrom(&file);
  }
  // An edit that succeeds but leaves no path counts as cancelled and is reported differently from
  // a failure.
  if (file.GetFullPath().GetCString().IsEmpty()) return ErrorFailCancelled();
  CVOKArrayString lines;
  if (!CollectExportLines(target, lines)) return ErrorFail();
  CVOKArrayString written;
  CVOKString version;
  // The first line of the written file is the application version, not a row; anything that reads
  // the file back must skip it.
  CVOKString(CString(u"<%Application.AppVersion%>")).ExpandTemplate(this, version, nullptr);
  written.Add(version);
  for (INT i = 0; i < lines.GetCount(); ++i) {
    CString line = lines.GetAt(i).GetCString();
    // Takes out every "$$", so a row "a$$b" is written as "ab". The version line above is not
    // treated this way.
    line.Replace(u"$$", u"");
    written.Add(line);
  }
  CVOKFileSystem fileSystem;
  if (!fileSystem.WriteLinesToFile(&file, written, FALSE)) return ErrorFailFrom(&fileSystem);
  return TRUE;
}

BOOL CVOKDlgCtrlButton::RunCustom(CVOKDlgCtrlHost* dialog) {
  CVOKArrayPtr chosen;
  // A list ID of 0 means no list is involved, and the window then gets an empty array; a named
  // list that cannot be found is an error.
  if (m_buttonItem != nullptr && m_buttonItem->GetIDList() != 0) {
    CVOKDlgCtrl* list = GetListTarget(dialog);
    if (list == nullptr) return ErrorFail();
    list->GetSelectedObjects(chosen);
  }
  CVOKWindow* window = GetWindow();
  if (window == nullptr || dialog == nullptr) return TRUE;
  // The array is local to this call, so the window must not keep the pointer it receives.
  if (!window->OnItemCommand(dialog->GetHostObject(), m_buttonItem, &chosen)) return ErrorFailFrom(window);
  return TRUE;
}

BOOL CVOKDlgCtrlButton::StopProcess(CVOKDlgCtrlHost* /*dialog*/) {
  // A source that is not a process is passed over and the press succeeds; pausing and continuing
  // treat it the same way.
  if (auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSourceBlock())) process->SetStopRequest();
  return TRUE;
}

BOOL CVOKDlgCtrlButton::PauseProcess(CVOKDlgCtrlHost* /*dialog*/) {
  if (auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSourceBlock())) process->RequestPause(FALSE);
  return TRUE;
}

BOOL CVOKDlgCtrlButton::ContinueProcess(CVOKDlgCtrlHost* /*dialog*/) {
  if (auto* process = DYNAMIC_DOWNCAST(CVOKProcess, GetSourceBlock())) process->ClearPauseRequest();
  return TRUE;
}

// --- Check boxes ----------------------------------------------------------------------------

CVOKDlgCtrlCheckBox::CVOKDlgCtrlCheckBox() { SetTransparent(TRUE); }

BOOL CVOKDlgCtrlCheckBox::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  // Only the direction from value to window is handled here; when saving, SaveValue does the work.
  // A null exchange counts as loading.
  if (control == nullptr || (exchange != nullptr && exchange->saving)) return TRUE;
  BOOL checked = FALSE;
  CVOKObject* value = GetSourceValue();
  // A flag is shown as it is and a number as checked when it is not 0; any other kind of value, or
  // none, shows as unchecked.
  if (auto* flag = DYNAMIC_DOWNCAST(mBOOL, value)) {
    checked = flag->GetValue() ? TRUE : FALSE;
  } else if (auto* number = DYNAMIC_DOWNCAST(mDWORD, value)) {
    checked = number->GetValue() != 0 ? TRUE : FALSE;
  }
  SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CVOKDlgCtrlCheckBox::SaveValue(VOKDataExchange* /*exchange*/, HWND control) {
  if (control == nullptr) return TRUE;
  const BOOL checked = IsChecked(control);
  CVOKObject* value = GetSourceValue();
  if (auto* flag = DYNAMIC_DOWNCAST(mBOOL, value)) {
    flag->SetValue(checked);
  } else if (auto* number = DYNAMIC_DOWNCAST(mDWORD, value)) {
    if (!checked) {
      number->SetValue(0);
    } else if (GetItem() != nullptr && GetItem()->GetSelectionIndex() != 0) {
      // A checked box writes its item's selection index into the number and an unchecked one
      // writes 0: with index 3 the number becomes 3 or 0. Index -1 is stored as 1, since the cast
      // would make it 4294967295. With index 0 a checked box leaves the number alone.
      const INT index = GetItem()->GetSelectionIndex();
      number->SetValue(index == -1 ? 1 : static_cast<DWORD>(index));
    }
  }
  return TRUE;
}

void CVOKDlgCtrlCheckBox::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

BOOL CVOKDlgCtrlCheckBox::IsValueSet(CZZVOKWindowDependsOn* /*record*/) {
  // Looks at the stored value, not at the window, so a box just clicked counts after the value was
  // saved. A numeric source gives FALSE here, even though it can show as checked.
  auto* flag = DYNAMIC_DOWNCAST(mBOOL, GetSourceValue());
  return flag != nullptr && flag->GetValue() ? TRUE : FALSE;
}

// --- Frames ---------------------------------------------------------------------------------

void CVOKDlgCtrlFrame::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

// --- Radio buttons --------------------------------------------------------------------------

CVOKDlgCtrlRadio::CVOKDlgCtrlRadio() { SetTransparent(TRUE); }

BOOL CVOKDlgCtrlRadio::DoDataExchange(VOKDataExchange* exchange, HWND control) {
  CVOKDlgCtrl::DoDataExchange(exchange, control);
  if (control == nullptr || (exchange != nullptr && exchange->saving)) return TRUE;
  // For an item marked this way the value is neither shown nor, in SaveValue, written, so the
  // window keeps its own check state.
  if (GetItem() != nullptr && GetItem()->IsRadioOn()) return TRUE;
  DWORD number = 0;
  // The button is checked when the value equals its own selection index, so among buttons with
  // indexes 0, 1 and 2 that share the value 1, the second one is checked.
  const BOOL checked = GetItem() != nullptr && SourceNumber(GetSourceValue(), number) &&
                               number == static_cast<DWORD>(GetItem()->GetSelectionIndex())
                           ? TRUE
                           : FALSE;
  SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CVOKDlgCtrlRadio::SaveValue(VOKDataExchange* /*exchange*/, HWND control) {
  if (GetItem() != nullptr && GetItem()->IsRadioOn()) return TRUE;
  SetOn(IsChecked(control));
  return TRUE;
}

void CVOKDlgCtrlRadio::SetOn(BOOL checked) {
  // Only the checked button writes. Otherwise an unchecked button saved later would overwrite the
  // index that the checked one had stored in a shared value.
  if (!checked || GetItem() == nullptr) return;
  CVOKObject* value = GetSourceValue();
  const INT index = GetItem()->GetSelectionIndex();
  if (auto* number = DYNAMIC_DOWNCAST(mDWORD, value)) {
    number->SetValue(static_cast<DWORD>(index));
  } else if (auto* flag = DYNAMIC_DOWNCAST(mBOOL, value)) {
    // A flag can tell only two choices apart: index 0 stores FALSE and any other index TRUE.
    flag->SetValue(index != 0 ? TRUE : FALSE);
  }
}

BOOL CVOKDlgCtrlRadio::CreateInDialog(HWND control, CVOKDlgCtrlHost* dialog) {
  // A button that is already checked when the dialog is created acts as if pressed, so its change
  // rules apply from the start and not only after a click.
  if (IsChecked(control)) OnPress(dialog);
  return CVOKDlgCtrl::CreateInDialog(control, dialog);
}

void CVOKDlgCtrlRadio::AutoSizeFromLayout(HWND control, CVOKDlgCtrlHost* dialog) {
  CVOKDlgCtrl::AutoSizeFromLayout(control, dialog);
}

BOOL CVOKDlgCtrlRadio::IsValueSet(CZZVOKWindowDependsOn* /*record*/) {
  DWORD number = 0;
  // The same comparison as when loading, made on the stored value and not on the window's check
  // state.
  return GetItem() != nullptr && SourceNumber(GetSourceValue(), number) &&
                 number == static_cast<DWORD>(GetItem()->GetSelectionIndex())
             ? TRUE
             : FALSE;
}

BOOL CVOKDlgCtrlRadio::IsEnabledByConditions(CVOKDlgCtrlHost* dialog) {
  if (!CVOKDlgCtrlButton::IsEnabledByConditions(dialog)) return FALSE;
  // A radio button without a source value is disabled, as it would have nothing to show or write.
  return GetSourceValue() != nullptr ? TRUE : FALSE;
}

BOOL CVOKDlgCtrlRadio::OnPress(CVOKDlgCtrlHost* /*dialog*/) {
  // Replaces the push button's press completely: no validation, no command by type and no notice
  // to the window.
  ApplyChangeRules(-1);
  return TRUE;
}
