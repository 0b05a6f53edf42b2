// Brings the display names of directory objects and directory records in a
// block up to date with the directory's "displayName". Each object is reached
// by its GUID, else its DN, read through a bind made for the step and closed
// again; a name changes only when the directory answers a different text, and
// the caller learns whether anything changed.
#include "directory/actions/display_names_refresh.h"

#include "directory/lists/ad_associated.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/block_values.h"

// Execute walks a block one level deep and hands the block, each data-item value and each record
// of an associated list to RefreshObjectDisplayName. That step copies the target's identity into
// the scratch object m_object, opens it, reads the attribute into m_prop and compares the answer
// with the stored name. All steps share these member blocks, so they must run one after another,
// each clearing what the last one left. The two derived classes at the end inherit this work
// unchanged.
IMPLEMENT_DYNCREATE(CZAVOKInfoBlockDisplayNamesRefresh, CVOKAction)

CZAVOKInfoBlockDisplayNamesRefresh::CZAVOKInfoBlockDisplayNamesRefresh(DWORD classId)
    : CVOKAction(classId),
      m_object(CZIBVOKADObject::kClassID),
      m_open(CZAVOKADObjectOpen::kClassID),
      m_read(CZAVOKADObjectPropRead::kClassID),
      m_prop(CZIBVOKADProp::kClassID) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  // The helper blocks are members of this action, so their records are marked as not saved with
  // it: they hold only working state.
  for (CVOKInfoBlock* member : {static_cast<CVOKInfoBlock*>(&m_object), static_cast<CVOKInfoBlock*>(&m_open),
                                static_cast<CVOKInfoBlock*>(&m_read), static_cast<CVOKInfoBlock*>(&m_prop)}) {
    AddSubBlock(member, 0);
    if (CZZVOKInfoBlockSubBlockInfo* record = FindSubBlockInfo(member)) record->SetSavedWithParent(FALSE);
  }
}

CZAVOKInfoBlockDisplayNamesRefresh::~CZAVOKInfoBlockDisplayNamesRefresh() = default;

// Fails only when the input is no block. The result of each refresh is ignored, so one unreachable
// object does not stop the rest, and TRUE does not mean that every name was read.
BOOL CZAVOKInfoBlockDisplayNamesRefresh::Execute(CVOKObject* object) {
  // Reset before the input check, so a failed run does not report the change of an earlier one.
  m_changed.SetValue(FALSE);
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (block == nullptr) return ErrorFail();
  BOOL changed = FALSE;
  RefreshObjectDisplayName(block, &changed);
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    CZZVOKInfoBlockDataItemInfo* item = block->GetDataItemInfoAt(i);
    CVOKObject* value = item != nullptr ? item->GetValueObject() : nullptr;
    // A data item may hold the block itself, which was already refreshed above.
    if (value == nullptr || value == block) continue;
    RefreshObjectDisplayName(value, &changed);
    // Records come either inside a list block or as a bare record array; any other value leaves
    // the pointer null and the loop below is skipped.
    auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, value);
    CVOKArrayInfoBlockAssociated* records = list != nullptr ? &list->GetRecords() : nullptr;
    if (records == nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKArrayInfoBlockAssociated))) {
      records = static_cast<CVOKArrayInfoBlockAssociated*>(value);
    }
    for (INT r = 0; records != nullptr && r < records->GetCount(); ++r) {
      RefreshObjectDisplayName(records->GetAt(r), &changed);
    }
  }
  m_changed.SetValue(changed);
  return TRUE;
}

// Returns whether the attribute was read, not whether the name changed. The changed flag is only
// ever set to TRUE, so the caller starts it at FALSE and can pass it through many calls: with
// three objects of which only the second differs, it ends TRUE.
BOOL CZAVOKInfoBlockDisplayNamesRefresh::RefreshObjectDisplayName(CVOKObject* object, BOOL* changed) {
  CZIBVOKADObject* directoryObject = ADObjectFrom(object);
  auto* record = directoryObject == nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociated, object) : nullptr;
  if (directoryObject == nullptr && record == nullptr) return FALSE;
  // Closes any earlier bind and empties both GUID and DN, so that nothing of the previous target's
  // identity is carried into this one.
  VOKInterfaceClose(m_object, FALSE);
  m_object.GetObjectGUID().Clear();
  m_object.SetDN(CString());
  CVOKString* name = nullptr;
  if (directoryObject != nullptr) {
    if (directoryObject->GetDN().GetLength() == 0 && directoryObject->GetObjectGUID().IsEmpty()) return FALSE;
    m_object.SetDN(directoryObject->GetDN().GetCString());
    m_object.GetObjectGUID().Copy(directoryObject->GetObjectGUID());
    name = &directoryObject->GetDisplayNameItem();
  } else {
    // The record's identity reaches the object it stands for by its GUID,
    // else its DN.
    if (record->m_guid.IsEmpty() && record->m_dn.GetLength() == 0) return FALSE;
    m_object.SetDN(record->m_dn.GetCString());
    m_object.GetObjectGUID().Copy(record->m_guid);
    name = &record->m_displayName;
  }
  if (!m_open.Run(&m_object, FALSE)) return FALSE;
  m_prop.SetLDAPName(m_attribute.GetCString());
  // Emptied before the read, so the previous object's answer cannot be taken for this one's.
  m_prop.ClearValue();
  const BOOL read = m_read.RunWithSourceAndDestination(&m_object, &m_prop);
  if (read) {
    const CVOKObject* value = m_prop.GetValue();
    // A missing or non-text value leaves the name alone, though the step still returns TRUE.
    if (value != nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      const CString& text = static_cast<const CVOKString*>(value)->GetCString();
      // The comparison is case-sensitive: "Sales" against "sales" counts as a change.
      if (text.Compare(name->GetCString()) != 0) {
        *name = text;
        if (changed != nullptr) *changed = TRUE;
      }
    }
  }
  m_prop.ClearValue();
  VOKInterfaceClose(m_object, FALSE);
  return read;
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockConfigDisplayNamesRefresh, CZAVOKInfoBlockDisplayNamesRefresh)

CZAVOKInfoBlockConfigDisplayNamesRefresh::CZAVOKInfoBlockConfigDisplayNamesRefresh(DWORD classId)
    : CZAVOKInfoBlockDisplayNamesRefresh(classId) {
  // Sets the same input class as the base constructor, which has already run.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockConfigsDisplayNamesRefresh, CZAVOKInfoBlockConfigDisplayNamesRefresh)

CZAVOKInfoBlockConfigsDisplayNamesRefresh::CZAVOKInfoBlockConfigsDisplayNamesRefresh(DWORD classId)
    : CZAVOKInfoBlockConfigDisplayNamesRefresh(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}
