// Accounts: names and SIDs looked up both ways, unknown and malformed names not
// mapped, logons checked against the stored hash, local groups and rights, and
// the workstation's user information.
#include "platform/security/accounts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/security/machine_accounts_internal.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"

namespace {

// Runs the account, logon, group, rights and workstation calls against a machine root that belongs
// to the fixture, with the computer named FS1. Each test has its own fixture object, so it adds
// the users it needs itself. SidOf turns names into SIDs, which the tests then compare, look up in
// reverse or pass on to the group and rights calls.
class AccountsTest : public ::testing::Test {
 protected:
  // The tests spell out FS1 in names and expected domains. A failed assertion here keeps the test
  // body from running.
  void SetUp() override { ASSERT_TRUE(platform::SetLocalComputerName(u"FS1")); }

  // The SID of a name by the two-call protocol; empty when not found.
  static std::vector<BYTE> SidOf(LPCWSTR name, DWORD* error = nullptr, std::u16string* domain = nullptr) {
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use;
    // Cleared so that a code left by an earlier call cannot pass for the result of this one.
    SetLastError(0);
    // With no buffers the call is expected to fail and report the sizes; a success here counts as
    // not found.
    if (LookupAccountNameW(nullptr, name, nullptr, &sidSize, nullptr, &domainSize, &use)) return {};
    if (error != nullptr) *error = GetLastError();
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || sidSize == 0) return {};
    std::vector<BYTE> sid(sidSize);
    std::u16string domainText(domainSize, u'\0');
    if (!LookupAccountNameW(nullptr, name, sid.data(), &sidSize, domainText.data(), &domainSize, &use)) return {};
    // The first call's size has room for the terminator, the second call's does not count it:
    // "FS1" goes from 4 to 3, and the cut drops the trailing null.
    if (domain != nullptr) *domain = domainText.substr(0, domainSize);
    return sid;
  }

  platform::ScopedMachineRoot root_;
};

TEST_F(AccountsTest, NamesAndSidsLookUpBothWays) {
  ASSERT_EQ(platform::AddLocalUser(nullptr, u"alice", u"s3cret!"), NERR_Success);
  std::u16string domain;
  const std::vector<BYTE> sid = SidOf(u"FS1\\Alice", nullptr, &domain);
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(domain, u"FS1");
  // The bare name, name@machine and ".\" forms must all give the SID of the qualified name, in any
  // letter case.
  EXPECT_EQ(SidOf(u"alice"), sid);
  EXPECT_EQ(SidOf(u"ALICE@fs1"), sid);
  EXPECT_EQ(SidOf(u".\\alice"), sid);

  // The user's SID lies in the machine's domain, which is stored once.
  platform::SidBytes machine;
  ASSERT_TRUE(platform::GetMachineSid(root_.Path(), machine));
  // 8 bytes of header plus four sub-authorities make 24; the user's SID adds one more
  // sub-authority, which makes 28.
  ASSERT_EQ(machine.size(), 24u);
  EXPECT_EQ(sid.size(), 28u);
  // Bytes 0 and 1 are left out because the second is the sub-authority count, 4 for the machine
  // and 5 for the user.
  EXPECT_EQ(std::vector<BYTE>(sid.begin() + 2, sid.begin() + 24),
            std::vector<BYTE>(machine.begin() + 2, machine.end()));  // the same authority and 21-a-b-c
  platform::SidBytes again;
  ASSERT_TRUE(platform::GetMachineSid(root_.Path(), again));
  EXPECT_EQ(again, machine);

  DWORD nameSize = 0;
  DWORD domainSize = 0;
  SID_NAME_USE use;
  EXPECT_FALSE(
      LookupAccountSidW(nullptr, const_cast<BYTE*>(sid.data()), nullptr, &nameSize, nullptr, &domainSize, &use));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Five letters of "alice" and the terminator; after the successful call below the size is 5.
  EXPECT_EQ(nameSize, 6u);
  std::u16string name(nameSize, u'\0');
  std::u16string domainText(domainSize, u'\0');
  ASSERT_TRUE(LookupAccountSidW(nullptr, const_cast<BYTE*>(sid.data()), name.data(), &nameSize, domainText.data(),
                                &domainSize, &use));
  EXPECT_EQ(name.substr(0, nameSize), u"alice");
  EXPECT_EQ(domainText.substr(0, domainSize), u"FS1");
  EXPECT_EQ(use, SidTypeUser);

  std::u16string builtin;
  EXPECT_FALSE(SidOf(u"BUILTIN\\Administrators", nullptr, &builtin).empty());
  EXPECT_EQ(builtin, u"BUILTIN");
  BYTE self[64];
  // 64 bytes hold a SID of up to 14 sub-authorities, as 8 + 4 x 14 = 64.
  DWORD selfSize = 64;
  char16_t user[64];
  DWORD userSize = 64;
  ASSERT_TRUE(GetUserNameW(user, &userSize));
  char16_t selfDomain[64];
  DWORD selfDomainSize = 64;
  EXPECT_TRUE(LookupAccountNameW(nullptr, user, self, &selfSize, selfDomain, &selfDomainSize, &use));
}

TEST_F(AccountsTest, UnknownAndMalformedNamesAreNotMapped) {
  // Covers well-formed names that do not exist, a domain other than this machine, forbidden
  // characters, an empty name and a domain with no user after it. All must give the same error.
  for (const char16_t* name : {u"nobody", u"OTHER\\alice", u"a/b", u"x*", u"..", u"", u"FS1\\", u"bad\nname"}) {
    DWORD error = 0;
    EXPECT_TRUE(SidOf(name, &error).empty());
    EXPECT_EQ(error, ERROR_NONE_MAPPED) << std::string(name, name + 2);
  }
  EXPECT_EQ(platform::AddLocalUser(nullptr, u"semi;colon", u"pw"), ERROR_INVALID_ACCOUNT_NAME);
  // The refused attempt must leave no account behind, or the next line's add of the same name
  // would fail.
  EXPECT_EQ(platform::AddLocalUser(nullptr, u"bob", u""), NERR_PasswordTooShort);
  ASSERT_EQ(platform::AddLocalUser(nullptr, u"bob", u"pw"), NERR_Success);
  EXPECT_EQ(platform::AddLocalUser(nullptr, u"BOB", u"pw2"), NERR_UserExists);
  DWORD sidSize = 0, domainSize = 0;
  // bob exists on this machine, so the failure must come from the server name and carry its own
  // code.
  EXPECT_FALSE(LookupAccountNameW(u"\\\\NOSUCH", u"bob", nullptr, &sidSize, nullptr, &domainSize, nullptr));
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(AccountsTest, LogonChecksTheStoredHash) {
  ASSERT_EQ(platform::AddLocalUser(nullptr, u"svc", u"Right Password"), NERR_Success);
  struct Case {
    const char16_t* user;
    const char16_t* domain;
    const char16_t* password;
    bool ok;
  };
  // User and domain match in any letter case, the password only exactly. A null password must fail
  // just as an empty one does.
  const Case cases[] = {
      {u"svc", nullptr, u"Right Password", true},
      {u"SVC", u"fs1", u"Right Password", true},
      {u"svc@FS1", nullptr, u"Right Password", true},
      {u"svc", nullptr, u"right password", false},
      {u"svc", nullptr, u"", false},
      {u"svc", nullptr, nullptr, false},
      {u"svc", u"OTHER", u"Right Password", false},
      {u"Administrator", nullptr, u"", false},  // no password set: no logon
      {u"nobody", nullptr, u"Right Password", false},
  };
  for (const Case& c : cases) {
    HANDLE token = nullptr;
    // Reset for each case, so a refused logon has to set the error itself.
    SetLastError(0);
    const BOOL ok = LogonUserW(c.user, c.domain, c.password, LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token);
    EXPECT_EQ(ok != FALSE, c.ok) << std::string(c.user, c.user + 3);
    if (ok) {
      EXPECT_TRUE(CloseHandle(token));
    } else {
      // A wrong password, a foreign domain and an unknown user all give one code, so the caller
      // cannot tell which part was wrong.
      EXPECT_EQ(GetLastError(), ERROR_LOGON_FAILURE);
    }
  }
  // Changing the password must replace the old one: the former password stops working and the new
  // one logs on.
  ASSERT_EQ(platform::SetLocalUserPassword(nullptr, u"svc", u"New"), NERR_Success);
  HANDLE token = nullptr;
  EXPECT_FALSE(LogonUserW(u"svc", nullptr, u"Right Password", LOGON32_LOGON_NETWORK, 0, &token));
  ASSERT_TRUE(LogonUserW(u"svc", nullptr, u"New", LOGON32_LOGON_NETWORK, 0, &token));
  CloseHandle(token);

  // The database holds a hash, never the password.
  DWORD error = 0;
  platform::MachineDb* db = platform::MachineDb::Local(error);
  ASSERT_NE(db, nullptr);
  // Accounts without a password have no hash and are skipped.
  platform::DbStatement query(*db, "SELECT password_hash FROM sec_accounts WHERE password_hash IS NOT NULL");
  ASSERT_TRUE(query.Step());
  // rfind with start 0 can match only at the beginning, which makes this a prefix test for the
  // argon2id text form.
  EXPECT_EQ(query.Text(0).rfind("$argon2id$", 0), 0u);
}

TEST_F(AccountsTest, LocalGroupsAndRights) {
  ASSERT_EQ(platform::AddLocalUser(nullptr, u"carol", u"pw"), NERR_Success);
  std::vector<BYTE> sid = SidOf(u"carol");
  ASSERT_FALSE(sid.empty());
  EXPECT_EQ(NetLocalGroupAddMember(nullptr, u"Administrators", sid.data()), NERR_Success);
  // The "\\FS1" form and the lower-case group name must lead to the same group, so the second add
  // finds the member already there.
  EXPECT_EQ(NetLocalGroupAddMember(u"\\\\FS1", u"administrators", sid.data()), ERROR_MEMBER_IN_ALIAS);
  EXPECT_EQ(NetLocalGroupAddMember(nullptr, u"No Such Group", sid.data()), ERROR_NO_SUCH_ALIAS);
  EXPECT_EQ(NetLocalGroupAddMember(nullptr, u"carol", sid.data()), ERROR_NO_SUCH_ALIAS);  // a user, not a group
  EXPECT_EQ(NetLocalGroupAddMember(u"\\\\NOSUCH", u"Administrators", sid.data()), ERROR_BAD_NETPATH);
  std::vector<BYTE> stranger = sid;
  // Flips one bit in the top byte of the last sub-authority: the SID stays well formed and in the
  // machine's domain, but names no account.
  stranger.back() ^= 0x40;
  EXPECT_EQ(NetLocalGroupAddMember(nullptr, u"Users", stranger.data()), ERROR_NO_SUCH_MEMBER);
  BOOL member = FALSE;
  ASSERT_EQ(platform::IsLocalGroupMember(nullptr, u"Administrators", sid.data(), member), NERR_Success);
  EXPECT_TRUE(member);

  LSA_OBJECT_ATTRIBUTES attributes{};
  LSA_HANDLE policy = nullptr;
  char16_t server[] = u"FS1";
  // Both lengths are in bytes, the first without the terminator and the second with it: 3 letters
  // give 6 and 8. The 19 letters of the right below give 38 and 40.
  LSA_UNICODE_STRING serverName{6, 8, server};
  ASSERT_EQ(LsaOpenPolicy(&serverName, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, &policy),
            STATUS_SUCCESS);
  char16_t right[] = u"SeServiceLogonRight";
  LSA_UNICODE_STRING rights{38, 40, right};
  EXPECT_EQ(LsaAddAccountRights(policy, sid.data(), &rights, 1), STATUS_SUCCESS);
  // Granting a right twice succeeds but must not list it twice; the count of 1 below checks this,
  // and also that the unknown right was not added.
  EXPECT_EQ(LsaAddAccountRights(policy, sid.data(), &rights, 1), STATUS_SUCCESS);
  char16_t wrong[] = u"SeMadeUpRight";
  LSA_UNICODE_STRING unknown{26, 28, wrong};
  const NTSTATUS refused = LsaAddAccountRights(policy, sid.data(), &unknown, 1);
  EXPECT_EQ(LsaNtStatusToWinError(refused), ERROR_NO_SUCH_PRIVILEGE);
  PLSA_UNICODE_STRING held = nullptr;
  ULONG count = 0;
  ASSERT_EQ(LsaEnumerateAccountRights(policy, sid.data(), &held, &count), STATUS_SUCCESS);
  ASSERT_EQ(count, 1u);
  // Length is in bytes, so half of it is the number of characters.
  EXPECT_EQ(std::u16string(held[0].Buffer, held[0].Length / 2), u"SeServiceLogonRight");
  LsaFreeMemory(held);
  EXPECT_EQ(LsaClose(policy), STATUS_SUCCESS);
  // The first close ends the handle, so a second one must be refused.
  EXPECT_EQ(LsaClose(policy), STATUS_INVALID_HANDLE);
  char16_t far[] = u"NOSUCH";
  LSA_UNICODE_STRING farName{12, 14, far};
  EXPECT_EQ(LsaNtStatusToWinError(LsaOpenPolicy(&farName, &attributes, 0, &policy)), RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(AccountsTest, WorkstationUserInfo) {
  LPBYTE buffer = nullptr;
  // Level 0 is refused; the test then reads level 1.
  EXPECT_EQ(NetWkstaUserGetInfo(nullptr, 0, &buffer), 124u);
  ASSERT_EQ(NetWkstaUserGetInfo(nullptr, 1, &buffer), NERR_Success);
  const auto* info = reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer);
  EXPECT_EQ(std::u16string(info->wkui1_logon_domain), u"FS1");
  char16_t user[64];
  DWORD size = 64;
  // The expected name is asked for at run time, so the test does not depend on which account runs
  // it.
  ASSERT_TRUE(GetUserNameW(user, &size));
  EXPECT_EQ(std::u16string(info->wkui1_username), std::u16string(user));
  // info points into this buffer, so it is freed only after the last comparison.
  NetApiBufferFree(buffer);
}

}  // namespace
