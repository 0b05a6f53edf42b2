// IIS web folders: a folder a web server publishes (site and sub-folder)
// with its http address and its path on the server's disk, and the action
// that reads the server's web root folder from its registry. The server
// itself ("WebServer", class 13000219) is a directory server block; these
// classes reach it through the class registry and its values by name.
#pragma once

#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"

// A folder of a web site: computed "HTTPPath", and "NetworkPath" and
// "FullPath" (the same folder on the server's disk). The server is an
// unnamed sub-block made by class ID; without that class registered the
// folder has no server and answers as an unconfigured one.
class CZIBVOKFolderWeb : public CZIBVOKFileObject {
  DECLARE_DYNCREATE(CZIBVOKFolderWeb)

 public:
  static constexpr DWORD kClassID = 13000057;
  static constexpr DWORD kServerClassID = 13000219;
  explicit CZIBVOKFolderWeb(DWORD classId = kClassID);

  // Configured when the server's name, the site and the sub-folder are set.
  BOOL IsConfigured() const override;
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The web server sub-block; null when there is none.
  CVOKInfoBlock* GetServer() const;
  CVOKString& GetWebSiteName() { return m_webSiteName; }
  CVOKString& GetSubfolderPath() { return m_subfolderPath; }

  // The http address: "http://" + the site without a leading "http:" and
  // "//" and one trailing "/", then "/" + the sub-folder; empty when that
  // leaves "http://" alone.
  CString GetHTTPPath() const;
  // The folder on the server's disk; FALSE with the errors recorded.
  BOOL GetNetworkPath(CString& path);

 private:
  CVOKString m_webSiteName;
  CVOKString m_subfolderPath;
};

// Reads the web root folder ("WWWRootPath") of the input web server from
// the server's registry (remotely), unless it is known already.
class CZAVOKIISServerPathWWWRootRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKIISServerPathWWWRootRead)

 public:
  static constexpr DWORD kClassID = 11000169;
  explicit CZAVOKIISServerPathWWWRootRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
