// A web server: a directory server whose "displayName" is its computer name
// and whose "WWWRootPath" is its web root folder (read from the server's
// registry by CZAVOKIISServerPathWWWRootRead, ending in "\").
#pragma once

#include "directory/objects/ad_object.h"

class CZIBVOKIISServer : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBVOKIISServer)

 public:
  static constexpr DWORD kClassID = 13000219;
  explicit CZIBVOKIISServer(DWORD classId = kClassID);

  CVOKString& GetWWWRootPath() { return m_wwwRootPath; }

 private:
  CVOKString m_wwwRootPath;
};
