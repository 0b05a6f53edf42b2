// The decoder of encoded-word texts: the bytes a reader takes, and whether
// the text was well formed.
#include "platform/mapi/mime/encoded_words.h"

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

}  // namespace encoded_words_tests
