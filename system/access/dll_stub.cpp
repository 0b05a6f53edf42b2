// The run-time library loader block: loads a library by folder and file name,
// binds a table of named entry points to the deriving layer's function
// pointers, logs each step to the service log, maps library error codes to
// framework codes, and unloads again, clearing every bound pointer, so no
// pointer outlives its library. The directory and mail stubs derive from it.
#include "system/access/dll_stub.h"

#include <algorithm>
#include <string>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "platform/loader/loader.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/winreg/winreg.h"
#include "config/files/file_blocks.h"
#include "config/access/registry_access.h"

namespace {

void WriteLog(const CString& line) {
  if (IVOKApplication* app = GetApplication()) app->WriteLogLine(line);
}

// The last path component of a registry value name (a file path).
CString LastComponent(const CString& path) {
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return slash < 0 ? path : path.Mid(slash + 1);
}

}  // namespace

IMPLEMENT_DYNCREATE(CVOKFileDllStub, CVOKInfoBlock)

CVOKFileDllStub::CVOKFileDllStub(DWORD classId) : CVOKInfoBlock(classId) {}

CVOKFileDllStub::~CVOKFileDllStub() { Unload(); }

BOOL CVOKFileDllStub::Load() {
  if (m_module != nullptr) return TRUE;
  if (!LoadLibraryFile()) return FALSE;
  WriteLog(CString(u"Retrieving DLL procedures..."));
  DeclareEntryPoints();
  if (!BindEntryPoints()) return FALSE;
  return InitializeLibrary() ? TRUE : FALSE;
}

void CVOKFileDllStub::Unload() {
  BeforeUnload();
  for (auto& entry : m_entryPoints) {
    if (entry.second != nullptr) *entry.second = nullptr;
  }
  if (m_module != nullptr) {
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

BOOL CVOKFileDllStub::LoadLibraryFile() {
  CString path = m_libraryFolder;
  if (!path.IsEmpty() && path.Right(1) != CString(u"\\")) path += u"\\";
  path += m_libraryName;
  return LoadLibraryPath(path);
}

BOOL CVOKFileDllStub::LoadLibraryPath(const CString& path) {
  WriteLog(CString(u"Loading: ") + path + CString(u"..."));
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextLoad));
  m_module = LoadLibraryW(path.GetString());
  if (m_module == nullptr) return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  CZIBVOKFile file;
  file.SetFullPath(path);
  // The data item itself, so that its read action reads the version resource.
  CVOKObject* value = nullptr;
  const auto* version =
      VOKGetDataItemObject(file, CString(u"FileVersion"), value) ? DYNAMIC_DOWNCAST(mVERSION, value) : nullptr;
  CVOKString text;
  if (version != nullptr && !version->IsEmpty() && version->GetDisplayText(text)) {
    WriteLog(CString(u"Version: ") + text.GetCString());
  } else {
    CVOKString errors;
    file.GetErrorsText(errors, FALSE, FALSE);
    WriteLog(errors.GetCString());
  }
  return TRUE;
}

BOOL CVOKFileDllStub::BindEntryPoints() {
  for (auto& entry : m_entryPoints) {
    std::string name;
    for (char16_t ch : std::u16string_view(entry.first.GetString(), static_cast<size_t>(entry.first.GetLength()))) {
      name += ch < 0x100 ? static_cast<char>(ch) : '?';  // ISO 8859-1
    }
    if (name.empty()) continue;
    if (entry.second == nullptr) return ErrorFail();
    FARPROC address = GetProcAddress(m_module, name.c_str());
    *entry.second = reinterpret_cast<void*>(address);
  }
  return TRUE;
}

DWORD CVOKFileDllStub::MapErrorCode(DWORD code) const {
  DWORD mapped = 0;
  if (m_errorCodeMap.Lookup(code, mapped)) return mapped;
  return m_defaultMappedCode.GetValue();
}

BOOL CVOKFileDllStub::FindInSharedDLLs(CString& path) {
  if (m_libraryName.IsEmpty()) return FALSE;
  CVOKRegistryKey key;
  if (!key.OpenKey(HKEY_LOCAL_MACHINE, CString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"), TRUE,
                   nullptr)) {
    return FALSE;
  }
  CVOKArrayString names;
  if (!key.EnumerateValueNames(names, REG_DWORD)) return FALSE;
  // The whole last component must be the library's name: a value ending in
  // "XMAPI32.DLL" is another library than "MAPI32.DLL".
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CString name = names.GetAt(i).GetCString();
    const CString last = LastComponent(name);
    if (last == m_libraryName || last.CompareNoCase(m_libraryName) == 0) {
      path = name;
      return TRUE;
    }
  }
  return FALSE;
}

void CVOKFileDllStub::DeclareEntryPoints() {}

BOOL CVOKFileDllStub::InitializeLibrary() { return TRUE; }

void CVOKFileDllStub::BeforeUnload() {}

void CVOKFileDllStub::AddEntryPoint(const CString& name, void** variable) {
  m_entryPoints.emplace_back(name, variable);
}

IMPLEMENT_DYNCREATE(CZAVOKFileDllStubInitialize, CVOKAction)

CZAVOKFileDllStubInitialize::CZAVOKFileDllStubInitialize(DWORD classId) : CVOKAction(classId) {}

BOOL CZAVOKFileDllStubInitialize::Execute(CVOKObject* object) {
  auto* stub = DYNAMIC_DOWNCAST(CVOKFileDllStub, object);
  if (stub == nullptr) return ErrorFail();
  if (!stub->Load()) return ErrorFailFrom(stub);
  return TRUE;
}
