// Maildir names: folder-name components, message file names and flags,
// unique names and their times, and where stores live under the machine
// root.
#include <gtest/gtest.h>

#include "platform/mapi/store/store_backend.h"
#include "platform/mapi/store/store_internal.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"

namespace store_names_tests {

using namespace platform::store;

// Each case goes both ways: the name must encode to exactly the listed spelling, and that spelling
// must decode to the same name. In "Café", U+00E9 is the bits 000000 001110 1001, padded with two
// zero bits, which are the base64 letters A, O and k, written "&AOk-".
TEST(StoreNamesTest, FolderNamesRoundTripThroughTheirComponent) {
  const struct {
    std::u16string name;
    std::string component;
  } cases[] = {
      {u"Inbox", "Inbox"},
      {u"Sent Items", "Sent Items"},
      {u"Tom & Jerry", "Tom &- Jerry"},
      {u"Caf\u00e9", "Caf&AOk-"},
      {u"\u65e5\u672c\u8a9e", "&ZeVnLIqe-"},
      // The Maildir++ and file-system separators, the escape character and
      // a leading "~" are escaped as the IMAP server stores them.
      {u"Mr. Smith", "Mr\\2e Smith"},
      {u"Release 1.2", "Release 1\\2e2"},
      {u".hidden", "\\2ehidden"},
      {u"a/b", "a\\2fb"},
      {u"C:\\Temp\\2e", "C:\\5cTemp\\5c2e"},
      {u"~home", "\\7ehome"},
      {u"x~y", "x~y"},
      {u"Caf\u00e9 1.2 & more", "Caf&AOk- 1\\2e2 &- more"},
      {u"\U0001F600", "&2D3eAA-"},
  };
  for (const auto& c : cases) {
    std::string component;
    ASSERT_TRUE(EncodeFolderComponent(c.name, &component));
    EXPECT_EQ(component, c.component);
    // A raw dot would split one folder into two levels, and a raw slash would split its path. The
    // base64 runs cannot bring in a slash either, as IMAP's variant uses a comma in its place.
    EXPECT_EQ(component.find('.'), std::string::npos);
    EXPECT_EQ(component.find('/'), std::string::npos);
    std::u16string back;
    ASSERT_TRUE(DecodeFolderComponent(component, &back)) << component;
    EXPECT_EQ(back, c.name);
  }
}

// The decoder takes more spellings than the encoder writes, so these cases run one way only. A
// backslash without two hex digits after it stands for itself: "\Te" is not an escape, while "\2E"
// is a dot in either case.
TEST(StoreNamesTest, ComponentsOfTheEarlierFormReadAsTheSameNames) {
  const struct {
    const char* component;
    std::u16string name;
  } cases[] = {
      {"Mr&AC4- Smith", u"Mr. Smith"},
      {"a&AC8-b", u"a/b"},
      {"C:\\Temp", u"C:\\Temp"},
      {"x\\", u"x\\"},
      {"~home", u"~home"},
      {"UPPER\\2E", u"UPPER."},
  };
  for (const auto& c : cases) {
    std::u16string name;
    ASSERT_TRUE(DecodeFolderComponent(c.component, &name)) << c.component;
    EXPECT_EQ(name, c.name) << c.component;
  }
  std::u16string name;
  // An escape may not bring in what a name cannot hold.
  EXPECT_FALSE(DecodeFolderComponent("a\\0ab", &name));
  // C3 A9 is the UTF-8 form of "é", but escapes are not a second way to spell non-ASCII letters,
  // so the pair is refused.
  EXPECT_FALSE(DecodeFolderComponent("a\\c3\\a9", &name));
}

TEST(StoreNamesTest, BadFolderNamesAndComponentsAreRefused) {
  std::string component;
  for (const std::u16string& name : {std::u16string(), std::u16string(u"a\tb"), std::u16string(u"x\u007f"),
                                     std::u16string(1, char16_t(0xD800)), std::u16string(u"\u0085")}) {
    EXPECT_FALSE(EncodeFolderComponent(name, &component));
  }
  std::u16string name;
  // Unterminated, bad base64, left-over bits, an unpaired surrogate, 8-bit.
  for (const char* bad : {"&AOk", "&A*k-", "&AOl-", "&2D0-", "caf\xc3\xa9", ""}) {
    // In "&AOl-" the letter l is 100101, so the two bits left after U+00E9 are 01 and not zero.
    // "&2D0-" is well-formed base64 but yields D83D alone, a high surrogate without its partner.
    EXPECT_FALSE(DecodeFolderComponent(bad, &name)) << bad;
  }
  // Case folding covers ASCII letters but leaves "É" and "é" apart, so folders that differ only
  // there are two folders.
  EXPECT_TRUE(SameFolderName(u"Sent ITEMS", u"sent items"));
  EXPECT_FALSE(SameFolderName(u"\u00c9t\u00e9", u"\u00e9t\u00e9"));
}

// The flags come back sorted and without repeats, "SR" as "RS" and "SSa" as "Sa". Size fields such
// as ",S=1234" stay in the unique name, and an info part other than "2," is cut off and gives no
// flags.
TEST(StoreNamesTest, MessageFileNamesSplitIntoUniqueNameAndFlags) {
  const struct {
    const char* file;
    bool ok;
    const char* unique;
    const char* flags;
  } cases[] = {
      {"1736154000.M1P2Q3.host:2,SR", true, "1736154000.M1P2Q3.host", "RS"},
      {"1736154000.M1P2Q3.host", true, "1736154000.M1P2Q3.host", ""},
      {"1736154000.V801I5M9.mail01,S=1234,W=1260:2,FS", true, "1736154000.V801I5M9.mail01,S=1234,W=1260", "FS"},
      {"1736154000.x:2,SSa", true, "1736154000.x", "Sa"},
      {"1736154000.x:1,experimental", true, "1736154000.x", ""},
      {".hidden", false, "", ""},
      {"", false, "", ""},
      {":2,S", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string unique;
    std::string flags;
    EXPECT_EQ(SplitMessageFileName(c.file, &unique, &flags), c.ok) << c.file;
    if (!c.ok) continue;
    EXPECT_EQ(unique, c.unique);
    EXPECT_EQ(flags, c.flags);
  }
  std::string flags;
  EXPECT_TRUE(NormaliseFlags("SFSa", &flags));
  EXPECT_EQ(flags, "FSa");
  // A capital outside the known flags fails, and so does a colon, which separates the flags from
  // the unique name in a file name.
  EXPECT_FALSE(NormaliseFlags("SX", &flags));
  EXPECT_FALSE(NormaliseFlags("S:", &flags));
}

TEST(StoreNamesTest, UniqueNamesAreValidSortInOrderAndCarryTheirTime) {
  // The virtual clock stands still during the loop, so all twenty names carry one time and their
  // order has to come from another part of the name.
  platform::ScopedVirtualClock clock;
  std::string previous;
  for (int i = 0; i < 20; ++i) {
    const std::string name = NewUniqueName();
    EXPECT_TRUE(IsValidUniqueName(name)) << name;
    // Strictly less also rules out a repeated name; the empty start value sorts before whatever
    // comes first.
    EXPECT_LT(previous, name);
    previous = name;
    EXPECT_EQ(UniqueNameTime(name), platform::VirtualClock::kDefaultStartUtc);
  }
  // The large constant is 1970 as a FILETIME, which counts 100 ns steps. One second adds
  // 10,000,000 of them and the M field's 2 microseconds add 20.
  EXPECT_EQ(UniqueNameTime("1.M000002P1.h"), 116444736000000000ull + 10000000ull + 20ull);
  // The M field is found behind other fields too; its 9 microseconds are 9000 nanoseconds here.
  EXPECT_EQ(UniqueNameTime("1736154000.V801I5M9.mail01"), FileTimeFromUnix(1736154000, 9000));
  EXPECT_EQ(UniqueNameTime("nodigits.x"), 0u);
  // Twenty nines do not fit in 64 bits, and the answer is 0, as for a name without leading digits,
  // not a wrapped time.
  EXPECT_EQ(UniqueNameTime("99999999999999999999.x"), 0u);
  EXPECT_FALSE(IsValidUniqueName("a/b"));
  EXPECT_FALSE(IsValidUniqueName("a b"));
  EXPECT_FALSE(IsValidUniqueName(std::string(201, 'a')));
}

TEST(StoreNamesTest, StoreFoldersStayInsideTheMailFolderOfTheMachineRoot) {
  platform::ScopedMachineRoot root;
  EXPECT_EQ(platform::MailboxStoreFolder(u"MAIL01", u"alice"), root.Path() + "/mail/MAIL01/alice");
  EXPECT_EQ(platform::PublicFolderStoreFolder(u"First Organization"), root.Path() + "/mail/@public/First Organization");
  // Names that are empty, consist of dots, or hold a separator or control character give an empty
  // path in every position, so callers must test for "" before they use the result.
  for (const std::u16string& bad : {std::u16string(), std::u16string(u".."), std::u16string(u"..."),
                                    std::u16string(u"a/b"), std::u16string(u"a\\b"), std::u16string(u"a\nb")}) {
    EXPECT_EQ(platform::MailboxStoreFolder(u"MAIL01", bad), "");
    EXPECT_EQ(platform::MailboxStoreFolder(bad, u"alice"), "");
    EXPECT_EQ(platform::PublicFolderStoreFolder(bad), "");
  }
  // As a server name "@public" would put a mailbox into the public folders' tree, where alice
  // would share a path with an organization called alice.
  EXPECT_EQ(platform::MailboxStoreFolder(u"@public", u"alice"), "");
}

}  // namespace store_names_tests
