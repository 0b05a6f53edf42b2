// Messages, attachments, mail users and bodies as blocks: their items and
// aliases filled from a table row, the names they compute, what saving a
// message writes, and mail text read literally.
#include "mapi/messages/mapi_message_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/xml/block_xml.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/values.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/errors/error_record.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/classes.h"
#include "mapi/messages/email_addresses.h"
#include "mapi/messages/mapi_mail_user.h"
#include "testsupport/fake_class_registry.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/block/block_values.h"

namespace {

// Columns of a table row; the texts live as long as the row.
class TestRow {
 public:
  // Stores the text but leaves the column's pointer null, because a growing m_texts may move its
  // strings; Columns() sets the pointers later. The tag must have type PT_UNICODE, otherwise the
  // text is never used up and later columns would receive the wrong one.
  void Text(ULONG tag, const char16_t* text) {
    m_texts.emplace_back(text);
    SPropValue column{};
    column.ulPropTag = tag;
    m_columns.push_back(column);
  }
  // The number sits in the column itself, so Columns() has nothing to add.
  void Long(ULONG tag, LONG value) {
    SPropValue column{};
    column.ulPropTag = tag;
    column.Value.l = value;
    m_columns.push_back(column);
  }
  // Like Text, keeps the bytes aside for Columns(), and needs a tag of type PT_BINARY to keep
  // columns and byte lists in step.
  void Binary(ULONG tag, std::vector<BYTE> bytes) {
    m_bytes.push_back(std::move(bytes));
    SPropValue column{};
    column.ulPropTag = tag;
    m_columns.push_back(column);
  }
  // Keeps the property ID and swaps the type for PT_ERROR, the way a MAPI table marks a column it
  // could not supply: PR_MESSAGE_DELIVERY_TIME, 0x0E060040, becomes 0x0E06000A.
  void Error(ULONG tag) {
    SPropValue column{};
    column.ulPropTag = PROP_TAG(PT_ERROR, PROP_ID(tag));
    column.Value.err = static_cast<SCODE>(0x8004010Fu);
    m_columns.push_back(column);
  }
  // The columns with their pointers set (the owning vectors no longer grow).
  std::vector<SPropValue>& Columns() {
    // The two counters pair the n-th text column with the n-th stored text, and likewise for
    // bytes. They start at zero on each call, so calling again gives the same result; adding a
    // column afterwards may leave the earlier pointers dangling.
    size_t text = 0;
    size_t bytes = 0;
    for (SPropValue& column : m_columns) {
      if (PROP_TYPE(column.ulPropTag) == PT_UNICODE) column.Value.lpszW = m_texts[text++].data();
      if (PROP_TYPE(column.ulPropTag) == PT_BINARY) {
        column.Value.bin.cb = static_cast<ULONG>(m_bytes[bytes].size());
        column.Value.bin.lpb = m_bytes[bytes++].data();
      }
    }
    return m_columns;
  }

 private:
  // These two own the memory that the columns point to, so the row must outlive the use of its
  // columns.
  std::vector<std::u16string> m_texts;
  std::vector<std::vector<BYTE>> m_bytes;
  std::vector<SPropValue> m_columns;
};

// Returns "(empty)" for a holder without an object, which keeps that case apart from a string
// object of length zero. Strings are read directly; other kinds are turned into text by
// SaveToText.
std::u16string TextOf(const CVOKPtrAutoDeleteObject& holder) {
  CVOKString text;
  if (holder.GetPtr() == nullptr) return u"(empty)";
  if (const auto* string = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr())) return std::u16string(string->GetString());
  holder.GetPtr()->SaveToText(text);
  return std::u16string(text.GetString());
}

// A refused name gives "(failed)", while a name answered without an object gives "(empty)" from
// TextOf, so a mismatch shows which of the two happened.
std::u16string Computed(CVOKInfoBlock& block, const char16_t* name) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder)) return u"(failed)";
  return TextOf(holder);
}

// Writes the block with an error list of its own, so the block's own list is not passed to the
// writer. EXPECT lets the text written so far be returned even if writing fails.
std::u16string SavedText(CVOKInfoBlock& block) {
  CVOKErrors errors;
  CString text;
  EXPECT_TRUE(VOKWriteBlockText(errors, &block, text));
  return std::u16string(text.GetString());
}

class MapiMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { InitMapiLibrary(); }
  // Built before SetUp runs, since it is a member of the fixture.
  CFakeClassRegistry m_registry{{CZIBVOKMapiMessage::kClassID, RUNTIME_CLASS(CZIBVOKMapiMessage)}};
};

TEST_F(MapiMessageTest, AMessageRowFillsItsMirroredItemsAndAnswersThemByName) {
  CZIBVOKMapiMessage message;
  TestRow row;
  row.Text(PR_SUBJECT_W, u"Quarterly figures");
  row.Text(PR_MESSAGE_CLASS_W, u"IPM.Note");
  row.Binary(PR_ENTRYID, {0, 0, 0, 0, 7, 9});
  row.Long(PR_MESSAGE_SIZE, 4096);
  row.Long(PR_INTERNET_CPID, 65001);
  row.Error(PR_MESSAGE_DELIVERY_TIME);
  std::vector<SPropValue>& columns = row.Columns();
  ASSERT_TRUE(message.FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));

  // A "MAPI=" name carries a property tag in hexadecimal, with or without "0x" and leading zeros:
  // 37001F is PR_SUBJECT_W, 0x0037001F. The same subject answers three names, so a change to the
  // aliases shows up here.
  const struct {
    const char16_t* name;
    const char16_t* value;
  } kValues[] = {
      {u"Subject", u"Quarterly figures"},     {u"DisplayName", u"Quarterly figures"},
      {u"MAPI=37001F", u"Quarterly figures"}, {u"MessageClass", u"IPM.Note"},
      {u"MAPI=0x001A001F", u"IPM.Note"},      {u"CodePage", u"65001"},
  };
  for (const auto& entry : kValues)
    EXPECT_EQ(Computed(message, entry.name), entry.value) << static_cast<int>(&entry - kValues);
  EXPECT_EQ(message.GetEntryID().GetSize(), 6);
  // Compares addresses: the key is the entry ID object itself, not a copy of it.
  EXPECT_EQ(message.GetUniqueKey(), &message.GetEntryID());

  CVOKPtrAutoDeleteObject size;
  // The lower-case name shows that case does not matter in the lookup. The value comes back as an
  // mSIZE, although the row carried it as a long.
  ASSERT_TRUE(message.GetComputedValue(CString(u"size"), size));
  const auto* bytes = DYNAMIC_DOWNCAST(mSIZE, size.GetPtr());
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes->GetValue(), 4096u);
  // The error column left no record: the received time stays empty.
  EXPECT_EQ(message.GetPropCache().FindByTag(PR_MESSAGE_DELIVERY_TIME, FALSE), nullptr);
  EXPECT_TRUE(message.GetReceived().IsEmpty());
}

TEST_F(MapiMessageTest, AMessageWithoutASizeAnswersEmptyAndAWrongKindFails) {
  CZIBVOKMapiMessage message;
  TestRow row;
  row.Text(PR_SUBJECT_W, u"No size");
  std::vector<SPropValue>& columns = row.Columns();
  ASSERT_TRUE(message.FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));
  {
    // The scope ends before the second half, which needs no suppression because its row supplies a
    // value for the size.
    CVOKReadSuppressScope guard(&message);  // nothing to read it from
    CVOKPtrAutoDeleteObject size;
    ASSERT_TRUE(message.GetComputedValue(CString(u"Size"), size));
    // A missing size is no failure: the call succeeds and leaves the holder without an object.
    EXPECT_EQ(size.GetPtr(), nullptr);
  }
  TestRow text;
  // Same property ID as PR_MESSAGE_SIZE but with a text type. The row is accepted, and the
  // mismatch surfaces only when the size is asked for, as a failure with code 16000128.
  text.Text(PROP_TAG(PT_UNICODE, 0x0E08), u"big");
  std::vector<SPropValue>& wrong = text.Columns();
  ASSERT_TRUE(message.FillFromRow(wrong.data(), static_cast<ULONG>(wrong.size())));
  CVOKPtrAutoDeleteObject size;
  EXPECT_FALSE(message.GetComputedValue(CString(u"Size"), size));
  EXPECT_TRUE(message.HasErrorCode(16000128));
}

// The subject contains expressions in the <%...%> form that the expanding lookup would normally
// replace. Text that came in through a row must pass through it unchanged, whichever name is used
// to ask, since senders choose that text.
TEST_F(MapiMessageTest, MailTextFromOutsideIsReadLiterally) {
  CZIBVOKMapiMessage message;
  TestRow row;
  row.Text(PR_SUBJECT_W, u"<%Random8%> and <%Resource=15000286%>");
  std::vector<SPropValue>& columns = row.Columns();
  ASSERT_TRUE(message.FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));
  for (const char16_t* name : {u"Subject", u"DisplayName", u"MAPI=37001F"}) {
    CVOKPtrAutoDeleteObject holder;
    ASSERT_TRUE(VOKGetDataItemValueExpanded(message, CString(name), holder))
        << std::u16string(name).size() << " " << (message.GetErrorCount() > 0 ? message.GetError(0)->GetCode() : 0);
    EXPECT_EQ(TextOf(holder), u"<%Random8%> and <%Resource=15000286%>");
  }

  CZIBVOKMapiMailUser& sender = message.GetSender();
  TestRow user;
  user.Text(PR_DISPLAY_NAME_W, u"<%Application.AppWideObjects%>");
  user.Text(0x3003001F, u"<%Random8%>@example.org");
  std::vector<SPropValue>& userColumns = user.Columns();
  // Filling the row is enough here: the address names answer without a separate call to
  // FillAddressesFromProperties.
  ASSERT_TRUE(sender.FillFromRow(userColumns.data(), static_cast<ULONG>(userColumns.size())));
  for (const char16_t* name : {u"DisplayName", u"EmailAddressSMTP", u"EmailAddressDefault"}) {
    CVOKPtrAutoDeleteObject holder;
    ASSERT_TRUE(VOKGetDataItemValueExpanded(sender, CString(name), holder)) << std::u16string(name).size();
    // Looks only for the opening marker, because an address may carry a type prefix in front of
    // the text from the row.
    EXPECT_NE(TextOf(holder).find(u"<%"), std::u16string::npos);
  }
}

TEST_F(MapiMessageTest, SavingAMessageWritesItsSavedItemsOnly) {
  CZIBVOKMapiMessageSend message;
  const CVOKString subject(u"Saved subject");
  message.GetSubject().SetFrom(&subject);
  message.GetBody().GetTextUnicode() = CString(u"Body text");
  message.GetBody().GetNoRTF().SetValue(TRUE);
  const CVOKTime expiry(2030, 1, 1, 0, 0, 0);
  message.GetExpiry().SetFrom(&expiry);
  const std::u16string text = SavedText(message);
  EXPECT_NE(text.find(u"Subject"), std::u16string::npos);
  EXPECT_NE(text.find(u"Saved subject"), std::u16string::npos);
  EXPECT_NE(text.find(u"SaveCopyInSentItems"), std::u16string::npos);
  // These are set above, computed or used only at run time, and must not reach the saved text.
  // "<DisplayName>Saved" would appear if the name computed from the subject were written as an
  // item of its own.
  for (const char16_t* absent : {u"<DisplayName>Saved", u"Body text", u"NoRTF", u"TextUnicode", u"Expiry",
                                 u"DisplayWindowParent", u"PaperclipIcon"}) {
    EXPECT_EQ(text.find(absent), std::u16string::npos)
        << std::string(absent, absent + std::u16string(absent).size()) << "\n"
        << std::string(text.begin(), text.end());
  }
  // Never set in this test, so it shows the default: TRUE.
  EXPECT_TRUE(message.GetSaveCopyInSentItems().GetValue());
}

TEST_F(MapiMessageTest, ABodyHoldsNoInterfaceAndNothingOnDisk) {
  CZIBVOKMapiMessageBody body;
  EXPECT_EQ(body.GetDataItem(CString(u"Interface")), nullptr);
  EXPECT_FALSE(body.GetContentOnDisk());
  EXPECT_NE(body.GetDataItem(CString(u"NoRTF")), nullptr);
  // Comparing addresses shows that the lookup hands out the member itself, so a change made
  // through the item changes the body.
  EXPECT_EQ(body.GetDataItem(CString(u"TextRTF")), &body.GetTextRTF());
  EXPECT_EQ(body.GetDataItem(CString(u"TextUnicode")), &body.GetTextUnicode());
  // The footer item is looked up on the object from GetBrindlecove(), not on the body.
  EXPECT_NE(body.GetBrindlecove().GetDataItem(CString(u"TextUnicodeFooter")), nullptr);
  CZIBVOKMapiMessage message;
  EXPECT_EQ(message.FindSubBlock(CString(u"Body")), &message.GetBody());
  EXPECT_EQ(message.FindSubBlock(CString(u"Sender")), &message.GetSender());
}

TEST_F(MapiMessageTest, AnAttachmentIsNamedByItsLongFileNameElseItsShortOne) {
  CZIBVOKMapiMessage message;
  auto* attachment =
      DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, message.GetAttachments().CreateSubBlock(nullptr, 0, CString(), -1));
  ASSERT_NE(attachment, nullptr);
  EXPECT_EQ(message.GetAttachments().GetAttachmentAt(0), attachment);
  // An index past the end answers null, so callers must check the result.
  EXPECT_EQ(message.GetAttachments().GetAttachmentAt(1), nullptr);
  TestRow row;
  row.Long(PR_ATTACH_NUM, 2);
  row.Text(PR_ATTACH_FILENAME_W, u"A.TXT");
  // Present but empty, so the short name has to be used; the mere presence of the long name must
  // not win.
  row.Text(PR_ATTACH_LONG_FILENAME_W, u"");
  row.Long(PR_ATTACH_SIZE, 12);
  std::vector<SPropValue>& columns = row.Columns();
  ASSERT_TRUE(attachment->FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));
  // Set on the message, not on the attachment; the attachment's "CodePage" below finds it through
  // its parent. TRUE lets FindByTag add the record, as no row filled it.
  message.GetPropCache().FindByTag(PR_INTERNET_CPID, TRUE)->m_value.HoldObject(new mLONG(28591), TRUE);

  EXPECT_EQ(Computed(*attachment, u"DisplayName"), u"A.TXT");
  EXPECT_EQ(Computed(*attachment, u"CodePage"), u"28591");
  EXPECT_EQ(attachment->GetAttachNum().GetValue(), 2);
  // "Index" is an alias that reaches the same object as the attachment number.
  EXPECT_EQ(attachment->GetDataItem(CString(u"Index")), &attachment->GetAttachNum());
  EXPECT_TRUE(attachment->IsDataItemNullOrEmpty(CString(u"AttachMethod")));
  attachment->GetAttachMethod().SetValue(1);
  EXPECT_FALSE(attachment->IsDataItemNullOrEmpty(CString(u"AttachMethod")));
  const CVOKString longName(u"Annual report.txt");
  attachment->GetFilenameLong().SetFrom(&longName);
  EXPECT_EQ(Computed(*attachment, u"DisplayName"), u"Annual report.txt");

  CZIBVOKMapiAttachment alone;
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(alone.GetComputedValue(CString(u"CodePage"), holder));  // no message above it
}

// Each entry is built as type, colon, address. A type from the row wins when it is not empty, so
// X400 stays even for an address with "@". Otherwise the address decides: one with "@" becomes
// SMTP, one that starts with "/o=" in either case becomes EX, and "fax-line" fits neither, which
// leaves an empty type and gives ":fax-line".
TEST_F(MapiMessageTest, AMailUserFillsItsAddressFromItsRowProperties) {
  const struct {
    const char16_t* address;
    const char16_t* type;
    const char16_t* entry;
  } kCases[] = {
      {u"ann@example.org", nullptr, u"SMTP:ann@example.org"},
      {u"/o=Example/ou=Site/cn=Recipients/cn=ann", nullptr, u"EX:/o=Example/ou=Site/cn=Recipients/cn=ann"},
      {u"/O=EXAMPLE/cn=bob", u"", u"EX:/O=EXAMPLE/cn=bob"},
      {u"fax-line", nullptr, u":fax-line"},
      {u"ann@example.org", u"X400", u"X400:ann@example.org"},
  };
  for (const auto& entry : kCases) {
    CZIBVOKMapiMailUserRecipient user;
    TestRow row;
    row.Text(0x3003001F, entry.address);
    if (entry.type != nullptr) row.Text(0x3002001F, entry.type);
    row.Long(PR_RECIPIENT_TYPE, 2);
    std::vector<SPropValue>& columns = row.Columns();
    ASSERT_TRUE(user.FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));
    ASSERT_TRUE(user.FillAddressesFromProperties());
    ASSERT_EQ(user.GetEmailAddresses().GetCount(), 1);
    EXPECT_EQ(std::u16string(user.GetEmailAddresses().GetAt(0).GetString()), entry.entry);
    EXPECT_EQ(user.GetRecipientType().GetValue(), 2);
  }
  CZIBVOKMapiMailUser noAddress;
  TestRow row;
  row.Text(PR_DISPLAY_NAME_W, u"Ann");
  std::vector<SPropValue>& columns = row.Columns();
  ASSERT_TRUE(noAddress.FillFromRow(columns.data(), static_cast<ULONG>(columns.size())));
  // Having no address to fill in counts as success and adds no entry.
  ASSERT_TRUE(noAddress.FillAddressesFromProperties());
  EXPECT_EQ(noAddress.GetEmailAddresses().GetCount(), 0);
}

// The list is built up step by step, because the answers depend on which entries are present. With
// only a lower-case "smtp:" entry, that one is the SMTP address and the default, although X400 and
// EX come before it. Once an upper-case "SMTP:" entry is added at the end, it takes over as the
// SMTP address.
TEST_F(MapiMessageTest, AMailUserAnswersItsAddressNames) {
  CZIBVOKMapiMailUser user;
  {
    CVOKReadSuppressScope guard(&user);  // a closed user answers from what it holds
    user.GetEmailAddresses().Add(CString(u"X400:c=us;a= ;p=Example"));
    user.GetEmailAddresses().Add(CString(u"EX:/o=Example/cn=ann"));
    user.GetEmailAddresses().Add(CString(u"smtp:ann.old@example.org"));
    user.GetEmailAddresses().Add(CString(u"noType"));
    EXPECT_EQ(Computed(user, u"EmailAddressSMTP"), u"smtp:ann.old@example.org");
    EXPECT_EQ(Computed(user, u"emailaddressdefault"), u"smtp:ann.old@example.org");
    EXPECT_EQ(Computed(user, u"DisplayName"), u"ann.old@example.org");  // no entry ID, no name
    user.GetEmailAddresses().Add(CString(u"SMTP:ann@example.org"));
    EXPECT_EQ(Computed(user, u"EmailAddressSMTP"), u"SMTP:ann@example.org");

    CVOKPtrAutoDeleteObject holder;
    ASSERT_TRUE(user.GetComputedValue(CString(u"EmailAddressesNoTypes"), holder));
    const auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
    ASSERT_NE(texts, nullptr);
    // Four entries from the start and the one added just above.
    ASSERT_EQ(texts->GetCount(), 5);
    EXPECT_EQ(std::u16string(texts->GetAt(1).GetString()), u"/o=Example/cn=ann");
    // "noType" has no colon and gives an empty text instead of being dropped, so positions still
    // match those in the address list.
    EXPECT_TRUE(texts->GetAt(3).IsEmpty());

    // A name that is set goes before one derived from an address.
    user.GetDisplayName() = CString(u"Ann Example");
    EXPECT_EQ(Computed(user, u"DisplayName"), u"Ann Example");
  }

  CZIBVOKMapiMailUser exchangeOnly;
  exchangeOnly.GetEmailAddresses().Add(CString(u"X400:c=us"));
  exchangeOnly.GetEmailAddresses().Add(CString(u"ex:/o=Example/cn=bob"));
  // Without an SMTP entry the EX one is the default, even though X400 was added first; type names
  // are compared without regard to case.
  EXPECT_EQ(Computed(exchangeOnly, u"EmailAddressDefault"), u"ex:/o=Example/cn=bob");
  // No SMTP address is answered as an empty string, not as a failure.
  EXPECT_EQ(Computed(exchangeOnly, u"EmailAddressSMTP"), u"");
  CZIBVOKMapiMailUser firstOnly;
  firstOnly.GetEmailAddresses().Add(CString(u"X400:c=us"));
  // With neither SMTP nor EX the first entry is used.
  EXPECT_EQ(Computed(firstOnly, u"EmailAddressDefault"), u"X400:c=us");
  firstOnly.GetDisplayName() = CString(u"Fax");
  EXPECT_EQ(Computed(firstOnly, u"MailTo"), u"Fax");  // without an SMTP address the name
}

TEST_F(MapiMessageTest, SmtpAddressesMatchAPatternIgnoringCase) {
  CZIBVOKMapiMailUser user;
  user.GetEmailAddresses().Add(CString(u"EX:/o=Example/cn=ann"));
  user.GetEmailAddresses().Add(CString(u"smtp:ann.old@Example.org"));
  user.GetEmailAddresses().Add(CString(u"SMTP:ann@example.org"));
  const struct {
    const char16_t* pattern;
    bool matched;
  } kCases[] = {
      {u"ann@example.org", true}, {u"*@EXAMPLE.ORG", true}, {u"ann.old@*", true},
      {u"/o=Example*", false},    {u"bob@*", false},
  };
  for (const auto& entry : kCases) {
    BOOL matched = FALSE;
    const CVOKString pattern(entry.pattern);
    // No match is still a successful call; the answer is in matched, and the return value tells
    // only whether the question could be asked.
    ASSERT_TRUE(user.MatchesSMTPPattern(&pattern, matched));
    EXPECT_EQ(matched != FALSE, entry.matched) << std::u16string(entry.pattern).size();
  }
  // A null pattern is an error with its own code, not a pattern that matches nothing.
  BOOL matched = TRUE;
  EXPECT_FALSE(user.MatchesSMTPPattern(nullptr, matched));
  EXPECT_TRUE(user.HasErrorCode(16000115));
}

TEST_F(MapiMessageTest, RecipientListsHandOutRecipientsOnly) {
  CZIBVOKMapiMailUserRecipients recipients;
  // Null asks for the list's own class; a class that is not a recipient is refused below.
  CZIBVOKMapiMailUserRecipient* added = recipients.AddRecipient(nullptr);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(recipients.GetRecipientAt(0), added);
  EXPECT_EQ(recipients.AddRecipient(RUNTIME_CLASS(CZIBVOKMapiMailUser)), nullptr);
  EXPECT_EQ(recipients.GetSubBlockCount(), 1);  // the plain mail user was not kept
  EXPECT_EQ(recipients.GetRecipientAt(5), nullptr);
}

TEST_F(MapiMessageTest, AddressRecordsTellPlainAddressesByTheirClass) {
  CZIBVOKADObjectAssociatedOrEmailAddress record;
  record.m_class = CString(u"EmailAddress");
  EXPECT_TRUE(record.IsEmailAddress());
  // The image follows m_class as it stands at the call, so the same record changes from 51 to 37
  // when the class is set to "user".
  EXPECT_EQ(record.GetImageIndex(FALSE), 51);
  record.m_class = CString(u"user");
  EXPECT_FALSE(record.IsEmailAddress());
  EXPECT_EQ(record.GetImageIndex(FALSE), 37);

  CZIBVOKEmailAddress address;
  address.GetEmailAddress() = CString(u"ann@example.org");
  EXPECT_EQ(Computed(address, u"DisplayName"), u"ann@example.org");
  const std::u16string text = SavedText(address);
  EXPECT_NE(text.find(u"EmailAddress"), std::u16string::npos);
  // The display name is computed from the address, so saving it as well would store the same text
  // twice.
  EXPECT_EQ(text.find(u"DisplayName"), std::u16string::npos);
}

}  // namespace
