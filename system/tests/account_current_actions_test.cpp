// The current account's name and SID actions on a fresh machine, the token
// and computer-name calls they stand on, and the password block that keeps
// only a reference in its configuration.
#include "system/access/account_current_actions.h"

#include <string>

#include <gtest/gtest.h>

#include "config/secret_items.h"
#include "infoblock/classes.h"
#include "platform/security/accounts.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "system/access/account_blocks.h"
#include "system/classes.h"

namespace {

class AccountCurrentActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
  }
  platform::ScopedMachineRoot root_;
};

TEST_F(AccountCurrentActionsTest, NameIsTheProcessUsersOnceAndAKnownNameStays) {
  char16_t user[257] = {};
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(user, &size));
  CZIBVOKAccountCurrent account;
  CZAVOKAccountCurrentNameGet action;
  ASSERT_TRUE(action.Execute(&account));
  EXPECT_EQ(std::u16string(account.GetAccountName().GetString()), std::u16string(user));

  CZIBVOKAccountCurrent named;
  named.GetAccountName() = u"FS1\\other";
  ASSERT_TRUE(action.Execute(&named));
  EXPECT_EQ(std::u16string(named.GetAccountName().GetString()), u"FS1\\other");

  CZIBVOKAccount plain;  // not the current account
  EXPECT_FALSE(action.Execute(&plain));
  EXPECT_TRUE(action.HasErrorCode(16000115));
}

TEST_F(AccountCurrentActionsTest, SidIsTheTokenUsersAndMatchesTheNameLookup) {
  CZIBVOKAccountCurrent account;
  CZAVOKAccountCurrentSIDGet action;
  ASSERT_TRUE(action.Execute(&account));
  ASSERT_FALSE(account.GetSID().IsEmpty());

  // The same SID as looking the process user's name up.
  CZIBVOKAccountCurrent byName;
  CZAVOKAccountCurrentNameGet nameGet;
  ASSERT_TRUE(nameGet.Execute(&byName));
  CZAVOKAccountSIDGet lookup;
  ASSERT_TRUE(lookup.Execute(&byName));
  EXPECT_TRUE(account.GetSID().IsEqual(&byName.GetSID()));

  // A SID set already is kept.
  const BYTE everyone[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  CZIBVOKAccountCurrent known;
  known.GetSID().SetData(everyone, sizeof(everyone));
  ASSERT_TRUE(action.Execute(&known));
  EXPECT_EQ(known.GetSID().GetSize(), static_cast<INT_PTR>(sizeof(everyone)));
}

TEST_F(AccountCurrentActionsTest, TokenAndComputerNameCalls) {
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), 0, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x40), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GT(needed, static_cast<DWORD>(sizeof(TOKEN_USER)));
  EXPECT_TRUE(CloseHandle(token));

  char16_t small[2] = {};
  DWORD size = 2;
  EXPECT_FALSE(GetComputerNameW(small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, 4u);
  char16_t name[16] = {};
  size = 16;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"FS1");
  EXPECT_EQ(size, 3u);
}

TEST_F(AccountCurrentActionsTest, PasswordBlockWritesOnlyAReference) {
  CZIBVOKPassword password;
  password.GetPassword() = u"Secret 1!";
  CVOKString text;
  ASSERT_TRUE(password.SaveToText(text));
  const std::u16string written(text.GetString());
  EXPECT_EQ(written.find(u"Secret 1!"), std::u16string::npos);
  EXPECT_NE(written.find(u"<Password>{VOKSECRET:"), std::u16string::npos);
}

}  // namespace
