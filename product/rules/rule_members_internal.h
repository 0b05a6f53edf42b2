// Making the configurable members of the rules from the class registry.
#pragma once

#include "core/seams.h"
#include "infoblock/block/infoblock.h"

// A new sub-block of the registered class, owned and saved with the block;
// null when the class is not built.
inline CVOKInfoBlock* VOKCreateRegisteredSubBlock(CVOKInfoBlock& block, DWORD classId) {
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  return block.CreateSubBlock(runtimeClass, 1, CString(), -1);
}

// A member added as above, marked user-configured and switched off.
inline CVOKInfoBlock* VOKCreateSwitchedOffMember(CVOKInfoBlock& block, DWORD classId) {
  CVOKInfoBlock* member = VOKCreateRegisteredSubBlock(block, classId);
  if (member == nullptr) return nullptr;
  member->SetUserConfigured(TRUE);
  if (member->HasEnabledDataItem()) {
    const mBOOL off(FALSE);
    member->SetDataItemValue(u"Enabled", &off);
  }
  return member;
}
