// The master's list of the services that report to it, kept in the master's
// settings folder ("ExecutableFolderSettings"), and the two requests by which
// the console has services dropped from it or made to synchronise. A service is
// the same service when its sender key and ID match; a master accepts a status
// from any sender with a key (that is how a service enters the list) and any
// other record only from a sender on its list. Each request answers how many
// services it touched in "ResultTotal".
#include "service/communications/service_master_requests.h"

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/block_rules.h"
#include "service/communications/service_master.h"

// --- The master's "Services" list ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsProcessorMasterServicesExternal, CZIBVOKCommunicationsInfoStatuses)

CZIBVOKCommunicationsProcessorMasterServicesExternal::CZIBVOKCommunicationsProcessorMasterServicesExternal(
    DWORD classId)
    : CZIBVOKCommunicationsInfoStatuses(classId) {}

// The output is cleared first and set only at the end, so a caller sees an empty path after a
// failure. The class search also accepts blocks derived from the master's, such as the enterprise
// master.
BOOL CZIBVOKCommunicationsProcessorMasterServicesExternal::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  CVOKInfoBlock* master = FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKServiceMaster));
  if (master == nullptr) return ErrorFail();
  CVOKString folder;
  // The value is computed by the master block, so its errors are recorded there and have to be
  // carried over to the list.
  if (!master->ReadNamedValue(CString(u"ExecutableFolderSettings"), &folder)) return ErrorFailFrom(master);
  if (folder.IsEmpty()) return ErrorFail();
  out = folder;
  return TRUE;
}

BOOL CZIBVOKCommunicationsProcessorMasterServicesExternal::ConfigRead(const CString& folder, BOOL useCache,
                                                                      BOOL* read) {
  return CZIBVOKCommunicationsInfoStatuses::ConfigRead(folder, useCache, read);
}

CZIBVOKCommunicationsInfoStatus* CZIBVOKCommunicationsProcessorMasterServicesExternal::FindService(
    const CZIBVOKCommunicationsInfo* record) const {
  if (record == nullptr) return nullptr;
  return FindService(record->GetInSenderUniqueKey().GetCString(), record->GetInSenderInfoBlockID());
}

// Takes no lock itself: the caller holds the list's busy flag for the search and for as long as it
// uses the result, which still belongs to the list and is gone once RemoveSubBlock drops it.
CZIBVOKCommunicationsInfoStatus* CZIBVOKCommunicationsProcessorMasterServicesExternal::FindService(
    const CString& senderKey, DWORD senderId) const {
  for (INT i = 0; i < GetSubBlockCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, GetSubBlockAt(i));
    if (entry != nullptr && VOKSameService(entry, senderKey, senderId)) return entry;
  }
  return nullptr;
}

// The class ID must match as well as the key, because one key can come with different service
// classes. For example, key "AB12" with ID 5 matches "ab12" with ID 5, but not "AB12" with ID 6.
BOOL VOKSameService(const CZIBVOKCommunicationsInfo* record, const CString& senderKey, DWORD senderId) {
  if (record == nullptr || senderKey.IsEmpty() || record->GetInSenderInfoBlockID() != senderId) return FALSE;
  const CString& key = record->GetInSenderUniqueKey().GetCString();
  return key.Compare(senderKey) == 0 || key.CompareNoCase(senderKey) == 0 ? TRUE : FALSE;
}

// Two records that both lack a key are not the same service, and neither is such a record the same
// as itself.
BOOL VOKSameService(const CZIBVOKCommunicationsInfo* a, const CZIBVOKCommunicationsInfo* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return VOKSameService(a, b->GetInSenderUniqueKey().GetCString(), b->GetInSenderInfoBlockID());
}

CZIBVOKCommunicationsProcessorMasterServicesExternal* VOKFindMasterServicesList(CVOKInfoBlock* block) {
  // Each level is tested twice, first as the list itself and then for a list among its sub-blocks.
  // Starting inside the list therefore works as well as starting at the processor, which holds the
  // list as a sub-block.
  for (CVOKInfoBlock* at = block; at != nullptr; at = at->GetParent()) {
    if (auto* list = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsProcessorMasterServicesExternal, at)) return list;
    auto* list = DYNAMIC_DOWNCAST(
        CZIBVOKCommunicationsProcessorMasterServicesExternal,
        at->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKCommunicationsProcessorMasterServicesExternal), FALSE, TRUE));
    if (list != nullptr) return list;
  }
  return nullptr;
}

BOOL VOKMasterKnowsSender(CVOKInfoBlock* block, const CString& senderKey, DWORD senderId) {
  CZIBVOKCommunicationsProcessorMasterServicesExternal* list = VOKFindMasterServicesList(block);
  if (list == nullptr || senderKey.IsEmpty()) return FALSE;
  // The lock covers just the lookup; only a yes or no leaves the function, so no pointer into the
  // list outlives it.
  CVOKInfoBlockLock lock(list->GetBusyFlag());
  return list->FindService(senderKey, senderId) != nullptr ? TRUE : FALSE;
}

BOOL VOKMasterAcceptsSender(CVOKInfoBlock* block, const CZIBVOKCommunicationsInfo& record) {
  if (record.GetInSenderUniqueKey().IsEmpty() || VOKFindMasterServicesList(block) == nullptr) return FALSE;
  // The status test has to come before the lookup: a new service is not on the list until its
  // first status has been handled, so asking for a known sender here would keep every new service
  // out.
  if (record.IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatus))) return TRUE;
  return VOKMasterKnowsSender(block, record.GetInSenderUniqueKey().GetCString(), record.GetInSenderInfoBlockID());
}

// --- The two requests ------------------------------------------------------------------------

namespace {

// Gives null when the sub-block cannot be created, which the handlers check through GetServices
// before they use it.
CZIBVOKCommunicationsInfos* AddServicesList(CVOKInfoBlock* request, const char16_t* name) {
  return DYNAMIC_DOWNCAST(
      CZIBVOKCommunicationsInfos,
      request->CreateSubBlock(RUNTIME_CLASS(CZIBVOKCommunicationsInfos), CVOKInfoBlock::kItemSaved, CString(name), -1));
}

// "ResultTotal" on the request, added when missing.
void SetResultTotal(CVOKInfoBlock* request, DWORD total) {
  const mDWORD value(total);
  // The item may exist already, declared by VOKMasterRequestDeclareResultTotal or set by an
  // earlier run; then only its value changes, so the name is not added twice.
  if (!request->HasDataItem(u"ResultTotal")) {
    request->AddDataItemCopy(&value, CVOKString(u"ResultTotal"), CVOKInfoBlock::kItemSaved);
  } else {
    request->SetDataItemValue(CString(u"ResultTotal"), &value);
  }
}

}  // namespace

void VOKMasterRequestDeclareResultTotal(CVOKInfoBlock* record) {
  // An item that is already there is left alone, so a total that has been set is not put back to
  // 0.
  if (record == nullptr || record->HasDataItem(u"ResultTotal")) return;
  if (!record->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesRemove)) &&
      !record->IsKindOf(RUNTIME_CLASS(CZIBVOKServiceMasterRequestServicesSync))) {
    return;
  }
  const mDWORD none(0);
  record->AddDataItemCopy(&none, CVOKString(u"ResultTotal"), CVOKInfoBlock::kItemSaved);
}

namespace {

// "OutResultText" from our own text resource, expanded against the
// request (it quotes "ResultTotal").
void SetResultText(CZIBVOKCommunicationsInfo* request, DWORD textId) {
  CVOKString text;
  // The text quotes the total, so SetResultTotal must run before this. A text that cannot be
  // loaded leaves "OutResultText" as it was and does not fail the request.
  if (text.LoadResourceText(textId, request, TRUE)) request->SetOutResultText(text.GetCString());
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKServiceMasterRequestServicesRemove, CZIBVOKCommunicationsInfo)

CZIBVOKServiceMasterRequestServicesRemove::CZIBVOKServiceMasterRequestServicesRemove(DWORD classId)
    : CZIBVOKCommunicationsInfo(classId) {
  m_services = AddServicesList(this, u"ServicesToRemove");
}

CZIBVOKServiceMasterRequestServicesRemove::~CZIBVOKServiceMasterRequestServicesRemove() = default;

IMPLEMENT_DYNCREATE(CZIBVOKServiceMasterRequestServicesSync, CZIBVOKCommunicationsInfo)

CZIBVOKServiceMasterRequestServicesSync::CZIBVOKServiceMasterRequestServicesSync(DWORD classId)
    : CZIBVOKCommunicationsInfo(classId) {
  m_services = AddServicesList(this, u"ServicesToSync");
}

CZIBVOKServiceMasterRequestServicesSync::~CZIBVOKServiceMasterRequestServicesSync() = default;

BOOL VOKMasterHandleServicesRemove(CVOKInfoBlock* thread, CZIBVOKServiceMasterRequestServicesRemove* request) {
  if (thread == nullptr) return FALSE;
  if (request == nullptr || request->GetServices() == nullptr) return thread->ErrorFail();
  CZIBVOKCommunicationsProcessorMasterServicesExternal* list = VOKFindMasterServicesList(thread);
  if (list == nullptr) return thread->ErrorFail();
  // Held until the function returns, so no other holder of the busy flag sees the list between the
  // removals and the save.
  CVOKInfoBlockLock lock(list->GetBusyFlag());
  CZIBVOKCommunicationsInfos* services = request->GetServices();
  DWORD count = 0;
  for (INT i = 0; i < services->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* entry = services->GetSubBlockAt(i);
    if (entry == nullptr) return thread->ErrorFail();
    auto* named = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, entry);
    // A block that is not a communications record names no service; it is passed over and not
    // counted.
    if (named == nullptr) continue;
    // Looked up among the list's records of the entry's class.
    CZIBVOKCommunicationsInfoStatus* listed = list->FindService(named);
    // The class is tested after the lookup: the listed record must be of the entry's class or
    // derived from it. An entry of the base record class thus matches any status, while an entry
    // of a more derived class than the listed record removes nothing.
    if (listed == nullptr || !listed->IsKindOf(named->GetRuntimeClass())) continue;
    // Once removed, a service named again in the same request is no longer found. With A and B
    // listed once each, a request naming A, A and B counts 2.
    list->RemoveSubBlock(listed);
    ++count;
  }
  SetResultTotal(request, count);
  // Nothing is written when no service was removed. The total is set before this point, so the
  // request carries it even when the save fails; the result text is not set then.
  if (count > 0 && !list->SaveConfig(FALSE)) return thread->ErrorFailFrom(list);
  SetResultText(request, CZIBVOKServiceMasterRequestServicesRemove::kTextRemoved);
  return TRUE;
}

BOOL VOKRunEmailResponse(CVOKInfoBlock* block, DWORD actionClassId, CVOKInfoBlock* request, CVOKInfoBlock* answer) {
  if (block == nullptr) return FALSE;
  const CRuntimeClass* actionClass = ClassRegistryGetClass(actionClassId);
  // A class ID that the registry does not know gives null and is reported on the block, like a
  // missing request or answer.
  if (actionClass == nullptr || request == nullptr || answer == nullptr) return block->ErrorFail();
  return VOKRunTempAction(*block, CVOKPtrRuntimeClass(actionClass), request, answer, nullptr);
}

// Works from the entries of the request alone and neither searches nor locks the master's list.
// Each entry plays the part of the request being answered, so its sender is the one who gets the
// mail.
BOOL VOKMasterHandleServicesSync(CVOKInfoBlock* thread, CZIBVOKServiceMasterRequestServicesSync* request) {
  if (thread == nullptr) return FALSE;
  if (request == nullptr || request->GetServices() == nullptr) return thread->ErrorFail();
  CZIBVOKCommunicationsInfos* services = request->GetServices();
  DWORD count = 0;
  for (INT i = 0; i < services->GetSubBlockCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, services->GetSubBlockAt(i));
    if (entry == nullptr) continue;
    CZIBVOKCommunicationsRequestFileFolderReports ask;
    // The first failure ends the run before the total is set. With three services and a failure at
    // the second, the first has been asked, the third has not, and "ResultTotal" keeps its former
    // value.
    if (!VOKRunEmailResponse(thread, kVOKClassEmailResponse, entry, &ask)) return thread->ErrorPropagate();
    ++count;
  }
  SetResultTotal(request, count);
  SetResultText(request, CZIBVOKServiceMasterRequestServicesSync::kTextSynchronised);
  return TRUE;
}
