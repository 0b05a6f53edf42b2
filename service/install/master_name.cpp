// The name of the master a machine's services report to (its sender key), kept
// in the registry value "CommunicationsMaster" under the machine's product key
// beside the installation key's reference; it is no secret. A name longer than
// kMaxMasterName characters is refused on writing and on reading, and a missing
// name reads as an error, never as an empty master.
#include "service/install/master_name.h"

#include <string>

#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "service/communications/communications_key.h"
#include "service/install/install_settings.h"
#include "service/service_block.h"
#include "system/access/account_blocks.h"

namespace {

// The longest name kept (in characters).
constexpr DWORD kMaxMasterName = 512;

BOOL FailWith(DWORD code) {
  SetLastError(code);
  return FALSE;
}

struct RegistryKey {
  HKEY key = nullptr;
  ~RegistryKey() {
    if (key != nullptr) RegCloseKey(key);
  }
};

// Opens the product key of the machine (created when writing).
LSTATUS OpenProduct(const std::string& root, bool write, RegistryKey& machine, RegistryKey& product) {
  LSTATUS status = platform::RegConnectMachineRoot(root, &machine.key);
  if (status != ERROR_SUCCESS) return status;
  if (write) {
    return RegCreateKeyExW(machine.key, kVOKCommunicationsProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &product.key, nullptr);
  }
  return RegOpenKeyExW(machine.key, kVOKCommunicationsProductKey, 0, KEY_READ, &product.key);
}

}  // namespace

BOOL VOKCommunicationsMasterGet(CString& master) {
  return VOKCommunicationsMasterGetOnMachine(platform::MachineRoot(), master);
}

BOOL VOKCommunicationsMasterGetOnMachine(const std::string& machineRoot, CString& master) {
  master = CString();
  if (machineRoot.empty()) return FailWith(ERROR_INVALID_PARAMETER);
  RegistryKey machine;
  RegistryKey product;
  LSTATUS status = OpenProduct(machineRoot, false, machine, product);
  if (status != ERROR_SUCCESS) return FailWith(static_cast<DWORD>(status));
  char16_t text[kMaxMasterName + 1] = {};
  DWORD size = kMaxMasterName * sizeof(char16_t);
  DWORD type = 0;
  status = RegQueryValueExW(product.key, kVOKCommunicationsMasterValue, nullptr, &type, reinterpret_cast<LPBYTE>(text),
                            &size);
  if (status != ERROR_SUCCESS) return FailWith(static_cast<DWORD>(status));
  if (type != REG_SZ) return FailWith(ERROR_INVALID_DATA);
  std::u16string name(text, size / sizeof(char16_t));
  while (!name.empty() && name.back() == u'\0') name.pop_back();
  if (name.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  master = CString(name);
  return TRUE;
}

BOOL VOKCommunicationsMasterSetOnMachine(const std::string& machineRoot, const CString& master) {
  if (machineRoot.empty() || master.IsEmpty() || static_cast<DWORD>(master.GetLength()) > kMaxMasterName) {
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  RegistryKey machine;
  RegistryKey product;
  LSTATUS status = OpenProduct(machineRoot, true, machine, product);
  if (status != ERROR_SUCCESS) return FailWith(static_cast<DWORD>(status));
  const std::u16string text(master.view());
  status =
      RegSetValueExW(product.key, kVOKCommunicationsMasterValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  return status == ERROR_SUCCESS ? TRUE : FailWith(static_cast<DWORD>(status));
}

BOOL VOKCommunicationsMasterNameOf(CZIBVOKService* master, CString& name) {
  name = CString();
  if (master == nullptr || master->GetClassID() == 0) return FALSE;
  CVOKString server;
  CVOKInfoBlock* serverBlock = master->GetServerService();
  if (serverBlock == nullptr || !serverBlock->ReadNamedValue(u"DisplayName", &server) || server.IsEmpty()) {
    return FALSE;
  }
  CZIBVOKServiceInstallSettings* settings = master->GetInstallSettings();
  if (settings == nullptr || settings->GetAccount() == nullptr) return FALSE;
  // The account as the directory names it: without "DOMAIN\" or "@domain".
  std::u16string account(settings->GetAccount()->GetAccountName().GetCString().view());
  if (const size_t slash = account.rfind(u'\\'); slash != std::u16string::npos) account.erase(0, slash + 1);
  if (const size_t at = account.find(u'@'); at != std::u16string::npos) account.erase(at);
  if (account.empty()) return FALSE;
  const std::string digits = std::to_string(master->GetClassID());
  name = CString(std::u16string(digits.begin(), digits.end())) + server.GetCString() + CString(account);
  return TRUE;
}
