// The current account's name and SID actions on a fresh machine, the token
// and computer-name calls they stand on, and the password block that keeps
// only a reference in its configuration.
#include "system/access/account_current_actions.h"

#include <algorithm>
#include <string>
#include <vector>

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

// The machine root is a member, so it is in place before SetUp names the computer, and each test
// gets a fresh one. The computer-name test counts on "FS1" having three characters.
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
  // 257 is the longest Windows user name, 256 characters, plus the terminator.
  char16_t user[257] = {};
  DWORD size = 257;
  ASSERT_TRUE(GetUserNameW(user, &size));
  CZIBVOKAccountCurrent account;
  CZAVOKAccountCurrentNameGet action;
  ASSERT_TRUE(action.Execute(&account));
  EXPECT_EQ(std::u16string(account.GetAccountName().GetString()), std::u16string(user));

  CZIBVOKAccountCurrent named;
  // The preset name differs from the process user's bare name, so an action that overwrote it
  // would be noticed.
  named.GetAccountName() = u"FS1\\other";
  ASSERT_TRUE(action.Execute(&named));
  EXPECT_EQ(std::u16string(named.GetAccountName().GetString()), u"FS1\\other");

  CZIBVOKAccount plain;  // not the current account
  EXPECT_FALSE(action.Execute(&plain));
  EXPECT_TRUE(action.HasErrorCode(16000115));
}

// The SID is fetched in two independent ways, straight from the current account and by looking up
// the name the name action delivers; both must agree.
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
  // The preset array is 12 bytes long, and the kept SID is checked by that length.
  EXPECT_EQ(known.GetSID().GetSize(), static_cast<INT_PTR>(sizeof(everyone)));
}

// Checks the failure codes as well as the successes, since callers of these system functions tell
// the cases apart by GetLastError.
TEST_F(AccountCurrentActionsTest, TokenAndComputerNameCalls) {
  HANDLE token = nullptr;
  // Asking for no access rights at all is refused, even for the process's own token.
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), 0, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(OpenProcessToken(reinterpret_cast<HANDLE>(0x40), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD needed = 0;
  // The usual size query: no buffer, and the needed size comes back with the error. It exceeds
  // TOKEN_USER because the SID that the structure points to is stored in the same buffer.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GT(needed, static_cast<DWORD>(sizeof(TOKEN_USER)));
  EXPECT_TRUE(CloseHandle(token));

  // "FS1" does not fit into two characters. The failed call reports the room needed with the
  // terminator, 4, while the successful one below reports the length without it, 3.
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

// The saved text must lack the password and hold the start of a reference in its place. The rest
// of the reference is not compared.
TEST_F(AccountCurrentActionsTest, PasswordBlockWritesOnlyAReference) {
  CZIBVOKPassword password;
  password.GetPassword() = u"Secret 1!";
  CVOKString text;
  ASSERT_TRUE(password.SaveToText(text));
  const std::u16string written(text.GetString());
  EXPECT_EQ(written.find(u"Secret 1!"), std::u16string::npos);
  EXPECT_NE(written.find(u"<Password>{VOKSECRET:"), std::u16string::npos);
}

// The four kinds of symbol a generated password must hold.
struct PasswordKinds {
  bool capital = false;
  bool small = false;
  bool sign = false;
  bool digit = false;
};

// One pass over the text; a character outside the four sets changes nothing. The ten signs are
// those GeneratePassword may use, so a symbol added there needs adding here too.
PasswordKinds KindsOf(const std::u16string& text) {
  PasswordKinds kinds;
  for (char16_t ch : text) {
    if (ch >= u'A' && ch <= u'Z') kinds.capital = true;
    if (ch >= u'a' && ch <= u'z') kinds.small = true;
    if (std::u16string_view(u"!@#$%^&*()").find(ch) != std::u16string_view::npos) kinds.sign = true;
    if (ch >= u'0' && ch <= u'9') kinds.digit = true;
  }
  return kinds;
}

// Three spellings of the name show that case is ignored. Both the answer and the block's own
// password are compared, so reading must neither replace nor improve what is stored.
TEST_F(AccountCurrentActionsTest, PasswordRandomKeepsAStoredPassword) {
  for (const char16_t* name : {u"PasswordRandom", u"passwordrandom", u"PASSWORDRANDOM"}) {
    CZIBVOKPassword password;
    password.GetPassword() = u"abc";  // short and weak, still returned as it is
    CVOKString value;
    ASSERT_TRUE(password.ReadNamedValue(CString(name), &value)) << std::u16string(name).size();
    EXPECT_EQ(std::u16string(value.GetString()), u"abc");
    EXPECT_EQ(std::u16string(password.GetPassword().GetString()), u"abc");
  }
}

TEST_F(AccountCurrentActionsTest, PasswordRandomFillsAnEmptyPasswordOnce) {
  CZIBVOKPassword password;
  CVOKString first;
  // This read changes the block: with no password stored, one is generated and kept.
  ASSERT_TRUE(password.ReadNamedValue(CString(u"PasswordRandom"), &first));
  const std::u16string text(first.GetString());
  ASSERT_EQ(text.size(), 16u);
  EXPECT_FALSE(text[0] >= u'0' && text[0] <= u'9');
  const PasswordKinds kinds = KindsOf(text);
  EXPECT_TRUE(kinds.capital && kinds.small && kinds.sign && kinds.digit) << std::string(text.begin(), text.end());
  // The generated text is now the block's password: asked again, the same.
  EXPECT_EQ(std::u16string(password.GetPassword().GetString()), text);
  CVOKString second;
  ASSERT_TRUE(password.ReadNamedValue(CString(u"PasswordRandom"), &second));
  EXPECT_EQ(std::u16string(second.GetString()), text);
}

TEST_F(AccountCurrentActionsTest, GeneratedPasswordsNeverBeginWithADigitAndHoldEveryKind) {
  const std::u16string symbols(CZIBVOKPassword::kPasswordSymbols);
  // 26 capitals, 26 small letters, 10 signs and 10 digits. The scripted test below depends on this
  // total and on that order.
  ASSERT_EQ(symbols.size(), 72u);
  std::vector<std::u16string> seen;
  // The draws are random here, so the rules are checked over 400 passwords; the scripted test
  // covers the redraw itself.
  for (int round = 0; round < 400; ++round) {
    const std::u16string text(CZIBVOKPassword::GeneratePassword().GetString());
    ASSERT_EQ(text.size(), 16u);
    ASSERT_FALSE(text[0] >= u'0' && text[0] <= u'9') << round;
    for (char16_t ch : text) ASSERT_NE(symbols.find(ch), std::u16string::npos);
    const PasswordKinds kinds = KindsOf(text);
    ASSERT_TRUE(kinds.capital && kinds.small && kinds.sign && kinds.digit) << round;
    seen.push_back(text);
  }
  // Drawn, not fixed: no two of the passwords alike.
  std::sort(seen.begin(), seen.end());
  // Sorting puts equal texts side by side, so one pass over neighbours finds any duplicate.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

// Scripted draws: each call takes the next answer and records its bound.
std::vector<DWORD> g_draws;
// These variables are shared by the cases, so the script, the bounds and the position are all set
// anew before each run.
std::vector<DWORD> g_bounds;
size_t g_next = 0;
// Past the end of the script the answer is 0, so a surplus draw does not read outside the vector
// but still shows in the number of recorded bounds.
DWORD ScriptedDraw(DWORD bound) {
  g_bounds.push_back(bound);
  return g_next < g_draws.size() ? g_draws[g_next++] : 0;
}

// Draws are positions in the symbol list: 0 is "A", 26 "a", 52 "!", 62 "0" and 71 "9". The good
// script therefore spells "Aa!0", eleven times "b", then "9". Each case puts a full candidate
// lacking one kind in front of it.
TEST_F(AccountCurrentActionsTest, GeneratedPasswordIsDrawnAgainUntilItHoldsEveryKind) {
  // A full password: capital, small, sign, digit, then small letters.
  const std::vector<DWORD> good = {0, 26, 52, 62, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 71};
  struct Case {
    const char* what;
    std::vector<DWORD> rejected;  // the draws of a candidate thrown away
  };
  // The values sit on the edges of the ranges: 26 is the first small letter, and 61 in the last
  // case is the last sign, one below the first digit.
  const Case cases[] = {
      {"no capital", {26, 52, 62, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26, 26}},
      {"no small letter", {0, 52, 62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no sign", {0, 26, 62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no digit", {0, 26, 61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    g_draws = c.rejected;
    g_draws.insert(g_draws.end(), good.begin(), good.end());
    g_bounds.clear();
    g_next = 0;
    const std::u16string text(CZIBVOKPassword::GeneratePassword(&ScriptedDraw).GetString());
    EXPECT_EQ(text, u"Aa!0bbbbbbbbbbb9") << c.what;
    // Two candidates of 16 draws: the rejected one is finished and dropped whole, and the next
    // starts from its first symbol.
    ASSERT_EQ(g_bounds.size(), 32u) << c.what;
    // A bound is the highest position allowed, not a count: 61 covers 62 symbols and 71 all 72.
    // Draws 0 and 16 start a candidate, and their lower bound keeps digits out of first place.
    for (size_t i = 0; i < g_bounds.size(); ++i) {
      // The first symbol of each candidate from the 62 letters and signs.
      EXPECT_EQ(g_bounds[i], i % 16 == 0 ? 61u : 71u) << c.what << " draw " << i;
    }
  }
}

}  // namespace
