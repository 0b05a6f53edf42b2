// The file-folder reports of a server, seen through its share: its help,
// resource and external folders, its product files and, with the service
// reports switch, the configuration folder of each object configured on it. The
// temporary object hung on the server for this is taken off again whatever
// happens.
#include "directory/actions/file_folder_reports_server.h"

#include <memory>
#include <vector>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/infoblock_config.h"

namespace {

constexpr char16_t kServerName[] = u"Server";

// Takes the temporary object off the server again, whatever happens.
struct DetachedObject {
  void operator()(CVOKInfoBlock* block) const {
    block->SetParentLink(nullptr);
    delete block;
  }
};

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKFileFolderReportsGetServer, CZAVOKAppFileFolderReportsGet)

CZAVOKFileFolderReportsGetServer::CZAVOKFileFolderReportsGetServer(DWORD classId)
    : CZAVOKAppFileFolderReportsGet(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), CVOKPtrRuntimeClass(CVOKString(kServerName)),
                                                  RUNTIME_CLASS(CZIBVOKFileFolderReports));
}

BOOL CZAVOKFileFolderReportsGetServer::Execute(CVOKObject* object) {
  CZIBVOKADServer* server = nullptr;
  CZIBVOKFileFolderReports* list = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, server, list)) return FALSE;
  if (list->IsFilled()) return TRUE;
  if (!CreatePathReports(server, list) || !CreateServerProductFilesReport(server, list)) return FALSE;
  if (!m_serviceReports) return TRUE;
  return CreateConfiguredObjectReports(server, list);
}

BOOL CZAVOKFileFolderReportsGetServer::CreateServerProductFilesReport(CZIBVOKADServer* server,
                                                                      CZIBVOKFileFolderReports* list) {
  CVOKString path;
  if (!server->ReadNamedValue(CString(u"FolderPathProductFiles"), &path)) return ErrorFailFrom(server);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  CZIBVOKFileFolderReport* report = list->AddReport();
  if (report == nullptr) return ErrorFail();
  report->SetType(CZIBVOKFileFolderReport::kTypeProductFiles);
  return CreateFolderReport(report, path.GetCString());
}

BOOL CZAVOKFileFolderReportsGetServer::CreateConfiguredObjectReports(CZIBVOKADServer* server,
                                                                     CZIBVOKFileFolderReports* list) {
  std::vector<const CRuntimeClass*> classes;
  server->AddServerClasses(classes);
  if (classes.empty()) return TRUE;
  CVOKString shareText;
  if (!VOKGetValueByLookup(server, CVOKLookup(CString(u"Share.FullPath")), &shareText, FALSE)) {
    // A server without a share may say nothing about it.
    return server->GetErrorCount() > 0 ? ErrorFailFrom(server) : ErrorFail();
  }
  const CString share = VOKWithTrailingBackslash(shareText.GetCString());
  if (shareText.GetCString().IsEmpty()) return ErrorFail();
  for (const CRuntimeClass* runtimeClass : classes) {
    if (runtimeClass == nullptr) return ErrorFail();
    std::unique_ptr<CObject> made(runtimeClass->CreateObject());
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get());
    if (block == nullptr) return ErrorFail();
    made.release();
    const std::unique_ptr<CVOKInfoBlock, DetachedObject> configured(block);
    configured->SetParentLink(server);
    CVOKString folderText;
    if (!VOKGetEffectiveConfigFolder(*configured, folderText)) return ErrorFailFrom(configured.get());
    // The folder is seen through the share, so it must lie inside it.
    const CString path = VOKWithTrailingBackslash(folderText.GetCString());
    if (folderText.GetCString().IsEmpty() || path.GetLength() < share.GetLength() ||
        path.Left(share.GetLength()).CompareNoCase(share) != 0) {
      return ErrorFail();
    }
    CZIBVOKFileFolderReport* report = list->AddReport();
    if (report == nullptr) return ErrorFail();
    report->SetType(CZIBVOKFileFolderReport::kTypeServiceConfiguration);
    report->GetConfigurationLocalRelativePathFromShare() = VOKWithoutTrailingBackslash(path.Mid(share.GetLength()));
    report->SetConfigurationLocalInfoBlockID(configured->GetClassID());
    CZIBVOKFileFolder folder;
    folder.SetFullPath(path);
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileFolderReportCreate)), &folder, report,
                          nullptr)) {
      return FALSE;
    }
  }
  return TRUE;
}
