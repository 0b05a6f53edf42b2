// The body code's own table of HTML named character references, against
// libxml2's table of the same names.
#include "platform/mapi/mime/html_entities_internal.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <string>

namespace html_entities_tests {

TEST(HtmlEntitiesTest, EveryNameOfLibxml2sTableGivesItsCharacterAndNoOtherNameIsKnown) {
  // libxml2's table, walked through its look-up by character.
  int names = 0;
  for (unsigned value = 1; value < 0x30000; ++value) {
    const htmlEntityDesc* entity = htmlEntityValueLookup(value);
    if (entity == nullptr || entity->value != value) continue;
    ++names;
    const std::string name(reinterpret_cast<const char*>(entity->name));
    EXPECT_EQ(platform::HtmlNamedCharacter(name), static_cast<char32_t>(entity->value)) << name;
  }
  EXPECT_GE(names, 252);
  EXPECT_EQ(names, platform::kHtmlNamedCharacterCount);
  // Case counts, and a name is known only whole.
  for (const char* name : {"AMP", "Amp", "amp;", "am", "ampx", "", "nbsp ", "eacutee", "zwj", "zwnj", "euro", "Euro"}) {
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name));
    EXPECT_EQ(platform::HtmlNamedCharacter(name), entity != nullptr ? static_cast<char32_t>(entity->value) : 0u)
        << name;
  }
  EXPECT_EQ(platform::HtmlNamedCharacter("eacute"), U'\u00E9');
  EXPECT_EQ(platform::HtmlNamedCharacter("Eacute"), U'\u00C9');
}

}  // namespace html_entities_tests
