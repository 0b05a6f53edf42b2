// Policy exclusions: a set of exceptions that keeps objects out of an
// assignment's run (an object excepted by any enabled member is kept out).
// The kinds fill the set with fixed members at construction; a stored member
// of a fixed member's class is read into that member.
#pragma once

#include <span>
#include <vector>

#include "infoblock/rules/action_condition.h"

class CZEVOKPolicyExclusions : public CVOKArrayException {
  DECLARE_DYNCREATE(CZEVOKPolicyExclusions)

 public:
  static constexpr DWORD kClassID = 14000185;
  explicit CZEVOKPolicyExclusions(DWORD classId = kClassID);
  ~CZEVOKPolicyExclusions() override;

  // The class IDs of the kind's fixed members in their order; the framework
  // set has none.
  virtual std::span<const DWORD> GetFixedMemberIDs() const;
  // The fixed members in their order (the first sub-block of each fixed
  // member's class); a class that is not built has none.
  std::vector<CVOKInfoBlock*> GetFixedMembers() const;

  // A fixed member of exactly the class is answered instead of a new one, so
  // a stored set reads into its members; any other class as every block.
  CVOKInfoBlock* CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                INT position) override;

 protected:
  // Adds a member of each registered class: user-configured, without a
  // lookup and switched off. A class that is not built, or is no exception,
  // is left out.
  void AddFixedMembers(std::span<const DWORD> classIds);

 private:
  // The first sub-block of exactly the class; null when none.
  CVOKInfoBlock* FindMemberOfClass(const CRuntimeClass* runtimeClass) const;
};
