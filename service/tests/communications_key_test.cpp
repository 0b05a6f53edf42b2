// The installation key: made once per machine, kept only in the secret store
// behind a registry reference, and copied to another machine root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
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

// A service asks for the key with every request: a key replaced on the
// machine (by this thread or by another) is the key of the next ask, and a
// reference broken since is an error, never the key read before.
TEST(CommunicationsKeyTest, AKeyChangedOnTheMachineIsWhatTheNextAskReads) {
  platform::ScopedMachineRoot target;
  const std::string targetRoot = target.Path();
  std::vector<BYTE> before;
  ASSERT_TRUE(VOKCommunicationsKeyGet(before));
  std::vector<BYTE> again;
  ASSERT_TRUE(VOKCommunicationsKeyGet(again));
  ASSERT_EQ(again, before);

  // Replaced by this thread, with the key of another machine.
  std::vector<BYTE> other;
  {
    platform::ScopedMachineRoot source;
    ASSERT_TRUE(VOKCommunicationsKeyGet(other));
    ASSERT_NE(other, before);
    ASSERT_TRUE(VOKCommunicationsKeyInstall(targetRoot));
  }
  std::vector<BYTE> after;
  ASSERT_TRUE(VOKCommunicationsKeyGet(after));
  EXPECT_EQ(after, other);

  // Replaced by another thread (another connection to the database).
  std::vector<BYTE> third;
  std::thread installer([&] {
    platform::ScopedMachineRoot source;
    if (VOKCommunicationsKeyGet(third)) VOKCommunicationsKeyInstall(targetRoot);
  });
  installer.join();
  ASSERT_EQ(third.size(), kVOKCommunicationsKeyBytes);
  ASSERT_TRUE(VOKCommunicationsKeyGet(after));
  EXPECT_EQ(after, third);

  // The reference broken by another thread.
  std::thread breaker([&] {
    HKEY machine = nullptr;
    HKEY product = nullptr;
    if (platform::RegConnectMachineRoot(targetRoot, &machine) != ERROR_SUCCESS) return;
    if (RegOpenKeyExW(machine, kVOKCommunicationsProductKey, 0, KEY_ALL_ACCESS, &product) == ERROR_SUCCESS) {
      const std::u16string bogus = u"{VOKSECRET:00000000000000000000000000000000}";
      RegSetValueExW(product, kVOKCommunicationsKeyValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(bogus.c_str()),
                     static_cast<DWORD>((bogus.size() + 1) * 2));
      RegCloseKey(product);
    }
    RegCloseKey(machine);
  });
  breaker.join();
  EXPECT_FALSE(VOKCommunicationsKeyGet(after));
}

}  // namespace
