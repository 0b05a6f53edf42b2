// Finding the mail library's service information file through the stub
// library's FGetComponentPath (else the mail library's), and bringing the
// Exchange service's entries into it (mapi/services/mapi_service_file.cpp). No
// library is left loaded when neither has the call.
#include "mapiactions/services/service_file_actions.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/services/mapi_service_file.h"
#include "platform/loader/loader.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_blocks.h"
#include "system/files/ini_files.h"

namespace {

// The component the stub library locates the service information file by.
constexpr char kServiceFileComponent[] = "{473FF9A0-D659-11D1-A4B2-006008AF820E}";
constexpr DWORD kComponentPathSize = 260;

using VOKFGetComponentPathFn = BOOL (*)(LPCSTR component, LPSTR qualifier, LPSTR path, DWORD size, BOOL install);

// The library with FGetComponentPath: the stub library, else the mail
// library; null (nothing left loaded) when neither has it.
HMODULE LoadComponentPathLibrary(VOKFGetComponentPathFn& function) {
  function = nullptr;
  for (const char16_t* name : {u"mapistub.dll", u"mapi32.dll"}) {
    HMODULE module = LoadLibraryW(name);
    if (module == nullptr) continue;
    FARPROC address = GetProcAddress(module, "FGetComponentPath");
    if (address != nullptr) {
      function = reinterpret_cast<VOKFGetComponentPathFn>(address);
      return module;
    }
    FreeLibrary(module);
  }
  return nullptr;
}

CString FromLatin1(const char* text) {
  CString out;
  for (const char* c = text; *c != 0; ++c) out += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return out;
}

}  // namespace

// --- Finding the file ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFileSvcInfFind, CVOKAction)

CZAVOKMapiFileSvcInfFind::CZAVOKMapiFileSvcInfFind(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZAVOKMapiFileSvcInfFind::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return ErrorFail();
  if (!file->GetFullPath().IsEmpty()) return TRUE;

  CVOKFileSystem files;
  CString system;
  if (!files.GetSystemFolder(system)) return ErrorFailFrom(&files);
  if (system.IsEmpty()) return ErrorFailNullObject();
  PathAddTrailingBackslash(system);

  // The libraries are looked up by name, which finds them in the system
  // folder.
  VOKFGetComponentPathFn getComponentPath = nullptr;
  HMODULE module = LoadComponentPathLibrary(getComponentPath);
  CString path;
  if (getComponentPath != nullptr) {
    char component[sizeof(kServiceFileComponent)];
    std::copy(std::begin(kServiceFileComponent), std::end(kServiceFileComponent), component);
    char buffer[kComponentPathSize + 1] = {};
    if (getComponentPath(component, nullptr, buffer, kComponentPathSize, TRUE)) {
      buffer[kComponentPathSize] = 0;
      path = FromLatin1(buffer);
    }
  }
  if (module != nullptr) FreeLibrary(module);
  if (path.IsEmpty()) path = system + CString(u"MapiSvc.inf");
  file->SetFullPath(path);
  return TRUE;
}

// --- Updating the file ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiFileSvcInfUpdate, CVOKAction)

CZAVOKMapiFileSvcInfUpdate::CZAVOKMapiFileSvcInfUpdate(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKMapiFileSvcInfUpdate::Execute(CVOKObject*) {
  CZIBVOKFile file;
  CZAVOKMapiFileSvcInfFind find;
  if (!find.Execute(&file)) return ErrorFailFrom(&find);
  const CString path = file.GetFullPath().GetCString();
  if (path.IsEmpty()) return ErrorFail();

  CZIBVOKMapiAdminFileINISections sections;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(&sections);
  pair.SetDestination(&file);
  CZCVOKFileINISettingsExist exists;
  BOOL present = FALSE;
  if (!exists.Evaluate(&pair, present)) return ErrorFailFrom(&exists);
  if (present) return TRUE;  // up to date: the file is not touched

  // The new file is made beside the old one: a copy (or a new empty file)
  // under a fresh random name, the sections written into it, then renamed
  // over the old file in one step.
  const int slash = path.ReverseFind(u'\\');
  CZIBVOKFileFolder folder;
  folder.SetFullPath(slash >= 0 ? path.Left(slash) : CString());
  CVOKFileSystem files;
  CString tempName;
  if (!files.FileNameUniqueRandom(&folder, CString(u"MapiSvc"), CString(u"tmp"), tempName)) {
    return ErrorFailFrom(&files);
  }
  const CString temp = (slash >= 0 ? path.Left(slash + 1) : CString()) + tempName;
  if (GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES) {
    if (!CopyFileW(path.GetString(), temp.GetString(), TRUE)) return ErrorAddLastError(0);
  } else {
    HANDLE created =
        CreateFileW(temp.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return ErrorAddLastError(0);
    CloseHandle(created);
  }

  CZIBVOKFile tempFile;
  tempFile.SetFullPath(temp);
  CZAVOKFileINIWrite write;
  if (!write.RunWithSourceAndDestination(&sections, &tempFile)) {
    DeleteFileW(temp.GetString());
    return ErrorFailFrom(&write);
  }
  if (!MoveFileExW(temp.GetString(), path.GetString(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.GetString());
    return ErrorFailCode(error, VOK_CODETYPE_WIN32);
  }
  return TRUE;
}
