// Input declarations of conditions and actions.
//
// A condition or action owns one CVOKInputInfo that names the class of the
// object it works on, or a source class and a destination class when it works
// from one block to another; the input object is then a
// CZIBVOKSourceAndDestination. A record that names no input class accepts any
// object.
#pragma once

#include "core/containers/ptr.h"
#include "core/object.h"
#include "infoblock/block/infoblock.h"

class CVOKInputInfo : public CVOKObject {
  DECLARE_DYNCREATE(CVOKInputInfo)

 public:
  CVOKInputInfo() = default;

  const CRuntimeClass* GetInputClass() const { return m_inputClass; }
  const CRuntimeClass* GetSourceClass() const { return m_sourceClass; }
  const CRuntimeClass* GetDestinationClass() const { return m_destinationClass; }

  // The declarations behind SetInputInfoClass and
  // SetInputInfoSourceAndDestination of conditions and actions, which pass
  // the record they own (null when they have none).
  //
  // A single input class: FALSE and nothing changed without a record or a
  // class. Otherwise the input class becomes the class; the answer is FALSE
  // when it is CZIBVOKSourceAndDestination or derives from it (a pair is
  // declared through the pair form), TRUE otherwise.
  static BOOL SetInputInfoClass(CVOKInputInfo* info, CVOKPtrRuntimeClass runtimeClass);
  // A pair: FALSE and nothing changed without a record or either class.
  // Otherwise the input class becomes CZIBVOKSourceAndDestination and the
  // source and destination classes the two given: TRUE.
  static BOOL SetInputInfoSourceAndDestination(CVOKInputInfo* info, CVOKPtrRuntimeClass sourceClass,
                                               CVOKPtrRuntimeClass destinationClass);

 private:
  const CRuntimeClass* m_inputClass = nullptr;
  const CRuntimeClass* m_sourceClass = nullptr;
  const CRuntimeClass* m_destinationClass = nullptr;
};

// A non-owning holder of an info block.
using CVOKPtrInfoBlockRef = CVOKPtrTyped<CVOKInfoBlock, VOKAttachRule::kReplace>;

// The input object of pair-taking actions and conditions: one source block
// and one destination block, which it refers to and does not own. It declares
// no data items.
class CZIBVOKSourceAndDestination : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKSourceAndDestination)

 public:
  static constexpr DWORD kClassID = 13000216;

  CZIBVOKSourceAndDestination();

  CVOKInfoBlock* GetSource() const { return m_source.GetTyped(); }
  CVOKInfoBlock* GetDestination() const { return m_destination.GetTyped(); }
  void SetSource(CVOKInfoBlock* block) { m_source.Attach(block); }
  void SetDestination(CVOKInfoBlock* block) { m_destination.Attach(block); }

 private:
  CVOKPtrInfoBlockRef m_source;
  CVOKPtrInfoBlockRef m_destination;
};
