/*
 * Sets up four framework actions in their constructors: the class ID goes to CVOKAction, and the
 * input classes and named data items are registered after it. Data items are registered by member
 * address, which ties each name to the field that the action's getter reads.
 */
#include "infoblock/framework_actions.h"

#include "infoblock/action_process.h"
#include "infoblock/associated.h"
#include "infoblock/input.h"

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockReset, CVOKAction)

CZAVOKInfoBlockReset::CZAVOKInfoBlockReset(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  SetRedirectOption(1);
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockSubBlockCreate, CVOKAction)

CZAVOKInfoBlockSubBlockCreate::CZAVOKInfoBlockSubBlockCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
  AddDataItem(&m_createType, CVOKString(u"CreateType"), 0);
  AddDataItem(&m_result, CVOKString(u"Result"), 0);
  SetRedirectOption(1);
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockSubBlocksOrderSortByIndex, CVOKAction)

CZAVOKInfoBlockSubBlocksOrderSortByIndex::CZAVOKInfoBlockSubBlocksOrderSortByIndex(DWORD classId)
    : CVOKAction(classId) {
  // The member starts as TRUE, so GetMinimumFirst answers TRUE until something else is stored in
  // it.
  AddDataItem(&m_minimumFirst, CVOKString(u"MinimumFirst"), 1);
}

IMPLEMENT_DYNCREATE(CZAVOKObjectsCollect, CVOKAction)

CZAVOKObjectsCollect::CZAVOKObjectsCollect(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKProcess),
                                                  RUNTIME_CLASS(CVOKInfoBlocksAssociated));
}
