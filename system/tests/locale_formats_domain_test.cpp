// The number and currency formats the resources block keeps for the chosen
// language, and the network-domain blocks: the current domain's name read
// from the workstation information once, a plain domain block as set.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "infoblock/classes.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/storage/config_road.h"
#include "platform/security/accounts.h"
#include "platform/win32/paths.h"
#include "system/access/account_blocks.h"
#include "system/classes.h"
#include "system/resources/resources.h"

namespace {

constexpr LCID kEnglishUS = 0x0409;
constexpr LCID kGerman = 0x0407;

// Reads the item by name, not through its accessor, so a reading action tied to the item gets its
// chance to run. A failed read is reported with the item's name, but the test goes on and compares
// whatever text came back.
std::u16string BlockText(CVOKInfoBlock& block, const char16_t* name) {
  CVOKString out;
  EXPECT_TRUE(block.ReadNamedValue(CString(name), &out)) << CString(name).ToUtf8();
  return std::u16string(out.GetCString().view());
}

// The numeric twin of BlockText: the value is read into an mUINT, so it is meant for number items
// such as NumDigits.
DWORD BlockNumber(CVOKInfoBlock& block, const char16_t* name) {
  mUINT out;
  EXPECT_TRUE(block.ReadNamedValue(CString(name), &out)) << CString(name).ToUtf8();
  return out.GetValue();
}

class LocaleFormatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
  }
};

TEST_F(LocaleFormatsTest, TheNumberFormatIsReadFromTheLocaleOnceUntilReset) {
  CZIBVOKResourceNumberFormat number;
  // The later checks read these items by name, so a missing or renamed item shows here first, with
  // its name in the message.
  for (const char16_t* name : {u"Initialized", u"SeparatorDecimal", u"SeparatorThousands", u"NumDigits", u"LeadingZero",
                               u"Grouping", u"NegativeOrder"}) {
    EXPECT_TRUE(number.HasDataItem(name)) << CString(name).ToUtf8();
  }
  EXPECT_FALSE(number.IsInitialized());
  // Before the first read the separator is empty, which proves that the "." below comes from the
  // locale and not from a default.
  EXPECT_EQ(BlockText(number, u"SeparatorDecimal"), u"");
  ASSERT_TRUE(number.ReadFrom(kEnglishUS));
  EXPECT_TRUE(number.IsInitialized());
  EXPECT_EQ(BlockText(number, u"SeparatorDecimal"), u".");
  EXPECT_EQ(BlockText(number, u"SeparatorThousands"), u",");
  EXPECT_EQ(BlockNumber(number, u"NumDigits"), 2u);
  // Three digits to a group: 1234567 is written 1,234,567.
  EXPECT_EQ(BlockNumber(number, u"Grouping"), 3u);
  // Read once: another language changes nothing until the format is reset.
  ASSERT_TRUE(number.ReadFrom(kGerman));
  EXPECT_EQ(BlockText(number, u"SeparatorDecimal"), u".");
  // Without this reset the next ReadFrom would again answer TRUE and keep the English separators,
  // as the check just above shows.
  number.ResetFormat();
  ASSERT_TRUE(number.ReadFrom(kGerman));
  EXPECT_EQ(BlockText(number, u"SeparatorDecimal"), u",");
  EXPECT_EQ(BlockText(number, u"SeparatorThousands"), u".");
  // NUMBERFMTW holds its separators as pointers, so the checks build strings from them to compare
  // characters and not addresses.
  NUMBERFMTW record{};
  number.Fill(&record);
  EXPECT_EQ(std::u16string(record.lpDecimalSep), u",");
  EXPECT_EQ(std::u16string(record.lpThousandSep), u".");
  EXPECT_EQ(record.Grouping, 3u);
  EXPECT_EQ(record.NumDigits, 2u);
}

TEST_F(LocaleFormatsTest, TheCurrencyFormatTakesTheNumberFormatsFieldsAndTheLocalesSymbol) {
  CZIBVOKResourceNumberFormat number;
  // The number format has to be read first, because the currency format is given it as the source
  // of the fields the two have in common.
  ASSERT_TRUE(number.ReadFrom(kGerman));
  CZIBVOKResourceCurrencyFormat currency;
  for (const char16_t* name : {u"Initialized", u"SeparatorDecimal", u"SeparatorThousands", u"CurrencySymbol",
                               u"NumDigits", u"LeadingZero", u"Grouping", u"NegativeOrder", u"PositiveOrder"}) {
    EXPECT_TRUE(currency.HasDataItem(name)) << CString(name).ToUtf8();
  }
  EXPECT_FALSE(currency.IsInitialized());
  ASSERT_TRUE(currency.ReadFrom(kGerman, number));
  EXPECT_TRUE(currency.IsInitialized());
  // U+20AC is the euro sign, which the number format has no field for; it comes from the locale.
  EXPECT_EQ(BlockText(currency, u"CurrencySymbol"), u"\u20AC");
  EXPECT_EQ(BlockText(currency, u"SeparatorDecimal"), u",");
  EXPECT_EQ(BlockText(currency, u"SeparatorThousands"), u".");
  CURRENCYFMTW record{};
  currency.Fill(&record);
  EXPECT_EQ(std::u16string(record.lpCurrencySymbol), u"\u20AC");
  EXPECT_EQ(record.NumDigits, 2u);
  EXPECT_EQ(record.Grouping, 3u);
  // The resources block answers the formats of its language.
  CZIBVOKResources resources;
  // Checked before any locale is set: a new resources block answers 28591, the Windows code page
  // number of ISO 8859-1.
  EXPECT_EQ(resources.GetCodePage(), 28591u);
  resources.SetLocaleID(kEnglishUS);
  CURRENCYFMTW english{};
  // No ReadFrom is called here. Setting the locale ID is enough, and the block gets its formats
  // when it is asked for the record.
  ASSERT_TRUE(resources.GetCurrencyFormat(&english));
  EXPECT_EQ(std::u16string(english.lpCurrencySymbol), u"$");
  EXPECT_EQ(std::u16string(english.lpDecimalSep), u".");
}

class NetworkDomainTest : public LocaleFormatsTest {
 protected:
  // The fixture's members are built before SetUp runs, so the machine root is already in place
  // when the libraries are initialised.
  platform::ScopedMachineRoot m_root;
};

TEST_F(NetworkDomainTest, TheCurrentDomainIsTheLogonDomainReadOnceAndAPlainDomainIsAsSet) {
  // The logon domain of the workstation information.
  LPBYTE buffer = nullptr;
  // Level 1 answers a WKSTA_USER_INFO_1 in a buffer the caller must free. The domain name is
  // copied into a string first, since its pointer leads into that buffer.
  ASSERT_EQ(NetWkstaUserGetInfo(nullptr, 1, &buffer), static_cast<NET_API_STATUS>(NERR_Success));
  const std::u16string logonDomain(reinterpret_cast<const WKSTA_USER_INFO_1*>(buffer)->wkui1_logon_domain);
  NetApiBufferFree(buffer);
  // An empty name would let the comparisons below pass even if nothing had been read.
  ASSERT_FALSE(logonDomain.empty());

  // Asking for the name runs the reading action of the item.
  CZIBVOKNetworkDomainCurrent current;
  CVOKObject* item = nullptr;
  ASSERT_TRUE(VOKGetDataItemObject(current, u"DisplayName", item));
  EXPECT_EQ(BlockText(current, u"DisplayName"), logonDomain);
  // The same action run by hand on a new block, to show that it fills the name itself without a
  // named read to start it.
  CZIBVOKNetworkDomainCurrent direct;
  CZAVOKNetworkDomainCurrentNameRead first;
  ASSERT_TRUE(first.Execute(&direct));
  EXPECT_EQ(BlockText(direct, u"DisplayName"), logonDomain);
  // A name known already is not read again.
  CZIBVOKNetworkDomainCurrent preset;
  // The preset name differs from the logon domain, so a second read would show as a changed text.
  // Execute still answers TRUE, because having nothing to read is no failure.
  preset.GetDisplayNameValue() = CString(u"BRINDLE");
  CZAVOKNetworkDomainCurrentNameRead read;
  EXPECT_TRUE(read.Execute(&preset));
  EXPECT_EQ(BlockText(preset, u"DisplayName"), u"BRINDLE");
  // The reading action takes the current domain only.
  CZIBVOKNetworkDomain plain;
  EXPECT_EQ(BlockText(plain, u"DisplayName"), u"");
  plain.GetDisplayNameValue() = CString(u"OTHER");
  EXPECT_EQ(BlockText(plain, u"DisplayName"), u"OTHER");
  CZAVOKNetworkDomainCurrentNameRead wrong;
  // The block type is refused although it has a DisplayName item too, and the error is kept in the
  // action itself, not in the block.
  EXPECT_FALSE(wrong.Execute(&plain));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
}

// The framework code of an HTTP status: consecutive codes for 300 to 305,
// 400 to 415 and 500 to 505, one code for every other status.
TEST(HttpStatusCodeTest, EachKnownStatusHasItsCodeAndEveryOtherTheGeneralOne) {
  // The counter runs on across the three ranges without a gap: 6 + 16 + 6 = 28 codes, from
  // 16000222 to 16000249, which leaves 16000250 for all other statuses. Status 404 is the eleventh
  // in line, so its code is 16000222 + 10 = 16000232.
  DWORD expected = 16000222;
  // Only the first pair names its type; the other two braces take theirs from it, so the first
  // must keep it.
  for (const auto& [first, last] : {std::pair<DWORD, DWORD>{300, 305}, {400, 415}, {500, 505}}) {
    for (DWORD status = first; status <= last; ++status) EXPECT_EQ(HttpStatusErrorCode(status), expected++) << status;
  }
  EXPECT_EQ(expected, 16000250u);
  EXPECT_EQ(HttpStatusErrorCode(404), 16000232u);
  // The values next to each range, such as 299 and 306 or 399 and 416, catch a limit that is off
  // by one.
  for (const DWORD other : {0u, 200u, 299u, 306u, 307u, 399u, 416u, 499u, 506u, 600u}) {
    EXPECT_EQ(HttpStatusErrorCode(other), 16000250u) << other;
  }
}

}  // namespace
