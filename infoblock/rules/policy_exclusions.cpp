// Policy exclusions: a set of exceptions that keeps objects out of an
// assignment's run; an object excepted by any enabled member is kept out. The
// kinds fill the set with fixed members at construction, and a stored member of
// a fixed member's class is read into that member instead of a second one, so a
// set read back has each fixed member once.
#include "infoblock/rules/policy_exclusions.h"

#include "core/seams.h"

IMPLEMENT_DYNCREATE(CZEVOKPolicyExclusions, CVOKArrayException)

CZEVOKPolicyExclusions::CZEVOKPolicyExclusions(DWORD classId) : CVOKArrayException(classId) {}

CZEVOKPolicyExclusions::~CZEVOKPolicyExclusions() = default;

std::span<const DWORD> CZEVOKPolicyExclusions::GetFixedMemberIDs() const { return {}; }

void CZEVOKPolicyExclusions::AddFixedMembers(std::span<const DWORD> classIds) {
  for (const DWORD classId : classIds) {
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
    if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKException))) continue;
    CVOKInfoBlock* member = CVOKArrayException::CreateSubBlock(runtimeClass, 1, CString(), -1);
    if (member == nullptr) continue;
    member->SetUserConfigured(TRUE);
    if (member->HasEnabledDataItem()) {
      const mBOOL off(FALSE);
      member->SetDataItemValue(u"Enabled", &off);
    }
  }
}

CVOKInfoBlock* CZEVOKPolicyExclusions::FindMemberOfClass(const CRuntimeClass* runtimeClass) const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block != nullptr && block->GetRuntimeClass() == runtimeClass) return block;
  }
  return nullptr;
}

std::vector<CVOKInfoBlock*> CZEVOKPolicyExclusions::GetFixedMembers() const {
  std::vector<CVOKInfoBlock*> members;
  for (const DWORD classId : GetFixedMemberIDs()) {
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
    if (runtimeClass == nullptr) continue;
    if (CVOKInfoBlock* member = FindMemberOfClass(runtimeClass)) members.push_back(member);
  }
  return members;
}

CVOKInfoBlock* CZEVOKPolicyExclusions::CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                                      INT position) {
  if (runtimeClass != nullptr && name.IsEmpty()) {
    for (const DWORD classId : GetFixedMemberIDs()) {
      if (ClassRegistryGetClass(classId) != runtimeClass) continue;
      if (CVOKInfoBlock* member = FindMemberOfClass(runtimeClass)) return member;
    }
  }
  return CVOKArrayException::CreateSubBlock(runtimeClass, flag, name, position);
}
