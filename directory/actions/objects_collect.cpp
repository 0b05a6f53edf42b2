// The collection of the objects a process would run on: the process is copied,
// a directory search of users (for directory lists) or a file search (for file
// lists) is prepared as the starting point, and the copy's conditions and
// exceptions select the objects into the destination list. The process itself
// is never changed.
#include "directory/actions/objects_collect.h"

#include "core/containers/array_ptr.h"
#include "directory/actions/locate_actions.h"
#include "directory/lists/ad_associated.h"
#include "directory/objects/ad_object.h"
#include "directory/search/search_parms.h"
#include "engine/file_conditions.h"
#include "infoblock/associated/associated.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZAVOKObjectsCollect, CVOKAction)

CZAVOKObjectsCollect::CZAVOKObjectsCollect(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKProcess),
                                                  RUNTIME_CLASS(CVOKInfoBlocksAssociated));
}

BOOL CZAVOKObjectsCollect::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return ErrorPropagate();

  // The selection works on a copy: the source process stays as it is.
  CVOKPtrAutoDeleteObjectInfoBlock copyHolder;
  if (!source->CreateCopy(copyHolder, nullptr)) return ErrorFailFrom(source);
  auto* process = DYNAMIC_DOWNCAST(CVOKProcess, copyHolder.GetPtr());
  if (process == nullptr) return ErrorFail();
  process->SetParentLink(source->GetParent());

  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, destination);
  if (list == nullptr || list->GetCount() != 0) return ErrorFail();

  const CRuntimeClass* parmsClass = nullptr;
  const CRuntimeClass* searchClass = nullptr;
  CVOKArrayPtrRuntimeClass preferred;
  const bool directoryList = list->IsKindOf(RUNTIME_CLASS(CZIBVOKADObjectsAssociated));
  if (directoryList) {
    // Only users are collected from the directory.
    if (!list->IsKindOf(RUNTIME_CLASS(CZIBVOKADUsersAssociated))) return ErrorFail();
    parmsClass = RUNTIME_CLASS(CZIBVOKADSearchParms);
    searchClass = RUNTIME_CLASS(CZAVOKADSearch);
  } else if (list->IsKindOf(RUNTIME_CLASS(CZIBVOKFileObjectsAssociated))) {
    parmsClass = RUNTIME_CLASS(CZIBVOKFileSearchParms);
    searchClass = RUNTIME_CLASS(CZAVOKFileSearch);
    preferred.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKFileBelongsToFileFolder)));
    preferred.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKFileSpecific)));
  }

  CVOKPtrAutoDeleteObjectInfoBlock parmsHolder;
  CVOKPtrAutoDeleteObjectInfoBlock searchHolder;
  if (parmsClass != nullptr) {
    if (!parmsHolder.CreateObjectOfClass(CVOKPtrRuntimeClass(parmsClass)) ||
        !searchHolder.CreateObjectOfClass(CVOKPtrRuntimeClass(searchClass))) {
      return ErrorFail();
    }
  }
  if (directoryList) {
    auto* parms = DYNAMIC_DOWNCAST(CZIBVOKADSearchParms, parmsHolder.GetPtr());
    if (parms == nullptr) return ErrorFail();
    CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE);
    if (found == nullptr) return FALSE;
    CZIBVOKADObject* root = ADObjectFrom(found);
    if (root == nullptr || parms->AddRoot(root) == nullptr) return ErrorFail();
    parms->SetIncludeSubcontainers(TRUE);
    if (!parms->SetUserCriteria()) return ErrorFailFrom(parms);
  }
  if (parmsHolder.GetPtr() != nullptr) parmsHolder.GetPtr()->SetParentLink(this);
  if (searchHolder.GetPtr() != nullptr) searchHolder.GetPtr()->SetParentLink(this);

  return VOKSelectObjectsByConditions(*this, process, list, parmsHolder.GetPtr(), searchHolder.GetPtr(), preferred);
}
