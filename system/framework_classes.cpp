// Framework classes of other layers declared beside the file classes: the
// processes over sub-blocks and policies, with their items and sub-blocks in
// their stored order. Their running belongs to the rule engine and the product
// layer.
#include "system/framework_classes.h"

#include "core/seams.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"

// Builds the processes that run over sub-blocks and policies, and answers where usage data keeps
// its configuration. The constructors declare which class a process takes as input or holds as
// sub-blocks. A run picks one block and passes it to CollectObjects, while LoadPolicies copies the
// selected policies into a target, checks their class and then reads their configuration. Failures
// of an inner object are carried to the outer one, so the caller asks only the process for errors.
IMPLEMENT_DYNCREATE(CZPVOKInfoBlockSubBlocks, CVOKProcess)

CZPVOKInfoBlockSubBlocks::CZPVOKInfoBlockSubBlocks(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

BOOL CZPVOKInfoBlockSubBlocks::RunProcess(CVOKObject* object) {
  CVOKInfoBlock* block = nullptr;
  if (!m_lookup.IsEmpty()) {
    // A lookup that reaches nothing, or something other than an info block, gives null here; the
    // object handed to the run is not used instead.
    block = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(this, m_lookup, FALSE));
  } else {
    block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  }
  if (block == nullptr) {
    // Drops what the search may have recorded, so that the general failure stands alone.
    ClearErrors();
    return ErrorFail();
  }
  return CollectObjects(block);
}

IMPLEMENT_DYNCREATE(CZPVOKZPPolicies, CZPVOKInfoBlockSubBlocks)

CZPVOKZPPolicies::CZPVOKZPPolicies(DWORD classId) : CZPVOKInfoBlockSubBlocks(classId) {
  // The base constructor has already named CVOKInfoBlock as input; this later call names the
  // policy collection.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZPVOKPolicies));
}

IMPLEMENT_DYNCREATE(CZPVOKObjectWithPolicies, CVOKProcess)

CZPVOKObjectWithPolicies::CZPVOKObjectWithPolicies(DWORD classId) : CVOKProcess(classId) {
  AddSubBlock(&m_policiesSelected, 1, CString(u"PoliciesSelected"));
}

IMPLEMENT_DYNCREATE(CZPVOKPolicy, CVOKProcess)

BOOL CZPVOKObjectWithPolicies::LoadPolicies(CVOKInfoBlock* target) {
  if (target == nullptr) return ErrorFail();
  if (!IsEnabled()) return TRUE;
  if (!m_policiesSelected.CopyToSubBlocks(target)) return ErrorFailFrom(&m_policiesSelected);
  // Counted after the copy, so sub-blocks the target held before are checked as well.
  const INT count = target->GetSubBlockCountDirect();
  if (count == 0) return ErrorFail();
  // All classes are checked before the first configuration is read, so a foreign sub-block fails
  // without any reading.
  for (INT i = 0; i < count; ++i) {
    auto* policy = DYNAMIC_DOWNCAST(CZPVOKPolicy, target->GetSubBlockAt(i));
    if (policy == nullptr) return ErrorFail();
  }
  for (INT i = 0; i < count; ++i) {
    auto* policy = DYNAMIC_DOWNCAST(CZPVOKPolicy, target->GetSubBlockAt(i));
    if (!VOKConfigReadIfNeeded(*policy, CString(), TRUE)) return ErrorFailFrom(policy);
  }
  return TRUE;
}

CZPVOKPolicy::CZPVOKPolicy(DWORD classId, DWORD displayNameTextId) : CVOKProcess(classId, displayNameTextId) {}

DWORD CZPVOKPolicy::GetTextResourceID(DWORD textKind) const {
  if (textKind == kTextKindPolicy) return kTextPolicy;
  if (textKind == 1) return 0;
  return CVOKProcess::GetTextResourceID(textKind);
}

BOOL CZPVOKPolicy::GetConfigFileServerName(CVOKString& out) {
  if (!m_serverName.GetCString().IsEmpty()) {
    out = m_serverName;
    return TRUE;
  }
  if (!CVOKProcess::GetConfigFileServerName(out)) return FALSE;
  m_serverName = out;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKUsageData, CVOKInfoBlock)

CZIBVOKUsageData::CZIBVOKUsageData(DWORD classId) : CVOKInfoBlock(classId) {}

BOOL CZIBVOKUsageData::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  IVOKApplication* app = GetApplication();
  if (app == nullptr) return ErrorFail();
  CString folder;
  if (!app->GetFolderPath(CString(u"FolderPathUsageData"), folder)) {
    app->CopyErrorsTo(this);
    // The application can fail without leaving an error to copy; the general failure then makes
    // sure that one is recorded.
    return GetErrorCount() > 0 ? FALSE : ErrorFail();
  }
  if (folder.IsEmpty()) return ErrorFail();
  out = folder;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZPVOKPolicies, CVOKProcess)

CZPVOKPolicies::CZPVOKPolicies(DWORD classId) : CVOKProcess(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZPVOKPolicy), 1);
}

// Members are destroyed before the base destructor runs. Taking this one off the sub-blocks first
// keeps the base from reaching a destroyed object.
CZPVOKPolicies::~CZPVOKPolicies() { RemoveSubBlock(&m_externalConfigFiles); }

BOOL CZPVOKPolicies::RunProcess(CVOKObject* object) {
  (void)object;
  return TRUE;
}
