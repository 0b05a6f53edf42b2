// The registry key object through which the system reads and writes the
// registry, and the operations built on it: the product's settings below the
// maker's key, the common-files folder and an application's registered path.
#pragma once

#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"
#include "platform/winreg/winreg.h"

class CVOKArrayString;
class CVOKInfoBlock;

// One open key. It owns the key and closes it before every open, create and
// connect and when it ends. Failures go to its own error list; the
// operations documented as silent fail without a record and leave the
// decision to the caller. It has no run-time class record of its own.
//
// Values pass as value objects whose class chooses the registry type:
// CVOKString (REG_SZ), mBOOL and mDWORD (REG_DWORD), CVOKBinary (REG_BINARY).
class CVOKRegistryKey : public CVOKErrors {
 public:
  CVOKRegistryKey() = default;
  ~CVOKRegistryKey() override;
  CVOKRegistryKey(const CVOKRegistryKey&) = delete;
  CVOKRegistryKey& operator=(const CVOKRegistryKey&) = delete;

  HKEY GetKey() const { return m_key; }
  HKEY GetRoot() const { return m_root; }
  const CVOKString& GetPath() const { return m_path; }

  // Connects the predefined key of the computer named by the server block's
  // "DisplayName"; the connected root becomes this object's key. An empty
  // name fails with 16000115; a refused connection records the Win32 code.
  BOOL ConnectRemote(CVOKInfoBlock* server, HKEY predefined);
  BOOL ConnectRemote(const CString& computerName, HKEY predefined);
  // The longest sub-key name, value name (characters) and value data
  // (bytes) of the open key. Silent.
  BOOL QueryInfo(DWORD* longestSubKey, DWORD* longestValueName, DWORD* longestValueData);
  // Opens the key, creating it when missing. Silent.
  BOOL CreateKey(HKEY root, const CString& path);
  // Opens the key (read-only or with all access). exists (may be null) turns
  // FALSE when the key is missing. Silent.
  BOOL OpenKey(HKEY root, const CString& path, BOOL readOnly, BOOL* exists);
  BOOL OpenKey(HKEY root, const CVOKString& path, BOOL readOnly);
  // Opens the key read-only and closes it again: TRUE with exists TRUE or
  // FALSE; another open failure fails.
  BOOL KeyExists(HKEY root, const CString& path, BOOL& exists);
  // Writes the value by its class. A null value fails with 16000115; another
  // class or a refused write fails silently.
  BOOL SetValue(const CString& name, const CVOKObject* value);
  // A missing value counts as deleted; another refusal records its code.
  BOOL DeleteValue(const CString& name);
  // Reads one value into the value object. A missing value leaves the
  // default (or the cleared value) with exists FALSE: success when not
  // required, a silent failure when required. A stored type the class does
  // not accept fails with 16000128; a class outside the four with 16000115.
  BOOL ReadValue(const CString& name, CVOKObject* value, BOOL required, const CVOKObject* defaultValue, BOOL* exists);
  // Empties the array and appends the open key's sub-key names in order.
  BOOL EnumerateSubKeys(CVOKArrayString& out);
  // Appends the names of the values of the given type (silent failures).
  BOOL EnumerateValueNames(CVOKArrayString& out, DWORD type);

  // Opens a sub-key below a key this object does not own (the key stays
  // open with its owner).
  void SetBorrowedRoot(HKEY key) { m_root = key; }

 private:
  void CloseKey();

  HKEY m_key = nullptr;
  HKEY m_root = nullptr;
  CVOKString m_path;
};

// The maker's registry key ("SOFTWARE\Brindlecove\").
extern const char16_t kVOKMakerKey[];

// Operations on any info block; errors go to the block.
// Writes the value below the maker's key + sub-key (created when missing) of
// HKEY_LOCAL_MACHINE (localMachine) or HKEY_CURRENT_USER.
BOOL WriteMakerValue(CVOKInfoBlock* block, const CString& subKey, BOOL localMachine, const CString& valueName,
                     const CVOKObject* value);
// Reads a value below the maker's key + sub-key. The key is opened
// read-only: a read never creates it, and a missing key reads as a missing
// value.
BOOL ReadMakerValue(CVOKInfoBlock* block, const CString& subKey, BOOL localMachine, const CString& valueName,
                    CVOKObject* value, BOOL required, const CVOKObject* defaultValue);
// ReadMakerValue / WriteMakerValue with the application's generic product
// name as sub-key; 16000115 without an application or with an empty name.
BOOL ReadProductValue(CVOKInfoBlock* block, BOOL localMachine, const CString& valueName, CVOKObject* value,
                      BOOL required, const CVOKObject* defaultValue);
BOOL WriteProductValue(CVOKInfoBlock* block, BOOL localMachine, const CString& valueName, const CVOKObject* value);
// The common-files folder with one trailing backslash; TRUE when not empty.
BOOL ReadCommonFilesFolder(CVOKInfoBlock* block, CVOKString& folder);
// The "Path" value of the application's "App Paths" key with a trailing
// backslash; a silent failure when not registered.
BOOL ReadAppPath(CVOKInfoBlock* block, const CString& executable, CVOKString& folder);
// The name of the first sub-key of the open key whose named value equals the
// value (texts compared ignoring case); empty when none does.
BOOL FindRegistrySubKeyByValue(CVOKInfoBlock* block, HKEY key, const CString& valueName, const CVOKObject* value,
                               CVOKString& subKey);
