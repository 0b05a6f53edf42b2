// Policy exclusions: a set of exceptions that keeps objects out of an
// assignment's run (an object excepted by any enabled member is kept out).
// The kinds fill the set with fixed members at construction; a stored member
// of a fixed member's class is read into that member.
#pragma once

#include <vector>

#include "infoblock/rules/action_condition.h"

class CZEVOKPolicyExclusions : public CVOKArrayException {
  DECLARE_DYNCREATE(CZEVOKPolicyExclusions)

 public:
  static constexpr DWORD kClassID = 14000185;
  explicit CZEVOKPolicyExclusions(DWORD classId = kClassID);
  ~CZEVOKPolicyExclusions() override;

  // Adds a member of the registered class: user-configured, without a
  // lookup and switched off. Null (and nothing added) when the class is not
  // built or is no exception.
  CVOKInfoBlock* AddFixedMember(DWORD classId);
  // The fixed members in their order (the first sub-block of each fixed
  // member's class); a class that is not built has none.
  std::vector<CVOKInfoBlock*> GetFixedMembers() const;

  // A fixed member of exactly the class is answered instead of a new one, so
  // a stored set reads into its members; any other class as every block.
  CVOKInfoBlock* CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                INT position) override;

 private:
  // The first sub-block of exactly the class; null when none.
  CVOKInfoBlock* FindMemberOfClass(const CRuntimeClass* runtimeClass) const;

  std::vector<const CRuntimeClass*> m_fixedClasses;
};
