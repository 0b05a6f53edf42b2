// Framework classes of other layers declared beside the file classes: the
// processes over sub-blocks and policies. Their running belongs to the rule
// engine and the product layer; here they are declared with their items and
// sub-blocks. (The conditions and exceptions over several objects are the
// rule engine's: engine/multiple_objects.h.)
#pragma once

#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_value.h"

// A process over the sub-blocks its lookup finds.
class CZPVOKInfoBlockSubBlocks : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKInfoBlockSubBlocks)

 public:
  static constexpr DWORD kClassID = 12000038;
  explicit CZPVOKInfoBlockSubBlocks(DWORD classId = kClassID);

  CVOKLookup& GetLookup() { return m_lookup; }

 private:
  CVOKLookup m_lookup;
};

// A process over an object with the policies selected for it
// ("PoliciesSelected").
class CZPVOKObjectWithPolicies : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKObjectWithPolicies)

 public:
  static constexpr DWORD kClassID = 12000100;
  explicit CZPVOKObjectWithPolicies(DWORD classId = kClassID);

  CVOKInfoBlocksAssociated& GetPoliciesSelected() { return m_policiesSelected; }

 private:
  CVOKInfoBlocksAssociated m_policiesSelected;
  CVOKPtrRuntimeClass m_objectClass;
};

// The base of the product's policies: a process with a class ID and the text
// ID of its display name, and no data items of its own.
class CZPVOKPolicy : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKPolicy)

 public:
  static constexpr DWORD kClassID = 12000090;
  explicit CZPVOKPolicy(DWORD classId = kClassID, DWORD displayNameTextId = 0);

 private:
  CVOKPtrRuntimeClass m_objectClass;
  CVOKString m_text;
};
