// A web server: a directory server whose "displayName" is its computer name and
// whose "WWWRootPath" is its web root folder, read from the server's registry
// and ending in "\".
#include "directory/objects/web_server.h"

#include "system/shares/web_folders.h"

IMPLEMENT_DYNCREATE(CZIBVOKIISServer, CZIBVOKADServer)

CZIBVOKIISServer::CZIBVOKIISServer(DWORD classId) : CZIBVOKADServer(classId) {
  AddDataItem(&m_wwwRootPath, CVOKString(u"WWWRootPath"), kItemNotSaved);
  SetDataItemClass(&m_wwwRootPath, RUNTIME_CLASS(CZAVOKIISServerPathWWWRootRead));
}
