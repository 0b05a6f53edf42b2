#include "engine/exceptions.h"

VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockIsNew)
VOK_IMPLEMENT_EXCEPTION(CZEVOKScheduleTypeIsScheduled)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockIsNotNew)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockIsUserConfigured)
VOK_IMPLEMENT_EXCEPTION(CZEVOKUserConfiguredConditionsOrExceptionsEnabled)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockConfigFileIsExternal)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockSubBlocksHasAny)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockSubBlocksHasAnyDynamic)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockSubBlockExistsWithUniqueKey)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockInterfaceIsOpen)
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException)
// The kind-of condition is built with an empty class holder.
VOK_IMPLEMENT_EXCEPTION(CZEVOKInfoBlockIsKindOf)

IMPLEMENT_DYNCREATE(CZEVOKDataItemEquals, CVOKException)

CZEVOKDataItemEquals::CZEVOKDataItemEquals() : CZEVOKDataItemEquals(CVOKLookup(), CVOKPtrAutoDeleteObject()) {}

CZEVOKDataItemEquals::CZEVOKDataItemEquals(CVOKLookup lookup, CVOKPtrAutoDeleteObject value)
    : CVOKExceptionWithCondition(kClassID, lookup, value) {}

IMPLEMENT_DYNCREATE(CZEVOKDataItemEmpty, CVOKException)

CZEVOKDataItemEmpty::CZEVOKDataItemEmpty() : CZEVOKDataItemEmpty(CVOKLookup()) {}

CZEVOKDataItemEmpty::CZEVOKDataItemEmpty(CVOKLookup lookup)
    : CVOKExceptionWithCondition(kClassID, lookup, CZCVOKDataItemEmpty::kRegisteredClassID) {}
