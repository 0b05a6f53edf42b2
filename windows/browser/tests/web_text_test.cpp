// The texts the browser view exchanges with its page: form fields read as
// browsers encode them and read back as they were, JSON strings that cannot
// break out of their place whatever they hold, and integers that are whole
// numbers only.
#include "windows/browser/web_text.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

TEST(WebTextTest, FormsAreReadAsBrowsersEncodeThem) {
  struct Case {
    const char* body;
    bool ok;
    FormFields fields;
  };
  // A bare name counts as a field with an empty value. Refused are a percent sign without two hex
  // digits, an empty name, the empty field after a trailing "&", and a repeated name.
  const Case cases[] = {
      {"", true, {}},
      {"do=expand&item=12", true, {{"do", "expand"}, {"item", "12"}}},
      {"text=Weekly+03%3A00%20%26more", true, {{"text", "Weekly 03:00 &more"}}},
      {"flag", true, {{"flag", ""}}},
      {"a=1&b=", true, {{"a", "1"}, {"b", ""}}},
      {"t=%E2%9C%93", true, {{"t", "\xE2\x9C\x93"}}},
      {"a=%4", false, {}},
      {"a=%zz", false, {}},
      {"a=%", false, {}},
      {"=1", false, {}},
      {"a=1&", false, {}},
      {"a=1&a=2", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FormFields fields;
    EXPECT_EQ(ParseForm(c.body, &fields), c.ok);
    // After a refusal only the result is checked, so what fields then holds is left open.
    if (c.ok) {
      EXPECT_EQ(fields, c.fields);
    }
  }
  std::string many;
  // The bound is inclusive, so this makes kMaxFormFields + 1 fields; numbering them (f0, f1, ...)
  // keeps the repeated-name rule from causing the refusal.
  for (std::size_t i = 0; i <= kMaxFormFields; ++i) many += (i ? "&f" : "f") + std::to_string(i) + "=1";
  FormFields fields;
  EXPECT_FALSE(ParseForm(many, &fields)) << "more fields than a form may hold";
  EXPECT_FALSE(ParseForm(std::string(kMaxFormNameLength + 1, 'n') + "=1", &fields));
}

TEST(WebTextTest, EncodedFormsReadBackAsTheyWere) {
  // The text value holds the form's own delimiters, a line break and a two-byte UTF-8 character,
  // which survive only if escaped.
  const FormFields fields = {{"do", "text"}, {"text", "a b&c=d%e+f\n\xC3\xA9"}, {"window", "-7"}};
  FormFields read;
  ASSERT_TRUE(ParseForm(EncodeForm(fields), &read));
  EXPECT_EQ(read, fields);
}

TEST(WebTextTest, JsonStringsCannotBreakOutOfTheirPlace) {
  std::string out;
  AppendJsonString(out, std::u16string_view(u"a\"b\\c\n</script>&\u2028\x01"));
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\u003C/script\\u003E\\u0026\\u2028\\u0001\"");
  out.clear();
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  AppendJsonString(out, std::u16string_view(lone));
  EXPECT_EQ(out, "\"x\xEF\xBF\xBDy\"") << "an unpaired surrogate becomes U+FFFD";
}

TEST(WebTextTest, IntegersAreWholeNumbersOnly) {
  long long value = 0;
  EXPECT_TRUE(ParseInteger("42", &value));
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(ParseInteger("-3", &value));
  EXPECT_EQ(value, -3);
  // Twenty nines overflow long long, whose maximum is about 9.2e18; strtoll would accept the
  // leading space and the plus sign.
  for (const char* bad : {"", "4x", " 4", "+4", "99999999999999999999", "0x10"}) {
    EXPECT_FALSE(ParseInteger(bad, &value)) << bad;
  }
}

}  // namespace
}  // namespace browser
