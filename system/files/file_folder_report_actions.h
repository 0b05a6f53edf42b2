// Actions on file-folder reports: recording a folder tree as a report, the
// reports a machine makes of its own folders, the master's copies of the
// reports a service sent, and bringing two files to the newer copy.
#pragma once

#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"

// Records the source folder (a CZIBVOKFileFolder) into the destination
// report (a CZIBVOKFileFolderReport): one folder record per folder with its
// files (names, sizes and times, no paths) and, with the subfolders switch,
// its subfolder records. A report whose root record has a path already is
// left as it is.
class CZAVOKFileFolderReportCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFolderReportCreate)

 public:
  static constexpr DWORD kClassID = 11000327;
  explicit CZAVOKFileFolderReportCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  void SetSubfolders(BOOL subfolders) { m_subfolders.SetValue(subfolders); }

 private:
  mBOOL m_subfolders;
  CZAVOKFileSearch m_search;
};

// Makes the reports of the named folders of a source into a report list:
// help files (1), resource texts (5) and external files (4). A filled list
// is left as it is. The source is any info block (its named values
// "FolderPathHelp", "FolderPathResources", "FolderPathExternal").
class CZAVOKAppFileFolderReportsGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAppFileFolderReportsGet)

 public:
  static constexpr DWORD kClassID = 11000338;
  explicit CZAVOKAppFileFolderReportsGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // One report of the type (1, 4 or 5) of the source's folder of that kind;
  // a null source reads the application's folder. Another type fails
  // (16000115) and its new, empty report stays in the list.
  BOOL CreatePathReport(CVOKInfoBlock* source, CZIBVOKFileFolderReports* list, DWORD type);
  // The reports of types 1, 5 and 4, in this order, unless the list is
  // filled; the first failure ends the call.
  BOOL CreatePathReports(CVOKInfoBlock* source, CZIBVOKFileFolderReports* list);
  // The report of the application's product files folder (type 2).
  BOOL CreateProductFilesReport(CZIBVOKFileFolderReports* list);
  // The master's copy of a service's configuration folder (type 6): below
  // the application's external folder, in the subfolder named by the
  // sender's unique key, at the relative path the received report names.
  // The key must be one plain folder name and the relative path a plain
  // relative path (no "..", ".", drive, UNC or rooted form), so the folder
  // always stays below the external folder (16000128 when either is empty,
  // 16000115 when refused).
  BOOL CreateServiceConfigReport(const CString& senderKey, CZIBVOKFileFolderReport* received,
                                 CZIBVOKFileFolderReports* list);

 protected:
  // Records the folder into the report, creating the folder first when it
  // is missing.
  BOOL CreateFolderReport(CZIBVOKFileFolderReport* report, const CString& path);
  // The application's folder of the name; an empty path fails (16000115).
  BOOL ReadAppFolderPath(const CString& name, CString& path);
};

// The reports of this machine: its help, resource and external folders,
// then its product files. The input is the report list alone.
class CZAVOKFileFolderReportsGetApp : public CZAVOKAppFileFolderReportsGet {
  DECLARE_DYNCREATE(CZAVOKFileFolderReportsGetApp)

 public:
  static constexpr DWORD kClassID = 11000336;
  explicit CZAVOKFileFolderReportsGetApp(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The master's reports of its own folders of the kinds a service sent: the
// input pairs the communications record that carries the service's
// reports (and "InSenderUniqueKey") with the master's report list.
class CZAVOKFileFolderReportsGetMaster : public CZAVOKFileFolderReportsGetApp {
  DECLARE_DYNCREATE(CZAVOKFileFolderReportsGetMaster)

 public:
  static constexpr DWORD kClassID = 11000361;
  explicit CZAVOKFileFolderReportsGetMaster(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // For each received report in order, the master's report of the same kind
  // (2 product files; 1, 4, 5 the named folder; 6 the service's
  // configuration copy); types 3 and unknown ones fail (16000115). The
  // first failure ends the call; a filled list is left as it is.
  BOOL CreateReportsFromReceived(const CString& senderKey, const CVOKInfoBlock* received,
                                 CZIBVOKFileFolderReports* list);
};

// Brings two files (source and destination CZIBVOKFile) to the newer copy:
// the only existing one is copied to the other; of two, the later one to the
// second is copied over the other; equal seconds copy nothing. Neither
// existing fails with 16000128.
class CZAVOKFilesSync : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFilesSync)

 public:
  static constexpr DWORD kClassID = 11000326;
  explicit CZAVOKFilesSync(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Brings two folders to the same files, the newer copy winning, from a
// report of each (source and destination CZIBVOKFileFolderReport): the
// files one side lacks or holds older are copied from the other, over any
// older copy, first from the source's side, then back. The reports may come
// from another service, so every folder and file name in them must be a
// plain name and every folder record must lie below its root, and each
// root itself must be one of the application's configured locations (its
// help, resources, external and product-files folders) or a plain relative
// path below one; anything else fails (16000115) before it is copied.
class CZAVOKFileFoldersSyncFromReports : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFoldersSyncFromReports)

 public:
  static constexpr DWORD kClassID = 11000339;
  explicit CZAVOKFileFoldersSyncFromReports(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  void SetSubfolders(BOOL subfolders) { m_subfolders.SetValue(subfolders); }
  // For reports this process made itself of folders it was given (the
  // two-folder sync): their roots are not checked against the locations.
  void SetRootsMadeHere(BOOL madeHere) { m_rootsMadeHere = madeHere != FALSE; }

 private:
  // Copies every file the from-tree lists to the same place below the
  // to-root.
  BOOL CopyTree(CZIBVOKFileFolderAssociated* from, const CString& toRoot);
  // TRUE when the root is a configured location or lies below one.
  BOOL IsConfiguredLocation(const CString& root);

  mBOOL m_subfolders;
  bool m_rootsMadeHere = false;
};

// Brings two folders (source and destination CZIBVOKFileFolder) to the same
// files: a report of each, then the sync from the two reports.
class CZAVOKFileFoldersSync : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFoldersSync)

 public:
  static constexpr DWORD kClassID = 11000325;
  explicit CZAVOKFileFoldersSync(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
