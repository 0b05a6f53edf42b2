// IIS web folders: a web server, a folder it publishes (site and
// sub-folder) with its http address and its path on the server's disk, and
// the action that reads the server's web root folder from its registry.
#pragma once

#include "infoblock/rules/action.h"
#include "system/files/file_blocks.h"

// A web server; "DisplayName" is its computer name, "WWWRootPath" its web
// root folder (read by CZAVOKIISServerPathWWWRootRead, ending in "\").
class CZIBVOKIISServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKIISServer)

 public:
  static constexpr DWORD kClassID = 13000219;
  explicit CZIBVOKIISServer(DWORD classId = kClassID);

  CVOKString& GetDisplayName() { return m_displayName; }
  using CVOKInfoBlock::GetDisplayName;
  CVOKString& GetWWWRootPath() { return m_wwwRootPath; }

 private:
  CVOKString m_displayName;
  CVOKString m_wwwRootPath;
};

// A folder of a web site: computed "HTTPPath", and "NetworkPath" and
// "FullPath" (the same folder on the server's disk).
class CZIBVOKFolderWeb : public CZIBVOKFileObject {
  DECLARE_DYNCREATE(CZIBVOKFolderWeb)

 public:
  static constexpr DWORD kClassID = 13000057;
  explicit CZIBVOKFolderWeb(DWORD classId = kClassID);
  ~CZIBVOKFolderWeb() override;

  // Configured when the server's name, the site and the sub-folder are set.
  BOOL IsConfigured() const override;
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CZIBVOKIISServer& GetServer() { return m_server; }
  CVOKString& GetWebSiteName() { return m_webSiteName; }
  CVOKString& GetSubfolderPath() { return m_subfolderPath; }

  // The http address: "http://" + the site without a leading "http:" and
  // "//" and one trailing "/", then "/" + the sub-folder; empty when that
  // leaves "http://" alone.
  CString GetHTTPPath() const;
  // The folder on the server's disk; FALSE with the errors recorded.
  BOOL GetNetworkPath(CString& path);

 private:
  CZIBVOKIISServer m_server;
  CVOKString m_webSiteName;
  CVOKString m_subfolderPath;
};

// Reads the web root folder of the input server from the server's registry
// (remotely), unless it is known already.
class CZAVOKIISServerPathWWWRootRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKIISServerPathWWWRootRead)

 public:
  static constexpr DWORD kClassID = 11000169;
  explicit CZAVOKIISServerPathWWWRootRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
