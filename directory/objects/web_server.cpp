#include "directory/objects/web_server.h"

#include "system/shares/web_folders.h"

IMPLEMENT_DYNCREATE(CZIBVOKIISServer, CZIBVOKADServer)

CZIBVOKIISServer::CZIBVOKIISServer(DWORD classId) : CZIBVOKADServer(classId) {
  AddDataItem(&m_wwwRootPath, CVOKString(u"WWWRootPath"), kItemNotSaved);
  SetDataItemClass(&m_wwwRootPath, RUNTIME_CLASS(CZAVOKIISServerPathWWWRootRead));
}
