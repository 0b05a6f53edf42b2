// External configuration files: the external-assignment list of a server.
#include "config/xml/external_config.h"

#include "core/containers/infoblock_lock.h"

IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsExternalSettings, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKExternalAssignmentRecord, CVOKInfoBlockAssociated)

CZIBVOKAssignmentsExternalSettings::CZIBVOKAssignmentsExternalSettings(DWORD classId) : CVOKInfoBlock(classId) {
  m_assignments.SetClasses(RUNTIME_CLASS(CVOKInfoBlock), RUNTIME_CLASS(CZIBVOKExternalAssignmentRecord));
  m_assignments.SetName(u"ExternalAssignments");
  AddSubBlock(&m_assignments, 1, u"ExternalAssignments");
}

CZIBVOKAssignmentsExternalSettings::~CZIBVOKAssignmentsExternalSettings() { RemoveSubBlock(&m_assignments); }

BOOL CZIBVOKAssignmentsExternalSettings::Prepare(CVOKInfoBlock* assignment, CVOKInfoBlockAssociated*& record,
                                                 BOOL& usable) {
  record = nullptr;
  usable = FALSE;
  if (assignment == nullptr) return ErrorFail();
  // The list must be what the file says before it changes: the read really
  // happens, although this thread holds the block's lock.
  if (!ConfigReadIfNeeded(CString(), FALSE)) return ErrorPropagate();
  const CVOKObject* path = assignment->GetDataItem(u"ExternalConfigFileRelativePath");
  const CVOKObject* key = assignment->GetUniqueKey();
  if (path == nullptr || !path->IsKindOf(RUNTIME_CLASS(CVOKString)) || key == nullptr || key->IsEmpty()) return TRUE;
  usable = TRUE;
  m_assignments.FindAssociated(key, TRUE, static_cast<const CVOKString*>(path)->GetCString(), record);
  return TRUE;
}

BOOL CZIBVOKAssignmentsExternalSettings::SaveOrReset() {
  if (SaveConfig(FALSE)) return TRUE;
  // The list is what the file says again; the save's errors stay.
  CVOKErrors errors;
  errors.CopyErrorsFrom(this);
  Reset();
  ClearErrors();
  CopyErrorsFrom(&errors);
  return FALSE;
}

BOOL CZIBVOKAssignmentsExternalSettings::EnableExternalAssignment(CVOKInfoBlock* assignment) {
  CVOKInfoBlockLock lock(GetBusyFlag());
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  if (!Prepare(assignment, record, usable) || !usable) return FALSE;
  if (record != nullptr) return TRUE;
  if (m_assignments.AddAssociated(assignment) == nullptr) return ErrorFail();
  return SaveOrReset();
}

BOOL CZIBVOKAssignmentsExternalSettings::DisableExternalAssignment(CVOKInfoBlock* assignment) {
  CVOKInfoBlockLock lock(GetBusyFlag());
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  if (!Prepare(assignment, record, usable) || !usable) return FALSE;
  if (record == nullptr) return TRUE;
  if (!m_assignments.RemoveAssociated(record)) return ErrorFail();
  return SaveOrReset();
}

BOOL CZIBVOKAssignmentsExternalSettings::IsExternalAssignmentEnabled(CVOKInfoBlock* assignment) {
  CVOKInfoBlockAssociated* record = nullptr;
  BOOL usable = FALSE;
  return Prepare(assignment, record, usable) && usable && record != nullptr ? TRUE : FALSE;
}
