#include "service/communications/communications_key.h"

#include <mutex>

#include "platform/security/secrets.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/win32/random.h"
#include "platform/winreg/winreg.h"

constinit std::mutex g_installationKeyLock;

namespace {

constexpr char16_t kHexDigits[] = u"0123456789abcdef";

std::u16string KeyToText(const std::vector<BYTE>& key) {
  std::u16string text;
  text.reserve(key.size() * 2);
  for (BYTE b : key) {
    text.push_back(kHexDigits[b >> 4]);
    text.push_back(kHexDigits[b & 0x0F]);
  }
  return text;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool TextToKey(const std::u16string& text, std::vector<BYTE>& key) {
  if (text.size() != kVOKCommunicationsKeyBytes * 2) return false;
  std::vector<BYTE> bytes(kVOKCommunicationsKeyBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(text[2 * i]);
    const int low = HexValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<BYTE>(high << 4 | low);
  }
  key.swap(bytes);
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

// Reads the key of a machine (root empty: this machine); makes it when
// missing and make is set.
BOOL GetKeyOfRoot(const std::string& root, bool make, std::vector<BYTE>& key) {
  std::lock_guard<std::mutex> lock(g_installationKeyLock);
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
