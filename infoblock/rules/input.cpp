// Input declarations of conditions and actions: the class of the object one
// works on, or a source class and a destination class when it works from one
// block to another (the input is then a source-and-destination block). A
// declaration that names no input class accepts any object.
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
