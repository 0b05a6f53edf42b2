// Messages of a mailbox read through the property actions and the sender
// and recipient actions: values by name, senders and recipients with their
// addresses, bodies in text, HTML and RTF, properties written and saved, and
// mail text that stays literal.
#include <gtest/gtest.h>

#include <string>

#include "core/binary/binary.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/storage/config_road.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/values/mapi_prop_value.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/recipients/recipient_actions.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/mapi/mapi.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"
#include "infoblock/block/block_values.h"

namespace {

using mail_test::Codes;
using mail_test::Named;

// One message with something for most tests: two To recipients and one Cc, a body in text and in
// HTML, and placeholders in the sender's name and the subject. The sender's name is quoted because
// bare angle brackets in a From header would be taken for the address. Carol has no display name,
// so her address has to stand in for it.
const char kReport[] =
    "From: \"Ann <%Random8%> Lee\" <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>, carol@example.org\r\n"
    "Cc: Dan Marsh <dan@example.org>\r\n"
    "Subject: <%Resource=15000286%> Quarterly report\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "Message-ID: <report.1@example.org>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "See the report.\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<html><body><p>See the <b>report</b>.</p></body></html>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: text/csv; name=\"report.csv\"\r\n"
    "Content-Disposition: attachment; filename=\"report.csv\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "YSxiCjEsMgo=\r\n"
    "--outer--\r\n";

class MessageReadTest : public mail_test::MailMessageFixture {};

// Sets the tag through the data item of that name. It takes the base type, so the stream objects
// below, which derive from it, can be passed as well.
void SetPropTagOf(CZIBVOKMapiProp& prop, DWORD tag) {
  const mDWORDID value(tag);
  prop.SetDataItemValue(CString(u"PropTag"), &value);
}

TEST_F(MessageReadTest, AMessageAnswersItsValuesByName) {
  const std::string name = Deliver(kReport);
  CZIBVOKMapiMessage message;
  Open(name, message);
  // The names come in several forms: plain words, a tag with 0x and its zeros, and a tag without
  // them, so C1A001F is 0x0C1A001F. The value of E04001F joins the To recipients with a semicolon
  // and leaves out Dan, who is on Cc.
  const struct {
    const char16_t* name;
    const char16_t* value;
  } kValues[] = {
      {u"Subject", u"<%Resource=15000286%> Quarterly report"},
      {u"DisplayName", u"<%Resource=15000286%> Quarterly report"},
      {u"MAPI=0x0037001F", u"<%Resource=15000286%> Quarterly report"},
      {u"MessageClass", u"IPM.Note"},
      {u"MAPI=C1A001F", u"Ann <%Random8%> Lee"},
      {u"MAPI=C1F001F", u"ann@example.org"},
      {u"MAPI=E04001F", u"Bob Stone; carol@example.org"},
      {u"MAPI=1000001F", u"See the report."},
  };
  for (const auto& entry : kValues) {
    EXPECT_EQ(Named(message, entry.name), entry.value) << static_cast<int>(&entry - kValues) << Codes(message);
  }
  // The value is computed into a new object, which this pointer owns and deletes at the end of the
  // test.
  CVOKPtrAutoDeleteObject size;
  ASSERT_TRUE(message.GetComputedValue(CString(u"Size"), size)) << Codes(message);
  // The cast gives null for an object of another class, so this stops the test before the next
  // line follows the pointer.
  ASSERT_NE(DYNAMIC_DOWNCAST(mSIZE, size.GetPtr()), nullptr);
  EXPECT_GT(DYNAMIC_DOWNCAST(mSIZE, size.GetPtr())->GetValue(), 100u);
  CVOKPtrAutoDeleteObject received;
  ASSERT_TRUE(message.GetComputedValue(CString(u"Received"), received));
  // Null is tested first; the || then keeps IsEmpty from being called on a missing object.
  EXPECT_FALSE(received.GetPtr() == nullptr || received.GetPtr()->IsEmpty());

  // The HTML part as bytes.
  CVOKBinary html;
  ASSERT_TRUE(message.ReadNamedValue(MapiValueName(PR_HTML), &html)) << Codes(message);
  // The bytes need not end in a zero, so the string is built with their exact length.
  const std::string htmlText(reinterpret_cast<const char*>(html.GetData()), static_cast<size_t>(html.GetSize()));
  EXPECT_NE(htmlText.find("<b>report</b>"), std::string::npos);
}

TEST_F(MessageReadTest, APropertyTheMessageLacksIsReadAsEmpty) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kReport), message);
  // The low half of a tag is its type and decides the outcome: 0x01090003 is a 32-bit integer and
  // ends without a value object, while the time and the 001F text each end with an empty one.
  const struct {
    DWORD tag;
    bool valueObject;
  } kCases[] = {{PR_EXPIRY_TIME, true}, {0x1090003, false}, {0x3FFA001F, true}};
  for (const auto& entry : kCases) {
    CZIBVOKMapiProp prop(entry.tag);
    CZAVOKMapiObjectPropRead read;
    // A missing property is no failure of the read. The action succeeds and reports the absence in
    // its own result and in the property's PropError, so a caller has to look at those.
    ASSERT_TRUE(read.RunWithSourceAndDestination(&message, &prop)) << Codes(read);
    EXPECT_TRUE(read.GetResultPropertyDoesNotExist());
    EXPECT_NE(DYNAMIC_DOWNCAST(mHRESULT, prop.GetDataItem(CString(u"PropError")))->GetValue(), 0);
    // Numeric types keep no value object; the others an empty one.
    EXPECT_EQ(prop.GetValueHolder().GetPtr() != nullptr, entry.valueObject);
    if (prop.GetValueHolder().GetPtr() != nullptr) {
      EXPECT_TRUE(prop.GetValueHolder().GetPtr()->IsEmpty());
    }
  }
  // A property that owns a value from an earlier read is not read again.
  CZIBVOKMapiProp subject(PR_SUBJECT_W);
  // TRUE hands the new string over to the holder, which then deletes it. An owned value counts as
  // already read, even though this one never came from the message.
  subject.GetValueHolder().HoldObject(new CVOKString(u"Kept"), TRUE);
  CZAVOKMapiObjectPropRead read;
  ASSERT_TRUE(read.RunWithSourceAndDestination(&message, &subject));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CVOKString, subject.GetValueHolder().GetPtr())->GetCString(), CString(u"Kept"));
  // An empty value object given from outside is filled.
  CVOKString target;
  // FALSE lends the local string without giving it away. Being empty and not owned, it is filled
  // in place, so the result can be read from target directly.
  subject.GetValueHolder().HoldObject(&target, FALSE);
  ASSERT_TRUE(read.RunWithSourceAndDestination(&message, &subject));
  EXPECT_EQ(target.GetCString(), CString(u"<%Resource=15000286%> Quarterly report"));
  // Locals are destroyed in reverse order, so target goes before subject. Without this the holder
  // would be left pointing at a dead object.
  subject.GetValueHolder().Clear();

  // The entry ID of a closed object is not read.
  CZIBVOKMapiMessage closed;
  // This message was never opened, so there is no object behind it to ask for an entry ID.
  CZIBVOKMapiProp entryId(PR_ENTRYID);
  EXPECT_FALSE(read.RunWithSourceAndDestination(&closed, &entryId));
  EXPECT_TRUE(read.HasErrorCode(16000115));
}

TEST_F(MessageReadTest, TheSenderIsReadWithItsAddressOnceALookupStepsIntoIt) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kReport), message);
  // The lookup does the reading: no sender action is run by hand before the checks below. What it
  // returns is the message's own sender object, not a copy.
  CVOKObject* found = VOKFindByLookup(&message, CVOKLookup(CString(u"Sender")), TRUE);
  ASSERT_EQ(found, &message.GetSender()) << Codes(message);
  CZIBVOKMapiMailUser& sender = message.GetSender();
  EXPECT_EQ(Named(sender, u"DisplayName"), u"Ann <%Random8%> Lee");
  ASSERT_EQ(sender.GetEmailAddresses().GetCount(), 1);
  // An address is stored with its type in front, so code that needs the bare address has to cut
  // off the part up to the colon.
  EXPECT_EQ(std::u16string(sender.GetEmailAddresses().GetAt(0).GetString()), u"SMTP:ann@example.org");
  EXPECT_EQ(Named(sender, u"EmailAddressSMTP"), u"SMTP:ann@example.org");
  // The name is mail text: it reaches a placeholder literally.
  CVOKPtrAutoDeleteObject name;
  // This getter expands placeholders in what it fetches, unlike the plain read above. The name has
  // to come through it unchanged, with its <%Random8%> still in place.
  ASSERT_TRUE(VOKGetDataItemValueExpanded(sender, CString(u"DisplayName"), name));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CVOKString, name.GetPtr())->GetCString(), CString(u"Ann <%Random8%> Lee"));

  // Read once: a second read keeps what the first gave.
  sender.GetEmailAddresses().Add(CString(u"X400:kept"));
  CZAVOKMapiMessageSenderRead again;
  ASSERT_TRUE(again.Execute(&message));
  EXPECT_EQ(sender.GetEmailAddresses().GetCount(), 2);
  // Only a message is read.
  CZIBVOKMapiMailUser user;
  EXPECT_FALSE(again.Execute(&user));
  EXPECT_TRUE(again.HasErrorCode(16000115));
}

TEST_F(MessageReadTest, RecipientsAreReadOnceWithTheirTypesAndAddresses) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kReport), message);
  CZAVOKMapiMessageRecipientsGet get;
  ASSERT_TRUE(get.Run(&message, FALSE)) << Codes(get);
  CZIBVOKMapiMailUserRecipients& recipients = message.GetRecipients();
  // Two To recipients and one Cc, in the order of the headers.
  ASSERT_EQ(recipients.GetSubBlockCount(), 3);
  // The types are MAPI's own numbers: 1 is To and 2 is Cc. Carol's name is her address, because
  // her header gives no other.
  const struct {
    const char16_t* name;
    LONG type;
    const char16_t* address;
  } kRecipients[] = {
      {u"Bob Stone", 1, u"SMTP:bob@example.org"},
      {u"carol@example.org", 1, u"SMTP:carol@example.org"},
      {u"Dan Marsh", 2, u"SMTP:dan@example.org"},
  };
  for (INT i = 0; i < 3; ++i) {
    // The checks before the first use are ASSERTs, since the lines after them follow the pointer
    // and index the address list.
    CZIBVOKMapiMailUserRecipient* recipient = recipients.GetRecipientAt(i);
    ASSERT_NE(recipient, nullptr);
    EXPECT_EQ(std::u16string(recipient->GetDisplayName().GetString()), kRecipients[i].name) << i;
    EXPECT_EQ(recipient->GetRecipientType().GetValue(), kRecipients[i].type) << i;
    ASSERT_EQ(recipient->GetEmailAddresses().GetCount(), 1) << i;
    EXPECT_EQ(std::u16string(recipient->GetEmailAddresses().GetAt(0).GetString()), kRecipients[i].address) << i;
    // The recipient type must also be in the recipient's property cache, not just in the typed
    // member checked above.
    EXPECT_NE(recipient->GetPropCache().FindByTag(PR_RECIPIENT_TYPE, FALSE), nullptr) << i;
  }
  // Read once: the list that holds recipients is not read again.
  ASSERT_TRUE(get.Run(&message, FALSE));
  // A second read that appended would give 6.
  EXPECT_EQ(recipients.GetSubBlockCount(), 3);
  // The lookup into the list runs the same action.
  CZIBVOKMapiMessage other;
  Open(Deliver(kReport), other);
  // No action is run on this second message; looking up its recipients is enough to fill the list.
  // The result is the message's own list object.
  ASSERT_EQ(VOKFindByLookup(&other, CVOKLookup(CString(u"Recipients")), TRUE), &other.GetRecipients()) << Codes(other);
  EXPECT_EQ(other.GetRecipients().GetSubBlockCount(), 3);
}

TEST_F(MessageReadTest, BodiesAreReadAsTextHtmlAndRtfStreams) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kReport), message);
  // Each row holds a fragment to find in the raw stream. The Unicode body arrives as UTF-16 with
  // the low byte first, so "See" becomes S, 0, e, 0, e. The RTF row has no fragment, because its
  // bytes are compressed and are checked in the else branch.
  const struct {
    DWORD tag;
    const char* expected;
  } kBodies[] = {
      {PR_BODY_W, "S\0e\0e"},
      {PR_HTML, "<b>report</b>"},
      {PR_RTF_COMPRESSED, nullptr},
  };
  for (const auto& body : kBodies) {
    CZIBVOKMapiPropStream stream;
    SetPropTagOf(stream, body.tag);
    // Opening and reading are two actions. The first binds the stream object to the property, the
    // second fetches its bytes into the stream's data, so GetData has nothing to offer between
    // them.
    CZAVOKMapiObjectPropStreamOpen open;
    ASSERT_TRUE(open.RunWithSourceAndDestination(&message, &stream)) << Codes(open);
    CZAVOKStreamRead read;
    ASSERT_TRUE(read.Execute(&stream.GetStream())) << Codes(read);
    const CVOKBinary& data = stream.GetStream().GetData();
    const std::string bytes(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize()));
    if (body.expected != nullptr) {
      // The UTF-16 fragment contains zero bytes, so its length of 5 is given. Measured as a C
      // string it would end after the S and match almost anything.
      EXPECT_NE(bytes.find(std::string(body.expected,
                                       body.tag == PR_BODY_W ? 5 : std::char_traits<char>::length(body.expected))),
                std::string::npos);
    } else {
      // The RTF body is compressed RTF that the library unwraps into RTF.
      ASSERT_GE(bytes.size(), 16u);
      IStream* rtf = nullptr;
      // The pointer is borrowed from the stream's holder, so it is not released here, whereas rtf
      // below is this test's own reference and is.
      IStream* compressed = static_cast<IStream*>(stream.GetStream().GetStreamHolder().GetTyped());
      LARGE_INTEGER start{};
      // The read action has moved the position to the end. The unwrapping starts with the header
      // of the compressed data, so the stream has to be back at its beginning.
      compressed->Seek(start, STREAM_SEEK_SET, nullptr);
      ASSERT_EQ(WrapCompressedRTFStream(compressed, 0, &rtf), S_OK);
      char buffer[512] = {};
      ULONG got = 0;
      // One byte less than the buffer is read, which keeps the last zero as a terminator.
      rtf->Read(buffer, sizeof(buffer) - 1, &got);
      rtf->Release();
      EXPECT_EQ(std::string(buffer, 5), "{\\rtf");
    }
  }
  // A property the message lacks is reported as not found.
  CZIBVOKMapiPropStream missing;
  SetPropTagOf(missing, 0x3FFA0102);
  CZAVOKMapiObjectPropStreamOpen open;
  // Opening a stream on a missing property fails, unlike the plain property read, which succeeds
  // with an empty value. GetNotFound tells this case from other failures.
  EXPECT_FALSE(open.RunWithSourceAndDestination(&message, &missing));
  EXPECT_TRUE(open.GetNotFound());
}

TEST_F(MessageReadTest, AWrittenPropertyIsSavedIntoTheMessage) {
  const std::string name = Deliver(kReport);
  {
    // The inner block ends the first message object before the stored text is examined and the
    // message is opened again, so the checks below see saved data.
    CZIBVOKMapiMessage message;
    Open(name, message);
    CZIBVOKMapiProp subject(PR_SUBJECT_W);
    // The literal string class marks the text as not to be expanded, so <%x%> is written as it
    // stands. The plain CVOKString further down goes through expansion.
    subject.GetValueHolder().HoldObject(new CVOKStringLiteral(CString(u"Changed <%x%> subject")), TRUE);
    CZAVOKMapiObjectPropWrite write;
    // Writing takes the property as source and the message as destination, the reverse of the
    // read.
    ASSERT_TRUE(write.RunWithSourceAndDestination(&subject, &message)) << Codes(write);
    // The categories: a named property of the public strings.
    CZIBVOKMapiProp keywords;
    const CVOKString keywordName(u"Keywords");
    keywords.SetDataItemValue(CString(u"NamedProp"), &keywordName);
    const mDWORD keywordType(0x101F);
    // The property starts with a name and a type but no tag. 0x101F is a list of Unicode strings
    // and matches the array that is handed over as the value.
    keywords.SetDataItemValue(CString(u"NamedPropType"), &keywordType);
    auto* list = new CVOKArrayString();
    list->Add(CString(u"Finance"));
    // The holder takes the list over, so the test does not delete it.
    keywords.GetValueHolder().HoldObject(list, TRUE);
    ASSERT_TRUE(write.RunWithSourceAndDestination(&keywords, &message)) << Codes(write);
    // The ID is the upper half of a tag. A type alone, such as 0x101F, stays below 0x10000, so a
    // larger number shows that the store's ID has been filled in.
    EXPECT_GT(keywords.GetPropTag(), 0xFFFFu);  // resolved by the store
    // Both writes change just the open object until this single save puts them into the mailbox
    // together.
    CZAVOKMapiMessageSaveChanges save;
    ASSERT_TRUE(save.Execute(&message)) << Codes(save);

    // A text that still names placeholders after its expansion is refused.
    CZIBVOKMapiProp unresolved(PR_SUBJECT_W);
    unresolved.GetValueHolder().HoldObject(new CVOKString(u"<%NoSuchValueAnywhere%>"), TRUE);
    CZAVOKMapiObjectPropWrite refused;
    EXPECT_FALSE(refused.RunWithSourceAndDestination(&unresolved, &message));
    // This property holds no value object at all, which is refused too: an empty source does not
    // count as a wish to clear the subject.
    CZIBVOKMapiProp empty(PR_SUBJECT_W);
    EXPECT_FALSE(refused.RunWithSourceAndDestination(&empty, &message));
    EXPECT_TRUE(refused.HasErrorCode(16000115));
  }
  const std::string stored = Stored(name);
  EXPECT_NE(stored.find("Changed <%x%> subject"), std::string::npos);
  EXPECT_NE(stored.find("Finance"), std::string::npos);
  CZIBVOKMapiMessage reopened;
  Open(name, reopened);
  EXPECT_EQ(Named(reopened, u"Subject"), u"Changed <%x%> subject");
  CVOKArrayString categories;
  ASSERT_TRUE(reopened.ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &categories)) << Codes(reopened);
  ASSERT_EQ(categories.GetCount(), 1);
  EXPECT_EQ(categories.GetAt(0).GetCString(), CString(u"Finance"));
}

TEST_F(MessageReadTest, ADeletedPropertyIsGoneFromTheObjectAndTheSavedMessage) {
  const std::string name = Deliver(kReport);
  // Declared outside the block because the same object is used twice, first to write the
  // categories and later to name the property to delete.
  CZIBVOKMapiProp keywords;
  const CVOKString keywordName(u"Keywords");
  keywords.SetDataItemValue(CString(u"NamedProp"), &keywordName);
  const mDWORD keywordType(0x101F);
  keywords.SetDataItemValue(CString(u"NamedPropType"), &keywordType);
  {
    CZIBVOKMapiMessage message;
    Open(name, message);
    auto* list = new CVOKArrayString();
    list->Add(CString(u"Finance"));
    keywords.GetValueHolder().HoldObject(list, TRUE);
    CZAVOKMapiObjectPropWrite write;
    ASSERT_TRUE(write.RunWithSourceAndDestination(&keywords, &message)) << Codes(write);
    CZAVOKMapiMessageSaveChanges save;
    ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  }
  CZIBVOKMapiMessage message;
  Open(name, message);
  CVOKArrayString categories;
  // This read matters for what follows. It gives the message a chance to cache the categories,
  // without which a stale answer after the deletion could not show up.
  ASSERT_TRUE(message.ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &categories)) << Codes(message);
  // The object first, then the property: the value read before is not
  // answered from the cache afterwards.
  CZAVOKMapiObjectPropDelete remove;
  ASSERT_TRUE(remove.RunWithSourceAndDestination(&message, &keywords)) << Codes(remove);
  // A missing list reads as an empty one.
  CVOKArrayString after;
  // The return value is ignored on purpose: what counts is that no category comes back, however
  // the read reports it.
  message.ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &after);
  EXPECT_EQ(after.GetCount(), 0);
  CZAVOKMapiMessageSaveChanges save;
  // The deletion, like a write, needs a save before another reader sees it.
  ASSERT_TRUE(save.Execute(&message)) << Codes(save);
  CZIBVOKMapiMessage reopened;
  Open(name, reopened);
  EXPECT_EQ(Stored(name).find("Finance"), std::string::npos);
  CVOKArrayString reread;
  reopened.ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &reread);
  EXPECT_EQ(reread.GetCount(), 0);

  // The pair the other way round, or a property no store knows, is refused.
  CZAVOKMapiObjectPropDelete swapped;
  // The property in the message's place and the message in the property's place: the action checks
  // what it was given before it touches the store.
  EXPECT_FALSE(swapped.RunWithSourceAndDestination(&keywords, &reopened));
  EXPECT_TRUE(swapped.HasErrorCode(16000115));
  // It has neither a tag nor a name, so there is nothing to resolve it by.
  CZIBVOKMapiProp unknown;
  CZAVOKMapiObjectPropDelete none;
  EXPECT_FALSE(none.RunWithSourceAndDestination(&reopened, &unknown));
}

}  // namespace

namespace {

// Four attachments, of which the list keeps the first and the last. The two that are left out
// stand between them, so the second entry can be notes.txt only if skipping leaves no gap.
const char kAttachments[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: Files\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Two files and a shortcut.\r\n"
    "--outer\r\n"
    "Content-Type: text/csv; name=\"report.csv\"\r\n"
    "Content-Disposition: attachment; filename=\"report.csv\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "YSxiCjEsMgo=\r\n"
    "--outer\r\n"
    "Content-Type: application/octet-stream; name=\"Report.lnk\"\r\n"
    "Content-Disposition: attachment; filename=\"Report.lnk\"\r\n"
    "\r\n"
    "link\r\n"
    "--outer\r\n"
    "Content-Type: text/plain; name=\"Linked Attachments.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"Linked Attachments.txt\"\r\n"
    "\r\n"
    "moved\r\n"
    "--outer\r\n"
    "Content-Type: text/plain; name=\"notes.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
    "\r\n"
    "Notes\r\n"
    "--outer--\r\n";

TEST_F(MessageReadTest, AttachmentsAreListedOnceAndTheirBytesReadOnDemand) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kAttachments), message);
  // As with the recipients, the lookup fills the list, and the result is the message's own list
  // object.
  ASSERT_EQ(VOKFindByLookup(&message, CVOKLookup(CString(u"Attachments")), TRUE), &message.GetAttachments())
      << Codes(message);
  CZIBVOKMapiAttachments& attachments = message.GetAttachments();
  ASSERT_EQ(attachments.GetSubBlockCount(), 2);  // no shortcut, no list of moved attachments
  EXPECT_TRUE(message.GetPaperclipIconSet().GetValue());
  const struct {
    const char16_t* name;
    const char* bytes;
  } kFiles[] = {{u"report.csv", "a,b\n1,2\n"}, {u"notes.txt", "Notes"}};
  for (INT i = 0; i < 2; ++i) {
    CZIBVOKMapiAttachment* attachment = attachments.GetAttachmentAt(i);
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(Named(*attachment, u"DisplayName"), kFiles[i].name) << i;
    // Fetching "Data" by name runs its read action.
    CVOKObject* fetched = nullptr;
    // The bytes are fetched when Data is asked for, not when the list is filled. The pointer
    // refers to the attachment's own value and is not deleted here.
    ASSERT_TRUE(VOKGetDataItemObject(*attachment, CString(u"Data"), fetched)) << Codes(*attachment);
    const auto* data = DYNAMIC_DOWNCAST(CVOKBinary, fetched);
    ASSERT_NE(data, nullptr);
    const std::string bytes(reinterpret_cast<const char*>(data->GetData()), static_cast<size_t>(data->GetSize()));
    // Just the beginning is compared, so a line end left over at the close of a text part does not
    // matter.
    EXPECT_EQ(bytes.substr(0, std::char_traits<char>::length(kFiles[i].bytes)), kFiles[i].bytes) << i;
  }
  // Read once: a second fill reads nothing more.
  CZAVOKMapiMessageAttachmentsGet get;
  ASSERT_TRUE(get.Run(&message, FALSE));
  // A second fill that appended would give 4.
  EXPECT_EQ(attachments.GetSubBlockCount(), 2);
  // An attachment number the message lacks is not found.
  CZIBVOKMapiAttachment* missing =
      DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, attachments.CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(missing, nullptr);
  // The entry is made inside the message's own list, so it has a message to be opened from. The
  // number 40 lies far beyond the four attachments of the mail.
  missing->GetAttachNum().SetValue(40);
  CZAVOKMapiAttachmentOpen open;
  EXPECT_FALSE(open.Execute(missing));
  EXPECT_TRUE(open.GetResultNotFound());
}

}  // namespace
