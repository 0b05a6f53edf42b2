// The container of the application-wide objects: the run-time library stubs,
// the directory and Exchange roots, the current network domain and account, and
// the installed-product information. The application owns one and makes its
// objects at start-up in the order of kObjectClassIds; a class not registered
// is left out, and every layer reaches the objects by class.
#include "system/access/app_wide_objects.h"

#include <memory>
#include <mutex>
#include <vector>

#include "core/containers/object_lock.h"
#include "core/lock.h"
#include "core/seams.h"
#include "infoblock/block/shared_lists.h"
#include "infoblock/lookup/lookup_value.h"
#include "system/access/dll_stub.h"

namespace {

// The application-wide objects in the order they are made.
constexpr DWORD kObjectClassIds[] = {
    13000169,  // the mail-library stub
    13000168,  // the directory-library stub
    13000009,  // the directory root
    13000014,  // the Exchange root
    13000311,  // the current network domain
    13000312,  // the current account
    13000337,  // Outlook's product information
    13000338,  // the Exchange System Manager's product information
};
constexpr DWORD kDirectoryStubId = 13000168;
constexpr DWORD kDirectoryRootId = 13000009;
constexpr DWORD kDirectoryRootInitId = 11020000;
// The directory root's mark of a directory found down at its initialisation.
constexpr char16_t kDirectoryNotAvailableItem[] = u"ActiveDirectoryNotAvailable";

}  // namespace

constinit CVOKLock g_appWideObjectsLock{kVOKLockTable, "g_appWideObjectsLock"};

IMPLEMENT_DYNCREATE(CZIBVOKAppWideObjects, CVOKInfoBlock)

// Every thread searches the objects by name and class while one of them may
// add the object it asked for: the list's searches and changes hold the
// shared lists' lock.
CZIBVOKAppWideObjects::CZIBVOKAppWideObjects(DWORD classId) : CVOKInfoBlock(classId) {
  VOKMarkListSharedByThreads(this);
}

CZIBVOKAppWideObjects::~CZIBVOKAppWideObjects() {
  RemoveAllObjects();
  VOKUnmarkListSharedByThreads(this);
}

BOOL CZIBVOKAppWideObjects::Initialize() {
  for (DWORD classId : kObjectClassIds) {
    const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
    if (runtimeClass == nullptr) continue;
    CVOKInfoBlock* block = CreateSubBlock(runtimeClass, 0, CString(), -1);
    if (block == nullptr) continue;
    DWORD actionId = 0;
    if (classId == kDirectoryStubId) actionId = CZAVOKFileDllStubInitialize::kClassID;
    if (classId == kDirectoryRootId) actionId = kDirectoryRootInitId;
    if (actionId == 0) continue;
    const CRuntimeClass* actionClass = ClassRegistryGetClass(actionId);
    if (actionClass == nullptr) continue;
    const CVOKLookup lookup(runtimeClass);
    SetMemberSubBlockLookup(block, actionClass, &lookup);
  }
  return TRUE;
}

CVOKInfoBlock* CZIBVOKAppWideObjects::FindSubBlockOfClass(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) {
    ErrorFail();
    return nullptr;
  }
  // Threads that ask at once for an object not made yet share the one that
  // the first of them makes.
  const CVOKLockGuard making(g_appWideObjectsLock);
  if (CVOKInfoBlock* found = CVOKInfoBlock::FindSubBlockOfClass(runtimeClass, TRUE, FALSE)) return found;
  CVOKInfoBlock* created = CreateSubBlock(runtimeClass, 0, CString(), -1);
  if (created == nullptr) ErrorFail();
  return created;
}

CVOKObject* CZIBVOKAppWideObjects::GetLookupObject(const CVOKLookupItem* step, const CVOKLookup* lookup) {
  const CRuntimeClass* runtimeClass = step != nullptr ? step->GetClass() : nullptr;
  if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) {
    return CVOKInfoBlock::GetLookupObject(step, lookup);
  }
  return FindSubBlockOfClass(runtimeClass);
}

void CZIBVOKAppWideObjects::RetryDirectory() {
  const CRuntimeClass* rootClass = ClassRegistryGetClass(kDirectoryRootId);
  if (rootClass == nullptr) return;
  CVOKInfoBlock* root = nullptr;
  {
    const CVOKLockGuard finding(g_appWideObjectsLock);
    root = CVOKInfoBlock::FindSubBlockOfClass(rootClass, TRUE, FALSE);
  }
  if (root == nullptr) return;
  // The root's initialisation runs under this list's object lock (a
  // lookup's read action of a member): the mark is cleared between two.
  const CVOKObjectLock filling(this);
  if (!filling.IsLocked()) return;
  const mBOOL notAvailable(FALSE);
  root->SetDataItemValue(CString(kDirectoryNotAvailableItem), &notAvailable);
}

void CZIBVOKAppWideObjects::RemoveAllObjects() {
  std::vector<std::unique_ptr<CVOKInfoBlock>> stubs;
  std::vector<CVOKInfoBlock*> borrowed;
  for (INT i = GetSubBlockCountDirect() - 1; i >= 0; --i) {
    CVOKInfoBlock* block = GetSubBlockAt(i);
    if (block == nullptr || !block->IsKindOf(RUNTIME_CLASS(CVOKFileDllStub))) continue;
    BOOL owned = FALSE;
    CVOKInfoBlock* taken = TakeOutSubBlockAt(i, &owned);
    if (taken != nullptr && owned) stubs.emplace_back(taken);
  }
  RemoveAllSubBlocks();
  for (auto& stub : stubs) stub.reset();
}
