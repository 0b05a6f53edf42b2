// The version of the installed mail client's program, read once from its file's
// version resource. Without a registered client the action succeeds with no
// version; a client whose version cannot be read fails the action.
#include "mapiactions/sessions/outlook_version.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/storage/config_road.h"
#include "config/access/registry_access.h"
#include "config/files/file_blocks.h"

IMPLEMENT_DYNCREATE(CZAVOKMapiOutlookVersionGet, CVOKAction)

CZAVOKMapiOutlookVersionGet::CZAVOKMapiOutlookVersionGet(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_version, CVOKString(u"ResultOutlookVersion"), kItemSaved);
}

BOOL CZAVOKMapiOutlookVersionGet::Execute(CVOKObject*) {
  if (!m_version.IsEmpty()) return TRUE;
  CVOKString folder;
  if (!ReadAppPath(this, CString(u"Outlook.exe"), folder)) return TRUE;  // no mail client
  CString path = folder.GetCString();
  const CString program(u"Outlook.exe");
  if (path.GetLength() < program.GetLength() || path.Right(program.GetLength()).CompareNoCase(program) != 0) {
    if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') path += u'\\';
    path += program;
  }
  CZIBVOKFile file;
  file.SetFullPath(path);
  CVOKObject* value = nullptr;
  const auto* version =
      VOKGetDataItemObject(file, CString(u"FileVersion"), value) ? DYNAMIC_DOWNCAST(mVERSION, value) : nullptr;
  if (version == nullptr || version->IsEmpty()) {
    if (file.GetErrorCount() > 0) return ErrorFailFrom(&file);
    return ErrorFailNullObject();
  }
  m_version.SetFrom(version);
  return TRUE;
}
