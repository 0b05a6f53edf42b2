// The decoder of encoded-word texts: the bytes a reader takes, and whether
// the text was well formed; and the decoding pass of header texts, which
// gives the text and whether it was damaged.
#include "platform/mapi/mime/encoded_words.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace encoded_words_tests {

TEST(EncodedWordsTest, BytesAndFormOfBase64AndQTexts) {
  struct Case {
    char encoding;
    std::string text;
    std::string bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {'B', "SGFsbG8=", "Hallo", true},
      {'b', "SGFsbG8", "Hallo", false},  // padding missing: read, but not well formed
      {'B', "w6Q=", "\xC3\xA4", true},
      {'B', "w6Q*", "", false},  // outside the alphabet: skipped, and the group left short gives nothing
      {'B', "", "", true},
      {'Q', "Gr=C3=BC=DFe_aus",
       "Gr\xC3\xBC\xDF"
       "e aus",
       true},
      {'q', "a=2", "a=2", false},  // an escape cut short stands as it is
      {'Q', "a=ZZb", "a=ZZb", false},
      {'Q', "two words", "two words", false},  // a blank belongs to no word
      {'Q', "x\x80y", "x\x80y", false},
      {'X', "abc", "", false},
  };
  for (const Case& c : cases) {
    std::string bytes = "left over";
    EXPECT_EQ(platform::DecodeEncodedWordText(c.encoding, c.text, bytes), c.wellFormed) << c.encoding << " " << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.encoding << " " << c.text;
  }
}

// Header values in the legacy charsets mail arrives in, each read once: the
// text and whether it was damaged come from the same pass.
TEST(EncodedWordsTest, HeaderTextsGiveTheirTextAndWhetherTheyWereDamaged) {
  struct Case {
    const char* raw;
    const char* text;
    bool damaged;
  };
  const Case cases[] = {
      {"plain text", "plain text", false},
      // EUC-KR: the euro and trade mark signs.
      {"=?euc-kr?Q?=A2=E6_=A2=E2?=", "\u20AC \u2122", false},
      // A Japanese subject folded over two words that each shift in and
      // back out, and one split inside a character across two words.
      {"=?ISO-2022-JP?B?GyRCJDMbKEI=?=\r\n =?ISO-2022-JP?B?GyRCJHMbKEI=?=", "\u3053\u3093", false},
      {"=?ISO-2022-JP?B?GyRCRnxLXDhsJE43?= =?iso-2022-jp?B?b0w+GyhC?=", "\u65E5\u672C\u8A9E\u306E\u4EF6\u540D", false},
      {"=?Shift_JIS?B?grGC8YLJgr+CzQ==?=", "\u3053\u3093\u306B\u3061\u306F", false},
      {"Re: =?windows-1252?Q?=80_caf=E9?=", "Re: \u20AC caf\u00E9", false},
      {"=?windows-1251?B?z/Do4uXy?= all", "\u041F\u0440\u0438\u0432\u0435\u0442 all", false},
      // A name the C library does not know but GMime's table does.
      {"=?ks_c_5601-1987?Q?=A2=E6?=", "\u20AC", false},
      {"=?utf-8*en?Q?caf=C3=A9?=", "caf\u00E9", false},
      // Damaged: a character cut short, bytes that are no text of their
      // charset, a malformed word, a charset nobody knows, a word with no
      // known encoding, 8-bit text between words that is no UTF-8.
      {"=?utf-8?B?w6nD?=", nullptr, true},
      {"Invoice =?euc-kr?Q?=A2?=", nullptr, true},
      {"=?koi8-r?B?!?=", nullptr, true},
      {"=?x-no-such-charset?Q?abc?=", nullptr, true},
      {"=?utf-8?X?abc?=", "=?utf-8?X?abc?=", true},
      {"=??Q?abc?=", "=??Q?abc?=", true},
      {"caf\xE9 =?utf-8?Q?ok?=", nullptr, true},
      {"caf\xEF\xBF\xBD", "caf\uFFFD", true},
      // 8-bit bytes no charset reads (a lead byte past U+10FFFF) that GMime
      // passes through: replaced, so the text stays UTF-8.
      {"x \xF5\x9B\xAB\x86: y", nullptr, true},
      {"=?us-ascii?Q?caf=C3=A9?=", "caf\u00E9", true},
      // No words at all: text as it stands.
      {"=? not a word ?=", "=? not a word ?=", false},
  };
  for (const Case& c : cases) {
    const platform::DecodedHeaderText decoded = platform::DecodeHeaderText(c.raw);
    EXPECT_EQ(decoded.damaged, c.damaged) << c.raw;
    if (c.text != nullptr) {
      EXPECT_EQ(decoded.text, c.text) << c.raw;
    }
    EXPECT_TRUE(g_utf8_validate(decoded.text.data(), static_cast<gssize>(decoded.text.size()), nullptr)) << c.raw;
  }
}

}  // namespace encoded_words_tests
