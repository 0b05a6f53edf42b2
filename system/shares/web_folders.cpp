// Web folders: a folder a web server publishes (site and sub-folder) with its
// http address and its path on the server's disk, and the action that reads the
// server's web root folder from its registry. The server itself is a directory
// server block reached through the class registry; a root that cannot be read
// fails with the key's errors.
#include "system/shares/web_folders.h"

#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/no_case.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "platform/winreg/winreg.h"
#include "config/filesystem/file_system.h"
#include "config/access/registry_access.h"

namespace {

// Opens the key below the connected root and reads the value: 1 read, 0
// key missing, -1 failed (the key's errors on the action).
int ReadRootValue(CVOKAction& action, CVOKRegistryKey& root, const CString& path, const CString& name,
                  CVOKString& value) {
  // A failed open counts as a missing key only when OpenKey has set exists to FALSE. It starts as
  // TRUE, so a failure that leaves it alone is reported as an error.
  CVOKRegistryKey key;
  BOOL exists = TRUE;
  if (!key.OpenKey(root.GetKey(), path, TRUE, &exists)) {
    // Nothing is recorded on the action for a missing key, so Execute can go on to its second key
    // without carrying an error along. A value that cannot be read inside an existing key is -1
    // instead, and that ends the search.
    if (!exists) return 0;
    action.ErrorFailFrom(&key);
    return -1;
  }
  if (!key.ReadValue(name, &value, TRUE, nullptr, nullptr)) {
    action.ErrorFailFrom(&key);
    return -1;
  }
  return 1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZIBVOKFolderWeb, CZIBVOKFileObject)

CZIBVOKFolderWeb::CZIBVOKFolderWeb(DWORD classId) : CZIBVOKFileObject(classId) {
  CreateSubBlock(ClassRegistryGetClass(kServerClassID), 1, CString(), -1);
  AddDataItem(&m_webSiteName, CVOKString(u"WebSiteName"), kItemSaved);
  AddDataItem(&m_subfolderPath, CVOKString(u"SubfolderPath"), kItemSaved);
  // The path is worked out from the server's root and the sub-folder here, so the stored item goes
  // and GetComputedValue answers the name.
  RemoveDataItem(u"FullPath");
}

CVOKInfoBlock* CZIBVOKFolderWeb::GetServer() const {
  return FindSubBlockOfClass(ClassRegistryGetClass(kServerClassID), FALSE, TRUE);
}

// The server's name is read through its item name, and a server without that item counts as not
// configured. The web root is not looked at, so a configured folder can still fail in
// GetNetworkPath.
BOOL CZIBVOKFolderWeb::IsConfigured() const {
  const CVOKInfoBlock* server = GetServer();
  const CVOKObject* name = server != nullptr ? server->GetDataItem(u"displayName") : nullptr;
  return name != nullptr && !name->IsEmpty() && !m_webSiteName.IsEmpty() && !m_subfolderPath.IsEmpty() ? TRUE : FALSE;
}

CString CZIBVOKFolderWeb::GetHTTPPath() const {
  CString site = m_webSiteName.GetCString();
  if (VOKStartsWithNoCase(site.view(), u"http:")) site = site.Mid(5);
  if (VOKStartsWithNoCase(site.view(), u"//")) site = site.Mid(2);
  CString path = CString(u"http://") + site;
  if (path.Right(1) == CString(u"/")) path = path.Left(path.GetLength() - 1);
  path += u"/";
  path += m_subfolderPath.GetCString();
  if (path.CompareNoCase(CString(u"http://")) == 0) path.Empty();
  return path;
}

// The path is emptied first and filled only once the root is known, so a failure leaves it empty.
// Root "C:\inetpub\wwwroot" and sub-folder "docs" give "C:\inetpub\wwwroot\docs\"; without a
// sub-folder the root itself is the answer.
BOOL CZIBVOKFolderWeb::GetNetworkPath(CString& path) {
  path.Empty();
  CVOKInfoBlock* server = GetServer();
  if (server == nullptr) return ErrorFail();
  CVOKObject* root = nullptr;
  if (!VOKGetDataItemObject(*server, CString(u"WWWRootPath"), root) || root == nullptr) return ErrorFailFrom(server);
  CVOKString text;
  root->GetDisplayText(text);
  if (text.IsEmpty()) return ErrorFail();
  path = text.GetCString();
  PathAddTrailingBackslash(path);
  if (!m_subfolderPath.IsEmpty()) {
    path += m_subfolderPath.GetCString();
    PathAddTrailingBackslash(path);
  }
  return TRUE;
}

// "HTTPPath" succeeds even when the address is empty, while the two disk path names fail when the
// root cannot be had.
BOOL CZIBVOKFolderWeb::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"HTTPPath")) {
    const CVOKString text(GetHTTPPath());
    holder.SetFrom(&text);
    return TRUE;
  }
  if (VOKIsSameName(name, u"NetworkPath") || VOKIsSameName(name, u"FullPath")) {
    CString path;
    if (!GetNetworkPath(path)) return FALSE;
    const CVOKString text(path);
    holder.SetFrom(&text);
    return TRUE;
  }
  return CZIBVOKFileObject::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZAVOKIISServerPathWWWRootRead, CVOKAction)

CZAVOKIISServerPathWWWRootRead::CZAVOKIISServerPathWWWRootRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CVOKString(u"WebServer")));
}

BOOL CZAVOKIISServerPathWWWRootRead::Execute(CVOKObject* object) {
  const CRuntimeClass* serverClass = ClassRegistryGetClass(CZIBVOKFolderWeb::kServerClassID);
  auto* server = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
  if (server == nullptr || serverClass == nullptr || !server->IsKindOf(serverClass)) return ErrorFail();
  const CVOKObject* known = server->GetDataItem(u"WWWRootPath");
  if (known == nullptr) return ErrorFail();
  // A known root returns before any connection is made, so the remote registry is asked only while
  // the item is empty.
  if (!known->IsEmpty()) return TRUE;

  CVOKRegistryKey machine;
  if (!machine.ConnectRemote(server, HKEY_LOCAL_MACHINE)) return ErrorFailFrom(&machine);
  CVOKString value;
  int found = ReadRootValue(*this, machine, CString(u"SOFTWARE\\Microsoft\\InetStp"), CString(u"PathWWWRoot"), value);
  if (found < 0) return FALSE;
  if (found == 0) {
    found =
        ReadRootValue(*this, machine, CString(u"SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots"),
                      CString(u"/"), value);
    if (found < 0) return FALSE;
    if (found == 0) return ErrorFailNullObject();
    // The value is "path,user,flags": the folder is the first field.
    CString text = value.GetCString();
    // "C:\inetpub\wwwroot,,201" is cut to "C:\inetpub\wwwroot"; a value without a comma is taken
    // whole.
    const int comma = text.Find(u',');
    if (comma >= 0) text = text.Left(comma);
    value = CVOKString(text);
  }
  CString path = value.GetCString();
  path.Trim();
  // Tested after trimming and before the backslash is added, so a blank value fails instead of
  // being stored as a root.
  if (path.IsEmpty()) return ErrorFailNullObject();
  PathAddTrailingBackslash(path);
  const CVOKString root(path);
  if (!server->SetDataItemValue(CString(u"WWWRootPath"), &root)) return ErrorFailFrom(server);
  return TRUE;
}
