// The notice written into real messages and written back to the store: text,
// HTML, alternative and nested messages, non-ASCII text and another
// character set; the parts around the body keep their bytes; hostile names
// stay text; failures leave the stored message as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <regex>
#include <string>

#include "core/strings/resource.h"
#include "directory/objects/ad_object.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/options/mapi_options.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/bodies/message_hyperlinks.h"
#include "mapiactions/bodies/body_conditions.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/mapi/mapi.h"
#include "testsupport/private_dovecot.h"

namespace {

using mail_test::Codes;
using mail_test::Named;

// Writes a notice into stored mail, changes or removes it, and reads the result back from the
// store. A typical test delivers a MIME text, opens it as a message block, runs an insert,
// redirect or delete action on it and opens the stored message again, so that the compared text
// has been through the store and is not what was left in memory. The samples give the body shapes.
// The fixture shares one insert action, which finds its options through its parent link, the
// server. The subject given here doubles as the message ID, by which the IMAP test finds a
// message.
std::string Headers(const char* subject) {
  return std::string("From: Ann Lee <ann@example.org>\r\nTo: Bob Stone <bob@example.org>\r\nSubject: ") + subject +
         "\r\nDate: Mon, 06 Jan 2025 09:00:00 +0000\r\nMessage-ID: <" + subject +
         "@example.org>\r\nMIME-Version: 1.0\r\n";
}

// The part's headers and content are one string, so a test can search the stored message for the
// whole part and notice a single changed byte.
const std::string kAttachmentPart =
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=\r\n";

// The stored message with quoted-printable soft breaks and "=3D" undone.
std::string Unfolded(std::string text) {
  // Soft breaks go before "=3D" is undone. The other way round, an encoded equals sign at the end
  // of a line would turn into "=" and a line break and be erased as a soft break. Both line
  // endings are covered.
  for (const char* soft : {"=\r\n", "=\n"}) {
    // The search goes on at the same place, because the erased text has pulled the following text
    // there.
    for (size_t at = text.find(soft); at != std::string::npos; at = text.find(soft, at)) text.erase(at, strlen(soft));
  }
  // Going on one character later keeps a restored equals sign from being read again: "=3D3D"
  // becomes "=3D" and stays so.
  for (size_t at = text.find("=3D"); at != std::string::npos; at = text.find("=3D", at + 1)) text.replace(at, 3, "=");
  return text;
}

// The HTML of a stored message (from its first "<html" to its last
// "</html>"); empty without one.
std::string HtmlOf(const std::string& stored) {
  // The text is unfolded first, since a soft break can fall in the middle of a tag and hide it
  // from the searches.
  const std::string text = Unfolded(stored);
  const size_t start = text.find("<html");
  const size_t end = text.rfind("</html>");
  // The closing tag itself is left out of the result.
  return start == std::string::npos || end == std::string::npos ? std::string() : text.substr(start, end - start);
}

// Plain text with the blanks at line ends and line starts taken out (an
// HTML body's line breaks come with blanks around them).
std::u16string Lines(const std::u16string& text) {
  // For example, "a  \r\n b c" becomes "a\r\nb c": the run before the line break and the one after
  // it go, while the blank between two words stays.
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u' ') {
      size_t j = i;
      while (j < text.size() && text[j] == u' ') ++j;
      // The end of the text counts as a line end, so blanks at the very end go too.
      const bool lineEnd = j == text.size() || text[j] == u'\r';
      // The test looks at what has been written so far, which is empty at the start. Blanks that
      // open the text are therefore kept.
      const bool lineStart = !out.empty() && out.back() == u'\n';
      if (lineEnd || lineStart) {
        // The loop's own increment then lands on j, the first character after the run.
        i = j - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// One message to deliver and what is known of it. The name is also its subject and message ID, so
// names have to differ from each other.
struct Sample {
  const char* name;
  std::string mime;
  const char16_t* shownBefore;  // text the body shows before the change
  bool html;                    // the body is HTML
};

// Several tests pick samples by position: 0 is plain text, 1 HTML, 3 the alternative message and 4
// the nested one with an attachment. A new sample belongs at the end, or those tests change their
// subject.
std::vector<Sample> Samples() {
  return {
      {"text", Headers("text") + "Content-Type: text/plain; charset=utf-8\r\n\r\nCaf\xc3\xa9 at noon.\r\n",
       u"Caf\u00e9 at noon.", false},
      {"html",
       Headers("html") + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Hello <b>there</b> "
                         "\xe2\x82\xac</p></body></html>\r\n",
       u"Hello there \u20ac", true},
      {"latin1",
       Headers("latin1") + "Content-Type: text/html; charset=iso-8859-1\r\n\r\n<html><body><p>Gr\xfc\xdf"
                           "e</p></body></html>\r\n",
       u"Gr\u00fc\u00dfe", true},
      {"alternative",
       Headers("alternative") + "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
                                "Content-Type: text/plain; charset=utf-8\r\n\r\nPlan for Monday\r\n--alt\r\n"
                                "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Plan for "
                                "<i>Monday</i></p></body></html>\r\n--alt--\r\n",
       u"Plan for Monday", true},
      {"nested",
       Headers("nested") +
           "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n--mix\r\n"
           "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n--alt\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\nSee the data\r\n--alt\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>See the data</p></body></html>\r\n"
           "--alt--\r\n--mix\r\n" +
           kAttachmentPart + "--mix--\r\n",
       u"See the data", true},
      // A body that is RTF only, in the code page its header names.
      {"rtf",
       Headers("rtf") + "Content-Type: text/rtf\r\n\r\n{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 "
                        "Arial;}}\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, world\\par}\r\n",
       u"\u041f\u0440\u0438\u0432\u0435\u0442, world", false},
  };
}

// Holds the server, its options and the insert action the tests run. The action hangs below the
// server, because an insert without one finds no options and fails.
class BodyEditTest : public mail_test::MailMessageFixture {
 protected:
  void SetUp() override {
    mail_test::MailMessageFixture::SetUp();
    m_app.SetHasResources(TRUE);
    m_server.AddSubBlock(&m_options, 0);
    // With the company name off, the heading follows the start marker after one empty line, which
    // the expected texts below rely on.
    m_options.GetMessageTextAddCompanyName().SetValue(FALSE);
    m_insert.SetParentLink(&m_server);
    // The name stands both in the visible text and in the link target, so one value is tested in
    // two places with different quoting rules.
    m_insert.GetTextAdd() = CVOKString(u"Moved: <%Name%> &#HYPERLINK\"file://srv/share/<%Name%>\";");
    m_insert.GetTextAddHeader() = CVOKString(u"Attachments moved");
    SetName(u"Q1 report.xlsx");
  }
  // The parent link is cut before the base fixture takes its parts down, so the action does not
  // keep pointing at the server during that.
  void TearDown() override {
    m_insert.SetParentLink(nullptr);
    mail_test::MailMessageFixture::TearDown();
  }

  // The value "<%Name%>" expands to (text from outside, such as a file name).
  void SetName(const std::u16string& name) {
    // The lambda keeps its own copy of the name, because it is called long after this function has
    // returned.
    m_app.SetResolver([name](const CString& path, const CVOKObject*, CVOKString& out) {
      // A placeholder other than Name is reported as unresolved.
      if (path.CompareNoCase(CString(u"Name")) != 0) return FALSE;
      out = CString(name);
      return TRUE;
    });
  }

  // The plain body of a stored message, read afresh.
  std::u16string StoredPlainBody(const std::string& name) {
    CZIBVOKMapiMessage message;
    Open(name, message);
    // The item is addressed by its MAPI property tag: 1000 is the message body and 001F the
    // Unicode string type.
    return Lines(Named(message, u"MAPI=1000001F"));
  }

  CZIBVOKADServer m_server;
  CZIBVOKMapiOptionsGlobal m_options;
  CZAVOKMapiMessageBodyTextInsert m_insert;
};

// Runs the same insert over the body shapes and looks at each result three ways: the plain text,
// the HTML where there is some, and the bytes that should not have changed.
TEST_F(BodyEditTest, TheNoticeGoesIntoEveryKindOfBodyAndTheRestKeepsItsBytes) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::string name = Deliver(sample.mime);
    {
      // The scope ends the message block before the stored file is read.
      CZIBVOKMapiMessage message;
      Open(name, message);
      ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
    }
    const std::string stored = Stored(name);
    const std::u16string plain = StoredPlainBody(name);
    EXPECT_NE(plain.find(sample.shownBefore), std::u16string::npos) << CString(plain).ToUtf8();
    // This is the notice from its start marker on: an empty line, the heading, a separator and the
    // entry. In plain text the link appears as its target in quotes after the entry's text.
    EXPECT_NE(plain.find(u"***-**--*---*--**-***\r\n\r\nAttachments moved\r\n*----*----*----*----*\r\nMoved: Q1 "
                         u"report.xlsx \"file://srv/share/Q1 report.xlsx\""),
              std::u16string::npos)
        << CString(plain).ToUtf8();
    // The end marker differs from the start marker in its middle, so the two can be told apart by
    // searching.
    EXPECT_NE(plain.find(u"***-**--*-*-*--**-***"), std::u16string::npos);
    if (sample.html) {
      EXPECT_NE(HtmlOf(stored).find("<A HREF=\"file://srv/share/Q1 report.xlsx\">"), std::string::npos) << stored;
    }
    // The headers and the attachment keep their bytes.
    EXPECT_EQ(stored.substr(0, stored.find("MIME-Version")), sample.mime.substr(0, sample.mime.find("MIME-Version")));
    // The nested sample is the one that carries an attachment.
    if (sample.mime.find("data.bin") != std::string::npos) {
      EXPECT_NE(stored.find(kAttachmentPart), std::string::npos) << stored;
    }
  }
}

TEST_F(BodyEditTest, ASecondInsertAddsAnEntryBeforeTheEndMarker) {
  const std::string name = Deliver(Samples()[1].mime);
  // The message is opened anew for the second name, so the insert has to recognise the first
  // notice in the stored body.
  for (const char16_t* file : {u"a.doc", u"b.doc"}) {
    SetName(file);
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
  }
  const std::u16string plain = StoredPlainBody(name);
  const size_t first = plain.find(u"Moved: a.doc");
  const size_t second = plain.find(u"Moved: b.doc");
  const size_t end = plain.find(u"***-**--*-*-*--**-***");
  ASSERT_NE(first, std::u16string::npos) << CString(plain).ToUtf8();
  ASSERT_NE(second, std::u16string::npos) << CString(plain).ToUtf8();
  EXPECT_LT(first, second);
  EXPECT_LT(second, end);
  // The first and the last find agree when the marker stands there once. Two notices one after the
  // other would give two positions. The heading is checked in the same way below.
  EXPECT_EQ(plain.find(u"***-**--*---*--**-***"), plain.rfind(u"***-**--*---*--**-***")) << "one block";
  EXPECT_EQ(plain.find(u"Attachments moved"), plain.rfind(u"Attachments moved"));
}

TEST_F(BodyEditTest, TheBlockGoesToTheTopWhenTheOptionSaysSo) {
  m_options.GetMessageTextAtTop().SetValue(TRUE);
  const std::string name = Deliver(Samples()[0].mime);
  CZIBVOKMapiMessage message;
  Open(name, message);
  ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
  const std::u16string plain = StoredPlainBody(name);
  // It is the end marker that has to come before the old text, so the whole notice is above it and
  // not just its beginning.
  EXPECT_LT(plain.find(u"***-**--*-*-*--**-***"), plain.find(u"Caf\u00e9 at noon.")) << CString(plain).ToUtf8();
}

TEST_F(BodyEditTest, HostileNamesStayTextInTheStoredMessage) {
  // The value tries to leave each place it is put into: a closing tag and a script for HTML text,
  // a quote for the attribute, and braces and control words for RTF.
  SetName(u"x</p><script>alert(1)</script>\"><img src=x onerror=y>}{\\field\\par");
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::string name = Deliver(sample.mime);
    {
      CZIBVOKMapiMessage message;
      Open(name, message);
      ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
    }
    const std::string html = HtmlOf(Stored(name));
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<img"), std::string::npos) << html;
    // One link at most, and for the samples without HTML none, since both searches then come back
    // empty.
    EXPECT_EQ(html.find("<A "), html.rfind("<A ")) << html;
    if (sample.html) {
      // Two different encodings meet here. In the visible text "<" becomes "&lt;" and the quote
      // may stay; in the link target "<", ">" and the quote become %3C, %3E and %22, so the
      // attribute ends where it should. Braces and backslashes come through the RTF unchanged.
      EXPECT_NE(html.find("x&lt;/p&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"&gt;&lt;img src=x onerror=y&gt;}{\\field"
                          "\\par <A HREF=\"file://srv/share/x%3C/p%3E%3Cscript%3Ealert(1)%3C/script%3E%22%3E%3Cimg "
                          "src=x onerror=y%3E}{\\field\\par\">"),
                std::string::npos)
          << html;
    }
    // A text body, or the text beside the HTML, shows the name as it is.
    if (sample.mime.find("text/plain") != std::string::npos) {
      // Plain text needs no encoding, so the name has to come back character for character.
      const std::u16string plain = StoredPlainBody(name);
      EXPECT_NE(plain.find(u"Moved: x</p><script>alert(1)</script>\"><img src=x onerror=y>}{\\field\\par \"file://"),
                std::u16string::npos)
          << CString(plain).ToUtf8();
    }
  }
}

TEST_F(BodyEditTest, AHyperlinkPlaceholderInANameIsNoLink) {
  // The link is chosen in the configured text, never in a value put into it.
  SetName(u"a&#HYPERLINK\"http://evil/\";b");
  // The HTML sample is used, because a link shows there as a tag that can be looked for.
  const std::string name = Deliver(Samples()[1].mime);
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
  }
  const std::string html = HtmlOf(Stored(name));
  EXPECT_EQ(html.find("HREF=\"http://evil"), std::string::npos) << html;
  // The whole value ends up inside the configured target: "&" turns into "&#38;" and each quote
  // into %22, so its own address is just part of a longer file link.
  EXPECT_NE(html.find("HREF=\"file://srv/share/a&#38;#HYPERLINK%22http://evil/%22;b\""), std::string::npos) << html;
}

// Runs four failures on one message and compares the stored bytes once at the end, so a write by
// one of them would show.
TEST_F(BodyEditTest, FailuresLeaveTheStoredMessageAsItWas) {
  const std::string name = Deliver(Samples()[3].mime);
  const std::string before = Stored(name);

  // No server options: nothing is written.
  CZAVOKMapiMessageBodyTextInsert loose;
  loose.GetTextAdd() = CVOKString(u"x");
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    EXPECT_FALSE(loose.Execute(&message));
    EXPECT_TRUE(loose.HasErrorCode(16000115)) << Codes(loose);
  }
  // A placeholder without its end, and a save the store refuses.
  {
    // The quote and semicolon that should end the link placeholder are absent.
    m_insert.GetTextAdd() = CVOKString(u"Moved &#HYPERLINK\"file://x");
    CZIBVOKMapiMessage message;
    Open(name, message);
    EXPECT_FALSE(m_insert.Execute(&message));
    EXPECT_TRUE(m_insert.HasErrorCode(16000115)) << Codes(m_insert);
  }
  {
    m_insert.GetTextAdd() = CVOKString(u"Moved");
    CZIBVOKMapiMessage message;
    Open(name, message);
    // The fault makes the store refuse at the last step, after the notice has been put into the
    // body in memory.
    platform::SetMapiFault("IMessage::SaveChanges", 1, MAPI_E_NO_ACCESS);
    CZAVOKMapiMessageBodyTextInsert refused;
    // This action gets the server as its parent, so it has its options and the refused save is
    // what stops it.
    refused.SetParentLink(&m_server);
    refused.GetTextAdd() = CVOKString(u"Moved");
    EXPECT_FALSE(refused.Execute(&message));
    // Faults are cleared before the block goes on, or later calls to the store could meet them
    // too.
    platform::ClearMapiFaults();
    refused.SetParentLink(nullptr);
    EXPECT_GT(refused.GetErrorCount(), 0);
  }
  // An empty body is not written.
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    // The body of the new message block has not been read, so there is no RTF to write. Writing it
    // anyway would empty the stored body.
    CZAVOKMapiMessageBodyWriteRTF write;
    EXPECT_FALSE(write.Execute(&message));
    EXPECT_TRUE(write.HasErrorCode(16000115)) << Codes(write);
  }
  EXPECT_EQ(Stored(name), before);
}

// The message has an attachment as its sole content, so there is no body to put the notice into.
TEST_F(BodyEditTest, AMessageWithoutRtfGetsThePlainNotice) {
  const std::string name = Deliver(Headers("file") +
                                   "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
                                   "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                                   "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n");
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
    // The insert records that there is no RTF, which goes with the notice being written as plain
    // text.
    EXPECT_TRUE(message.GetBody().GetNoRTF().GetValue());
  }
  const std::u16string plain = StoredPlainBody(name);
  // The text is compared as a whole: with no body before it, nothing stands in front of the start
  // marker or after the end marker.
  EXPECT_EQ(plain,
            u"***-**--*---*--**-***\r\n\r\nAttachments moved\r\n*----*----*----*----*\r\nMoved: Q1 report.xlsx "
            u"\"file://srv/share/Q1 report.xlsx\"\r\n***-**--*-*-*--**-***");
  // The attachment's encoded content is still there after the message gained a body.
  EXPECT_NE(Stored(name).find("AAEC"), std::string::npos);
}

// Shows what the lower steps accept, and that a body write and the save are separate steps.
TEST_F(BodyEditTest, TheBodyWritesAndTheSynchronisationTakeMessagesOnly) {
  // A body is passed where a message is expected. Although it belongs to messages, it is refused.
  CZIBVOKMapiMessageBody body;
  CZAVOKMapiMessageBodyWriteRTF rtf;
  CZAVOKMapiMessageBodyWritePLAIN plain;
  CZAVOKMapiMessageRTFSync sync;
  EXPECT_FALSE(rtf.Execute(&body));
  EXPECT_FALSE(plain.Execute(&body));
  EXPECT_FALSE(sync.Execute(&body));
  EXPECT_TRUE(sync.HasErrorCode(16000115));
  EXPECT_FALSE(sync.GetRTFChanged());
  // The constructor argument sets the flag directly; without it, as checked above, the flag starts
  // as false.
  EXPECT_TRUE(CZAVOKMapiMessageRTFSync(TRUE).GetRTFChanged());

  const std::string name = Deliver(Samples()[0].mime);
  CZIBVOKMapiMessage message;
  Open(name, message);
  // The same action that has just failed succeeds on a message, so an earlier failure does not
  // block it.
  EXPECT_TRUE(sync.Execute(&message)) << Codes(sync);
  // A plain write keeps mail text literal and waits for the save.
  message.GetBody().GetTextUnicode() = CString(u"New <%Name%> text");
  ASSERT_TRUE(plain.Execute(&message)) << Codes(plain);
  // The store still gives the old text, because the write has changed the opened message alone.
  EXPECT_EQ(StoredPlainBody(name), u"Caf\u00e9 at noon.\r\n");
  CZAVOKMapiMessageSaveChanges save;
  ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  // After the save the placeholder stands as typed, although the fixture's resolver would turn it
  // into Q1 report.xlsx. Text that is already mail content is not expanded.
  EXPECT_EQ(StoredPlainBody(name), u"New <%Name%> text");
}

}  // namespace

namespace {

// A hyperlink block of the body, as a scan of it gives it.
CZIBVOKRTFHyperlink* AddLink(CZIBVOKMapiMessageBody& body, DWORD type, const std::u16string& link,
                             const std::u16string& rtf, const std::u16string& container) {
  // The link is created inside the body's own list, which places it below the message. The
  // redirect and delete actions need that: a link made on its own is refused in the delete test.
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, body.GetHyperlinks());
  if (links == nullptr) return nullptr;
  auto* made = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink,
                                links->CreateSubBlock(RUNTIME_CLASS(CZIBVOKRTFHyperlink), 0, CString(), -1));
  if (made == nullptr) return nullptr;
  // The tests use type 1 for a bare address in the text and type 4 for one inside an HTML tag kept
  // in the RTF.
  made->GetType().SetValue(type);
  made->GetHyperlinkUnicode() = CString(link);
  made->GetHyperlinkRTF() = CString(rtf);
  // This is the piece of RTF the link stands in. For a bare address it equals the address; for a
  // tag it is the whole braced group.
  made->GetHyperlinkRTFFormatted() = CString(container);
  made->GetIndex().SetValue(static_cast<DWORD>(container.size()));
  return made;
}

// The body's RTF text read through the body's read action.
std::u16string BodyRtf(CZIBVOKMapiMessage& message) {
  // The read action fills the body's Text item, so it has to run before the item is asked for.
  CZAVOKMapiMessageBodyReadRTF read;
  EXPECT_TRUE(read.Execute(&message.GetBody())) << Codes(read);
  return Named(message.GetBody(), u"Text");
}

// Covers both ways to redirect: swapping matching words in an address, and replacing the address
// as a whole. Neither calls a save of its own, so the new body in the store shows that the action
// writes it back.
TEST_F(BodyEditTest, AHyperlinkIsRedirectedInItsConstructAndWrittenBack) {
  const std::string text = Deliver(
      Headers("redirect") + "Content-Type: text/plain; charset=utf-8\r\n\r\nSee http://old.example/x.doc now.\r\n");
  const std::string html = Deliver(Headers("redirect2") +
                                   "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>See <a "
                                   "href=\"http://old.example/x.doc\">the file</a></p></body></html>\r\n");
  {
    CZIBVOKMapiMessage message;
    Open(text, message);
    // Besides checking that the address is there, this loads the RTF into the body before the link
    // is added and changed.
    ASSERT_NE(BodyRtf(message).find(u"http://old.example/x.doc"), std::u16string::npos);
    CZIBVOKRTFHyperlink* link = AddLink(message.GetBody(), 1, u"http://old.example/x.doc", u"http://old.example/x.doc",
                                        u"http://old.example/x.doc");
    ASSERT_NE(link, nullptr);
    CZAVOKMapiMessageHyperlinkRedirect redirect;
    redirect.GetRedirectWordsSource().Add(CString(u"nothing-here"));
    ASSERT_TRUE(redirect.Execute(link)) << Codes(redirect);  // no word matches: nothing changes
    EXPECT_EQ(StoredPlainBody(text), u"See http://old.example/x.doc now.\r\n");
    // The word is added to the one already in the list and differs in case from the address, so a
    // match on one of several words is enough and case does not count.
    redirect.GetRedirectWordsSource().Add(CString(u"OLD.example"));
    redirect.GetRedirectWordsDestination() = CString(u"new.example/\u00e9\"{x}");
    ASSERT_TRUE(redirect.Execute(link)) << Codes(redirect);
    EXPECT_EQ(std::u16string(link->GetHyperlinkUnicode().GetCString().view()),
              u"http://new.example/\u00e9%22{x}/x.doc");
  }
  EXPECT_EQ(StoredPlainBody(text), u"See http://new.example/\u00e9%22{x}/x.doc now.\r\n");

  {
    CZIBVOKMapiMessage message;
    Open(html, message);
    const std::u16string rtf = BodyRtf(message);
    const size_t start = rtf.find(u"{\\*\\htmltag");
    // The search for the tag starts at the first HTML group, so an address earlier in the RTF
    // cannot be taken for it.
    const size_t tag = rtf.find(u"<a href", start);
    const size_t open = rtf.rfind(u'{', tag);
    // From the last opening brace before the tag to the next closing one, both included. This
    // holds because the address in this message has no braces.
    const std::u16string container = rtf.substr(open, rtf.find(u'}', tag) - open + 1);
    CZIBVOKRTFHyperlink* link =
        AddLink(message.GetBody(), 4, u"http://old.example/x.doc", u"http://old.example/x.doc", container);
    ASSERT_NE(link, nullptr);
    CZAVOKMapiMessageHyperlinkRedirect redirect;
    // Type 1 replaces the whole address; the first part of the test left the type at its default,
    // which goes by words.
    redirect.GetRedirectType().SetValue(1);
    redirect.GetRedirectEntireHyperlink() = CString(u"https://files.example/a&b\" onclick=\"x");
    ASSERT_TRUE(redirect.Execute(link)) << Codes(redirect);
  }
  const std::string stored = HtmlOf(Stored(html));
  // The quote in the new address would end the attribute and start an onclick one. As %22 it stays
  // in the value, and the link text is unchanged.
  EXPECT_NE(stored.find("<a href=\"https://files.example/a&#38;b%22 onclick=%22x\">the file</a>"), std::string::npos)
      << stored;
}

// Removes a link that came with the mail itself, not one a notice put there.
TEST_F(BodyEditTest, AHyperlinkIsDeletedFromTheStoredBody) {
  const std::string html = Deliver(Headers("delete") +
                                   "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>Keep <a "
                                   "href=\"http://old.example/x.doc\">the file</a> and this.</p></body></html>\r\n");
  {
    CZIBVOKMapiMessage message;
    Open(html, message);
    const std::u16string rtf = BodyRtf(message);
    const size_t tag = rtf.find(u"<a href");
    const size_t open = rtf.rfind(u'{', tag);
    const std::u16string container = rtf.substr(open, rtf.find(u'}', tag) - open + 1);
    CZIBVOKRTFHyperlink* link =
        AddLink(message.GetBody(), 4, u"http://old.example/x.doc", u"http://old.example/x.doc", container);
    ASSERT_NE(link, nullptr);
    CZAVOKMapiMessageHyperlinkDelete remove;
    // The delete needs no settings before it can run.
    EXPECT_TRUE(remove.IsConfigured());
    ASSERT_TRUE(remove.Execute(link)) << Codes(remove);
    // The flag stands for the removal of a whole notice, and this body has none.
    EXPECT_FALSE(remove.GetResultAllBrindlecoveTextRemoved().GetValue());
  }
  const std::string stored = HtmlOf(Stored(html));
  EXPECT_EQ(stored.find("old.example"), std::string::npos) << stored;
  // The tag and its text go, and the blanks on both sides stay, which leaves two between the
  // words.
  EXPECT_NE(stored.find("<p>Keep  and this.</p>"), std::string::npos) << stored;

  // A link outside a message, and one whose construct is gone, fail.
  CZIBVOKRTFHyperlink loose;
  CZAVOKMapiMessageHyperlinkDelete remove;
  EXPECT_FALSE(remove.Execute(&loose));
  EXPECT_TRUE(remove.HasErrorCode(16000115)) << Codes(remove);
  CZAVOKMapiMessageHyperlinkRedirect redirect;
  redirect.GetRedirectType().SetValue(1);
  redirect.GetRedirectEntireHyperlink() = CString(u"http://x");
  // With a type and a full replacement set, the redirect lacks nothing but a message around the
  // link.
  loose.GetType().SetValue(1);
  EXPECT_FALSE(redirect.Execute(&loose));
  EXPECT_TRUE(redirect.HasErrorCode(16000115)) << Codes(redirect);
}

}  // namespace

namespace {

// The own hyperlinks of the message's body, after a scan.
std::vector<CZIBVOKRTFHyperlinkBrindlecove*> OwnLinks(CZIBVOKMapiMessage& message) {
  // The pointers lead into the message's hyperlink list, so they are good only while the message
  // lives and its links stay in place.
  std::vector<CZIBVOKRTFHyperlinkBrindlecove*> found;
  CZAVOKRTFHyperlinksGet scan;
  EXPECT_TRUE(scan.Execute(&message.GetBody())) << Codes(scan);
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, message.GetBody().GetHyperlinks());
  for (INT i = 0; links != nullptr && i < links->GetSubBlockCountDirect(); ++i) {
    // The cast sorts out the links that belong to a notice; ordinary links in the mail are of the
    // base class and give null.
    if (auto* own = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkBrindlecove, links->GetHyperlinkAt(i))) found.push_back(own);
  }
  return found;
}

BOOL NoticeExists(CZIBVOKMapiMessage& message) {
  CZCVOKMapiMessageBodyTextBrindlecoveExists exists;
  BOOL answer = FALSE;
  // The return value tells whether the check could be made, the second argument what it found.
  EXPECT_TRUE(exists.Evaluate(&message, answer)) << Codes(exists);
  return answer;
}

// Builds a notice with two entries, then deletes one entry at a time through its link. The notice
// has to survive the first delete and vanish with the second, in every body shape.
TEST_F(BodyEditTest, OwnHyperlinksTakeTheirEntryAndTheLastOneTheWholeNotice) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const std::string name = Deliver(sample.mime);
    // Taken before the first insert, as the measure for the text after the last delete.
    const std::u16string original = StoredPlainBody(name);
    for (const char16_t* file : {u"a.doc", u"b.doc"}) {
      SetName(file);
      CZIBVOKMapiMessage message;
      Open(name, message);
      // Before a.doc goes in there is no notice; before b.doc goes in the one from the first round
      // is found.
      EXPECT_EQ(NoticeExists(message), file[0] == u'b');
      ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
      EXPECT_TRUE(NoticeExists(message));
    }
    {
      // The first entry goes; its hyperlinks name it.
      CZIBVOKMapiMessage message;
      Open(name, message);
      const auto own = OwnLinks(message);
      ASSERT_FALSE(own.empty());
      CZIBVOKRTFHyperlinkBrindlecove* first = nullptr;
      for (auto* link : own) {
        // The entry for b.doc has links of its own, so the address decides which entry is deleted.
        if (link->GetHyperlinkUnicode().GetCString().Find(u"a.doc") >= 0) first = link;
      }
      ASSERT_NE(first, nullptr);
      CZAVOKMapiMessageHyperlinkDelete remove;
      ASSERT_TRUE(remove.Execute(first)) << Codes(remove);
      // The entry for b.doc is still there, so the notice is not yet gone as a whole.
      EXPECT_FALSE(remove.GetResultAllBrindlecoveTextRemoved().GetValue());
    }
    std::u16string plain = StoredPlainBody(name);
    EXPECT_EQ(plain.find(u"a.doc"), std::u16string::npos) << CString(plain).ToUtf8();
    EXPECT_NE(plain.find(u"Moved: b.doc"), std::u16string::npos) << CString(plain).ToUtf8();
    EXPECT_NE(plain.find(u"Attachments moved"), std::u16string::npos);
    {
      // The last entry takes the whole notice with it.
      CZIBVOKMapiMessage message;
      Open(name, message);
      const auto own = OwnLinks(message);
      ASSERT_FALSE(own.empty());
      CZAVOKMapiMessageHyperlinkDelete remove;
      // Any link will do now, since b.doc has the one remaining entry.
      ASSERT_TRUE(remove.Execute(own.front())) << Codes(remove);
      EXPECT_TRUE(remove.GetResultAllBrindlecoveTextRemoved().GetValue());
    }
    plain = StoredPlainBody(name);
    // Equal text means that the markers, the heading and the line breaks around them have gone
    // too.
    EXPECT_EQ(plain, original) << CString(plain).ToUtf8();
    CZIBVOKMapiMessage message;
    Open(name, message);
    EXPECT_FALSE(NoticeExists(message));
  }
}

// Deletes the notice in one step instead of entry by entry.
TEST_F(BodyEditTest, TheWholeNoticeIsRemovedFromAMessage) {
  const std::string name = Deliver(Samples()[3].mime);
  const std::string before = Stored(name);
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
  }
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    CZAVOKMapiMessageBodyTextBrindlecoveDelete remove;
    ASSERT_TRUE(remove.Execute(&message)) << Codes(remove);
  }
  // The comparison is of the stored bytes, which is stricter than the text comparison above: the
  // text and HTML parts both have to return to their delivered form.
  EXPECT_EQ(Stored(name), before);
  // Without a notice there is nothing to remove: the removal fails and the
  // message stays.
  CZIBVOKMapiMessage message;
  Open(name, message);
  CZAVOKMapiMessageBodyTextBrindlecoveDelete remove;
  EXPECT_FALSE(remove.Execute(&message));
  EXPECT_EQ(Stored(name), before);
}

}  // namespace

namespace {

// Base64 text decoded (line breaks and padding passed over).
std::string FromBase64(const std::string& text) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const size_t digit = kDigits.find(c);
    // Line breaks and the padding sign are not in the digit table and are skipped, with the bits
    // gathered so far kept.
    if (digit == std::string::npos) continue;
    // Each digit adds 6 bits at the low end. Old bits pushed out at the top are lost without harm,
    // as they have been written already.
    bits = (bits << 6) | static_cast<unsigned>(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // A byte is written once 8 bits are there. For "TWFu" the counts run 6, 12, 10 and 8,
      // leaving 4, 2 and 0 after each byte, and the result is "Man".
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The UID of the message with the Message-ID in the served Inbox; "" when
// none.
std::string ImapUid(const private_dovecot::PrivateDovecot& server, const std::string& id) {
  std::string failure;
  const std::string answer =
      server.Imap("INBOX", "UID SEARCH HEADER Message-ID \"<" + id + "@example.org>\"", &failure);
  EXPECT_EQ(failure, "");
  std::smatch match;
  // A search without a hit has no number after SEARCH, so the pattern fails and the result is
  // empty. With several hits the first one is taken.
  if (!std::regex_search(answer, match, std::regex("\\* SEARCH ([0-9]+)"))) return {};
  return match[1].str();
}

// Has a separate mail server read what the inserts wrote, so that the changed files are judged by
// a program other than the one that wrote them.
TEST_F(BodyEditTest, ARealImapServerServesTheChangedMessages) {
  if (!private_dovecot::Installed()) GTEST_SKIP() << "dovecot-imapd is not installed";
  // The sample is kept with the name its message was stored under, because both are needed again
  // once the server runs.
  std::vector<std::pair<Sample, std::string>> delivered;
  for (const Sample& sample : Samples()) {
    const std::string name = Deliver(sample.mime);
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << sample.name << ": " << Codes(m_insert);
    delivered.emplace_back(sample, name);
  }
  for (const std::string& folder : {m_root.Path(), m_root.Path() + "/mail", m_root.Path() + "/mail/MAIL01"}) {
    // Mode 0711 lets other users pass through the folders without listing them, so a server
    // process under another account can reach the mailbox.
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
  }
  const std::string maildir = platform::MailboxStoreFolder(u"MAIL01", u"ann");
  // The server is started after the inserts, so it first sees the messages in their changed form.
  private_dovecot::PrivateDovecot server(m_root.Path() + "/dovecot", maildir);
  ASSERT_EQ(server.Error(), "");
  for (const auto& [sample, name] : delivered) {
    SCOPED_TRACE(sample.name);
    // The sample's name is the part of the message ID before the at sign.
    const std::string uid = ImapUid(server, sample.name);
    ASSERT_FALSE(uid.empty());
    std::string failure;
    // The server hands out the message as stored, and its text holds the
    // notice and the link.
    const std::string fetched = server.Imap("INBOX/;UID=" + uid, "", &failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(fetched, Stored(name));
    // An encoded text part can break the marker or the link over two lines, so it is unfolded
    // before the search.
    std::string text = Unfolded(server.Imap("INBOX/;UID=" + uid + "/;SECTION=TEXT", "", &failure));
    // An RTF body is kept byte for byte, in base64.
    if (std::string(sample.name) == "rtf") text = FromBase64(text);
    EXPECT_NE(text.find("***-**--*---*--**-***"), std::string::npos) << text;
    EXPECT_NE(text.find("file://srv/share/Q1 report.xlsx"), std::string::npos) << text;
    // Its structure reads: the parts are there, the attachment too.
    const std::string structure = server.Imap("INBOX", "UID FETCH " + uid + " BODYSTRUCTURE", &failure);
    ASSERT_EQ(failure, "");
    EXPECT_NE(structure.find("BODYSTRUCTURE"), std::string::npos) << structure;
    if (sample.mime.find("data.bin") != std::string::npos) {
      EXPECT_NE(structure.find("\"data.bin\""), std::string::npos) << structure;
    }
    // The headers the server reads are the ones delivered.
    EXPECT_NE(server.Imap("INBOX/;UID=" + uid + "/;SECTION=HEADER", "", &failure)
                  .find("Subject: " + std::string(sample.name)),
              std::string::npos);
  }
}

}  // namespace

namespace {

// Works on blocks alone, with no mail store behind them, and checks that a removal which cannot be
// done leaves the RTF as it was.
TEST(BodyRemovalTest, TheRemovalsCheckWhatTheyAreGiven) {
  CZIBVOKRTF rtf;
  rtf.GetTextRTF() = CString(u"{\\rtf1 keep THIS and this}");
  CZIBVOKRTFBrindlecoveSection section;
  CZAVOKRTFTextDelete textDelete;
  // Not a pair; a pair whose source has no text.
  EXPECT_FALSE(textDelete.Execute(&rtf));
  EXPECT_TRUE(textDelete.HasErrorCode(16000115));
  // The section is still empty. Searching for empty text would match everywhere, so it is refused.
  EXPECT_FALSE(textDelete.RunWithSourceAndDestination(&section, &rtf));
  // The text goes everywhere it stands, in its own case only.
  section.GetTextRTF() = CString(u"this");
  ASSERT_TRUE(textDelete.RunWithSourceAndDestination(&section, &rtf)) << Codes(textDelete);
  EXPECT_EQ(std::u16string(rtf.GetTextRTF().GetCString().view()), u"{\\rtf1 keep THIS and }");
  // The binary data is brought in line with the shortened text, one byte per character.
  EXPECT_EQ(rtf.GetData().GetSize(), rtf.GetTextRTF().GetLength());

  // Text that is not there any more is reported, not passed as removed.
  CZAVOKRTFTextDelete again;
  // A new action is used, so the error code comes from this run.
  EXPECT_FALSE(again.RunWithSourceAndDestination(&section, &rtf));
  EXPECT_TRUE(again.HasErrorCode(16000128)) << Codes(again);

  // An entry that is not one of the text's own entries is refused.
  CZAVOKRTFTextBrindlecoveSectionDelete sectionDelete;
  // The section was made on its own and has no place in this RTF text, although its text once
  // stood there.
  EXPECT_FALSE(sectionDelete.RunWithSourceAndDestination(&section, &rtf));
  EXPECT_TRUE(sectionDelete.HasErrorCode(16000115)) << Codes(sectionDelete);

  // A hyperlink of an unknown kind, or outside an RTF text.
  CZAVOKRTFHyperlinkDelete linkDelete;
  CZIBVOKRTFHyperlink loose;
  EXPECT_FALSE(linkDelete.Execute(&loose));
  EXPECT_TRUE(linkDelete.HasErrorCode(16000115));
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, rtf.GetHyperlinks());
  ASSERT_NE(links, nullptr);
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink,
                                links->CreateSubBlock(RUNTIME_CLASS(CZIBVOKRTFHyperlink), 0, CString(), -1));
  ASSERT_NE(link, nullptr);
  link->GetType().SetValue(5);
  // The word does stand in the text, so it is the unknown type that stops the removal.
  link->GetHyperlinkRTFFormatted() = CString(u"keep");
  CZAVOKRTFHyperlinkDelete unknown;
  EXPECT_FALSE(unknown.Execute(link));
  EXPECT_TRUE(unknown.HasErrorCode(16000115));
  EXPECT_EQ(std::u16string(rtf.GetTextRTF().GetCString().view()), u"{\\rtf1 keep THIS and }");
  // A plain link goes wherever it stands.
  link->GetType().SetValue(1);
  CZAVOKRTFHyperlinkDelete plain;
  ASSERT_TRUE(plain.Execute(link)) << Codes(plain);
  // The word is gone and the blanks on both sides of it remain.
  EXPECT_EQ(std::u16string(rtf.GetTextRTF().GetCString().view()), u"{\\rtf1  THIS and }");
}

}  // namespace

namespace {

TEST_F(BodyEditTest, EntryTextsFromResourcesChooseTheirLinkBeforeNamesGoIn) {
  // The entry's text comes from a resource that itself names another, so two levels have to be
  // resolved before the link is chosen.
  m_app.SetText(15009901, CString(u"Moved: <%Name%> &#HYPERLINK\"file://srv/share/<%Name%>\";<%Resource=15009902%>"));
  m_app.SetText(15009902, CString(u" (kept)"));
  m_app.SetText(15000302, CString(u"Brindlecove Mail Steward"));
  m_options.GetMessageTextAddCompanyName().SetValue(TRUE);
  m_insert.GetTextAdd() = CVOKString(u"<%Resource=15009901%>");
  // The same value as in the test with a configured text: its link placeholder has to stay plain
  // text on this way too.
  SetName(u"a&#HYPERLINK\"http://evil/\";b");
  const std::string name = Deliver(Samples()[1].mime);
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    ASSERT_TRUE(m_insert.Execute(&message)) << Codes(m_insert);
  }
  const std::string html = HtmlOf(Stored(name));
  EXPECT_EQ(html.find("HREF=\"http://evil"), std::string::npos) << html;
  // One link means that the configured placeholder was taken and the one in the name was not.
  EXPECT_EQ(html.find("<A "), html.rfind("<A ")) << html;
  const std::u16string plain = StoredPlainBody(name);
  // With the company name switched on, its resource text takes the line right after the start
  // marker, and the empty line follows it.
  EXPECT_NE(plain.find(u"***-**--*---*--**-***\r\nBrindlecove Mail Steward\r\n\r\nAttachments moved"),
            std::u16string::npos)
      << CString(plain).ToUtf8();
  EXPECT_NE(plain.find(u"(kept)"), std::u16string::npos) << CString(plain).ToUtf8();
}

TEST_F(BodyEditTest, AFailedRtfStreamLeavesTheStoredMessageAsItWas) {
  // The nested message is used, so a half-done write could harm the attachment as well as the
  // body.
  const std::string name = Deliver(Samples()[4].mime);
  const std::string before = Stored(name);
  CZIBVOKMapiMessage message;
  Open(name, message);
  platform::SetMapiFault("WrapCompressedRTFStream", 2, MAPI_E_CALL_FAILED);
  // The result is kept until the faults are cleared, so the checks and the read of the stored
  // message run without them.
  const BOOL inserted = m_insert.Execute(&message);
  platform::ClearMapiFaults();
  EXPECT_FALSE(inserted);
  EXPECT_GT(m_insert.GetErrorCount(), 0);
  EXPECT_EQ(Stored(name), before);
}

}  // namespace
