// The exceptions family: each concrete exception carries one condition of a
// fixed class inside itself and answers its negation through
// CVOKException::Evaluate. The condition lives and dies with the exception;
// its data items are the exception's items too.
#pragma once

#include <utility>

#include "engine/info_block_conditions.h"
#include "engine/schedule.h"
#include "infoblock/rules/framework_conditions.h"
#include "infoblock/lookup/lookup_conditions.h"

// The exception part with the given class ID and the embedded condition,
// built with the arguments given, wrapped by SetCondition.
template <class C>
class CVOKExceptionWithCondition : public CVOKException {
 public:
  template <class... Args>
  explicit CVOKExceptionWithCondition(DWORD classId, Args&&... conditionArguments)
      : CVOKException(classId), m_embedded(std::forward<Args>(conditionArguments)...) {
    SetCondition(&m_embedded);
  }
  ~CVOKExceptionWithCondition() override { ReleaseCondition(); }

  C& GetEmbeddedCondition() { return m_embedded; }

 private:
  C m_embedded;
};

// Declares (and, in one source, implements) an exception whose constructor
// only embeds its condition.
#define VOK_IMPLEMENT_EXCEPTION(ExceptionClass)      \
  IMPLEMENT_DYNCREATE(ExceptionClass, CVOKException) \
  ExceptionClass::ExceptionClass() : CVOKExceptionWithCondition(kClassID) {}

#define VOK_DECLARE_EXCEPTION(ExceptionClass, ConditionClass, ClassID)       \
  class ExceptionClass : public CVOKExceptionWithCondition<ConditionClass> { \
    DECLARE_DYNCREATE(ExceptionClass)                                        \
                                                                             \
   public:                                                                   \
    static constexpr DWORD kClassID = ClassID;                               \
    ExceptionClass();                                                        \
  };

VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockIsNew, CZCVOKInfoBlockIsNew, 14000060)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockIsNotNew, CZCVOKInfoBlockIsNotNew, 14000062)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockIsUserConfigured, CZCVOKInfoBlockIsUserConfigured, 14000114)
VOK_DECLARE_EXCEPTION(CZEVOKUserConfiguredConditionsOrExceptionsEnabled,
                      CZCVOKUserConfiguredConditionsOrExceptionsEnabled, 14000084)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockConfigFileIsExternal, CZCVOKInfoBlockConfigFileIsExternal, 14000271)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockSubBlocksHasAny, CZCVOKInfoBlockSubBlocksHasAny, 14000096)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockSubBlocksHasAnyDynamic, CZCVOKInfoBlockSubBlocksHasAnyDynamic, 14000098)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockSubBlockExistsWithUniqueKey, CZCVOKInfoBlockSubBlockExistsWithUniqueKey, 14000100)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockInterfaceIsOpen, CZCVOKInfoBlockInterfaceIsOpen, 14000156)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException,
                      CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException, 14000186)
VOK_DECLARE_EXCEPTION(CZEVOKInfoBlockIsKindOf, CZCVOKInfoBlockIsKindOf, 14000082)
VOK_DECLARE_EXCEPTION(CZEVOKScheduleTypeIsScheduled, CZCVOKScheduleTypeIsScheduled, 14000214)

// Preset with a lookup and, when the holder holds one, a value.
class CZEVOKDataItemEquals : public CVOKExceptionWithCondition<CZCVOKDataItemEquals> {
  DECLARE_DYNCREATE(CZEVOKDataItemEquals)

 public:
  static constexpr DWORD kClassID = 14000039;
  CZEVOKDataItemEquals();
  CZEVOKDataItemEquals(CVOKLookup lookup, CVOKPtrAutoDeleteObject value);
};

// Preset with a lookup.
class CZEVOKDataItemEmpty : public CVOKExceptionWithCondition<CZCVOKDataItemEmpty> {
  DECLARE_DYNCREATE(CZEVOKDataItemEmpty)

 public:
  static constexpr DWORD kClassID = 14000184;
  CZEVOKDataItemEmpty();
  explicit CZEVOKDataItemEmpty(CVOKLookup lookup);
};

// An exception whose condition tests one part of a message (an attachment
// or a hyperlink). It also keeps "ApplyToEntireMessage" (saved, TRUE):
// whether the exception, holding for one part, is meant for the whole
// message or for that part alone. The rule that evaluates the exception
// reads it; the answer does not depend on it.
template <class C>
class CVOKMessagePartExceptionWithCondition : public CVOKExceptionWithCondition<C> {
 public:
  template <class... Args>
  explicit CVOKMessagePartExceptionWithCondition(DWORD classId, Args&&... conditionArguments)
      : CVOKExceptionWithCondition<C>(classId, std::forward<Args>(conditionArguments)...) {
    this->AddDataItem(&m_applyToEntireMessage, CVOKString(u"ApplyToEntireMessage"), CVOKInfoBlock::kItemSaved);
  }

  BOOL GetApplyToEntireMessage() const { return m_applyToEntireMessage.GetValue(); }
  void SetApplyToEntireMessage(BOOL entire) { m_applyToEntireMessage.SetValue(entire); }

 private:
  mBOOL m_applyToEntireMessage{TRUE};
};
