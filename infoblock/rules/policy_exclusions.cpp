#include "infoblock/rules/policy_exclusions.h"

#include "core/seams.h"

IMPLEMENT_DYNCREATE(CZEVOKPolicyExclusions, CVOKArrayException)

CZEVOKPolicyExclusions::CZEVOKPolicyExclusions(DWORD classId) : CVOKArrayException(classId) {}

CZEVOKPolicyExclusions::~CZEVOKPolicyExclusions() = default;

CVOKInfoBlock* CZEVOKPolicyExclusions::AddFixedMember(DWORD classId) {
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKException))) return nullptr;
  CVOKInfoBlock* member = CVOKArrayException::CreateSubBlock(runtimeClass, 1, CString(), -1);
  if (member == nullptr) return nullptr;
  member->SetUserConfigured(TRUE);
  if (member->HasEnabledDataItem()) {
    const mBOOL off(FALSE);
    member->SetDataItemValue(u"Enabled", &off);
  }
  m_fixedClasses.push_back(runtimeClass);
  return member;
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
  for (const CRuntimeClass* runtimeClass : m_fixedClasses) {
    if (CVOKInfoBlock* member = FindMemberOfClass(runtimeClass)) members.push_back(member);
  }
  return members;
}

CVOKInfoBlock* CZEVOKPolicyExclusions::CreateSubBlock(const CRuntimeClass* runtimeClass, int flag, const CString& name,
                                                      INT position) {
  if (runtimeClass != nullptr && name.IsEmpty()) {
    for (const CRuntimeClass* fixed : m_fixedClasses) {
      if (fixed != runtimeClass) continue;
      if (CVOKInfoBlock* member = FindMemberOfClass(runtimeClass)) return member;
    }
  }
  return CVOKArrayException::CreateSubBlock(runtimeClass, flag, name, position);
}
