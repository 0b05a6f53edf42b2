// The file-folder reports of a server, seen through its share: its help,
// resource and external folders, its product files and, with the service
// reports switch, the configuration folder of each object configured on it.
#pragma once

#include "directory/objects/ad_object.h"
#include "system/files/file_folder_report_actions.h"

// The input pairs the server (source) with a report list (destination). A
// filled list is left as it is. The configuration folder of every object
// configured on the server must lie inside the server's share ("Share.
// FullPath"); one outside it fails the action (16000115). The reports so far
// stay in the list when a step fails.
class CZAVOKFileFolderReportsGetServer : public CZAVOKAppFileFolderReportsGet {
  DECLARE_DYNCREATE(CZAVOKFileFolderReportsGetServer)

 public:
  static constexpr DWORD kClassID = 11000337;
  explicit CZAVOKFileFolderReportsGetServer(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // Whether the reports of the configured objects' folders are made (set
  // by the constructor).
  void SetServiceReports(BOOL serviceReports) { m_serviceReports = serviceReports != FALSE; }

 private:
  // The report of the server's product-files folder (type 2).
  BOOL CreateServerProductFilesReport(CZIBVOKADServer* server, CZIBVOKFileFolderReports* list);
  // A report of type 6 for each class the server lists.
  BOOL CreateConfiguredObjectReports(CZIBVOKADServer* server, CZIBVOKFileFolderReports* list);

  bool m_serviceReports = true;
};
