// The list of archive (PST) files and the global options of the mail actions.
// The global options are a configuration file in the application's settings
// folder ("FolderPathSettings"); without that folder they fail to read or save
// rather than use another place.
#include "mapi/options/mapi_options.h"

#include "core/seams.h"

// --- The list of PST files -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKPSTFiles, CVOKInfoBlock)

CZIBVOKPSTFiles::CZIBVOKPSTFiles(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKPSTFile), kItemSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKPSTFilesActive, CZIBVOKPSTFiles)

CZIBVOKPSTFilesActive::CZIBVOKPSTFilesActive(DWORD classId) : CZIBVOKPSTFiles(classId) {}

CZIBVOKPSTFile* CZIBVOKPSTFiles::AddPSTFile(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) runtimeClass = GetSubBlockClass();
  if (runtimeClass == nullptr) return nullptr;
  CVOKInfoBlock* made = CreateSubBlock(runtimeClass, GetSubBlockClassFlag(), CString(), -1);
  if (made == nullptr) return nullptr;
  if (!made->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFile))) {
    RemoveSubBlock(made);
    return nullptr;
  }
  return static_cast<CZIBVOKPSTFile*>(made);
}

CZIBVOKPSTFile* CZIBVOKPSTFiles::FindPSTFile(const CString& name) {
  CVOKObject* found = FindSubBlock(name, FALSE);
  if (found == nullptr || !found->IsKindOf(RUNTIME_CLASS(CZIBVOKPSTFile))) return nullptr;
  return static_cast<CZIBVOKPSTFile*>(found);
}

// --- The global options ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiOptionsGlobal, CVOKInfoBlock)

CZIBVOKMapiOptionsGlobal::CZIBVOKMapiOptionsGlobal(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_keepPaperclipIcon, CVOKString(u"KeepPaperclipIcon"), kItemSaved);
  AddDataItem(&m_messageTextAtTop, CVOKString(u"MessageTextAtTop"), kItemSaved);
  AddDataItem(&m_messageTextAddCompanyName, CVOKString(u"MessageTextAddCompanyName"), kItemSaved);
  // One configuration per server: a server whose options were never saved
  // reads them as their defaults.
  SetConfigID(1);
}

BOOL CZIBVOKMapiOptionsGlobal::GetConfigFolderPath(CVOKString& out) {
  out.Clear();
  IVOKApplication* app = GetApplication();
  CString folder;
  if (app == nullptr || !app->GetFolderPath(u"FolderPathSettings", folder) || folder.IsEmpty()) return ErrorFail();
  out = folder;
  out.AddTrailingBackslash();
  return TRUE;
}
