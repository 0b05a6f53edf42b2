// Finding the secret references a stored text holds: every reference is found
// once, in order, wherever it stands (beside characters whose UTF-16 units
// carry the byte of "{", after a "{" that starts none, at the end), and a
// prefix without its digits or "}" is none. A plain search over the text is the
// oracle.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/secret_items.h"
#include "platform/security/secrets.h"

namespace {

// Every reference a stored text holds is found once, in order, wherever it
// stands: next to characters whose UTF-16 units carry the byte of "{" (U+017B
// in the low byte, U+7B7B in both), after a "{" that starts no reference, at
// the end of the text; a prefix without its digits or its "}" is no
// reference. A plain search over the text is the oracle.
TEST(SecretReferencesTest, FoundWhereAPlainSearchFindsThem) {
  const std::u16string a = u"{VOKSECRET:0123456789abcdef0123456789abcdef}";
  const std::u16string b = u"{VOKSECRET:fedcba9876543210fedcba9876543210}";
  ASSERT_TRUE(platform::IsSecretReference(a));
  ASSERT_TRUE(platform::IsSecretReference(b));
  const std::vector<std::u16string> texts = {
      u"",
      a,
      u"<Password>" + a + u"</Password>\r\n<Password>" + b + u"</Password><P>" + a + u"</P>",
      u"\u017B\u7B7B{" + a + u"\u7B7B" + b,
      u"{{{" + a.substr(0, a.size() - 1) + u"{" + b,
      u"{VOKSECRET:0123}" + std::u16string(3000, u'\u7B7B') + a,
      a.substr(0, a.size() - 1),
  };
  for (const std::u16string& text : texts) {
    std::vector<std::u16string> expected;
    for (size_t at = text.find(u"{VOKSECRET:"); at != std::u16string::npos; at = text.find(u"{VOKSECRET:", at + 1)) {
      const std::u16string candidate = text.substr(at, a.size());
      if (!platform::IsSecretReference(candidate)) continue;
      bool seen = false;
      for (const std::u16string& known : expected) seen = seen || known == candidate;
      if (!seen) expected.push_back(candidate);
    }
    EXPECT_EQ(VOKFindSecretReferences(text), expected) << text.size();
  }
}

}  // namespace
