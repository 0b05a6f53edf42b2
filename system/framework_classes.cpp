#include "system/framework_classes.h"

#include "infoblock/input.h"

IMPLEMENT_DYNCREATE(CVOKConditionsMultipleObjects, CVOKCondition)

CVOKConditionsMultipleObjects::CVOKConditionsMultipleObjects(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_conditionsType, CVOKString(u"ConditionsType"), kItemNotSaved);
  AddDataItem(&m_objectsType, CVOKString(u"ObjectsType"), kItemNotSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemNotSaved);
  AddSubBlock(&m_conditions, 0);
  AddExcludedSubBlock(&m_conditions);
}

IMPLEMENT_DYNCREATE(CVOKExceptionsMultipleObjects, CVOKException)

CVOKExceptionsMultipleObjects::CVOKExceptionsMultipleObjects(DWORD classId) : CVOKException(classId) {
  AddDataItem(&m_exceptionsType, CVOKString(u"ExceptionsType"), kItemSaved);
  AddDataItem(&m_objectsType, CVOKString(u"ObjectsType"), kItemSaved);
  AddDataItem(&m_lookupObjects, CVOKString(u"LookupObjects"), kItemSaved);
  AddSubBlock(&m_exceptions, 0);
  AddExcludedSubBlock(&m_exceptions);
  SetEnabledDataItem(&m_enabled, kItemSaved);
}

IMPLEMENT_DYNCREATE(CZPVOKInfoBlockSubBlocks, CVOKProcess)

CZPVOKInfoBlockSubBlocks::CZPVOKInfoBlockSubBlocks(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

IMPLEMENT_DYNCREATE(CZPVOKObjectWithPolicies, CVOKProcess)

CZPVOKObjectWithPolicies::CZPVOKObjectWithPolicies(DWORD classId) : CVOKProcess(classId) {
  AddSubBlock(&m_policiesSelected, 1, CString(u"PoliciesSelected"));
}

IMPLEMENT_DYNCREATE(CZPVOKPolicy, CVOKProcess)

CZPVOKPolicy::CZPVOKPolicy(DWORD classId, DWORD displayNameTextId) : CVOKProcess(classId, displayNameTextId) {}
