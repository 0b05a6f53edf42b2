// Account blocks on a fresh machine: names split and qualified, names and
// SIDs looked up both ways, and the logon check with right, wrong and empty
// passwords (the password kept as a reference into the protected store).
#include "system/access/account_blocks.h"

#include <string>

#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "platform/security/accounts.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "system/classes.h"
#include "config/secret_items.h"

namespace {

class AccountBlocksTest : public ::testing::Test {
 protected:
  // The computer name is set first because the tests expect bare names to be qualified with it, so
  // "svc" becomes "FS1\svc". The user added here is the one account that the lookups and logons
  // are expected to find.
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    ASSERT_EQ(platform::AddLocalUser(nullptr, u"svc", u"Right Password"), NERR_Success);
  }
  // Turns a failed read into the text "<failed>", which no expected value equals, so a read that
  // fails shows up as a plain mismatch in the caller's comparison.
  static std::u16string Read(CZIBVOKAccount& account, const char16_t* name) {
    CVOKString value;
    if (!account.ReadNamedValue(name, &value)) return u"<failed>";
    return value.GetString();
  }
  // A member rather than a local of SetUp, so the machine state lasts through the whole test body;
  // gtest builds a new fixture for each test.
  platform::ScopedMachineRoot root_;
};

TEST_F(AccountBlocksTest, NamesSplitAndBareNamesAreQualified) {
  struct Case {
    const char16_t* name;
    const char16_t* domain;
    const char16_t* bare;
  };
  // Both slashes split a name into domain and bare name. A name with "@" is left whole and yields
  // an empty domain, just as a name without any separator does.
  const Case cases[] = {
      {u"DOMAIN/user", u"DOMAIN", u"user"},
      {u"DOMAIN\\user", u"DOMAIN", u"user"},
      {u"user@fs1", u"", u"user@fs1"},
      {u"user", u"", u"user"},
  };
  for (const Case& c : cases) {
    CZIBVOKAccount account;
    account.GetAccountName() = c.name;
    EXPECT_EQ(Read(account, u"AccountNameDomain"), c.domain);
    EXPECT_EQ(Read(account, u"AccountNameNoDomain"), c.bare);
    EXPECT_EQ(Read(account, u"LDAP=sAMAccountName"), c.bare);
  }
  // Reading "AccountName" also changes the block: the qualified form replaces the bare one, so the
  // read has to come before the check of the stored name. A name with "@" already says where it
  // belongs and comes back unchanged.
  CZIBVOKAccount bare;
  bare.GetAccountName() = u"svc";
  EXPECT_EQ(Read(bare, u"AccountName"), u"FS1\\svc");
  EXPECT_EQ(std::u16string(bare.GetAccountName().GetString()), u"FS1\\svc");  // stored qualified
  CZIBVOKAccount mail;
  mail.GetAccountName() = u"svc@FS1";
  EXPECT_EQ(Read(mail, u"AccountName"), u"svc@FS1");
}

TEST_F(AccountBlocksTest, NamesAndSidsLookUpBothWays) {
  CZIBVOKAccount account;
  account.GetAccountName() = u"svc";
  CVOKSID sid;
  ASSERT_TRUE(account.ReadNamedValue(u"LDAP=objectSID", &sid));
  EXPECT_EQ(sid.GetStringSid().GetString()[0], u'S');
  // A SID takes 8 bytes plus 4 for each sub-authority; a local account has five of them, so 8 + 5
  // * 4 = 28.
  EXPECT_EQ(sid.GetSize(), 28);

  CZIBVOKAccount bySid;
  bySid.GetSID() = sid;
  EXPECT_EQ(Read(bySid, u"AccountName"), u"FS1\\svc");

  CZIBVOKAccount unknown;
  unknown.GetAccountName() = u"FS1\\nobody";
  CZAVOKAccountSIDGet lookup;
  EXPECT_FALSE(lookup.Execute(&unknown));
  EXPECT_TRUE(lookup.IsNotFound());
  // The same failure must be found under the Win32 code and under the library's own code, since
  // callers may test for either.
  EXPECT_TRUE(lookup.HasErrorCode(ERROR_NONE_MAPPED));
  EXPECT_TRUE(lookup.HasErrorCode(VOK_ERROR_NONE_MAPPED));

  CZIBVOKAccount stranger;
  const BYTE bytes[] = {1, 1, 0, 0, 0, 0, 0, 5, 99, 0, 0, 0};
  stranger.GetSID().SetData(bytes, sizeof(bytes));
  CZAVOKAccountNameGetFromSID reverse;
  EXPECT_FALSE(reverse.Execute(&stranger));
  EXPECT_TRUE(reverse.IsNotFound());
}

TEST_F(AccountBlocksTest, LogonWithRightWrongAndEmptyPasswords) {
  struct Case {
    const char16_t* name;
    const char16_t* password;
    // Evaluate answers two things: its return value says whether the condition could be decided,
    // and the output says what it decided. An empty password and an unknown account cannot be
    // decided, and their output is TRUE, so a caller must look at the return value first.
    BOOL evaluated;
    BOOL result;
    DWORD code;  // a code the condition keeps (0: none)
  };
  const Case cases[] = {
      {u"FS1\\svc", u"Right Password", TRUE, TRUE, 0},
      {u"svc", u"Right Password", TRUE, TRUE, 0},
      {u"FS1\\svc", u"wrong", TRUE, FALSE, ERROR_LOGON_FAILURE},
      {u"FS1\\svc", u"", FALSE, TRUE, CZCVOKAccountLogonValid::kErrorPasswordEmpty},
      {u"FS1\\nobody", u"Right Password", FALSE, TRUE, ERROR_NONE_MAPPED},
  };
  for (const Case& c : cases) {
    // The password block keeps what a configuration keeps: a reference.
    CVOKString stored;
    CVOKInfoBlock passwordBlock(CZIBVOKAccount::kPasswordClassID);
    // The item is registered by address while the text is still empty; VOKProtectSecretText fills
    // that same string below, and the block then holds the reference.
    passwordBlock.AddDataItem(&stored, CVOKString(u"Password"), CVOKInfoBlock::kItemSaved);
    CZIBVOKAccount account;
    account.GetAccountName() = c.name;
    ASSERT_TRUE(VOKProtectSecretText(&account, CVOKString(c.password), stored));
    account.AddSubBlock(&passwordBlock, 0);
    CZCVOKAccountLogonValid condition;
    // Starts as the opposite of the expected value, so a condition that leaves the output
    // untouched fails the check.
    BOOL result = !c.result;
    EXPECT_EQ(condition.Evaluate(&account, result), c.evaluated) << std::string(c.name, c.name + 6);
    EXPECT_EQ(result, c.result) << std::string(c.name, c.name + 6);
    if (c.code != 0) {
      EXPECT_TRUE(condition.HasErrorCode(c.code)) << std::string(c.name, c.name + 6);
    }
    if (c.code == ERROR_LOGON_FAILURE) {
      EXPECT_TRUE(condition.HasErrorCode(CZCVOKAccountLogonValid::kErrorLogonFailed));
    }
  }
}

}  // namespace
