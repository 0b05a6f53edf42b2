// The registry key object through which the system reads and writes the
// registry (here or on another server's machine root), and the operations built
// on it: the product's settings below the maker's key "SOFTWARE\Brindlecove\",
// the common-files folder and an application's registered path. On Linux the
// registry is the machine database of platform/winreg. A key is closed when its
// object goes, and every failure is recorded on the object with the system's
// code.
#include "config/access/registry_access.h"

#include <vector>

#include "core/binary/binary.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/errors.h"

// Wraps one registry key handle in an object and builds the settings reads and writes of info
// blocks on it. An open, create or connect stores the handle in m_key; the value and enumeration
// methods work on that handle and fail while it is null. The block functions that touch the
// registry keep a CVOKRegistryKey on the stack, so its destructor closes the handle on every
// return path. The product functions go through the maker functions, which put the sub-key behind
// kVOKMakerKey. The exists flags keep an absent key or value apart from a refusal.
const char16_t kVOKMakerKey[] = u"SOFTWARE\\Brindlecove\\";

namespace {

// The largest sub-key name EnumerateSubKeys accepts, in characters.
constexpr DWORD kSubKeyNameLimit = 1024;

}  // namespace

CVOKRegistryKey::~CVOKRegistryKey() { CloseKey(); }

void CVOKRegistryKey::CloseKey() {
  if (m_key != nullptr) RegCloseKey(m_key);
  m_key = nullptr;
}

BOOL CVOKRegistryKey::ConnectRemote(CVOKInfoBlock* server, HKEY predefined) {
  CVOKString name;
  if (server != nullptr) server->ReadNamedValue(u"DisplayName", &name);
  return ConnectRemote(name.GetCString(), predefined);
}

BOOL CVOKRegistryKey::ConnectRemote(const CString& computerName, HKEY predefined) {
  // Closed before the name is checked, so even a refused call ends with no key open. m_root and
  // m_path keep their earlier values.
  CloseKey();
  if (computerName.IsEmpty()) return ErrorFail();
  HKEY key = nullptr;
  const LSTATUS status = RegConnectRegistryW(computerName.GetString(), predefined, &key);
  if (status != ERROR_SUCCESS) return ErrorFailCode(static_cast<DWORD>(status), VOK_CODETYPE_WIN32);
  m_key = key;
  return TRUE;
}

BOOL CVOKRegistryKey::QueryInfo(DWORD* longestSubKey, DWORD* longestValueName, DWORD* longestValueData) {
  if (m_key == nullptr) return FALSE;
  return RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, nullptr, longestSubKey, nullptr, nullptr, longestValueName,
                          longestValueData, nullptr, nullptr) == ERROR_SUCCESS;
}

// root must not be this object's own key, because CloseKey runs before root is used. After a
// failure m_root and m_path already name the new target while m_key is null, and the code is left
// as the last error.
BOOL CVOKRegistryKey::CreateKey(HKEY root, const CString& path) {
  m_root = root;
  m_path = path;
  CloseKey();
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(root, path.GetString(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  m_key = key;
  return TRUE;
}

BOOL CVOKRegistryKey::OpenKey(HKEY root, const CString& path, BOOL readOnly, BOOL* exists) {
  m_root = root;
  m_path = path;
  // Assumed present until the registry reports otherwise, so TRUE after a failure means the key
  // could not be opened for another reason, such as denied access.
  if (exists != nullptr) *exists = TRUE;
  CloseKey();
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(root, path.GetString(), 0, readOnly ? KEY_READ : KEY_ALL_ACCESS, &key);
  if (status != ERROR_SUCCESS) {
    if (status == ERROR_FILE_NOT_FOUND && exists != nullptr) *exists = FALSE;
    // The registry answers its code; callers read it as the last error.
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  m_key = key;
  return TRUE;
}

BOOL CVOKRegistryKey::OpenKey(HKEY root, const CVOKString& path, BOOL readOnly) {
  BOOL exists = TRUE;
  return OpenKey(root, path.GetCString(), readOnly, &exists);
}

BOOL CVOKRegistryKey::KeyExists(HKEY root, const CString& path, BOOL& exists) {
  if (OpenKey(root, path, TRUE, &exists)) {
    CloseKey();
    exists = TRUE;
    return TRUE;
  }
  // The open failed. With exists FALSE the question is answered, hence TRUE; with exists still
  // TRUE it could not be answered, hence FALSE.
  return exists ? FALSE : TRUE;
}

BOOL CVOKRegistryKey::SetValue(const CString& name, const CVOKObject* value) {
  if (value == nullptr) return ErrorFail();
  if (m_key == nullptr) return FALSE;
  LSTATUS status = ERROR_INVALID_PARAMETER;
  if (value->IsKindOf(RUNTIME_CLASS(CVOKString))) {
    const auto* text = static_cast<const CVOKString*>(value);
    // The size of REG_SZ data is in bytes and includes the terminator: "abc" takes 3 * 2 + 2 = 8.
    status = RegSetValueExW(m_key, name.GetString(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text->GetString()),
                            static_cast<DWORD>(text->GetLength() * 2 + 2));
  } else if (value->IsKindOf(RUNTIME_CLASS(mBOOL))) {
    const DWORD number = static_cast<DWORD>(static_cast<const mBOOL*>(value)->GetValue());
    status = RegSetValueExW(m_key, name.GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  } else if (value->IsKindOf(RUNTIME_CLASS(mDWORD))) {
    const DWORD number = static_cast<const mDWORD*>(value)->GetValue();
    status = RegSetValueExW(m_key, name.GetString(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  } else if (value->IsKindOf(RUNTIME_CLASS(CVOKBinary))) {
    const auto* bytes = static_cast<const CVOKBinary*>(value);
    status =
        RegSetValueExW(m_key, name.GetString(), 0, REG_BINARY, bytes->GetData(), static_cast<DWORD>(bytes->GetSize()));
  } else {
    return FALSE;
  }
  return status == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CVOKRegistryKey::DeleteValue(const CString& name) {
  if (m_key == nullptr) return ErrorFail();
  const LSTATUS status = RegDeleteValueW(m_key, name.GetString());
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return TRUE;
  return ErrorFailCode(static_cast<DWORD>(status), VOK_CODETYPE_WIN32);
}

BOOL CVOKRegistryKey::ReadValue(const CString& name, CVOKObject* value, BOOL required, const CVOKObject* defaultValue,
                                BOOL* exists) {
  if (exists != nullptr) *exists = TRUE;
  if (m_key == nullptr || value == nullptr) return ErrorFail();
  // The fallback goes in before the registry is asked, so the missing-value path can return at
  // once with the value already set, even when required turns that path into a failure.
  if (defaultValue != nullptr) {
    if (!value->SetFrom(defaultValue)) return ErrorFail();
  } else {
    value->Clear();
  }
  // Answers TRUE to go on; otherwise result holds the operation's answer.
  auto handle = [&](LSTATUS status, BOOL& result) {
    if (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) return true;
    if (status == ERROR_FILE_NOT_FOUND) {
      if (exists != nullptr) *exists = FALSE;
      result = required ? FALSE : TRUE;
    } else {
      result = ErrorFailCode(static_cast<DWORD>(status), VOK_CODETYPE_WIN32);
    }
    return false;
  };
  DWORD type = 0;
  DWORD size = 4;
  BOOL result = FALSE;
  if (!handle(RegQueryValueExW(m_key, name.GetString(), nullptr, &type, nullptr, &size), result)) return result;
  const bool isText = value->IsKindOf(RUNTIME_CLASS(CVOKString)) != FALSE;
  // Registry text may be stored without a terminator, and the two zeroed spare bytes supply one:
  // "abc" stored as 6 bytes gets an 8-byte buffer, and the loop below stops at the last pair.
  if (isText) size += 2;
  std::vector<BYTE> buffer(size, 0);
  DWORD read = size;
  // A value deleted between the two calls ends here as missing, by the same rules as in the first
  // call.
  if (!handle(RegQueryValueExW(m_key, name.GetString(), nullptr, &type, buffer.data(), &read), result)) return result;

  if (value->IsKindOf(RUNTIME_CLASS(mDWORD)) || value->IsKindOf(RUNTIME_CLASS(mBOOL))) {
    // The type is checked before the stored data goes into value, so a mismatch leaves the default
    // or the cleared content in place.
    if (type != REG_DWORD || read < 4) return ErrorFailNullObject();
    DWORD number = 0;
    // The lowest byte comes first in the buffer, so the loop starts at the highest: 2C 01 00 00
    // gives 0x12C, which is 300.
    for (int i = 3; i >= 0; --i) number = (number << 8) | buffer[static_cast<size_t>(i)];
    if (value->IsKindOf(RUNTIME_CLASS(mDWORD))) {
      static_cast<mDWORD*>(value)->SetValue(number);
    } else {
      static_cast<mBOOL*>(value)->SetValue(static_cast<BOOL>(number));
    }
  } else if (isText) {
    if (type != REG_SZ) return ErrorFailNullObject();
    std::u16string text;
    // Testing i + 1 keeps the pair inside the buffer when the byte count is odd. The text ends at
    // the first zero character, whatever follows it.
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
      const char16_t ch = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
      if (ch == u'\0') break;
      text.push_back(ch);
    }
    static_cast<CVOKString*>(value)->SetText(text.c_str());
  } else if (value->IsKindOf(RUNTIME_CLASS(CVOKBinary))) {
    if (type != REG_BINARY) return ErrorFailNullObject();
    auto* bytes = static_cast<CVOKBinary*>(value);
    bytes->Clear();
    bytes->SetData(buffer.data(), static_cast<INT_PTR>(read));
  } else {
    return ErrorFail();
  }
  return TRUE;
}

// Asks by index until the registry reports no more items, so a key without sub-keys succeeds with
// an empty array. A failure part-way leaves the names found so far in out.
BOOL CVOKRegistryKey::EnumerateSubKeys(CVOKArrayString& out) {
  out.Clear();
  if (m_key == nullptr) return ErrorFail();
  std::vector<char16_t> name(kSubKeyNameLimit + 1, u'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = kSubKeyNameLimit;
    FILETIME written{};
    const LSTATUS status = RegEnumKeyExW(m_key, index, name.data(), &length, nullptr, nullptr, nullptr, &written);
    if (status == ERROR_NO_MORE_ITEMS) return TRUE;
    if (status == ERROR_MORE_DATA) return ErrorFailNullObject();
    if (status != ERROR_SUCCESS) return ErrorFailCode(static_cast<DWORD>(status), VOK_CODETYPE_WIN32);
    // Together with the ERROR_MORE_DATA check this refuses names of 1,024 characters or more; the
    // longest that passes has 1,023.
    if (length >= kSubKeyNameLimit) return ErrorFailNullObject();
    out.Add(CString(name.data(), static_cast<int>(length)));
  }
}

BOOL CVOKRegistryKey::EnumerateValueNames(CVOKArrayString& out, DWORD type) {
  DWORD longestName = 0;
  if (!QueryInfo(nullptr, &longestName, nullptr)) return FALSE;
  // The reported length leaves out the terminator: a longest name of 14 characters needs a buffer
  // of 15.
  std::vector<char16_t> name(longestName + 1, u'\0');
  for (DWORD index = 0;; ++index) {
    DWORD length = longestName + 1;
    DWORD valueType = 0;
    const LSTATUS status = RegEnumValueW(m_key, index, name.data(), &length, nullptr, &valueType, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return TRUE;
    if (status != ERROR_SUCCESS) return FALSE;
    if (valueType == type) out.Add(CString(name.data(), static_cast<int>(length)));
  }
}

// --- Operations on info blocks ----------------------------------------------------

namespace {

CString MakerKeyPath(const CString& subKey) {
  CString path(kVOKMakerKey);
  path += subKey;
  return path;
}

BOOL ProductSubKey(CVOKInfoBlock* block, CString& subKey) {
  IVOKApplication* app = GetApplication();
  if (app != nullptr) subKey = app->GetProductGeneric();
  // An empty name is refused because the path would otherwise be the maker's key itself, and
  // values would land beside the product keys.
  if (app == nullptr || subKey.IsEmpty()) return block->ErrorFail();
  return TRUE;
}

}  // namespace

BOOL WriteMakerValue(CVOKInfoBlock* block, const CString& subKey, BOOL localMachine, const CString& valueName,
                     const CVOKObject* value) {
  CVOKRegistryKey key;
  if (!key.CreateKey(localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, MakerKeyPath(subKey)) ||
      !key.SetValue(valueName, value)) {
    return block->ErrorFailFrom(&key);
  }
  return TRUE;
}

BOOL ReadMakerValue(CVOKInfoBlock* block, const CString& subKey, BOOL localMachine, const CString& valueName,
                    CVOKObject* value, BOOL required, const CVOKObject* defaultValue) {
  CVOKRegistryKey key;
  BOOL exists = TRUE;
  if (!key.OpenKey(localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, MakerKeyPath(subKey), TRUE, &exists)) {
    // The key was not reported missing but could not be opened, which is a failure even for an
    // optional value.
    if (exists) return block->ErrorFailFrom(&key);
    // No key: the value is missing.
    if (value == nullptr) return block->ErrorFail();
    // Repeats what ReadValue does for a missing value, so callers see an absent key and an absent
    // value alike. The fallback is set even when required makes the call fail.
    if (defaultValue != nullptr ? !value->SetFrom(defaultValue) : !value->Clear()) return block->ErrorFail();
    return required ? block->ErrorPropagate() : TRUE;
  }
  if (!key.ReadValue(valueName, value, required, defaultValue, nullptr)) return block->ErrorFailFrom(&key);
  return TRUE;
}

BOOL ReadProductValue(CVOKInfoBlock* block, BOOL localMachine, const CString& valueName, CVOKObject* value,
                      BOOL required, const CVOKObject* defaultValue) {
  CString subKey;
  if (!ProductSubKey(block, subKey)) return FALSE;
  return ReadMakerValue(block, subKey, localMachine, valueName, value, required, defaultValue);
}

BOOL WriteProductValue(CVOKInfoBlock* block, BOOL localMachine, const CString& valueName, const CVOKObject* value) {
  CString subKey;
  if (!ProductSubKey(block, subKey)) return FALSE;
  return WriteMakerValue(block, subKey, localMachine, valueName, value);
}

BOOL ReadCommonFilesFolder(CVOKInfoBlock* block, CVOKString& folder) {
  folder.Clear();
  CVOKRegistryKey key;
  if (!key.OpenKey(HKEY_LOCAL_MACHINE, CVOKString(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion"), TRUE) ||
      !key.ReadValue(u"CommonFilesDir", &folder, TRUE, nullptr, nullptr)) {
    return block->ErrorFailFrom(&key);
  }
  // A stored but empty value fails without a record, and before a backslash could make it look
  // like a path.
  if (folder.GetLength() == 0) return FALSE;
  folder.AddTrailingBackslash();
  return TRUE;
}

BOOL ReadAppPath(CVOKInfoBlock* block, const CString& executable, CVOKString& folder) {
  (void)block;
  CVOKRegistryKey key;
  CString path(u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\");
  path += executable;
  // An unregistered application leaves folder as it was, while a key without a "Path" value leaves
  // it cleared, so test the result before using folder.
  if (!key.OpenKey(HKEY_LOCAL_MACHINE, CVOKString(path), TRUE) ||
      !key.ReadValue(u"Path", &folder, TRUE, nullptr, nullptr)) {
    return FALSE;
  }
  folder.AddTrailingBackslash();
  return TRUE;
}

// Lists the names first, then opens each sub-key in turn and compares its value. No match still
// returns TRUE, so callers must look at subKey for the outcome; FALSE means the search broke off.
BOOL FindRegistrySubKeyByValue(CVOKInfoBlock* block, HKEY key, const CString& valueName, const CVOKObject* value,
                               CVOKString& subKey) {
  subKey.Clear();
  if (key == nullptr || value == nullptr) return block->ErrorFail();
  CVOKArrayString names;
  {
    CVOKRegistryKey lister;  // a handle of its own on the same key
    // An empty path opens the same key again, so lister closes only its own handle and the
    // caller's key stays open.
    if (!lister.OpenKey(key, CString(), TRUE, nullptr)) return block->ErrorFail();
    if (!lister.EnumerateSubKeys(names)) return block->ErrorFailFrom(&lister);
  }
  for (INT i = 0; i < names.GetCount(); ++i) {
    const CVOKString name = names.GetAt(i);
    // The candidate has the class of value, so ReadValue accepts only the matching registry type;
    // a sub-key that stores another type under this name ends the search with a failure.
    CObject* created = value->GetRuntimeClass()->CreateObject();
    auto* candidate = static_cast<CVOKObject*>(created);
    if (candidate == nullptr) return block->ErrorFailNullObject();
    CVOKRegistryKey reader;
    BOOL exists = FALSE;
    // The value is not required, so a sub-key without it reads successfully with exists FALSE and
    // is passed over.
    const BOOL read = reader.OpenKey(key, name.GetCString(), TRUE, nullptr) &&
                      reader.ReadValue(valueName, candidate, FALSE, nullptr, &exists);
    int equal = 0;
    const BOOL found = read && exists && candidate->Compare(value, equal) && equal == 1;
    delete created;
    if (!read) return block->ErrorFailFrom(&reader);
    if (found) {
      subKey = name;
      return TRUE;
    }
  }
  return TRUE;
}
