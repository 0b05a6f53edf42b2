// The attachments notice of plain-text bodies: it is found and taken with both
// of its hyphen lines whole.
#include <gtest/gtest.h>

#include <string>

#include "service/app_unit.h"

namespace {

std::u16string Notice(const char16_t* body) {
  return std::u16string(ExtractAttachmentsNotice(CVOKString(CString(body))).GetCString().view());
}

TEST(AppUnitTest, TheAttachmentNoticeIsTakenWithBothLinesOfHyphensWhole) {
  struct Case {
    const char16_t* body;
    const char16_t* notice;
  };
  const Case cases[] = {
      {u"Hello\r\n-----------\r\nThis message contained one or more attachments.\r\n-----------\r\nBye",
       u"-----------\r\nThis message contained one or more attachments.\r\n-----------"},
      // A longer run before the notice, any letter case, a closing run at the end of the body.
      {u"x---------------\nTHIS MESSAGE CONTAINED ONE OR MORE ATTACHMENTS.\n-------------",
       u"---------------\nTHIS MESSAGE CONTAINED ONE OR MORE ATTACHMENTS.\n-------------"},
      // The last run before the notice is the one taken.
      {u"-----------a\n-----------\nThis message contained one or more attachments.\n-----------",
       u"-----------\nThis message contained one or more attachments.\n-----------"},
      {u"-----------\nThis message contained one or more attachments.\nno closing line", u""},
      {u"This message contained one or more attachments.\n-----------", u""},
      {u"-----------\nNo notice here\n-----------", u""},
      {u"", u""},
  };
  for (const Case& test : cases) EXPECT_EQ(Notice(test.body), std::u16string(test.notice));
}

}  // namespace
