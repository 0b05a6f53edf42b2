// Brings the console's folders (help, external files, resource texts and the
// product files) in step with a server's, and offers the server's newer
// console program.
//
// This file defines what console_sync.h declares.
#include "windows/console/console_sync.h"

#include "directory/actions/file_folder_reports_server.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "platform/win32/find.h"
#include "platform/win32/folders.h"
#include "service/app.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/file_folder_report_actions.h"
#include "system/shares/storage_locations.h"
#include "windows/files/prompt_console_update.h"
#include "infoblock/block/block_display.h"

// Runs one action that brings the folders of this machine in step with those of a server. Execute
// has both sides reported, pairs the reports by kind and sends each pair either straight to
// SyncReports or, for the product files, through SyncProductFiles, which settles the running
// program before the rest. That step also fills m_versionNew, m_versionOld and the two paths that
// OfferUpdate needs, so the question to the user comes last, after the loop. A pair that fails
// neither stops the others nor changes the result.
IMPLEMENT_DYNCREATE(CZAVOKFileFoldersSyncConsoleWithServer, CVOKAction)

namespace {

// Whether a's last-modified second is earlier than b's; never when either
// time is not valid.
bool IsEarlier(const CZIBVOKFileAssociated* a, const CZIBVOKFileAssociated* b) {
  // A missing time thus counts as not earlier in either direction, and so do equal times. A caller
  // that needs to know which side is newer must ask both ways round.
  if (!a->m_lastModified.IsValid() || !b->m_lastModified.IsValid()) return false;
  return a->m_lastModified.GetSecondsUntil(b->m_lastModified) > 0;
}

CString RootPath(CZIBVOKFileFolderReport* report) {
  // The trailing backslash lets callers append a bare file name: a root of C:\Console and the name
  // con.exe give C:\Console\con.exe.
  return VOKWithTrailingBackslash(report->GetFileFolderData().m_fullPath.GetCString());
}

// The file's version, read by its read action; 0.0.0.0 when it has none.
void ReadVersion(CVOKAction& owner, CZIBVOKFile& file, mVERSION& out) {
  CVOKPtrRuntimeClass readVersion;
  readVersion.Attach(RUNTIME_CLASS(CZAVOKFileReadVersion));
  if (VOKRunTempAction(owner, readVersion, &file, nullptr, nullptr)) {
    // A read that fails or yields no FileVersion item leaves out untouched. The errors are cleared
    // below because a file without a version is no failure of the sync.
    if (CVOKObject* version = file.GetDataItem(CString(u"FileVersion"))) out.SetFrom(version);
  }
  owner.ClearErrors();
}

}  // namespace

CZAVOKFileFoldersSyncConsoleWithServer::CZAVOKFileFoldersSyncConsoleWithServer(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKADServer)));
  AddDataItem(&m_versionNew, u"VersionFileNew", 0);
  AddDataItem(&m_versionOld, u"VersionFileOld", 0);
}

CString CZAVOKFileFoldersSyncConsoleWithServer::GetProgramName() {
  char16_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut short, and 0 means the call failed. Both give an
  // empty name, on which SyncProductFiles stops.
  if (length == 0 || length >= MAX_PATH) return CString();
  const std::u16string_view full(path, length);
  const size_t slash = full.find_last_of(u"\\/");
  return CString(std::u16string(slash == std::u16string_view::npos ? full : full.substr(slash + 1)));
}

BOOL CZAVOKFileFoldersSyncConsoleWithServer::SyncReports(CZIBVOKFileFolderReport* local,
                                                         CZIBVOKFileFolderReport* server) {
  // Both reports were made here, of folders this machine names: their roots
  // need not be configured locations of its own.
  CZAVOKFileFoldersSyncFromReports sync;
  sync.SetRootsMadeHere(TRUE);
  sync.SetParentLink(this);
  return VOKRunAction(*this, &sync, local, server);
}

BOOL CZAVOKFileFoldersSyncConsoleWithServer::SyncProductFiles(CZIBVOKFileFolderReport* local,
                                                              CZIBVOKFileFolderReport* server, CString& localPath,
                                                              CString& serverPath) {
  const CString name = GetProgramName();
  if (name.IsEmpty()) return FALSE;
  CZIBVOKFileAssociated* localRecord = nullptr;
  if (!CZIBVOKFileFolderAssociated::FindFileInTree(&local->GetFileFolderData(), name, localRecord) ||
      localRecord == nullptr) {
    return FALSE;
  }
  CZIBVOKFileAssociated* serverRecord = nullptr;
  if (!CZIBVOKFileFolderAssociated::FindFileInTree(&server->GetFileFolderData(), name, serverRecord)) return FALSE;

  localPath = RootPath(local) + name;
  serverPath = RootPath(server) + name;
  CZIBVOKFile localFile;
  localFile.SetFullPath(localPath);
  CZIBVOKFile serverFile;
  serverFile.SetFullPath(serverPath);
  // The versions are read before any copy, since the copy below would change what the server's
  // file reports.
  ReadVersion(*this, localFile, m_versionOld);
  ReadVersion(*this, serverFile, m_versionNew);

  BOOL offer = FALSE;
  // With the local file at 12:00 and the server's at 12:05 the program is offered. With the
  // server's at 11:00, or absent, it is copied to the server. With equal or invalid times neither
  // happens, because both IsEarlier calls answer false.
  if (serverRecord != nullptr && !IsEarlier(serverRecord, localRecord)) {
    offer = IsEarlier(localRecord, serverRecord) ? TRUE : FALSE;
  } else if (CVOKApp* app = GetApp()) {
    app->GetFileSystem().FileCopy(&localFile, &serverFile, TRUE);  // its result does not count
    app->GetFileSystem().ClearErrors();
  }

  // The program file is done: the rest of the product files follow. A
  // program found deeper in the tree leaves the report alone.
  CZIBVOKFilesAssociated& localFiles = local->GetFileFolderData().GetFiles();
  if (localFiles.GetRecords().IndexOf(localRecord) < 0) return offer;
  if (serverRecord != nullptr) {
    CZIBVOKFilesAssociated& serverFiles = server->GetFileFolderData().GetFiles();
    if (serverFiles.GetRecords().IndexOf(serverRecord) < 0) return offer;
    // The program leaves both reports together. Left in one of them, it would look to SyncReports
    // like a file the other side lacks, although it has been dealt with above.
    localFiles.GetRecords().RemoveRecord(localRecord);
    serverFiles.GetRecords().RemoveRecord(serverRecord);
  } else {
    localFiles.GetRecords().RemoveRecord(localRecord);
  }
  SyncReports(local, server);
  return offer;
}

void CZAVOKFileFoldersSyncConsoleWithServer::OfferUpdate(const CString& localPath, const CString& serverPath) {
  CZWVOKPromptConsoleUpdate prompt;
  if (!prompt.ShowWindowDialog(this, nullptr)) return;
  const DWORD choice = prompt.GetChoice();
  if (choice == CZWVOKPromptConsoleUpdate::kChoiceNever) return;
  CZAVOKAppCurrentFileUpdate update;
  update.SetParentLink(this);
  if (choice == CZWVOKPromptConsoleUpdate::kChoiceRestartNow) {
    update.SetRestart(prompt.GetRestartNow());
    update.SetImmediate(TRUE);
  } else {
    update.SetRestart(prompt.GetRestartClosed());
    update.SetImmediate(FALSE);
  }
  CZIBVOKFile serverFile;
  serverFile.SetFullPath(serverPath);
  CZIBVOKFile localFile;
  localFile.SetFullPath(localPath);
  // The server's file is the source here, the reverse of the copy in SyncProductFiles. A failure
  // is shown at once, because Execute answers TRUE regardless.
  if (!update.RunWithSourceAndDestination(&serverFile, &localFile)) {
    CopyErrorsFrom(&update);
    VOKShowErrors(this, 0);
  }
}

BOOL CZAVOKFileFoldersSyncConsoleWithServer::Execute(CVOKObject* object) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer, object);
  if (server == nullptr || GetApp() == nullptr) return ErrorFail();

  CZIBVOKFileFolderReports local;
  local.SetParentLink(this);
  CZIBVOKFileFolderReports remote;
  remote.SetParentLink(this);
  CVOKPtrRuntimeClass appReports;
  appReports.Attach(RUNTIME_CLASS(CZAVOKFileFolderReportsGetApp));
  // Both reports are preconditions: when either cannot be made there is nothing to compare, and
  // the action fails before the sync of any pair begins.
  if (!VOKRunTempAction(*this, appReports, &local, nullptr, nullptr)) return FALSE;
  CVOKPtrRuntimeClass serverReports;
  serverReports.Attach(RUNTIME_CLASS(CZAVOKFileFolderReportsGetServer));
  if (!VOKRunTempAction(*this, serverReports, server, &remote, nullptr)) return FALSE;

  BOOL offer = FALSE;
  CString localPath;
  CString serverPath;
  for (INT i = 0; i < local.GetSubBlockCountDirect(); ++i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, local.GetSubBlockAt(i));
    if (report == nullptr) continue;
    CZIBVOKFileFolderReport* partner = CZIBVOKFileFolderReports::FindSameKind(&remote, report);
    if (partner == nullptr) continue;
    switch (report->GetType()) {
      case CZIBVOKFileFolderReport::kTypeHelp:
      case CZIBVOKFileFolderReport::kTypeExternal:
      case CZIBVOKFileFolderReport::kTypeResources:
        SyncReports(report, partner);  // its answer does not end the loop
        break;
      case CZIBVOKFileFolderReport::kTypeProductFiles:
        if (SyncProductFiles(report, partner, localPath, serverPath)) offer = TRUE;
        break;
      default: break;
    }
  }
  // Cleared before the offer, so that OfferUpdate shows the update's own errors and none left over
  // from the loop.
  ClearErrors();  // the single syncs' failures stay with them
  if (offer) OfferUpdate(localPath, serverPath);
  return TRUE;
}
