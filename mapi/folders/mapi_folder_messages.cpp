// The process over the messages of a folder: it opens the folder and its
// contents table, walks the table 100 rows at a time into one reused message
// block, and runs the process it is given on each message, with a progress
// block counting the messages done. Each message's outcome is written to the
// log, a failure with its errors on one line, and the walk goes on; a stop ends
// the walk as cancelled. The messages the walk rewrites share one flush of
// their folder, made when the walk ends.
#include "mapi/folders/mapi_folder_messages.h"

#include <memory>
#include <string>

#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/objects/mapi_object_block.h"
#include "platform/win32/folder_flush.h"
#include "service/service_log.h"

namespace {

// The actions that open the folder and its contents table.
constexpr DWORD kFolderOpenClassID = 11000132;
constexpr DWORD kContentsTableOpenClassID = 11000133;

// The process's text kind that names it.
constexpr DWORD kTextKindProcess = 6;

}  // namespace

IMPLEMENT_DYNCREATE(CZPVOKMapiFolderMessages, CZPVOKMapiTableRows)

CZPVOKMapiFolderMessages::CZPVOKMapiFolderMessages(DWORD classId) : CZPVOKMapiTableRows(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiFolder));
  m_progress.SetProgressID(kClassID);
  m_progress.SetDisplayNameResource(kProgressTextID);
  AddSubBlock(&m_progress, 0);
}

CZPVOKMapiFolderMessages::~CZPVOKMapiFolderMessages() { m_messageProcess.Clear(); }

void CZPVOKMapiFolderMessages::SetMessageProcess(CVOKProcess* process, BOOL owns) {
  m_messageProcess.Clear();
  if (process != nullptr) m_messageProcess.HoldObject(process, owns);
}

CVOKProcess* CZPVOKMapiFolderMessages::GetMessageProcess() const {
  return DYNAMIC_DOWNCAST(CVOKProcess, m_messageProcess.GetPtr());
}

DWORD CZPVOKMapiFolderMessages::GetTextResourceID(DWORD textKind) const {
  if (textKind == kTextKindProcess) return kProcessTextID;
  return CZPVOKMapiTableRows::GetTextResourceID(textKind);
}

BOOL CZPVOKMapiFolderMessages::RunProcess(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, object);
  if (folder == nullptr) return ErrorFail();
  const CRuntimeClass* messageClass = ClassRegistryGetClass(kMessageClassID);
  const CRuntimeClass* openClass = ClassRegistryGetClass(kFolderOpenClassID);
  const CRuntimeClass* tableOpenClass = ClassRegistryGetClass(kContentsTableOpenClassID);
  if (messageClass == nullptr || openClass == nullptr || tableOpenClass == nullptr) return ErrorFail();

  // The table goes after the message block, and both before this returns.
  CZIBVOKMapiTable table;
  std::unique_ptr<CVOKObject> made(VOKCreateObjectOfClass(messageClass, RUNTIME_CLASS(CZIBVOKMapiObject)));
  auto* message = static_cast<CZIBVOKMapiObject*>(made.get());
  if (message == nullptr) return ErrorFail();

  CVOKPtrRuntimeClass open;
  open.Attach(openClass);
  if (!VOKRunTempAction(*this, open, folder, nullptr, nullptr)) return FALSE;
  CVOKPtrRuntimeClass tableOpen;
  tableOpen.Attach(tableOpenClass);
  if (!VOKRunTempAction(*this, tableOpen, folder, &table, nullptr)) return FALSE;

  message->SetParentLink(this);
  BOOL walked = FALSE;
  {
    // The messages the walk replaces share one flush of their folder, made
    // when the walk ends (or earlier, when the run records work done).
    const platform::FolderFlushBatch flushes;
    walked = WalkRows(&table, message, &m_progress);
  }
  message->SetParentLink(nullptr);
  made.reset();
  table.GetTableInterface().Clear();
  return walked;
}

BOOL CZPVOKMapiFolderMessages::RunItem(CVOKInfoBlock* item) {
  CVOKProcess* process = GetMessageProcess();
  if (process == nullptr) return ErrorFail();
  ::WriteLogMessage(CVOKString(kLogProcessing));
  if (process->RunItem(item)) {
    ::WriteLogMessage(CVOKString(kLogDone));
    return TRUE;
  }
  // The line says why: each of the errors with its code and text, the
  // innermost cause last.
  CVOKString line(kLogError);
  CVOKString reasons;
  process->GetErrorsText(reasons, TRUE, FALSE);
  std::u16string reason(reasons.GetCString().view());
  for (char16_t& ch : reason) ch = ch == u'\n' ? u' ' : ch;
  if (!reason.empty()) line.Append(CVOKString(CString(u" " + reason)));
  ::WriteLogMessage(line);
  return ErrorFailFrom(process);
}

BOOL CZPVOKMapiFolderMessages::RunForSubBlocks(CVOKObject* /*object*/) {
  ReportProgressReset(&m_progress);
  return TRUE;
}
