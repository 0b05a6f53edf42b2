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

// The exception twin of a condition: an exception that embeds a condition of
// class C under the class ID. Part is the exception base that embeds it
// (CVOKExceptionWithCondition, or one that adds items of its own). Each
// twin derives from it under its own name, with its own run-time class
// record:
//
//   class CZEVOKFileExists : public CVOKExceptionTwin<CZCVOKFileExists, 14000106> {
//     DECLARE_DYNCREATE(CZEVOKFileExists)
//   };
//   IMPLEMENT_DYNCREATE(CZEVOKFileExists, CVOKException)  // in its source
template <class C, DWORD ClassID, template <class> class Part = CVOKExceptionWithCondition>
class CVOKExceptionTwin : public Part<C> {
 public:
  static constexpr DWORD kClassID = ClassID;
  // The condition built with its defaults.
  CVOKExceptionTwin() : Part<C>(ClassID) {}

 protected:
  // The condition built with the arguments given.
  template <class... Args>
  explicit CVOKExceptionTwin(std::in_place_t, Args&&... conditionArguments)
      : Part<C>(ClassID, std::forward<Args>(conditionArguments)...) {}
};

class CZEVOKInfoBlockIsNew : public CVOKExceptionTwin<CZCVOKInfoBlockIsNew, 14000060> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockIsNew)
};
class CZEVOKInfoBlockIsNotNew : public CVOKExceptionTwin<CZCVOKInfoBlockIsNotNew, 14000062> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockIsNotNew)
};
class CZEVOKInfoBlockIsUserConfigured : public CVOKExceptionTwin<CZCVOKInfoBlockIsUserConfigured, 14000114> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockIsUserConfigured)
};
class CZEVOKUserConfiguredConditionsOrExceptionsEnabled
    : public CVOKExceptionTwin<CZCVOKUserConfiguredConditionsOrExceptionsEnabled, 14000084> {
  DECLARE_DYNCREATE(CZEVOKUserConfiguredConditionsOrExceptionsEnabled)
};
class CZEVOKInfoBlockConfigFileIsExternal : public CVOKExceptionTwin<CZCVOKInfoBlockConfigFileIsExternal, 14000271> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockConfigFileIsExternal)
};
class CZEVOKInfoBlockSubBlocksHasAny : public CVOKExceptionTwin<CZCVOKInfoBlockSubBlocksHasAny, 14000096> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockSubBlocksHasAny)
};
class CZEVOKInfoBlockSubBlocksHasAnyDynamic
    : public CVOKExceptionTwin<CZCVOKInfoBlockSubBlocksHasAnyDynamic, 14000098> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockSubBlocksHasAnyDynamic)
};
class CZEVOKInfoBlockSubBlockExistsWithUniqueKey
    : public CVOKExceptionTwin<CZCVOKInfoBlockSubBlockExistsWithUniqueKey, 14000100> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockSubBlockExistsWithUniqueKey)
};
class CZEVOKInfoBlockInterfaceIsOpen : public CVOKExceptionTwin<CZCVOKInfoBlockInterfaceIsOpen, 14000156> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockInterfaceIsOpen)
};
class CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException
    : public CVOKExceptionTwin<CZCVOKInfoBlockSubBlocksUserConfiguredEnabledException, 14000186> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockSubBlocksUserConfiguredEnabledException)
};
class CZEVOKInfoBlockIsKindOf : public CVOKExceptionTwin<CZCVOKInfoBlockIsKindOf, 14000082> {
  DECLARE_DYNCREATE(CZEVOKInfoBlockIsKindOf)
};
class CZEVOKScheduleTypeIsScheduled : public CVOKExceptionTwin<CZCVOKScheduleTypeIsScheduled, 14000214> {
  DECLARE_DYNCREATE(CZEVOKScheduleTypeIsScheduled)
};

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
