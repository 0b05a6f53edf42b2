// Installed-product information: a block that finds a product through the
// registry (an application path under "App Paths" or a COM registration),
// records whether it was found and where its program file lies, and reads the
// file's version; the action that reads it and the conditions that ask it. A
// missing key means "not installed"; a key that cannot be read fails with the
// system's code.
#include "system/access/product_blocks.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/errors.h"
#include "config/access/registry_access.h"

namespace {

// Turns a product name into the path of its program file by one of two registry routes and keeps
// the outcome in the product block. "Status" and the conditions run the read action first, and it
// returns at once when the block already holds a path or a not-found mark. A missing key is a
// successful read that sets the mark, whereas an unusable key or value fails the action and sets
// neither, so the next question tries again. The version is fetched separately, from the nested
// file block, once a path is known.
const char16_t kAppPathsKey[] = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Opens the key read-only: TRUE with exists FALSE for a missing key; a
// refused open records the system's code on the block and fails.
BOOL OpenForReading(CVOKInfoBlock* block, CVOKRegistryKey& key, HKEY root, const CString& path, BOOL& exists) {
  // Preset so that an open that fails without reporting on the key counts as a refusal, not as a
  // missing product.
  exists = TRUE;
  // Clears any code left by an earlier call, so that the code read after a failure belongs to this
  // open.
  SetLastError(ERROR_SUCCESS);
  if (key.OpenKey(root, path, TRUE, &exists)) return TRUE;
  if (!exists) return TRUE;
  // If the failed open left no code, access denied stands in for it; otherwise the failure would
  // be recorded with the code for success.
  const DWORD code = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_ACCESS_DENIED;
  return block->ErrorFailCode(code, VOK_CODETYPE_WIN32);
}

// The key's value as text; failures go to the block.
BOOL ReadText(CVOKInfoBlock* block, CVOKRegistryKey& key, const CString& name, CVOKString& out) {
  BOOL exists = FALSE;
  if (!key.ReadValue(name, &out, TRUE, nullptr, &exists)) {
    // The key's own errors say more, so they are passed on when there are any. The general error
    // below makes sure a failure is not left without one.
    if (key.GetErrorCount() > 0) return block->ErrorFailFrom(&key);
    return block->ErrorFailNullObject();
  }
  // An empty value counts as a failure. ReadAppPath relies on this when it looks at the last
  // character of the path.
  if (out.IsEmpty()) return block->ErrorFailNullObject();
  return TRUE;
}

}  // namespace

// --- Product information ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKProductInfo, CVOKInfoBlock)

CZIBVOKProductInfo::CZIBVOKProductInfo(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_clsid, CVOKString(u"CLSID"), kItemSaved);
  // The read action supplies both the CLSID and the file's path, so its class is registered for
  // this item and for the File sub-block below.
  SetDataItemClass(&m_clsid, RUNTIME_CLASS(CZAVOKProductInfoRead));
  AddDataItem(&m_systemName, CVOKString(u"SystemName"), kItemSaved);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_notFound, CVOKString(u"NotFound"), kItemSaved);
  AddSubBlock(&m_file, 1, CString(u"File"));
  SetMemberSubBlockClass(&m_file, RUNTIME_CLASS(CZAVOKProductInfoRead));
}

// Needs the file's path to be set, so the read action must have run. The version is cleared first
// and stays empty on every failure.
BOOL CZIBVOKProductInfo::ReadFileVersion(mVERSION& version) {
  version.Clear();
  CVOKObject* value = nullptr;
  if (!VOKGetDataItemObject(m_file, CString(u"FileVersion"), value)) return ErrorFailFrom(&m_file);
  const auto* read = DYNAMIC_DOWNCAST(mVERSION, value);
  if (read == nullptr) return ErrorFail();
  // An empty version is a failure too. The file block's errors explain it when there are any;
  // otherwise the plain "empty" error is recorded.
  if (read->IsEmpty()) {
    if (m_file.GetErrorCount() > 0) return ErrorFailFrom(&m_file);
    return ErrorFailEmpty();
  }
  version.CopyParts(*read);
  return TRUE;
}

BOOL CZIBVOKProductInfo::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!VOKIsSameName(name, u"Status")) return CVOKInfoBlock::GetComputedValue(name, holder);
  CZAVOKProductInfoRead read;
  if (!read.Execute(this)) return ErrorFailFrom(&read);
  mVERSION version;
  // The order matters: the file is asked for its version only when the product was found and has a
  // path.
  if (!IsNotFound() && !m_file.IsPathEmpty() && ReadFileVersion(version) && !version.IsEmpty()) {
    return holder.Assign(&version) ? TRUE : ErrorFail();
  }
  // ReadFileVersion records its failures on this block. For a found product they are passed on
  // here instead of being hidden behind the no-version text.
  if (!IsNotFound() && GetErrorCount() > 0) return ErrorPropagate();
  CVOKStringResource text(kTextNoVersion);
  return holder.Assign(&text) ? TRUE : ErrorFail();
}

IMPLEMENT_DYNCREATE(CZIBVOKProductInfoOutlook, CZIBVOKProductInfo)

CZIBVOKProductInfoOutlook::CZIBVOKProductInfoOutlook(DWORD classId) : CZIBVOKProductInfo(classId) {
  // The name serves twice: as the subkey under App Paths and as the file name added to a path that
  // holds only the folder.
  m_systemName = CString(u"Outlook.exe");
  m_displayName = CVOKStringResource(DWORD{15000795});
  m_type.SetValue(kTypeAppPath);
}

IMPLEMENT_DYNCREATE(CZIBVOKProductInfoExchangeSystemManager, CZIBVOKProductInfo)

CZIBVOKProductInfoExchangeSystemManager::CZIBVOKProductInfoExchangeSystemManager(DWORD classId)
    : CZIBVOKProductInfo(classId) {
  // On this route the name is a ProgID looked up under HKEY_CLASSES_ROOT, not a file name.
  m_systemName = CString(u"ExAdmin.SystemMgr");
  m_displayName = CVOKStringResource(DWORD{15000796});
  m_type.SetValue(kTypeComRegistration);
}

// --- Reading ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKProductInfoRead, CVOKAction)

CZAVOKProductInfoRead::CZAVOKProductInfoRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKProductInfo));
}

BOOL CZAVOKProductInfoRead::Execute(CVOKObject* object) {
  auto* product = DYNAMIC_DOWNCAST(CZIBVOKProductInfo, object);
  if (product == nullptr) return ErrorFail();
  // The earlier outcome stands, including "not found". A product installed afterwards is noticed
  // only once that mark is cleared on the block.
  if (product->IsRead()) return TRUE;
  // An empty name would open the App Paths key itself instead of one product's subkey.
  if (product->GetSystemName().IsEmpty()) return ErrorFail();
  switch (product->GetType()) {
    case CZIBVOKProductInfo::kTypeAppPath: return ReadAppPath(product);
    case CZIBVOKProductInfo::kTypeComRegistration: return ReadComRegistration(product);
    // Type starts at 0, so a block whose type was never set ends here.
    default: return ErrorFail();
  }
}

BOOL CZAVOKProductInfoRead::ReadAppPath(CZIBVOKProductInfo* product) {
  const CString name = product->GetSystemName().GetCString();
  CVOKRegistryKey key;
  BOOL exists = TRUE;
  if (!OpenForReading(this, key, HKEY_LOCAL_MACHINE, CString(kAppPathsKey) + name, exists)) return FALSE;
  if (!exists) {
    product->SetNotFound(TRUE);
    return TRUE;
  }
  CVOKString value;
  if (!ReadText(this, key, CString(u"Path"), value)) return FALSE;
  CString path = value.GetCString();
  // The value may be a folder or the full file path. For Outlook.exe, "C:\Office\OUTLOOK.EXE" is
  // kept because case is ignored, while "C:\Office" and "C:\Office\" both become
  // "C:\Office\Outlook.exe".
  const bool endsWithName =
      path.GetLength() >= name.GetLength() && path.Right(name.GetLength()).CompareNoCase(name) == 0;
  if (!endsWithName) {
    if (path[path.GetLength() - 1] != u'\\') path += u'\\';
    path += name;
  }
  product->GetFile().SetFullPath(path);
  return TRUE;
}

// Takes two steps: the ProgID's CLSID key gives the class identifier, and that class's
// InProcServer32 key gives the file. If either key is missing, the product is not found.
BOOL CZAVOKProductInfoRead::ReadComRegistration(CZIBVOKProductInfo* product) {
  CVOKRegistryKey key;
  BOOL exists = TRUE;
  const CString progId = product->GetSystemName().GetCString();
  if (!OpenForReading(this, key, HKEY_CLASSES_ROOT, progId + CString(u"\\CLSID"), exists)) return FALSE;
  if (!exists) {
    product->SetNotFound(TRUE);
    return TRUE;
  }
  CVOKString text;
  if (!ReadText(this, key, CString(), text)) return FALSE;
  CVOKGUID clsid;
  // Text that does not parse, or parses to an empty identifier, is a broken registration and
  // fails; it is not reported as "not installed".
  if (!clsid.SetFromText(text) || clsid.IsEmpty()) return ErrorFail();
  // Stored before the server key is tried, so a product can be marked not found and still carry
  // its CLSID.
  product->SetCLSID(clsid);
  CVOKString clsidText;
  // The key name is built from the parsed identifier, so it has the form GetText writes and not
  // the spelling found in the registry.
  clsid.GetText(clsidText);
  CVOKRegistryKey server;
  const CString serverPath = CString(u"CLSID\\") + clsidText.GetCString() + CString(u"\\InProcServer32");
  if (!OpenForReading(this, server, HKEY_CLASSES_ROOT, serverPath, exists)) return FALSE;
  if (!exists) {
    product->SetNotFound(TRUE);
    return TRUE;
  }
  CVOKString path;
  if (!ReadText(this, server, CString(), path)) return FALSE;
  product->GetFile().SetFullPath(path.GetCString());
  return TRUE;
}

// --- Conditions ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKProductInfoVersion, CVOKCondition)

CZCVOKProductInfoVersion::CZCVOKProductInfoVersion(DWORD classId) : CVOKCondition(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_versionAtLeast, CVOKString(u"VersionAtLeast"), kItemSaved);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKProductInfo));
}

// FALSE as the return value means the question could not be answered; the answer itself is in
// result, which is FALSE until the comparison is made.
BOOL CZCVOKProductInfoVersion::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* product = DYNAMIC_DOWNCAST(CZIBVOKProductInfo, object);
  if (product == nullptr) return ErrorFail();
  CZAVOKProductInfoRead read;
  if (!read.Execute(product)) return ErrorFailFrom(&read);
  // A missing product answers "no" without an error, and does so before the condition's own
  // settings are checked.
  if (product->IsNotFound()) return TRUE;
  mVERSION version;
  if (!product->ReadFileVersion(version)) return ErrorFailFrom(product);
  // Type 0 is the one comparison supported, and it needs a version to compare with.
  if (m_type.GetValue() != 0 || m_versionAtLeast.IsEmpty()) return ErrorFail();
  // An equal version passes: 11.0 satisfies "at least 11.0".
  result = version.IsGreaterOrEqual(m_versionAtLeast);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKProductInfoInstalled, CVOKCondition)

CZCVOKProductInfoInstalled::CZCVOKProductInfoInstalled(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKProductInfo));
}

BOOL CZCVOKProductInfoInstalled::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* product = DYNAMIC_DOWNCAST(CZIBVOKProductInfo, object);
  if (product == nullptr) return ErrorFail();
  CZAVOKProductInfoRead read;
  if (!read.Execute(product)) return ErrorFailFrom(&read);
  // The file's version is not asked for, so a product whose version cannot be read still counts as
  // installed.
  result = product->IsNotFound() ? FALSE : TRUE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKExchangeSystemManagerInstalled, CZCVOKProductInfoInstalled)

CZCVOKExchangeSystemManagerInstalled::CZCVOKExchangeSystemManagerInstalled(DWORD classId)
    : CZCVOKProductInfoInstalled(classId) {
  AddSubBlock(&m_product, 0, CString(u"Product"));
  // It asks its own record whatever it is given.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

// The record is a member, so after the first successful read this condition repeats the same
// answer without going back to the registry.
BOOL CZCVOKExchangeSystemManagerInstalled::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  return CZCVOKProductInfoInstalled::Evaluate(&m_product, result);
}
