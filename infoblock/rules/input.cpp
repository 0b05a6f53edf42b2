#include "infoblock/rules/input.h"

IMPLEMENT_DYNCREATE(CVOKInputInfo, CVOKObject)
IMPLEMENT_DYNCREATE(CZIBVOKSourceAndDestination, CVOKInfoBlock)

BOOL CVOKInputInfo::SetInputInfoClass(CVOKInputInfo* info, CVOKPtrRuntimeClass runtimeClass) {
  const CRuntimeClass* input = runtimeClass.GetClass();
  if (info == nullptr || input == nullptr) return FALSE;
  info->m_inputClass = input;
  return input->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKSourceAndDestination)) ? FALSE : TRUE;
}

BOOL CVOKInputInfo::SetInputInfoSourceAndDestination(CVOKInputInfo* info, CVOKPtrRuntimeClass sourceClass,
                                                     CVOKPtrRuntimeClass destinationClass) {
  if (info == nullptr || sourceClass.GetClass() == nullptr || destinationClass.GetClass() == nullptr) return FALSE;
  info->m_inputClass = RUNTIME_CLASS(CZIBVOKSourceAndDestination);
  info->m_sourceClass = sourceClass.GetClass();
  info->m_destinationClass = destinationClass.GetClass();
  return TRUE;
}

CZIBVOKSourceAndDestination::CZIBVOKSourceAndDestination() : CVOKInfoBlock(kClassID) {}
