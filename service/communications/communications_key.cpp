// The installation key that authenticates records between the services of one
// installation: 32 random bytes, kept only in the machine's secret store; the
// registry value "CommunicationsKey" under the product key of
// HKEY_LOCAL_MACHINE holds the secret's reference, never the key. The local
// machine makes its key the first time one is asked for, and an installation
// copies it to the target machine. A reference whose secret cannot be read
// fails; it is never replaced by a new key. A thread keeps the key it read last
// with the stamp of the machine database and reads again only after a change.
#include "service/communications/communications_key.h"

#include <mutex>

#include "core/lock.h"
#include "platform/security/secrets.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/random.h"
#include "platform/winreg/machine_db.h"
#include "platform/winreg/winreg.h"
#include "platform/win32/hex.h"

constinit CVOKLock g_installationKeyLock{kVOKLockTable, "g_installationKeyLock"};

namespace {

std::u16string KeyToText(const std::vector<BYTE>& key) {
  std::u16string text;
  platform::AppendHex(text, key.data(), key.size(), platform::HexCase::kLower);
  return text;
}

bool TextToKey(const std::u16string& text, std::vector<BYTE>& key) {
  std::string bytes;
  if (text.size() != kVOKCommunicationsKeyBytes * 2 || !platform::DecodeHex(text, bytes)) return false;
  key.assign(bytes.begin(), bytes.end());
  return true;
}

// The product key of a machine's HKEY_LOCAL_MACHINE (opened or created).
LSTATUS OpenProductKey(HKEY machine, HKEY& product) {
  return RegCreateKeyExW(machine, kVOKCommunicationsProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, &product, nullptr);
}

// The reference kept in the value; ERROR_FILE_NOT_FOUND when there is none.
LSTATUS ReadReference(HKEY product, std::u16string& reference) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegQueryValueExW(product, kVOKCommunicationsKeyValue, nullptr, &type, nullptr, &size);
  if (status != ERROR_SUCCESS) return status;
  if (type != REG_SZ || size > 1024) return ERROR_INVALID_DATA;
  std::u16string text(size / 2 + 1, u'\0');
  status = RegQueryValueExW(product, kVOKCommunicationsKeyValue, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()),
                            &size);
  if (status != ERROR_SUCCESS) return status;
  text.resize(size / 2);
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  reference = text;
  return ERROR_SUCCESS;
}

LSTATUS WriteReference(HKEY product, const std::u16string& reference) {
  return RegSetValueExW(product, kVOKCommunicationsKeyValue, 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(reference.c_str()),
                        static_cast<DWORD>((reference.size() + 1) * sizeof(char16_t)));
}

struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key != nullptr) RegCloseKey(key);
  }
};

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// The key a thread read last, with the stamp of the machine database it
// was read under. The key and its reference live in that database only, so
// while the thread's connection sees no change to it (by any process, or
// by the thread itself), the key read then is the key now: every request
// a service makes asks for the key, and reads it again only after a change.
struct KeptKey {
  std::string root;
  platform::MachineDbStamp stamp;
  std::vector<BYTE> key;
};
thread_local KeptKey t_keptKey;

// The stamp of the machine database of the root as the calling thread sees
// it; FALSE when it cannot be had (the key is then read as always).
bool StampOf(const std::string& root, platform::MachineDbStamp& stamp) {
  DWORD error = ERROR_SUCCESS;
  platform::MachineDb* db = platform::MachineDb::ForRoot(root, error);
  return db != nullptr && db->Stamp(stamp);
}

BOOL ReadOrMakeKey(const std::string& root, bool make, std::vector<BYTE>& key);

// Reads the key of a machine (root empty: this machine); makes it when
// missing and make is set. A key read under a stamp that held across the
// read is kept for the thread's next asks.
BOOL GetKeyOfRoot(const std::string& root, bool make, std::vector<BYTE>& key) {
  platform::MachineDbStamp before;
  const bool stamped = StampOf(root, before);
  if (stamped && !t_keptKey.key.empty() && t_keptKey.root == root && t_keptKey.stamp == before) {
    key = t_keptKey.key;
    return TRUE;
  }
  if (!ReadOrMakeKey(root, make, key)) return FALSE;
  platform::MachineDbStamp after;
  if (stamped && StampOf(root, after) && after == before) {
    t_keptKey.root = root;
    t_keptKey.stamp = after;
    t_keptKey.key = key;
  } else {
    t_keptKey.key.clear();
  }
  return TRUE;
}

BOOL ReadOrMakeKey(const std::string& root, bool make, std::vector<BYTE>& key) {
  const CVOKLockGuard lock(g_installationKeyLock);
  KeyCloser machine;
  LSTATUS status = platform::RegConnectMachineRoot(root, &machine.key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  KeyCloser product;
  status = OpenProductKey(machine.key, product.key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  std::u16string reference;
  status = ReadReference(product.key, reference);
  if (status == ERROR_SUCCESS) {
    std::u16string text;
    const DWORD loaded = platform::LoadSecretOnMachine(root, reference, text);
    if (loaded != ERROR_SUCCESS) return Fail(loaded);
    if (!TextToKey(text, key)) return Fail(ERROR_INVALID_DATA);
    return TRUE;
  }
  if (status != ERROR_FILE_NOT_FOUND || !make) return Fail(static_cast<DWORD>(status));
  std::vector<BYTE> fresh(kVOKCommunicationsKeyBytes);
  if (!platform::FillRandomBytes(fresh.data(), fresh.size())) return Fail(ERROR_GEN_FAILURE);
  const DWORD stored = platform::StoreSecretOnMachine(root, KeyToText(fresh), reference);
  if (stored != ERROR_SUCCESS) return Fail(stored);
  status = WriteReference(product.key, reference);
  if (status != ERROR_SUCCESS) {
    platform::DeleteSecretOnMachine(root, reference);
    return Fail(static_cast<DWORD>(status));
  }
  key.swap(fresh);
  return TRUE;
}

}  // namespace

BOOL VOKCommunicationsKeyGet(std::vector<BYTE>& key) { return GetKeyOfRoot(platform::MachineRoot(), true, key); }

BOOL VOKCommunicationsKeyGetOnMachine(const std::string& machineRoot, std::vector<BYTE>& key) {
  if (machineRoot.empty()) return Fail(ERROR_INVALID_PARAMETER);
  return GetKeyOfRoot(machineRoot, false, key);
}

BOOL VOKCommunicationsKeyInstall(const std::string& targetMachineRoot) {
  std::vector<BYTE> key;
  if (!VOKCommunicationsKeyGet(key)) return FALSE;
  if (targetMachineRoot.empty()) return Fail(ERROR_INVALID_PARAMETER);
  KeyCloser machine;
  LSTATUS status = platform::RegConnectMachineRoot(targetMachineRoot, &machine.key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  KeyCloser product;
  status = OpenProductKey(machine.key, product.key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  std::u16string old;
  const bool hadOld = ReadReference(product.key, old) == ERROR_SUCCESS;
  std::u16string reference;
  const DWORD stored = platform::StoreSecretOnMachine(targetMachineRoot, KeyToText(key), reference);
  if (stored != ERROR_SUCCESS) return Fail(stored);
  status = WriteReference(product.key, reference);
  if (status != ERROR_SUCCESS) {
    platform::DeleteSecretOnMachine(targetMachineRoot, reference);
    return Fail(static_cast<DWORD>(status));
  }
  if (hadOld && old != reference) platform::DeleteSecretOnMachine(targetMachineRoot, old);
  return TRUE;
}
