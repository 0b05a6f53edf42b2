#include "system/framework_classes.h"

#include "infoblock/rules/input.h"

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
