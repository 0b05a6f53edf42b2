// File requests: a service asks another through the other's communications
// folders. The action writes the sealed record into the receiver's "In\" under
// a name taken exclusively (at most kNameAttempts tries), waits on the clock
// for the acknowledgement and the response in "Out\" (woken early by the
// folder's change notification), reads the answer back only when its seal
// holds, and turns it into its own success or failure. However the wait ends,
// no file of its exchange is left behind; a response coming after a time-out is
// caught by the receiver's expiry sweep and the seal's expiry.
#include "service/communications/communications_request.h"

#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/arrivals.h"
#include "service/app.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "service/communications/communications_key.h"
#include "service/service_block.h"
#include "service/service_host.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestFile, CVOKAction)
IMPLEMENT_DYNCREATE(CZAVOKCommunicationsRequestFileService, CZAVOKCommunicationsRequestFile)

namespace {

// Attempts at a free request name before giving up.
constexpr int kNameAttempts = 20;

// The named text of a directory object of the persisted class name.
BOOL DirectoryText(const char16_t* className, const char16_t* item, CString& out, CVOKInfoBlock* errorBlock) {
  out = CString();
  const CRuntimeClass* runtimeClass = ClassRegistryFindClass(className);
  CObject* made = runtimeClass != nullptr ? runtimeClass->CreateObject() : nullptr;
  CVOKInfoBlock* block = made != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, made) : nullptr;
  if (block == nullptr) {
    delete made;
    return errorBlock->ErrorFail();
  }
  CVOKString text;
  const BOOL read = block->ReadNamedValue(item, &text);
  if (!read) errorBlock->ErrorFailFrom(block);
  delete block;
  if (!read) return FALSE;
  out = text.GetCString();
  return out.IsEmpty() ? errorBlock->ErrorFailNullObject() : TRUE;
}

// The service a request sent from outside a service (the console's run of an
// assignment, say) speaks for: the first service block beside the block or
// beside one of its ancestors, as a server's mailbox side holds its
// scheduler first. Null when the block lies under none.
CZIBVOKService* ServiceOfTree(CVOKInfoBlock* block) {
  for (CVOKInfoBlock* level = block; level != nullptr; level = level->GetParent()) {
    for (INT i = 0; i < level->GetSubBlockCountDirect(); ++i) {
      auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, level->GetSubBlockAt(i));
      if (service != nullptr && service->GetClassID() != 0) return service;
    }
  }
  return nullptr;
}

BOOL Exists(const CString& path) { return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

void Remove(const CString& path) { DeleteFileW(path.GetString()); }

}  // namespace

BOOL PrepareRequestRecord(CZIBVOKCommunicationsInfo* record, CVOKInfoBlock* errorBlock) {
  if (errorBlock == nullptr) return FALSE;
  if (record == nullptr) return errorBlock->ErrorFail();
  if (record->GetConfigID() == 0) record->SetConfigID(VOKCommunicationsNewConfigID());
  if (record->GetConfigID() == 0) return errorBlock->ErrorFail();
  CZIBVOKService* service = nullptr;
  if (CVOKService::GetGlobalService() != nullptr) {
    service = FindServiceBlock(errorBlock);
  } else {
    // No service runs in this program (the console): the request speaks for
    // the service of the tree it was made in, whose key the receiver knows.
    service = ServiceOfTree(errorBlock);
    if (service == nullptr) errorBlock->ErrorFail();
  }
  if (service == nullptr) return FALSE;
  if (service->GetClassID() == 0) return errorBlock->ErrorFail();
  CString server;
  CString user;
  if (!DirectoryText(u"ServerCurrent", u"DisplayName", server, errorBlock)) return FALSE;
  if (!DirectoryText(u"ADUserCurrent", u"sAMAccountName", user, errorBlock)) return FALSE;
  const std::string digits = std::to_string(service->GetClassID());
  record->SetInSenderUniqueKey(CString(std::u16string(digits.begin(), digits.end())) + server + user);
  return TRUE;
}

CZAVOKCommunicationsRequestFile::CZAVOKCommunicationsRequestFile(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder),
                                                  RUNTIME_CLASS(CZIBVOKCommunicationsInfo));
  AddDataItem(&m_timeoutAcknowledge, CVOKString(u"TimeoutSecondsAcknowledge"), kItemNotSaved);
  AddDataItem(&m_timeoutResponse, CVOKString(u"TimeoutSecondsResponse"), kItemNotSaved);
  AddDataItem(&m_resultTimeoutAcknowledge, CVOKString(u"ResultTimeoutAcknowledge"), kItemNotSaved);
  AddDataItem(&m_resultTimeoutResponse, CVOKString(u"ResultTimeoutResponse"), kItemNotSaved);
}

CZAVOKCommunicationsRequestFile::~CZAVOKCommunicationsRequestFile() = default;

BOOL CZAVOKCommunicationsRequestFile::Execute(CVOKObject* object) {
  m_resultTimeoutAcknowledge.SetValue(FALSE);
  m_resultTimeoutResponse.SetValue(FALSE);
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return FALSE;
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, source);
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, destination);
  if (folder == nullptr || record == nullptr) return ErrorFail();
  const CString main = folder->GetFullPath().GetCString();
  if (main.IsEmpty()) return ErrorFail();
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) return ErrorAddLastError(16000115);
  if (!PrepareRequestRecord(record, this)) return FALSE;

  // The request, under a name no other request holds: a taken name draws
  // another "ConfigID".
  const CString requestFolder = main + CString(u"In\\");
  const CString answerFolder = main + CString(u"Out\\");
  const DWORD ackSeconds = GetTimeoutSecondsAcknowledge();
  const DWORD responseSeconds = GetTimeoutSecondsResponse();
  CString name;
  for (int attempt = 0;; ++attempt) {
    if (!record->GetRecordFileName(name)) return ErrorFailFrom(record);
    BOOL taken = FALSE;
    if (VOKCommunicationsWriteRecord(record, requestFolder, kVOKCommunicationsSealRequest, key, ackSeconds, TRUE,
                                     taken)) {
      break;
    }
    if (!taken || attempt + 1 >= kNameAttempts) return taken ? ErrorFail() : ErrorFailFrom(record);
    record->SetConfigID(VOKCommunicationsNewConfigID());
  }
  const DWORD configId = record->GetConfigID();
  const CString senderKey = record->GetInSenderUniqueKey().GetCString();
  CString requestPath;
  CString ackPath;
  CString responsePath;
  if (!VOKCommunicationsJoin(requestFolder, name + CString(u".dat"), requestPath) ||
      !VOKCommunicationsJoin(answerFolder, name + CString(u".prc"), ackPath) ||
      !VOKCommunicationsJoin(answerFolder, name + CString(u".dat"), responsePath)) {
    return ErrorFail();
  }

  // The acknowledgement. The folder is watched for the two answers before
  // the first look (by the process's one watcher, which wakes this request
  // only for its own answers), so an answer that comes after it ends the
  // wait between two looks.
  platform::ArrivalWatch watch(std::u16string(answerFolder.view()), {std::u16string((name + CString(u".prc")).view()),
                                                                     std::u16string((name + CString(u".dat")).view())});
  const auto waitFor = [this, &watch](const CString& path, DWORD seconds, BOOL& timedOut) {
    timedOut = FALSE;
    const ULONGLONG start = GetTickCount64();
    while (!CheckPauseAndStop()) {
      if (Exists(path)) return TRUE;
      if (seconds != 0 && (GetTickCount64() - start + 500) / 1000 >= seconds) {
        timedOut = TRUE;
        return FALSE;
      }
      watch.Wait(kPollMs);
    }
    return FALSE;
  };
  BOOL timedOut = FALSE;
  if (!waitFor(ackPath, ackSeconds, timedOut)) {
    // Nobody took the request: it goes, and so does an acknowledgement
    // that a receiver may write while it goes.
    m_resultTimeoutAcknowledge.SetValue(timedOut);
    Remove(requestPath);
    Remove(ackPath);
    return ErrorFailCancelled();
  }
  const BOOL answered = waitFor(responsePath, responseSeconds, timedOut);
  Remove(ackPath);
  if (!answered) {
    // The request was taken but not answered in time: whatever the receiver
    // still writes for it is of no use to anyone.
    m_resultTimeoutResponse.SetValue(timedOut);
    Remove(responsePath);
    Remove(requestPath);
    return ErrorFailCancelled();
  }

  // The response: read only when its seal holds.
  record->Clear();
  record->SetConfigID(configId);
  record->SetInSenderUniqueKey(senderKey);
  VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
  const BOOL read = VOKCommunicationsReadRecord(record, answerFolder, kVOKCommunicationsSealResponse, key, seal);
  Remove(responsePath);
  if (!read) return ErrorFailFrom(record);
  if (record->GetOutResult() != 0) {
    if (record->GetOutResultText().GetCString().IsEmpty()) {
      CVOKString text;
      if (!LoadTextResource(CZIBVOKCommunicationsInfo::kTextHandled, text, TRUE)) return FALSE;
      record->SetOutResultText(text.GetCString());
    }
    return TRUE;
  }
  ClearErrors();
  if (record->GetOutResultText().GetCString().IsEmpty()) return ErrorFail();
  ErrorAddText(record->GetOutResultText().GetCString(), VOK_CODETYPE_TEXT, 0);
  return FALSE;
}

CZAVOKCommunicationsRequestFileService::CZAVOKCommunicationsRequestFileService(DWORD classId)
    : CZAVOKCommunicationsRequestFile(classId) {
  const CRuntimeClass* serviceClass = ClassRegistryFindClass(u"Service");
  CVOKInputInfo::SetInputInfoSourceAndDestination(
      GetInputInfo(), serviceClass != nullptr ? serviceClass : RUNTIME_CLASS(CZIBVOKService),
      RUNTIME_CLASS(CZIBVOKCommunicationsInfo));
}

CZAVOKCommunicationsRequestFileService::~CZAVOKCommunicationsRequestFileService() = default;

BOOL CZAVOKCommunicationsRequestFileService::Execute(CVOKObject* object) {
  m_resultTimeoutAcknowledge.SetValue(FALSE);
  m_resultTimeoutResponse.SetValue(FALSE);
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  auto* service = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKService, pair->GetSource()) : nullptr;
  if (service == nullptr) return ErrorFail();
  CZIBVOKFileFolder folder;
  folder.SetParentLink(this);
  CVOKString path;
  if (!service->ReadNamedValue(u"ExecutableFolder", &path)) return ErrorFailFrom(service);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  folder.SetFullPath(path.GetCString());
  CZIBVOKSourceAndDestination redirected;
  redirected.SetParentLink(this);
  redirected.SetSource(&folder);
  redirected.SetDestination(pair->GetDestination());
  return CZAVOKCommunicationsRequestFile::Execute(&redirected);
}
