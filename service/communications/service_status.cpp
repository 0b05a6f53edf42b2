// The handlers of status and file-folder report records: on the master, a
// service's status enters the "Services" list and its reports are compared with
// the master's; on every service, the requests for its reports and for newer
// files, and the files received. Files sent travel with a "FileManifest" of
// their hashes and are written only through file_exchange.cpp's checks; the
// size of one e-mail's file data is bounded by the master's setting.
#include "service/communications/service_status.h"

#include <string>

#include "core/containers/infoblock_lock.h"
#include "core/seams.h"
#include "platform/win32/files.h"
#include "service/communications/request_thread.h"
#include "service/communications/file_exchange.h"
#include "service/communications/service_master.h"
#include "service/communications/service_master_requests.h"
#include "service/seams.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/file_folder_report_actions.h"
#include "config/filesystem/file_system.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// Log texts of the file exchange, expanded against the thread.
constexpr DWORD kTextNewerFilesRequested = 15001779;
constexpr DWORD kTextFilesSending = 15001780;
constexpr DWORD kTextFilesSent = 15001781;
constexpr DWORD kTextFilesReceiving = 15001782;
// The classes of the directory layer the service's own reports need.
constexpr DWORD kClassADServer = 13000051;
// Found by ID through the class registry at run time; the handler fails when either class is not
// registered.
constexpr DWORD kClassReportsGetServer = 11000337;
// The name of the files record's manifest item.
constexpr char16_t kManifestItem[] = u"FileManifest";

CZIBVOKCommunicationsProcessorMasterServicesExternal* MasterList(CVOKCommunicationsRequestThread* thread) {
  return VOKFindMasterServicesList(thread);
}

// The most bytes of one e-mail's file data, from the master processor.
ULONGLONG AttachmentSizeMaximum(CZIBVOKCommunicationsProcessorMasterServicesExternal* list) {
  // The list is created as a sub-block of the master processor, so its parent holds the setting.
  // Without a list, a parent or a readable value the result is 0, which
  // VOKServiceHandleRequestNewerFiles rejects when it arrives in a request.
  CVOKInfoBlock* processor = list != nullptr ? list->GetParent() : nullptr;
  mSIZE size;
  if (processor == nullptr || !processor->ReadNamedValue(CString(u"EmailAttachmentSizeMaximum"), &size)) return 0;
  return size.GetValue();
}

// Copies the reports of one record into another's reports.
BOOL CopyReports(CVOKCommunicationsRequestThread* thread, CZIBVOKFileFolderReports* from,
                 CZIBVOKCommunicationsFileFolderReports* to) {
  if (from == nullptr || to == nullptr || to->GetReports() == nullptr) return thread->ErrorFail();
  // A failed copy records its errors on the target's reports, so they are carried to the thread,
  // where the callers expect them.
  if (!to->GetReports()->CopyFrom(from, TRUE, TRUE)) return thread->ErrorFailFrom(to->GetReports());
  return TRUE;
}

// Adds the hash of each file of the reports whose type replaces the
// suite's own files, read from this computer's folder of that type.
BOOL AddManifest(CZIBVOKFileFolderReports* reports, CVOKFileExchangeManifest& manifest) {
  CVOKFileSystem files;
  for (INT i = 0; i < reports->GetSubBlockCount(); ++i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, reports->GetSubBlockAt(i));
    if (report == nullptr || !VOKFileExchangeTypeNeedsManifest(report->GetType())) continue;
    // A list of its own keeps a type without a target folder from leaving errors on the thread;
    // such a report is just skipped.
    CVOKErrors errors;
    CString root;
    if (!VOKFileExchangeTargetFolder(errors, report->GetType(), CString(), CString(), root)) continue;
    struct Step {
      CZIBVOKFileFolderAssociated* folder;
      CString relative;
    };
    // The folder tree is walked with a work list instead of recursion. Each step pairs a folder
    // with its path below the root, and the report's top folder starts with an empty path.
    std::vector<Step> work{{&report->GetFileFolderData(), CString()}};
    while (!work.empty()) {
      // Copied before pop_back, which destroys the element; the pushes further down may also move
      // the vector's storage.
      const Step step = work.back();
      work.pop_back();
      // The top folder adds no prefix, so its file x.dll stays "x.dll". For subfolder a the prefix
      // is "a\", which gives "a\x.dll", and a folder b inside it is pushed as "a\b".
      const CString prefix = step.relative.IsEmpty() ? CString() : step.relative + CString(u"\\");
      CZIBVOKFilesAssociated& list = step.folder->GetFiles();
      for (INT f = 0; f < list.GetCount(); ++f) {
        auto* entry = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, list.GetAt(f));
        if (entry == nullptr) continue;
        const CString relative = prefix + CZIBVOKFileFolderAssociated::RecordName(entry);
        CString path;
        CVOKBinary bytes;
        // A file whose path cannot be built or whose bytes cannot be read gets no manifest entry,
        // and the walk goes on. The receiver goes by the manifest for these types, so such a file
        // is not covered there.
        if (!VOKAppendRelativePath(root, relative, path) || !files.FileReadBytesPath(path, bytes)) continue;
        manifest.Add(report->GetType(), relative.view(), bytes.GetData(), static_cast<size_t>(bytes.GetSize()));
      }
      CVOKArrayObjectWithValues& subfolders = step.folder->GetSubfolders();
      for (INT s = 0; s < subfolders.GetCount(); ++s) {
        auto* sub = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, subfolders.GetRecord(s));
        if (sub != nullptr) work.push_back({sub, prefix + CZIBVOKFileFolderAssociated::RecordName(sub)});
      }
    }
  }
  // TRUE in every case: a failure along the way shows only as a missing entry.
  return TRUE;
}

// The manifest a files record carries; FALSE when it carries none or one
// that does not read.
BOOL ReadManifest(CVOKInfoBlock* record, CVOKFileExchangeManifest& manifest) {
  // Cleared first, so that nothing from an earlier use remains when the record has no manifest.
  manifest.Clear();
  // Many files records need no manifest, so a missing item is tested for and not treated as a read
  // error.
  if (!record->HasDataItem(kManifestItem)) return FALSE;
  CVOKString text;
  if (!record->ReadNamedValue(CString(kManifestItem), &text)) return FALSE;
  return manifest.LoadFromText(text.GetCString().view());
}

// TRUE when the record's sender is a master service (its block's class is
// a kind of the master's block).
BOOL SentByMaster(const CZIBVOKCommunicationsInfo* record) {
  // An ID that is not registered gives null and so counts as no master. Derived classes count, so
  // a record from the enterprise master passes too.
  const CRuntimeClass* senderClass = ClassRegistryGetClass(record->GetInSenderInfoBlockID());
  return senderClass != nullptr && senderClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKServiceMaster)) ? TRUE : FALSE;
}

}  // namespace

// --- On the master ---------------------------------------------------------------------------

BOOL VOKMasterHandleStatus(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* record) {
  // A status replaces the service's old entry as a whole: the old one is removed, a new one is
  // created and filled from the record, and only the last synchronisation time is carried over. A
  // service not seen before is also asked for its reports.
  if (thread == nullptr) return FALSE;
  CZIBVOKCommunicationsProcessorMasterServicesExternal* list = MasterList(thread);
  if (record == nullptr || list == nullptr) return thread->ErrorFail();
  // Held to the end of the function, so the search, the replacement and the save form one step for
  // everyone who takes the busy flag.
  CVOKInfoBlockLock lock(list->GetBusyFlag());
  // VOKSameService never matches an empty key, so without this test each status lacking one would
  // add another entry to the list.
  if (record->GetInSenderUniqueKey().IsEmpty() || record->GetInSenderInfoBlockID() == 0) {
    return thread->ErrorFailNullObject();
  }
  CVOKTime lastSynchronization;
  CVOKInfoBlock* before = nullptr;
  for (INT i = 0; i < list->GetSubBlockCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfo, list->GetSubBlockAt(i));
    if (entry != nullptr && VOKSameService(entry, record)) {
      before = entry;
      break;
    }
  }
  // Noted now because the pointer may no longer be used after the removal, while the answer is
  // needed at the end.
  const BOOL known = before != nullptr ? TRUE : FALSE;
  if (before != nullptr) {
    auto* status = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, before);
    // Tested before the removal, so an entry of an unexpected class stays in the list.
    if (status == nullptr) return thread->ErrorFail();
    // This time is the master's own note, set when reports arrive. It has to be read before the
    // entry is removed.
    lastSynchronization = status->GetLastSynchronizationTime();
    list->RemoveSubBlock(before);
  }
  // Created with the record's own class, so a derived status keeps its class in the list. A record
  // that is not a status ends as null here.
  auto* entry =
      DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus,
                       list->CreateSubBlock(record->GetRuntimeClass(), CVOKInfoBlock::kItemSaved, CString(), -1));
  if (entry == nullptr) return thread->ErrorFail();
  if (!entry->CopyFrom(record, TRUE, TRUE)) {
    // The errors belong to the new entry, so they are taken over before it is removed; a
    // half-filled entry must not stay in the list.
    thread->ErrorFailFrom(entry);
    list->RemoveSubBlock(entry);
    return FALSE;
  }
  if (lastSynchronization.IsValid()) entry->GetLastSynchronizationTime() = lastSynchronization;
  list->SaveConfig(FALSE);
  // Known services are asked every period by VOKMasterRequestReports, so only a new one is asked
  // at once. A failed mail is forgotten, because the status has been accepted and the next period
  // asks again.
  if (!known) {
    CZIBVOKCommunicationsRequestFileFolderReports ask;
    VOKRunEmailResponse(thread, kVOKClassEmailResponse, entry, &ask);
    thread->ClearErrors();
  }
  return TRUE;
}

// Compares a service's reports with the master's in both directions. It notes the time, stores the
// service's processed object, collects the master's own reports, pairs the two sets, then asks the
// service for what remains on its side and sends it what remains on the master's side.
BOOL VOKMasterHandleFileFolderReports(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* object) {
  if (thread == nullptr) return FALSE;
  CZIBVOKCommunicationsProcessorMasterServicesExternal* list = MasterList(thread);
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReports, object);
  if (record == nullptr || list == nullptr || record->GetReports() == nullptr) return thread->ErrorFail();
  CZIBVOKFileFolderReports master;
  // Held to the end, through the file work and both mails, so other users of the list wait for the
  // whole comparison.
  CVOKInfoBlockLock lock(list->GetBusyFlag());

  // The time is noted as soon as the reports arrive, so it stands even when a later step fails. A
  // sender without an entry is not added here; only a status does that.
  if (CZIBVOKCommunicationsInfoStatus* entry = list->FindService(record)) {
    entry->GetLastSynchronizationTime() = CVOKTime::GetCurrentTime();
    list->SaveConfig(FALSE);
  }

  // The service's processed object, kept in the external folder under the
  // record's name.
  CVOKInfoBlock* extra = record->GetExtraData();
  CVOKInfoBlock* processed =
      extra != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, extra->FindSubBlock(CString(u"UniqueObjectProcessed")))
                       : nullptr;
  // The object is required: without it nothing is compared and no files are exchanged.
  if (processed == nullptr) return thread->ErrorFailNullObject();
  CString external;
  IVOKApplication* app = GetApplication();
  if (app == nullptr || !app->GetFolderPath(CString(u"FolderPathExternal"), external) || external.IsEmpty()) {
    return thread->ErrorFail();
  }
  const CString& key = record->GetInSenderUniqueKey().GetCString();
  if (key.IsEmpty()) return thread->ErrorFailNullObject();
  const std::string classDigits = std::to_string(processed->GetClassID());
  // The name joins the class ID in decimal, a fixed "00000001" and the sender's key. An object of
  // class 13000051 with key K1 becomes "1300005100000001K1.dat", so each service and class has one
  // file that later reports replace.
  const CString name = CString::FromAscii(classDigits.c_str()) + u"00000001" + key + u".dat";
  CString path;
  // The key must be a plain part of a file name. A slash or backslash in it would make the path
  // lead into another folder, so such a key fails before anything is written.
  if (key.Find(u'\\') >= 0 || key.Find(u'/') >= 0 ||
      !VOKAppendRelativePath(VOKWithTrailingBackslash(external), name, path)) {
    return thread->ErrorFail();
  }
  {
    // The name is emptied only for the save, so it is kept here to be put back afterwards.
    const CString kept = processed->GetName().GetCString();
    const mDWORD configId(1);
    processed->SetDataItemValue(CString(u"ConfigID"), &configId);
    processed->SetName(CString());
    CVOKFileSystem files;
    // The copy of an earlier report is replaced whole.
    CZIBVOKFile earlier;
    earlier.SetFullPath(path);
    // INVALID_FILE_ATTRIBUTES is the usual answer for a first report, when there is no file yet;
    // the deletion is then left out. Its result is not tested, as the save below decides between
    // success and failure.
    if (GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES) files.FileDelete(&earlier);
    const BOOL saved = files.SaveBlockFileCreatingFolder(path, processed);
    // Restored before the result is tested, so the record has its object's name back after a
    // failed save too.
    processed->SetName(kept);
    if (!saved) return thread->ErrorFailFrom(&files);
  }

  // The master's own reports of what concerns this service.
  if (!VOKRunTempAction(*thread, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileFolderReportsGetMaster)), record, &master,
                        nullptr)) {
    // Without the master's own reports there is nothing to compare, so no mail goes out.
    return FALSE;
  }
  CZIBVOKFileFolderReports* received = record->GetReports();
  for (INT i = received->GetSubBlockCount() - 1; i >= 0; --i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, received->GetSubBlockAt(i));
    if (report == nullptr) continue;
    CZIBVOKFileFolderReport* own = CZIBVOKFileFolderReports::FindSameKind(&master, report);
    // A report with no counterpart on the master stays whole, so all its files are asked for
    // below.
    if (own == nullptr) continue;
    CZIBVOKFileFolderAssociated::KeepNewerTree(&report->GetFileFolderData(), &own->GetFileFolderData(), TRUE);
  }
  // Emptied reports are dropped on both sides after the last pair, so the copies made for the
  // mails do not carry them.
  CZIBVOKFileFolderReports::RemoveEmptyReports(received);
  CZIBVOKFileFolderReports::RemoveEmptyReports(&master);

  // The files the master should get from the service.
  thread->SetSummaryFilesTotal(CZIBVOKFileFolderReports::CountReportFiles(received));
  if (thread->GetSummaryFilesTotal() >= 1) {
    CZIBVOKCommunicationsRequestFileFolderReportNewerFiles ask;
    // The request carries only what the comparison left, not all that the service reported.
    if (!CopyReports(thread, received, &ask)) return FALSE;
    ask.SetEmailAttachmentSizeMaximum(AttachmentSizeMaximum(list));
    // A failure here ends the handler before the master's files are sent, and the log line is
    // written only after the request has gone out.
    if (!VOKRunEmailResponse(thread, kVOKClassEmailResponse, record, &ask)) return FALSE;
    thread->WriteLogMessage(kTextNewerFilesRequested, thread);
  }

  // The files the service should get from the master; a service's own
  // configuration stays with it.
  for (INT i = master.GetSubBlockCount() - 1; i >= 0; --i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, master.GetSubBlockAt(i));
    if (report != nullptr && report->GetType() == CZIBVOKFileFolderReport::kTypeServiceConfiguration) {
      // The loop runs from the end, so a removal does not shift the reports still to be visited.
      master.RemoveSubBlock(report);
    }
  }
  // Counted after the removal, because the total decides whether a mail is sent and is the
  // starting number for the log.
  thread->SetSummaryFilesTotal(CZIBVOKFileFolderReports::CountReportFiles(&master));
  if (thread->GetSummaryFilesTotal() > 0) {
    CZIBVOKCommunicationsInfoFileFolderReportFiles files;
    if (!CopyReports(thread, &master, &files)) return FALSE;
    files.SetEmailAttachmentSizeMaximum(AttachmentSizeMaximum(list));
    CVOKFileExchangeManifest manifest;
    // Built from the master's full remaining reports before the send action works on its own copy,
    // so it may list more files than one mail carries.
    AddManifest(&master, manifest);
    const CVOKString manifestText(CString(manifest.SaveToText()));
    files.SetDataItemValue(CString(kManifestItem), &manifestText);
    VOKRunEmailResponse(thread, kVOKClassEmailResponseFiles, record, &files);
    // Files still in the record after the action count as not sent. With 10 files to send and 3
    // left over, the log shows 7. The total has to be set before the message, which is expanded
    // against the thread.
    thread->SetSummaryFilesTotal(thread->GetSummaryFilesTotal() -
                                 CZIBVOKFileFolderReports::CountReportFiles(files.GetReports()));
    thread->WriteLogMessage(kTextFilesSent, thread);
  }
  return TRUE;
}

// A null processor is caught as well, since the search for the list then finds nothing. FALSE
// means there is no list; failed mails do not change the result.
BOOL VOKMasterRequestReports(CVOKInfoBlock* processor) {
  CZIBVOKCommunicationsProcessorMasterServicesExternal* list = VOKFindMasterServicesList(processor);
  if (processor == nullptr || list == nullptr) return FALSE;
  CVOKInfoBlockLock lock(list->GetBusyFlag());
  for (INT i = 0; i < list->GetSubBlockCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoStatus, list->GetSubBlockAt(i));
    if (entry == nullptr) continue;
    CZIBVOKCommunicationsRequestFileFolderReports ask;
    // The result is ignored, so one service that cannot be mailed does not keep the rest from
    // being asked; the collected errors are cleared after the loop.
    VOKRunEmailResponse(processor, kVOKClassEmailResponse, entry, &ask);
  }
  processor->ClearErrors();
  return TRUE;
}

// --- On every service ------------------------------------------------------------------------

BOOL VOKServiceHandleRequestFileFolderReports(CVOKCommunicationsRequestThread* thread,
                                              CZIBVOKCommunicationsInfo* request, BOOL master) {
  // Collects this service's reports and sends them on. The request is only tested for null; what
  // it contains does not shape the answer. A master collects with its own action, while another
  // service collects for the directory server block above the thread.
  if (thread == nullptr) return FALSE;
  if (request == nullptr) return thread->ErrorFail();
  CZIBVOKCommunicationsInfoFileFolderReports answer;
  if (answer.GetReports() == nullptr) return thread->ErrorFail();
  if (master) {
    if (!VOKRunTempAction(*thread, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileFolderReportsGetApp)),
                          answer.GetReports(), nullptr, nullptr)) {
      return FALSE;
    }
  } else {
    const CRuntimeClass* serverClass = ClassRegistryGetClass(kClassADServer);
    const CRuntimeClass* getServer = ClassRegistryGetClass(kClassReportsGetServer);
    CVOKInfoBlock* server = serverClass != nullptr ? thread->FindAncestorOfClass(serverClass) : nullptr;
    // A service that is not a master reports about its directory server, so a thread without such
    // a block above it cannot answer.
    if (server == nullptr || getServer == nullptr) return thread->ErrorFail();
    if (!VOKRunTempAction(*thread, CVOKPtrRuntimeClass(getServer), server, answer.GetReports(), nullptr)) return FALSE;
  }
  const auto send = ServiceHooks().sendRequestEmailToMaster;
  // The sending function is a hook and can be null; that case gets an error text of its own
  // instead of a call through a null pointer.
  if (send == nullptr) {
    thread->ErrorAddText(CString(u"Request e-mails are not available."), VOK_CODETYPE_TEXT, 16000115);
    return FALSE;
  }
  // The answer lives on this function's stack, so the hook must be done with it before it returns.
  return send(thread, &answer);
}

BOOL VOKServiceHandleRequestNewerFiles(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* object) {
  if (thread == nullptr) return FALSE;
  auto* request = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles, object);
  if (request == nullptr || request->GetReports() == nullptr) return thread->ErrorFail();
  // A maximum of 0 would leave no room for file data. The master's request holds 0 when its
  // setting could not be read.
  if (request->GetEmailAttachmentSizeMaximum() == 0) return thread->ErrorFailNullObject();
  // Set before the message, which takes its number from the thread.
  thread->SetSummaryFilesTotal(CZIBVOKFileFolderReports::CountReportFiles(request->GetReports()));
  thread->WriteLogMessage(kTextFilesSending, thread);
  CZIBVOKCommunicationsInfoFileFolderReportFiles files;
  if (!CopyReports(thread, request->GetReports(), &files)) return FALSE;
  // The limit set by the requester goes into the answer, where the send action finds it.
  files.SetEmailAttachmentSizeMaximum(request->GetEmailAttachmentSizeMaximum());
  // Kept and returned only at the end, so the number of files sent is logged after a failure as
  // well.
  const BOOL sent = VOKRunEmailResponse(thread, kVOKClassEmailResponseFiles, request, &files);
  // What is left in the record was not sent: 8 requested files with 2 left over are logged as 6.
  thread->SetSummaryFilesTotal(thread->GetSummaryFilesTotal() -
                               CZIBVOKFileFolderReports::CountReportFiles(files.GetReports()));
  thread->WriteLogMessage(kTextFilesSent, thread);
  return sent;
}

// Writes received files to the folder of each report's type. The reports describe the files, one
// attachment holds the bytes of all of them, and a type that replaces the suite's own files also
// needs a manifest from a master.
BOOL VOKServiceHandleFileFolderReportFiles(CVOKCommunicationsRequestThread* thread, CZIBVOKCommunicationsInfo* object) {
  if (thread == nullptr) return FALSE;
  auto* record = DYNAMIC_DOWNCAST(CZIBVOKCommunicationsInfoFileFolderReportFiles, object);
  if (record == nullptr || record->GetReports() == nullptr) return thread->ErrorFail();
  CZIBVOKFileFolderReports* reports = record->GetReports();
  thread->SetSummaryFilesTotal(CZIBVOKFileFolderReports::CountReportFiles(reports));
  thread->WriteLogMessage(kTextFilesReceiving, thread);
  if (GetApplication() == nullptr) return thread->ErrorFail();
  // The bytes of the files, kept by the e-mail processor beside the record.
  CVOKInfoBlock* extra = record->GetExtraData();
  CVOKInfoBlock* attachment =
      extra != nullptr ? DYNAMIC_DOWNCAST(CVOKInfoBlock, extra->FindSubBlock(CString(u"FileData.dat"))) : nullptr;
  CVOKBinary data;
  // The reports alone hold no contents, so without the attachment nothing is written.
  if (attachment == nullptr || !attachment->ReadNamedValue(CString(u"Data"), &data)) return thread->ErrorFail();

  // Files that replace the suite's own come only from the master, and only
  // as its manifest lists them.
  CVOKFileExchangeManifest manifest;
  // Both conditions are needed, and the manifest is read only when the sender is a master;
  // otherwise it stays empty.
  const BOOL trusted = SentByMaster(record) && ReadManifest(record, manifest);
  BOOL refused = FALSE;
  for (INT i = 0; i < reports->GetSubBlockCount(); ++i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, reports->GetSubBlockAt(i));
    if (report == nullptr) continue;
    CString target;
    // The folder is worked out for each report from its type, the sender's key and the path in the
    // report. A failure ends the handler, and reports already written stay in place.
    if (!VOKFileExchangeTargetFolder(*thread, report->GetType(), record->GetInSenderUniqueKey().GetCString(),
                                     report->GetConfigurationLocalRelativePathFromShare().GetCString(), target)) {
      return FALSE;
    }
    const BOOL guarded = VOKFileExchangeTypeNeedsManifest(report->GetType());
    if (guarded && !trusted) {
      // Only this report is skipped. Of three reports with one refused, the other two are still
      // written, and the handler fails at the end.
      refused = TRUE;
      continue;
    }
    VOKReceivedFilesCount count;
    // The manifest is passed only for types that need one; the others get null. The count reports
    // files refused one by one, which also makes the whole record fail at the end.
    if (!VOKFileExchangeWriteReport(*thread, data, report, target, guarded ? &manifest : nullptr, count)) {
      return FALSE;
    }
    if (count.refused > 0) refused = TRUE;
  }
  // Refused files are not a silent success.
  if (refused) return thread->ErrorFail();
  return TRUE;
}
