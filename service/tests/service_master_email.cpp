// The request e-mail actions of the tests of the master's exchange: each
// records what it was asked to send instead of sending it, and a class registry
// answers them for the e-mail action IDs.
#include "service/tests/service_master_email.h"

#include "config/files/file_associated.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/subblock_lists.h"

namespace service_master_email {

namespace {

std::unique_ptr<CVOKInfoBlock> CopyOf(CVOKInfoBlock* block) {
  if (block == nullptr) return nullptr;
  std::unique_ptr<CVOKInfoBlock> copy(DYNAMIC_DOWNCAST(CVOKInfoBlock, block->GetRuntimeClass()->CreateObject()));
  if (copy == nullptr) return copy;
  // The items a sender adds to a record of its class.
  for (const char16_t* added : {u"FileManifest", u"ResultTotal"}) {
    if (block->HasDataItem(added) && !copy->HasDataItem(added)) {
      const CVOKString empty;
      copy->AddDataItemCopy(&empty, CVOKString(added), CVOKInfoBlock::kItemSaved);
    }
  }
  copy->CopyFrom(block, TRUE, TRUE);
  return copy;
}

}  // namespace

IMPLEMENT_DYNCREATE(CRecordingEmail, CVOKAction)
IMPLEMENT_DYNCREATE(CRecordingEmailResponse, CRecordingEmail)
IMPLEMENT_DYNCREATE(CRecordingEmailResponseFiles, CRecordingEmail)
IMPLEMENT_DYNCREATE(CRecordingEmailToMaster, CRecordingEmail)

BOOL CRecordingEmail::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, destination)) return FALSE;
  if (g_sendFails) return ErrorFail();
  g_sent.push_back({GetClassID(), CopyOf(source), CopyOf(destination)});
  if (GetClassID() == kVOKClassEmailResponseFiles && g_unsent == 0) {
    if (auto* files = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsFileFolderReports, destination)) {
      VOKRemoveSubBlocksOfClass(*files->GetReports(), RUNTIME_CLASS(CZIBVOKFileFolderReport));
    }
  }
  return TRUE;
}

const CRuntimeClass* CEmailRegistry::GetClass(DWORD classId) const {
  switch (classId) {
    case kVOKClassEmailResponse: return RUNTIME_CLASS(CRecordingEmailResponse);
    case kVOKClassEmailResponseFiles: return RUNTIME_CLASS(CRecordingEmailResponseFiles);
    case kVOKClassEmailSendToMaster: return RUNTIME_CLASS(CRecordingEmailToMaster);
    default: return m_previous->GetClass(classId);
  }
}

}  // namespace service_master_email
