// The installation key: made once per machine, kept only in the secret store
// behind a registry reference, and copied to another machine root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/security/secrets.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "service/communications/communications_key.h"

namespace {

std::u16string ReadReferenceOf(HKEY machine) {
  HKEY product = nullptr;
  if (RegOpenKeyExW(machine, kVOKCommunicationsProductKey, 0, KEY_READ, &product) != ERROR_SUCCESS) return {};
  char16_t text[256] = {};
  DWORD size = sizeof(text) - sizeof(char16_t);
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(product, kVOKCommunicationsKeyValue, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(product);
  return status == ERROR_SUCCESS ? std::u16string(text) : std::u16string();
}

TEST(CommunicationsKeyTest, MadeOnceAndKeptOnlyAsAReference) {
  platform::ScopedMachineRoot root;
  std::vector<BYTE> first;
  ASSERT_TRUE(VOKCommunicationsKeyGet(first));
  ASSERT_EQ(first.size(), kVOKCommunicationsKeyBytes);
  std::vector<BYTE> second;
  ASSERT_TRUE(VOKCommunicationsKeyGet(second));
  EXPECT_EQ(first, second);
  const std::u16string reference = ReadReferenceOf(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(platform::IsSecretReference(reference));
}

TEST(CommunicationsKeyTest, InstallCopiesTheKeyToAnotherMachineRoot) {
  platform::ScopedMachineRoot target;  // made first: the outer scope
  const std::string targetRoot = target.Path();
  platform::ScopedMachineRoot source;
  std::vector<BYTE> key;
  ASSERT_TRUE(VOKCommunicationsKeyGet(key));
  ASSERT_TRUE(VOKCommunicationsKeyInstall(targetRoot));
  // Installing again replaces the reference and leaves one usable key.
  ASSERT_TRUE(VOKCommunicationsKeyInstall(targetRoot));

  HKEY remote = nullptr;
  ASSERT_EQ(platform::RegConnectMachineRoot(targetRoot, &remote), ERROR_SUCCESS);
  const std::u16string reference = ReadReferenceOf(remote);
  RegCloseKey(remote);
  std::u16string secret;
  ASSERT_EQ(platform::LoadSecretOnMachine(targetRoot, reference, secret), ERROR_SUCCESS);
  EXPECT_EQ(secret.size(), 64u);
  // The source's own store cannot open the target's reference.
  std::u16string local;
  EXPECT_NE(platform::LoadSecret(reference, local), ERROR_SUCCESS);
}

TEST(CommunicationsKeyTest, BrokenReferenceIsAnErrorNotANewKey) {
  platform::ScopedMachineRoot root;
  HKEY product = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVOKCommunicationsProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &product, nullptr),
            ERROR_SUCCESS);
  const std::u16string bogus = u"{VOKSECRET:00000000000000000000000000000000}";
  ASSERT_EQ(RegSetValueExW(product, kVOKCommunicationsKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(bogus.c_str()),
                           static_cast<DWORD>((bogus.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(product);
  std::vector<BYTE> key;
  EXPECT_FALSE(VOKCommunicationsKeyGet(key));
  EXPECT_EQ(ReadReferenceOf(HKEY_LOCAL_MACHINE), bogus);
  EXPECT_FALSE(VOKCommunicationsKeyInstall(std::string()));
}

}  // namespace
