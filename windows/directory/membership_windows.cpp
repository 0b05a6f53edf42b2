// The editor windows of the container and group conditions and exceptions: a
// list of the selected containers (groups) with the switch for their sub-
// containers (nested groups), whose Add button opens the directory tree.
//
// This file defines what membership_windows.h declares. The windows' controls
// are bound to data items of the block they edit (VOKEditedPath): OK writes
// what was typed into that block, whose configuration file keeps it once the
// block is saved; Cancel leaves the block as it was. The dialog templates of
// its windows are in the resource scripts of windows/directory/resources/.
#include "windows/directory/membership_windows.h"

#include <string>

#include "dialog/controls/button_ctrl.h"
#include "dialog/host/dlg_wnd.h"
#include "directory/conditions/ad_conditions.h"
#include "directory/lists/ad_associated.h"
#include "windows/directory/browse_windows.h"
#include "windows/edited_block.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWCVOKADObjectBelongsToADContainer, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKADObjectBelongsToADContainer, CZWCVOKADObjectBelongsToADContainer)
IMPLEMENT_DYNCREATE(CZWCVOKADObjectBelongsToADGroup, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWEVOKADObjectBelongsToADGroup, CZWCVOKADObjectBelongsToADGroup)

namespace {

constexpr VOKADSelectionEditor kContainers{
    u"ADContainersSelected", u"IncludeSubContainers", 15000763, 15000788, 15001309, 15001310};
constexpr VOKADSelectionEditor kGroups{
    u"ADGroupsSelected", u"IncludeNestedGroups", 15000757, 15000758, 15000784, 15000785};

// "Parent!Class=<the editor's class ID>.InfoBlock.<selection>": from the
// browse window, the editor above it, its edited block, its selection.
CVOKLookup SelectedFromBrowser(const CVOKWindow& editor, const char16_t* selected) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(editor.GetClassID()).c_str()) +
                     CString(u".InfoBlock.") + CString(selected));
  return lookup;
}

// Add: the browse window on a new list; on OK its records join the
// selection and the list control.
template <class Condition, class Browser, class List>
BOOL AddFromBrowser(CVOKWindow& editor, const VOKADSelectionEditor& definition, CVOKObject* dialog,
                    CZZVOKWindowItem* button, DWORD listControl) {
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr || button == nullptr) return editor.ErrorFail();
  if (button->GetID() != 23520) return TRUE;
  Browser browser;
  browser.SetParentLink(&editor);
  browser.SetExclusion(SelectedFromBrowser(editor, definition.selected));
  List picked;
  if (!browser.ShowWindowDialog(&picked, dialog)) return TRUE;
  Condition* condition = VOKEditedBlockOf<Condition>(editor);
  if (condition == nullptr) return editor.ErrorFail();
  CVOKArrayPtr added;
  if (!condition->GetSelected().AppendFrom(&picked, &added)) return editor.ErrorFailFrom(&condition->GetSelected());
  if (CVOKDlgCtrl* list = host->FindCtrl(listControl)) list->AddRows(added);
  return TRUE;
}

}  // namespace

// --- The shared frame ---------------------------------------------------------------------

void VOKADSelectionEditor::Declare(CVOKWindow& window, const VOKADSelectionEditor& editor) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(editor.selected));
  list.SetSort(TRUE);
  list.SetCheckboxes(FALSE);
  list.SetIcons(TRUE);
  window.AddItemList(18409, list);
  window.AddItem(23522, VOKEditedPath(editor.includeItem), kVOKNoSelectionIndex);
  window.AddItemButtonCustom(23520, 1007, 0);
  window.AddItemButton(23521, CVOKLookup(), 1003, 18409, 0, FALSE);
  window.GetDependsOn().Add(IDOK, 18409, 5);
  window.SetItemTextResource(23522, editor.includeText);
  window.SetItemTextResource(23507, editor.labelText);
  window.SetItemTextResource(23520, editor.addText);
  window.SetItemTextResource(23521, editor.removeText);
}

BOOL VOKADSelectionEditor::RunAddWhenEmpty(CVOKWindow& window, const VOKADSelectionEditor& editor, CVOKObject* dialog) {
  const CVOKLookup selected = VOKEditedPath(editor.selected);
  if (!window.IsLookupTargetEmpty(selected)) return TRUE;
  auto* host = DYNAMIC_DOWNCAST(CVOKDlgWnd, dialog);
  if (host == nullptr) return window.ErrorFail();
  if (auto* button = DYNAMIC_DOWNCAST(CVOKDlgCtrlButton, host->FindCtrl(23520))) button->OnPress(host);
  if (window.IsLookupTargetEmpty(selected)) host->EndDialog(IDCANCEL);
  return TRUE;
}

// --- Containers ------------------------------------------------------------------------------

CZWCVOKADObjectBelongsToADContainer::CZWCVOKADObjectBelongsToADContainer()
    : CZWCVOKADObjectBelongsToADContainer(kClassID, RUNTIME_CLASS(CZCVOKADObjectBelongsToADContainer), kTemplate,
                                          kTitleTextID) {}

CZWCVOKADObjectBelongsToADContainer::CZWCVOKADObjectBelongsToADContainer(DWORD classId, const CRuntimeClass* edited,
                                                                         DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  VOKADSelectionEditor::Declare(*this, kContainers);
}

BOOL CZWCVOKADObjectBelongsToADContainer::OnDialogReady(CVOKObject* dialog) {
  return VOKADSelectionEditor::RunAddWhenEmpty(*this, kContainers, dialog);
}

BOOL CZWCVOKADObjectBelongsToADContainer::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button,
                                                        CVOKArrayPtr* /*chosen*/) {
  return AddFromBrowser<CZCVOKADObjectBelongsToADContainer, CZWVOKADContainers, CZIBVOKADContainersAssociated>(
      *this, kContainers, dialog, button, kList);
}

CZWEVOKADObjectBelongsToADContainer::CZWEVOKADObjectBelongsToADContainer()
    : CZWCVOKADObjectBelongsToADContainer(kClassID, RUNTIME_CLASS(CZEVOKADUserBelongsToADContainer), kTemplate,
                                          kTitleTextID) {
  SetItemTextResource(kExceptionLabel, 15001386);
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}

// --- Groups ----------------------------------------------------------------------------------

CZWCVOKADObjectBelongsToADGroup::CZWCVOKADObjectBelongsToADGroup()
    : CZWCVOKADObjectBelongsToADGroup(kClassID, RUNTIME_CLASS(CZCVOKADObjectBelongsToADGroup), kTemplate,
                                      kTitleTextID) {}

CZWCVOKADObjectBelongsToADGroup::CZWCVOKADObjectBelongsToADGroup(DWORD classId, const CRuntimeClass* edited,
                                                                 DWORD templateId, DWORD titleTextId)
    : CVOKWindow(classId, edited, templateId, titleTextId) {
  VOKADSelectionEditor::Declare(*this, kGroups);
}

BOOL CZWCVOKADObjectBelongsToADGroup::OnDialogReady(CVOKObject* dialog) {
  return VOKADSelectionEditor::RunAddWhenEmpty(*this, kGroups, dialog);
}

BOOL CZWCVOKADObjectBelongsToADGroup::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button,
                                                    CVOKArrayPtr* /*chosen*/) {
  return AddFromBrowser<CZCVOKADObjectBelongsToADGroup, CZWVOKADGroups, CZIBVOKADGroupsAssociated>(
      *this, kGroups, dialog, button, kList);
}

CZWEVOKADObjectBelongsToADGroup::CZWEVOKADObjectBelongsToADGroup()
    : CZWCVOKADObjectBelongsToADGroup(kClassID, RUNTIME_CLASS(CZEVOKADUserBelongsToADGroup), kTemplate, kTitleTextID) {
  SetItemTextResource(kExceptionLabel, 15001387);
  SetLookup(VOKEditedPath(u"ExceptionCondition"));
}
