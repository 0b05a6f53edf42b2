// Hex digits and percent-encoding: each case and each caller's rules as the
// stored forms and peers read them.
#include "platform/win32/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::HexCase;
using platform::PercentRules;

TEST(HexTest, DigitsAndValues) {
  for (unsigned value = 0; value < 16; ++value) {
    EXPECT_EQ(platform::HexDigitValue(static_cast<unsigned char>(platform::HexDigit(value))), static_cast<int>(value));
    EXPECT_EQ(platform::HexDigitValue(static_cast<unsigned char>(platform::HexDigit(value, HexCase::kLower))),
              static_cast<int>(value));
  }
  EXPECT_EQ(platform::HexDigit(16), '\0');
  for (const char32_t other : {U'g', U'G', U'/', U':', U'@', U'`', U' ', U'\0', U'\uFF10', U'\uFF21'}) {
    EXPECT_EQ(platform::HexDigitValue(other), -1) << static_cast<unsigned>(other);
  }
}

TEST(HexTest, BytesToTextAndBack) {
  const std::string bytes("\x00\x01\x7F\x80\xAB\xFF", 6);
  EXPECT_EQ(platform::HexText(bytes.data(), bytes.size()), "00017F80ABFF");
  EXPECT_EQ(platform::HexText(bytes.data(), bytes.size(), HexCase::kLower), "00017f80abff");
  std::u16string wide = u"#";
  platform::AppendHex(wide, bytes.data(), bytes.size(), HexCase::kLower);
  EXPECT_EQ(wide, u"#00017f80abff");
  EXPECT_EQ(platform::HexText(nullptr, 0), "");

  struct Case {
    std::u16string text;
    bool ok;
    std::string bytes;
  };
  for (const Case& c : {Case{u"00017F80abFF", true, bytes}, Case{u"", true, ""}, Case{u"0", false, ""},
                        Case{u"0g", false, ""}, Case{u"41 2", false, "A"}, Case{u"41\uFF10\uFF10", false, "A"}}) {
    std::string out = "left over";
    EXPECT_EQ(platform::DecodeHex(c.text, out), c.ok);
    EXPECT_EQ(out, c.bytes);
    std::string narrow(c.text.begin(), c.text.end());
    if (c.text.find_first_of(u"\uFF10") == std::u16string::npos) {
      EXPECT_EQ(platform::DecodeHex(narrow, out), c.ok) << narrow;
      EXPECT_EQ(out, c.bytes);
    }
  }
}

TEST(HexTest, PercentEncodingFollowsTheCallersRules) {
  const std::string text = "a Z/9-._~%+?\xC3\xA9";
  struct Case {
    PercentRules rules;
    const char* encoded;
  };
  for (const Case& c : {
           // RFC 3986's unreserved characters (a path step of a link).
           Case{{"-._~"}, "a%20Z%2F9-._~%25%2B%3F%C3%A9"},
           // A whole path, its separators kept.
           Case{{"/-._~"}, "a%20Z/9-._~%25%2B%3F%C3%A9"},
           // An HTML form.
           Case{{"-._~", true}, "a+Z%2F9-._~%25%2B%3F%C3%A9"},
           // Lower-case digits; "%" in kept still escapes.
           Case{{"%-", false, HexCase::kLower}, "a%20Z%2f9-%2e%5f%7e%25%2b%3f%c3%a9"},
           // Nothing but letters and digits.
           Case{{}, "a%20Z%2F9%2D%2E%5F%7E%25%2B%3F%C3%A9"},
       }) {
    const std::string encoded = platform::PercentEncoded(text, c.rules);
    EXPECT_EQ(encoded, c.encoded);
    std::string decoded;
    EXPECT_TRUE(platform::PercentDecode(encoded, decoded, c.rules.spaceAsPlus)) << encoded;
    EXPECT_EQ(decoded, text) << encoded;
  }
  std::string out = "x";
  platform::AppendPercentEncoded(out, std::string("\0\n", 2), PercentRules{"-"});
  EXPECT_EQ(out, "x%00%0A");

  struct Decode {
    const char* text;
    bool plusAsSpace;
    bool ok;
    std::string bytes;
  };
  for (const Decode& c : {Decode{"a+b%2b", false, true, "a+b+"}, Decode{"a+b%2B", true, true, "a b+"},
                          Decode{"%00%ff", false, true, std::string("\0\xFF", 2)}, Decode{"ab%", false, false, "ab"},
                          Decode{"ab%4", false, false, "ab"}, Decode{"a%4g", false, false, "a"},
                          Decode{"%%41", false, false, ""}, Decode{"", false, true, ""}}) {
    std::string decoded = "left over";
    EXPECT_EQ(platform::PercentDecode(c.text, decoded, c.plusAsSpace), c.ok) << c.text;
    EXPECT_EQ(decoded, c.bytes) << c.text;
  }
}

// An address in a page a stranger wrote reads as a browser reads it: a "%"
// that two digits do not follow is kept, never the end of what is read.
TEST(HexTest, LenientDecodingKeepsAStrayPercent) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  for (const Case& c : {Case{"logo%25small%40x", "logo%small@x"}, Case{"50%off", "50%off"}, Case{"a%", "a%"},
                        Case{"a%4", "a%4"}, Case{"%%41", "%A"}, Case{"%4%41", "%4A"}, Case{"a+b%2b", "a+b+"},
                        Case{"%00%fF", std::string("\0\xFF", 2)}, Case{"", ""}}) {
    EXPECT_EQ(platform::PercentDecodedLeniently(c.text), c.bytes) << c.text;
  }
}

// A link written into a body: only the controls, DEL and the characters the
// caller names are escaped, each as the bytes of its UTF-8 form; other
// characters, letters beyond ASCII too, stay readable.
TEST(HexTest, EscapingOnlyTheNamedCharactersOfAText) {
  struct Case {
    std::u16string_view text;
    std::u16string_view escaped;
    HexCase digits;
    std::u16string_view out;
  };
  for (const Case& c : {
           Case{u"file://a b\"<x>\t.txt", u"\"<>", HexCase::kUpper, u"file://a b%22%3Cx%3E%09.txt"},
           Case{u"a\u00A0b\u00E9\u9C40\x7F\x01", u"\u00A0", HexCase::kUpper, u"a%C2%A0b\u00E9\u9C40%7F%01"},
           Case{u"\u20AC%<", u"\u20AC<", HexCase::kLower, u"%e2%82%ac%%3c"},
           Case{u"", u"<", HexCase::kUpper, u""},
       }) {
    std::u16string out = u"x";
    platform::AppendPercentEscaped(out, c.text, c.escaped, c.digits);
    EXPECT_EQ(out, u"x" + std::u16string(c.out));
  }
}

}  // namespace
