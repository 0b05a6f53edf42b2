// The exceptions family: each concrete exception holds one condition of a fixed
// class inside itself and answers its negation. The condition lives and dies
// with the exception, and its data items are saved as the exception's own, so
// an exception's stored form is its condition's.
#include "engine/exceptions.h"

IMPLEMENT_DYNCREATE(CZEVOKInfoBlockIsNew, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKScheduleTypeIsScheduled, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockIsNotNew, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockIsUserConfigured, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKUserConfiguredConditionsOrExceptionsEnabled, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockConfigFileIsExternal, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockSubBlocksHasAny, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockSubBlocksHasAnyDynamic, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockSubBlockExistsWithUniqueKey, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockInterfaceIsOpen, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException, CVOKException)
// The kind-of condition is built with an empty class holder.
IMPLEMENT_DYNCREATE(CZEVOKInfoBlockIsKindOf, CVOKException)

IMPLEMENT_DYNCREATE(CZEVOKDataItemEquals, CVOKException)

CZEVOKDataItemEquals::CZEVOKDataItemEquals() : CZEVOKDataItemEquals(CVOKLookup(), CVOKPtrAutoDeleteObject()) {}

CZEVOKDataItemEquals::CZEVOKDataItemEquals(CVOKLookup lookup, CVOKPtrAutoDeleteObject value)
    : CVOKExceptionWithCondition(kClassID, lookup, value) {}

IMPLEMENT_DYNCREATE(CZEVOKDataItemEmpty, CVOKException)

CZEVOKDataItemEmpty::CZEVOKDataItemEmpty() : CZEVOKDataItemEmpty(CVOKLookup()) {}

CZEVOKDataItemEmpty::CZEVOKDataItemEmpty(CVOKLookup lookup)
    : CVOKExceptionWithCondition(kClassID, lookup, CZCVOKDataItemEmpty::kRegisteredClassID) {}
