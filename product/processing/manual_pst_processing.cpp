// The processing of archive files chosen in a guide, with the guide's policy,
// at once. The policy is looked up from the guide the process lies under; a
// process outside such a guide, or a guide without a policy, fails.
#include "product/processing/manual_pst_processing.h"

#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "product/policies/policy.h"

IMPLEMENT_DYNCREATE(CZPQJProcessPSTFilesManual, CZPVOKPSTFilesSelected)

CZPQJProcessPSTFilesManual::CZPQJProcessPSTFilesManual(DWORD classId) : CZPVOKPSTFilesSelected(classId) {}

BOOL CZPQJProcessPSTFilesManual::RunProcess(CVOKObject* /*object*/) {
  CVOKLookup lookup(CString(u"Parent!Class=") + CString::FromAscii(std::to_string(kGuideClassID).c_str()));
  lookup.AddClassItem(RUNTIME_CLASS(CZPQJPolicy));
  const auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicy, VOKFindByLookup(this, lookup, FALSE));
  if (policy == nullptr) return ErrorFail();
  return TRUE;
}
