// A message's body read as RTF blocks: the RTF read once from the message's
// compressed RTF into the body, its plain text as a reader sees it (mail text
// literal), a message without an RTF body, and the hyperlink and section
// blocks a body holds.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/binary/binary.h"
#include "mapi/bodies/mapi_body.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/mapi/objects/mapi_object.h"
#include "infoblock/storage/config_road.h"

namespace {

using mail_test::Codes;
using mail_test::Named;

const char kNotice[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: Notice\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Weekly <%Application.Name%> report {draft} \\ done.\r\n";

const char kOnlyAFile[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: File\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAEC\r\n";

class MessageBodyRtfTest : public mail_test::MailMessageFixture {};

std::string RtfBytesOf(const CVOKBinary& data) {
  return std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
}

TEST_F(MessageBodyRtfTest, TheBodyIsReadOnceAsRtfAndShowsItsTextLiterally) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kNotice), message);
  CZIBVOKMapiMessageBody& body = message.GetBody();
  ASSERT_TRUE(body.GetData().IsEmpty());

  // The body's data is fetched through its read action.
  CVOKObject* data = nullptr;
  ASSERT_TRUE(VOKGetDataItemObject(body, CString(u"Data"), data)) << Codes(body);
  const std::string rtf = RtfBytesOf(body.GetData());
  ASSERT_GE(rtf.size(), 5u);
  EXPECT_EQ(rtf.substr(0, 5), "{\\rtf");
  EXPECT_FALSE(body.GetNoRTF().GetValue());

  // The plain text is what a reader sees: braces and backslashes of the
  // mail come back as written, placeholders are not expanded.
  const std::u16string text = Named(body, u"TextUnicode");
  EXPECT_NE(text.find(u"Weekly <%Application.Name%> report {draft} \\ done."), std::u16string::npos)
      << CString(text.c_str()).ToUtf8();
  EXPECT_EQ(Named(body, u"TextRTF").substr(0, 5), u"{\\rtf");
  // A named read (which expands configured text) keeps them literal too.
  for (const char16_t* name : {u"TextUnicode", u"TextRTF", u"Text"}) {
    CVOKString read;
    ASSERT_TRUE(body.ReadNamedValue(CString(name), &read)) << Codes(body);
    EXPECT_GE(read.GetCString().Find(u"<%Application.Name%>"), 0) << CString(name).ToUtf8();
  }

  // Read once: a second run makes no call to the message.
  platform::SetMapiFault("IMessage::OpenProperty", 1, MAPI_E_CALL_FAILED);
  CZAVOKMapiMessageBodyReadRTF again;
  EXPECT_TRUE(again.Execute(&body)) << Codes(again);
  platform::ClearMapiFaults();
  EXPECT_EQ(RtfBytesOf(body.GetData()), rtf);

  // A text set already is the text; no RTF is no text.
  body.GetTextUnicode() = CString(u"Given");
  EXPECT_EQ(Named(body, u"TextUnicode"), u"Given");
  CZIBVOKRTF plain;
  plain.GetTextRTF() = CString(u"Just words");
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(plain.GetComputedValue(CString(u"TextUnicode"), holder));
  EXPECT_TRUE(plain.HasErrorCode(16000293)) << Codes(plain);
}

TEST_F(MessageBodyRtfTest, WrongInputsAndFailuresAreReported) {
  // A body outside a message, and a failed open, fail; nothing is read.
  CZIBVOKMapiMessageBody loose;
  CZAVOKMapiMessageBodyReadRTF read;
  EXPECT_FALSE(read.Execute(&loose));
  EXPECT_TRUE(read.HasErrorCode(16000115)) << Codes(read);

  CZIBVOKMapiMessage message;
  Open(Deliver(kNotice), message);
  platform::SetMapiFault("IMessage::OpenProperty", 1, MAPI_E_NO_ACCESS);
  CZAVOKMapiMessageBodyReadRTF denied;
  EXPECT_FALSE(denied.Execute(&message.GetBody()));
  platform::ClearMapiFaults();
  EXPECT_GT(denied.GetErrorCount(), 0) << Codes(denied);
  EXPECT_TRUE(message.GetBody().GetData().IsEmpty());
  EXPECT_FALSE(message.GetBody().GetNoRTF().GetValue());

  // A message without a text body has no RTF: "NoRTF", and no data.
  CZIBVOKMapiMessage file;
  Open(Deliver(kOnlyAFile), file);
  CZAVOKMapiMessageBodyReadRTF none;
  ASSERT_TRUE(none.Execute(&file.GetBody())) << Codes(none);
  EXPECT_TRUE(file.GetBody().GetNoRTF().GetValue());
  EXPECT_TRUE(file.GetBody().GetData().IsEmpty());
}

TEST_F(MessageBodyRtfTest, AHyperlinkAnswersItsProtocolAndItsPath) {
  const struct {
    const char16_t* link;
    const char16_t* protocol;
    const char16_t* fullPath;
  } cases[] = {
      {u"http://example.org/a%20b", u"http", u"http://example.org/a%20b"},
      {u"FILE://\\\\server\\share\\Q1%20report.xlsx", u"FILE", u"\\\\server\\share\\Q1 report.xlsx"},
      {u"mailto:ann@example.org", u"", u"mailto:ann@example.org"},
      {u"<%Application.Name%>", u"", u"<%Application.Name%>"},
  };
  for (const auto& c : cases) {
    CZIBVOKRTFHyperlink link;
    link.GetHyperlinkUnicode() = CString(c.link);
    EXPECT_EQ(Named(link, u"Protocol"), c.protocol) << CString(c.link).ToUtf8();
    EXPECT_EQ(Named(link, u"FullPath"), c.fullPath) << CString(c.link).ToUtf8();
    // The path read is kept as the link, its name and its file path.
    EXPECT_EQ(std::u16string(link.GetHyperlinkUnicode().GetCString().GetString()), c.fullPath);
    EXPECT_EQ(Named(link, u"DisplayName"), c.fullPath);
    EXPECT_EQ(std::u16string(link.GetFullPath().GetCString().GetString()), c.fullPath);
  }
}

TEST_F(MessageBodyRtfTest, ABodyHoldsItsHyperlinkAndSectionListsAndSectionsAreNumbered) {
  CZIBVOKMapiMessage message;
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, message.GetBody().GetHyperlinks());
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKRTFHyperlink));
  auto* sections = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSections, message.GetBody().GetBrindlecove().GetSections());
  ASSERT_NE(sections, nullptr);
  EXPECT_EQ(sections->GetSubBlockClass(), RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection));

  // Each section made has its own non-zero number; other blocks are not
  // answered as sections or links.
  std::set<DWORD> numbers;
  for (int i = 0; i < 3; ++i) {
    auto* section = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSection,
                                     sections->CreateSubBlock(sections->GetSubBlockClass(), 0, CString(), -1));
    ASSERT_NE(section, nullptr);
    EXPECT_NE(section->GetConfigID(), 0u);
    numbers.insert(section->GetConfigID());
  }
  EXPECT_EQ(numbers.size(), 3u);
  EXPECT_NE(sections->GetSectionAt(2), nullptr);
  EXPECT_EQ(sections->GetSectionAt(3), nullptr);
  EXPECT_EQ(sections->GetSectionAt(-1), nullptr);
  ASSERT_NE(links->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(u"other"), -1), nullptr);
  EXPECT_EQ(links->GetHyperlinkAt(0), nullptr);
}

}  // namespace
