// The framework's windows that serve any info block: the window that offers
// the kinds of a new condition, the copy window that asks for the name of a
// copy, and the rename window.
//
// This file defines what block_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/engine/resources/.
#include "windows/engine/block_windows.h"

#include "core/containers/array_ptr.h"
#include "platform/ui/pickers.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWIBVOKConditionsAdd, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKCopy, CVOKWindow)
IMPLEMENT_DYNCREATE(CZWIBVOKRename, CVOKWindow)

// --- A new condition's kind --------------------------------------------------------------------

CZWIBVOKConditionsAdd::CZWIBVOKConditionsAdd(DWORD classId, const CRuntimeClass* edited, DWORD templateId,
                                             DWORD titleTextId)
    : CVOKWindow(classId, edited != nullptr ? edited : RUNTIME_CLASS(CVOKInfoBlock), templateId, titleTextId) {
  // The samples are the window's own and never written with it.
  AddSubBlock(&m_available, 0, CString(u"ConditionsAvailable"));
  SetItemTextResource(kHeadingLabel, kHeadingLabel);
  SetItemTextResource(kHintLabel, kHintLabel);
  CZZVOKWindowList list;
  list.SetType(4);
  list.SetSort(TRUE);
  list.SetCheckboxes(FALSE);
  list.SetIcons(FALSE);
  list.SetLookupSource(VOKOwnItem(u"ConditionsAvailable"));
  AddItemList(kKindList, list);
}

BOOL CZWIBVOKConditionsAdd::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CVOKArrayPtrRuntimeClass kinds;
  if (!block->ReadNamedValue(CString(u"SubBlocksDynamicAvailableClasses"), &kinds)) return ErrorFailFrom(block);
  for (INT i = 0; i < kinds.GetCount(); ++i) {
    const CRuntimeClass* kind = kinds.GetClassAt(i);
    if (kind == nullptr || m_available.FindSubBlockOfClass(kind, FALSE, FALSE) != nullptr) return ErrorFail();
    CVOKInfoBlock* sample = m_available.CreateSubBlock(kind, 0, CString(), -1);
    if (sample == nullptr) return ErrorFailFrom(&m_available);
    const mBOOL off(FALSE);
    if (!sample->SetDataItemValue(CString(u"Enabled"), &off)) return ErrorFailFrom(sample);
    sample->SetUserConfigured(TRUE);
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWIBVOKConditionsAdd::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  for (INT i = 0; i < m_available.GetSubBlockCount(); ++i) {
    CVOKInfoBlock* sample = m_available.GetSubBlockAt(i);
    if (sample != nullptr && sample->IsEnabled()) {
      m_chosen.Attach(sample->GetRuntimeClass());
      break;
    }
  }
  if (m_chosen.GetClass() == nullptr) return ErrorFail();
  SetInfoBlockClass(m_chosen.GetClass());
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- The name of a copy ------------------------------------------------------------------------

CZWIBVOKCopy::CZWIBVOKCopy(DWORD classId, DWORD titleTextId, DWORD firstNoteTextId, DWORD secondNoteTextId)
    : CVOKWindow(classId, RUNTIME_CLASS(CVOKInfoBlock), kTemplate, titleTextId) {
  AddDataItem(&m_displayNameCopy, u"DisplayNameCopy", 0);
  AddItem(kOriginalName, VOKEditedPath(u"DisplayName"), kVOKNoSelectionIndex);
  SetItemNoTransfer(kOriginalName);
  AddItem(kCopyName, VOKOwnItem(u"DisplayNameCopy"), kVOKNoSelectionIndex);
  // A copy needs a name.
  GetDependsOn().Add(IDOK, kCopyName, 1);
  if (firstNoteTextId != 0) SetItemTextResource(kFirstNote, firstNoteTextId);
  if (secondNoteTextId != 0) SetItemTextResource(kSecondNote, secondNoteTextId);
}

BOOL CZWIBVOKCopy::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CVOKString proposed;
  if (!proposed.LoadResourceText(kNameProposalText, block, TRUE) || proposed.GetCString().IsEmpty()) {
    proposed.Clear();
    if (!block->ReadNamedValue(CString(u"DisplayName"), &proposed)) return ErrorFail();
  }
  m_displayNameCopy = proposed.GetCString();
  return CVOKWindow::ReadListedConfigs(block, parent);
}

// --- Renaming ----------------------------------------------------------------------------------

CZWIBVOKRename::CZWIBVOKRename(DWORD classId, DWORD titleTextId)
    : CVOKWindow(classId, RUNTIME_CLASS(CVOKInfoBlock), kTemplate, titleTextId) {
  // The current name is shown and never written back; the name entered is.
  AddItem(kCurrentName, VOKEditedPath(u"DisplayName"), kVOKNoSelectionIndex);
  SetItemNoTransfer(kCurrentName);
  AddItem(kNewName, VOKEditedPath(u"DisplayName"), kVOKNoSelectionIndex);
  GetDependsOn().Add(IDOK, kNewName, 1);
}
