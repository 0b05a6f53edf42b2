// Messages of a Maildir mailbox against the message and attachment
// conditions and the exceptions that wrap them: size, importance,
// sensitivity, categories, attachment count, read state, direction,
// attachment size and extension, sender and recipients; the exceptions'
// class IDs, persisted names, items and texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/strings/array_string.h"
#include "core/values.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "mapi/folders/mapi_folder.h"
#include "config/xml/block_xml.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "mapiactions/tests/mail_message_fixture.h"

namespace {

using mail_test::Codes;
using mail_test::CopyThroughText;

// Three messages: a plain one, a busy one (high importance, private, two
// categories, read, four attachments, a long body) and a low one
// (confidential, one category in other case, three attachments).
std::string Attachment(const std::string& name, const std::string& body) {
  // The part starts with its own boundary line and ends with a line break, so parts can be joined
  // without anything between them. The closing boundary is left to MessageText. "outer" must stay
  // the same as the boundary named there.
  return "--outer\r\n"
         "Content-Type: application/octet-stream; name=\"" +
         name +
         "\"\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\n" + body + "\r\n";
}

// The extra headers are placed directly before Content-Type, so each of them has to end with a
// line break. The attachment count may be 0 to 4, as the name list below has four entries.
std::string MessageText(const std::string& headers, const std::string& body, int attachments) {
  std::string text =
      "From: Ann Lee <ann@example.org>\r\n"
      "To: Bob Stone <bob@example.org>\r\n"
      "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
      "MIME-Version: 1.0\r\n" +
      headers;
  // Without attachments the message stays a single text part, so the "no attachments" condition
  // meets a message with no multipart wrapper at all.
  if (attachments == 0) return text + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
  text +=
      "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
      body + "\r\n";
  // The order is relied on elsewhere: the attachment test lists its expected answers in this
  // order. The upper-case EXE is there to test that extensions match in any case.
  const char* names[] = {"data.csv", "tool.EXE", "notes.txt", "big.pdf"};
  for (int i = 0; i < attachments; ++i) {
    // Only the fourth attachment is large, 3000 bytes against 3 bytes for the others. A message
    // with three attachments therefore stays small, and in the size test big.pdf alone passes 1
    // KB.
    text += Attachment(names[i], i == 3 ? std::string(3000, 'x') : std::string("a,b"));
  }
  return text + "--outer--\r\n";
}

// No importance, sensitivity or category is given, so this message shows what the conditions
// answer for a mail that says nothing about them.
const std::string kPlain = MessageText("Subject: Plain\r\n", "Hello.", 0);
// The body and the fourth attachment bring about 6000 bytes, which is over the 2 KB limit of the
// size rows and far below the default limit of 1 MB.
const std::string kBusy =
    MessageText("Subject: Busy\r\nImportance: high\r\nSensitivity: Private\r\nKeywords: Finance, Legal\r\n",
                std::string(3000, 'b'), 4);
// Low importance comes from X-Priority here and not from an Importance header as in the busy
// message, so both ways of stating it are read. The category is in lower case to be compared with
// "Finance" and "FINANCE".
const std::string kLow = MessageText(
    "Subject: Low\r\nX-Priority: 5\r\nSensitivity: Company-Confidential\r\nKeywords: finance\r\n", "Low.", 3);

// Settings go in by item name, the way stored settings name them, and an exception passes its
// condition's items on. A failed ASSERT leaves only this helper: the test is marked as failed but
// its caller carries on. The failure text shows just the first three characters of the name.
void SetNumber(CVOKInfoBlock& block, const char16_t* name, DWORD value) {
  const mDWORD number(value);
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &number)) << std::string(name, name + 3);
}

void SetFlag(CVOKInfoBlock& block, const char16_t* name, BOOL value) {
  const mBOOL flag(value);
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &flag));
}

// The list is filled first and handed over as one value, so the item receives all texts in a
// single call.
void SetTexts(CVOKInfoBlock& block, const char16_t* name, std::initializer_list<const char16_t*> texts) {
  CVOKArrayString list;
  for (const char16_t* text : texts) list.Add(CString(text));
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &list));
}

// An exception made by its class ID.
std::unique_ptr<CVOKException> MakeException(DWORD classId) {
  // An ID without a registered class gives null, and so does a class that is not an exception;
  // callers check for null before use. On success the returned pointer owns the object.
  const CRuntimeClass* record = ClassRegistryGetClass(classId);
  if (record == nullptr) return nullptr;
  CObject* made = record->CreateObject();
  auto* exception = DYNAMIC_DOWNCAST(CVOKException, made);
  // When the cast fails nobody else holds the object just created, so it is deleted here. Deleting
  // null is harmless if the creation itself gave nothing.
  if (exception == nullptr) delete made;
  return std::unique_ptr<CVOKException>(exception);
}

// Each test opens messages from the fixture's mailbox and puts them to conditions, mostly through
// the exception that wraps the condition. Answers is the common check for both, so a row of a
// table needs to state only what the condition should say.
class MessageConditionsTest : public mail_test::MailMessageFixture {
 protected:
  // Evaluates the exception's condition and the exception on the object:
  // the condition's answer, and the exception must answer its negation.
  static testing::AssertionResult Answers(CVOKException& exception, CVOKObject* object, bool expected) {
    // The condition is asked directly first and then through its exception, on the same object. A
    // failed evaluation is reported apart from a wrong answer, and it ends the check before the
    // expected value is looked at.
    CVOKCondition* condition = exception.GetCondition();
    BOOL answer = FALSE;
    if (!condition->EvaluateObject(object, &answer)) {
      return testing::AssertionFailure() << "condition failed: " << Codes(*condition);
    }
    BOOL negated = FALSE;
    if (!exception.Evaluate(object, negated)) {
      return testing::AssertionFailure() << "exception failed: " << Codes(exception);
    }
    // The answers are BOOL, where any non-zero value is true, so they are compared with FALSE
    // before being matched to a bool. With true expected, the condition must give non-zero and the
    // exception FALSE.
    if ((answer != FALSE) != expected) return testing::AssertionFailure() << "condition answered " << answer;
    if ((negated != FALSE) == expected) return testing::AssertionFailure() << "exception did not negate";
    return testing::AssertionSuccess();
  }
};

TEST_F(MessageConditionsTest, MessagesAnswerTheMessageConditionsAndTheirExceptionsTheOpposite) {
  CZIBVOKMapiMessage plain;
  Open(Deliver(kPlain), plain);
  CZIBVOKMapiMessage busy;
  std::string busyName;
  // This message is written straight to the store because it needs the Maildir flag "S", which
  // marks it as seen. The two others are delivered without it and count as unread.
  ASSERT_EQ(m_store->WriteMessage(m_folder, kBusy, "S", {}, &busyName), S_OK);
  Open(busyName, busy);
  CZIBVOKMapiMessage low;
  Open(Deliver(kLow), low);

  using Setup = void (*)(CVOKInfoBlock&);
  // The last three columns are the condition's answers for the plain, the busy and the low
  // message. An empty setup tests the defaults: normal importance, no sensitivity, more than three
  // attachments, read, and more than 1 MB.
  const struct {
    const char* label;
    DWORD exceptionId;
    Setup setup;
    bool plain, busy, low;
  } kCases[] = {
      {"importance normal (default)", CZEVOKMsgImportance::kClassID, [](CVOKInfoBlock&) {}, true, false, false},
      {"importance high", CZEVOKMsgImportance::kClassID, [](CVOKInfoBlock& e) { SetNumber(e, u"Importance", 2); },
       false, true, false},
      {"importance low", CZEVOKMsgImportance::kClassID, [](CVOKInfoBlock& e) { SetNumber(e, u"Importance", 0); }, false,
       false, true},
      {"sensitivity none (default)", CZEVOKMsgSensitivity::kClassID, [](CVOKInfoBlock&) {}, true, false, false},
      {"sensitivity private", CZEVOKMsgSensitivity::kClassID, [](CVOKInfoBlock& e) { SetNumber(e, u"Sensitivity", 2); },
       false, true, false},
      {"sensitivity confidential", CZEVOKMsgSensitivity::kClassID,
       [](CVOKInfoBlock& e) { SetNumber(e, u"Sensitivity", 3); }, false, false, true},
      {"category, any case", CZEVOKMsgCategory::kClassID,
       [](CVOKInfoBlock& e) { SetTexts(e, u"WordList", {u"FINANCE"}); }, false, true, true},
      {"categories, any of them", CZEVOKMsgCategory::kClassID,
       [](CVOKInfoBlock& e) {
         // One listed word is enough by default. Only the busy message has Legal, and Travel,
         // which is on none of them, does no harm.
         SetTexts(e, u"WordList", {u"Legal", u"Travel"});
       },
       false, true, false},
      {"categories, all of them", CZEVOKMsgCategory::kClassID,
       [](CVOKInfoBlock& e) {
         // With MatchType 1 all listed words must be on the message. The busy one has both in
         // other case, while the low one has only finance and so fails.
         SetTexts(e, u"WordList", {u"legal", u"finance"});
         SetNumber(e, u"MatchType", 1);
       },
       false, true, false},
      {"no categories listed", CZEVOKMsgCategory::kClassID, [](CVOKInfoBlock&) {}, false, false, false},
      {"more than three attachments (default)", CZEVOKMsgAttsTotal::kClassID, [](CVOKInfoBlock&) {}, false, true,
       false},
      {"more than two attachments", CZEVOKMsgAttsTotal::kClassID,
       [](CVOKInfoBlock& e) { SetNumber(e, u"NumberOfAttachments", 2); }, false, true, true},
      {"no attachments", CZEVOKMsgAttsNone::kClassID, [](CVOKInfoBlock&) {}, true, false, false},
      {"read", CZEVOKMapiMessageReadOrUnread::kClassID, [](CVOKInfoBlock&) {}, false, true, false},
      {"unread", CZEVOKMapiMessageReadOrUnread::kClassID, [](CVOKInfoBlock& e) { SetNumber(e, u"Type", 1); }, true,
       false, true},
      {"more than 2 KB", CZEVOKMsgSize::kClassID,
       [](CVOKInfoBlock& e) {
         // UnitsType 0 counts in kilobytes. It has to be set, because the default unit is
         // megabytes, and 2 of those would let none of the three messages through.
         SetNumber(e, u"UnitsType", 0);
         SetNumber(e, u"MoreThan", 2);
       },
       false, true, false},
      {"less than 2 KB", CZEVOKMsgSize::kClassID,
       [](CVOKInfoBlock& e) {
         // LimitType 1 makes LessThan the limit that counts in place of MoreThan. The answers are
         // then the reverse of the row before.
         SetNumber(e, u"LimitType", 1);
         SetNumber(e, u"UnitsType", 0);
         SetNumber(e, u"LessThan", 2);
       },
       true, false, true},
      {"more than 1 MB (default)", CZEVOKMsgSize::kClassID, [](CVOKInfoBlock&) {}, false, false, false},
  };
  // Every row gets a new exception, so no setting carries over to the next. Within a row the same
  // exception judges three messages in turn, so an answer kept from the first would show up on the
  // second.
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.label);
    std::unique_ptr<CVOKException> exception = MakeException(entry.exceptionId);
    ASSERT_NE(exception, nullptr);
    entry.setup(*exception);
    EXPECT_TRUE(Answers(*exception, &plain, entry.plain)) << "plain";
    EXPECT_TRUE(Answers(*exception, &busy, entry.busy)) << "busy";
    EXPECT_TRUE(Answers(*exception, &low, entry.low)) << "low";
  }
}

TEST_F(MessageConditionsTest, WrongSettingsAndWrongObjectsFailTheConditionAndItsException) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kPlain), message);
  // Each value is one above the highest that the test before uses with success: importance goes up
  // to 2 and sensitivity up to 3. Such a value has to be an error, as a plain "no match" would
  // make the exception answer yes.
  const struct {
    DWORD exceptionId;
    const char16_t* item;
    DWORD value;
  } kOutOfRange[] = {{CZEVOKMsgImportance::kClassID, u"Importance", 3},
                     {CZEVOKMsgSensitivity::kClassID, u"Sensitivity", 4}};
  for (const auto& entry : kOutOfRange) {
    std::unique_ptr<CVOKException> exception = MakeException(entry.exceptionId);
    ASSERT_NE(exception, nullptr);
    SetNumber(*exception, entry.item, entry.value);
    BOOL answer = TRUE;
    EXPECT_FALSE(exception->Evaluate(&message, answer));
    EXPECT_TRUE(exception->HasErrorCode(16000128)) << Codes(*exception);
  }
  // A message condition given an attachment, and the reverse.
  CZIBVOKMapiAttachment attachment;
  // A wrong kind of object gives 16000115, while a wrong setting gives 16000128 as in the loop
  // above, so the two causes can be told apart.
  CZEVOKMsgImportance importance;
  BOOL answer = TRUE;
  EXPECT_FALSE(importance.Evaluate(&attachment, answer));
  EXPECT_TRUE(importance.HasErrorCode(16000115)) << Codes(importance);
  CZEVOKMapiAttachmentSize attachmentSize;
  EXPECT_FALSE(attachmentSize.Evaluate(&message, answer));
  EXPECT_TRUE(attachmentSize.HasErrorCode(16000115)) << Codes(attachmentSize);
  // A message without a folder above it cannot tell its direction.
  CZCVOKMapiMessageInOrOut direction;
  EXPECT_FALSE(direction.EvaluateObject(&message, &answer));
  EXPECT_TRUE(direction.HasErrorCode(16000115));
}

TEST_F(MessageConditionsTest, AttachmentsAnswerBySizeAndExtension) {
  CZIBVOKMapiMessage message;
  Open(Deliver(kBusy), message);
  auto* attachments =
      DYNAMIC_DOWNCAST(CZIBVOKMapiAttachments, VOKFindByLookup(&message, CVOKLookup(CString(u"Attachments")), TRUE));
  ASSERT_NE(attachments, nullptr) << Codes(message);
  // The count must hold before the loop below, which takes the attachments 0 to 3 by position and
  // compares each with its own column.
  ASSERT_EQ(attachments->GetSubBlockCount(), 4);

  using Setup = void (*)(CVOKInfoBlock&);
  const struct {
    const char* label;
    DWORD exceptionId;
    Setup setup;
    bool answers[4];  // data.csv, tool.EXE, notes.txt, big.pdf
  } kCases[] = {
      {"more than 1 KB",
       CZEVOKMapiAttachmentSize::kClassID,
       [](CVOKInfoBlock& e) {
         // At 1 KB the 3000 bytes of big.pdf are over the limit, and the three files of 3 bytes
         // are not.
         SetNumber(e, u"UnitsType", 0);
         SetNumber(e, u"MoreThan", 1);
       },
       {false, false, false, true}},
      {"less than 1 KB",
       CZEVOKMapiAttachmentSize::kClassID,
       [](CVOKInfoBlock& e) {
         SetNumber(e, u"LimitType", 1);
         SetNumber(e, u"UnitsType", 0);
         SetNumber(e, u"LessThan", 1);
       },
       {true, true, true, false}},
      {"exe in other case, star-dot csv",
       CZEVOKMapiAttachmentExtensions::kClassID,
       [](CVOKInfoBlock& e) {
         // An extension may be listed bare or with star and dot, in any case: "exe" finds tool.EXE
         // and "*.CSV" finds data.csv.
         SetTexts(e, u"Extensions", {u"exe", u"*.CSV"});
       },
       {true, true, false, false}},
      {"every file",
       CZEVOKMapiAttachmentExtensions::kClassID,
       [](CVOKInfoBlock& e) { SetTexts(e, u"Extensions", {u"*.*"}); },
       {true, true, true, true}},
      {"no extension listed",
       CZEVOKMapiAttachmentExtensions::kClassID,
       [](CVOKInfoBlock&) {},
       {false, false, false, false}},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.label);
    std::unique_ptr<CVOKException> exception = MakeException(entry.exceptionId);
    ASSERT_NE(exception, nullptr);
    entry.setup(*exception);
    for (INT i = 0; i < 4; ++i) {
      EXPECT_TRUE(Answers(*exception, attachments->GetAttachmentAt(i), entry.answers[i])) << i;
    }
    // Whether the exception is meant for the whole message changes nothing
    // in its answer.
    SetFlag(*exception, u"ApplyToEntireMessage", FALSE);
    EXPECT_TRUE(Answers(*exception, attachments->GetAttachmentAt(3), entry.answers[3]));
  }

  // An attachment without extension: only "*.*" lets it in.
  CZIBVOKMapiAttachment bare;
  const CVOKString readme(u"README");
  // This attachment belongs to no message. Its long file name is all that the extension condition
  // has to go by.
  ASSERT_TRUE(bare.GetFilenameLong().SetFrom(&readme));
  CZEVOKMapiAttachmentExtensions extensions;
  SetTexts(extensions, u"Extensions", {u"*."});
  EXPECT_TRUE(Answers(extensions, &bare, false));
  // "exe" does not fit a name without an extension, so the match here comes from "*.*" alone.
  SetTexts(extensions, u"Extensions", {u"exe", u"*.*"});
  EXPECT_TRUE(Answers(extensions, &bare, true));
}

TEST_F(MessageConditionsTest, TheDirectionComesFromTheFolderTheFlagsOrTheMailboxAddresses) {
  const std::string name = Deliver(kPlain);
  CZIBVOKExchangeMailbox mailbox;
  auto* addresses = DYNAMIC_DOWNCAST(CVOKArrayString, mailbox.GetDataItem(u"EmailAddresses"));
  ASSERT_NE(addresses, nullptr);
  addresses->Add(CString(u"smtp:ANN@Example.org"));
  CVOKInfoBlock archive;

  // Type 2 settles the direction as outgoing and type 1 as incoming, as long as InboxIncoming is
  // set. Without that flag, and for type 6, the sender is compared with the addresses of the
  // mailbox found as MailObjectSource. A source that is no mailbox has no such addresses, and its
  // message is expected to be incoming.
  const struct {
    const char* label;
    DWORD folderType;
    BOOL inboxIncoming;
    CVOKInfoBlock* source;
    bool outgoing;
  } kCases[] = {
      {"Sent Items", 2, TRUE, nullptr, true},
      {"Inbox", 1, TRUE, nullptr, false},
      {"Inbox, looked at closer: the sender is the mailbox", 1, FALSE, &mailbox, true},
      {"another folder of the mailbox", 6, TRUE, &mailbox, true},
      {"another folder of an archive file", 6, TRUE, &archive, false},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.label);
    CZIBVOKMapiFolder folder;
    folder.GetFolderType().SetValue(entry.folderType);
    // Rows with a null source are decided by the folder type alone and must succeed without a
    // MailObjectSource.
    if (entry.source != nullptr) folder.AddSubBlock(entry.source, 0, CString(u"MailObjectSource"));
    CZIBVOKMapiMessage message;
    Open(name, message);
    message.SetParentLink(&folder);
    // Type 0 asks for incoming and type 1 for outgoing, so exactly one of them matches. For the
    // plain Inbox row outgoing is false: type 0 gives false == false, a match, and type 1 gives
    // false == true, no match.
    for (const DWORD type : {0u, 1u}) {
      CZEVOKMsgInOrOut exception;
      SetNumber(exception, u"Type", type);
      SetFlag(exception, u"InboxIncoming", entry.inboxIncoming);
      EXPECT_TRUE(Answers(exception, &message, entry.outgoing == (type == 1))) << type;
    }
    // Working out the direction may not alter the folder it looks at.
    EXPECT_EQ(folder.GetFolderType().GetValue(), entry.folderType);
    // The links are undone by hand because folder and message are locals of this round, while the
    // source block lives on and the mailbox is used by more than one row.
    message.SetParentLink(nullptr);
    if (entry.source != nullptr) folder.RemoveSubBlock(entry.source);
  }

  // A mailbox's message from someone else is incoming; a folder that does
  // not know what it was opened for cannot tell.
  addresses->Clear();
  // Ann's address is gone and Bob's is in its place, so the sender is now someone else and the
  // same mail becomes incoming.
  addresses->Add(CString(u"SMTP:bob@example.org"));
  CZIBVOKMapiFolder folder;
  folder.GetFolderType().SetValue(6);
  CZIBVOKMapiMessage message;
  Open(name, message);
  message.SetParentLink(&folder);
  CZEVOKMsgInOrOut incoming;
  // Answers returns a failure here because the condition cannot be evaluated, so the expected
  // value passed in plays no part. The error code checked next makes sure that this is the reason.
  EXPECT_FALSE(Answers(incoming, &message, false));
  EXPECT_TRUE(incoming.GetCondition()->HasErrorCode(16000115));
  folder.AddSubBlock(&mailbox, 0, CString(u"MailObjectSource"));
  // The same exception is asked again once the source is linked; the error left from the first try
  // must not stand in the way.
  EXPECT_TRUE(Answers(incoming, &message, true));
  message.SetParentLink(nullptr);
  folder.RemoveSubBlock(&mailbox);
}

TEST_F(MessageConditionsTest, ExceptionsAreMadeByClassIdAndNameAndCarryTheirConditionsItems) {
  // The numbers and names identify stored settings, so changing one would make saved conditions
  // unreadable. The item column names a setting of the condition that must be the very same object
  // when asked for through the exception, not a copy; this is what lets the tests configure a
  // condition through its exception. The last row has no names to check.
  const struct {
    DWORD exceptionId;
    const char16_t* exceptionName;
    DWORD conditionId;
    const char16_t* conditionName;
    const char16_t* item;
  } kFamily[] = {
      {14000033, u"ExceptionMailMessageSize", 14000015, u"ConditionMailMessageSize", u"MoreThan"},
      {14000036, u"ExceptionMailMessageIncomingOrOutgoing", 14000018, u"ConditionMailMessageIncomingOrOutgoing",
       u"InboxIncoming"},
      {14000034, u"ExceptionMailMessageAttachmentsTotal", 14000016, u"ConditionMailMessageAttachmentsTotal",
       u"NumberOfAttachments"},
      {14000030, u"ExceptionMailMessageImportance", 14000012, u"ConditionMailMessageImportance", u"Importance"},
      {14000031, u"ExceptionMailMessageSensitivity", 14000013, u"ConditionMailMessageSensitivity", u"Sensitivity"},
      {14000032, u"ExceptionMailMessageCategory", 14000014, u"ConditionMailMessageCategory", u"WordList"},
      {14000037, u"ExceptionMailMessageSender", 14000019, u"ConditionMailMessageSender", u"Enabled"},
      {14000038, u"ExceptionMailMessageRecipients", 14000020, u"ConditionMailMessageRecipients", u"IncludeBCC"},
      {14000143, u"ExceptionMailMessageReadOrUnread", 14000144, u"ConditionMailMessageReadOrUnread", u"Type"},
      {14000041, u"ExceptionMailAttachmentSize", 14000040, u"ConditionMailAttachmentSize", u"LessThan"},
      {14000045, u"ExceptionMailAttachmentExtension", 14000044, u"ConditionMailAttachmentExtension", u"Extensions"},
      {14000086, nullptr, 14000085, nullptr, u"Enabled"},
  };
  for (const auto& entry : kFamily) {
    SCOPED_TRACE(entry.exceptionId);
    if (entry.exceptionName != nullptr) {
      // Looking up by name and by number must lead to the same class record, whichever of the two
      // the caller starts from.
      EXPECT_EQ(ClassRegistryFindClass(CString(entry.exceptionName)), ClassRegistryGetClass(entry.exceptionId));
      EXPECT_EQ(ClassRegistryFindClass(CString(entry.conditionName)), ClassRegistryGetClass(entry.conditionId));
    }
    std::unique_ptr<CVOKException> exception = MakeException(entry.exceptionId);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClassID(), entry.exceptionId);
    CVOKCondition* condition = exception->GetCondition();
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetClassID(), entry.conditionId);
    EXPECT_EQ(condition->GetRuntimeClass(), ClassRegistryGetClass(entry.conditionId));
    // The condition is also a sub-block of its exception under a fixed name, and both ways must
    // reach the same object.
    EXPECT_EQ(exception->FindSubBlock(u"ExceptionCondition"), condition);
    CVOKString key;
    // The exception's key is saved as the decimal class ID of its condition, for example
    // "14000015" for the message size. The digits are plain ASCII, so they can be widened
    // character by character for the comparison.
    ASSERT_TRUE(exception->GetDataItem(u"UniqueKey")->SaveToText(key));
    const std::string id = std::to_string(entry.conditionId);
    EXPECT_EQ(std::u16string(key.GetString()), std::u16string(id.begin(), id.end()));
    // The condition's items are the exception's.
    EXPECT_EQ(exception->GetDataItem(CString(entry.item)), condition->GetDataItem(CString(entry.item)));
  }
  // The attachment count starts at 3; the attachment exceptions are meant
  // for the whole message.
  std::unique_ptr<CVOKException> total = MakeException(14000034);
  // This default is why, in the test of the message conditions, four attachments match with no
  // setting made and three do not.
  EXPECT_EQ(DYNAMIC_DOWNCAST(mDWORD, total->GetDataItem(u"NumberOfAttachments"))->GetValue(), 3u);
  for (const DWORD id : {14000041u, 14000045u}) {
    std::unique_ptr<CVOKException> part = MakeException(id);
    const auto* entire = DYNAMIC_DOWNCAST(mBOOL, part->GetDataItem(u"ApplyToEntireMessage"));
    ASSERT_NE(entire, nullptr) << id;
    EXPECT_TRUE(entire->GetValue());
    // The item belongs to the exception only. The condition judges a single attachment and knows
    // nothing about the message as a whole.
    EXPECT_EQ(part->GetCondition()->GetDataItem(u"ApplyToEntireMessage"), nullptr);
  }
}

TEST_F(MessageConditionsTest, ExceptionsAndConditionsDescribeThemselvesByTheirSettings) {
  using Setup = void (*)(CVOKInfoBlock&);
  // The numbers are text resource IDs: title and summary of the exception, then title and summary
  // of the condition. A summary of 0 stands for a setting out of range, for which there is no
  // text. Singular and plural have separate texts, so the tables hold rows with one entry and with
  // two.
  const struct {
    const char* label;
    DWORD exceptionId;
    Setup setup;
    DWORD exceptionTitle, exceptionSummary, conditionTitle, conditionSummary;
  } kCases[] = {
      {"importance high", 14000030, [](CVOKInfoBlock& e) { SetNumber(e, u"Importance", 2); }, 15000067, 15000070,
       15000014, 15000020},
      {"importance out of range", 14000030, [](CVOKInfoBlock& e) { SetNumber(e, u"Importance", 7); }, 15000067, 0,
       15000014, 0},
      {"sensitivity confidential", 14000031, [](CVOKInfoBlock& e) { SetNumber(e, u"Sensitivity", 3); }, 15000071,
       15000075, 15000021, 15000029},
      {"one category, all of them", 14000032,
       [](CVOKInfoBlock& e) {
         // A single word gets the singular text even though all words are asked for, so the number
         // of words matters for the summary as well as MatchType.
         SetTexts(e, u"WordList", {u"Finance"});
         SetNumber(e, u"MatchType", 1);
       },
       15000076, 15000101, 15000030, 15000100},
      {"two categories, all of them", 14000032,
       [](CVOKInfoBlock& e) {
         SetTexts(e, u"WordList", {u"Finance", u"Legal"});
         SetNumber(e, u"MatchType", 1);
       },
       15000076, 15000099, 15000030, 15000098},
      {"two categories, any", 14000032,
       [](CVOKInfoBlock& e) {
         // The same two words without MatchType give other summaries than the row before, while
         // both titles stay the same.
         SetTexts(e, u"WordList", {u"Finance", u"Legal"});
       },
       15000076, 15000077, 15000030, 15000031},
      {"less than, megabytes", 14000033, [](CVOKInfoBlock& e) { SetNumber(e, u"LimitType", 1); }, 15000056, 15000060,
       15000003, 15000007},
      {"more than, kilobytes", 14000033, [](CVOKInfoBlock& e) { SetNumber(e, u"UnitsType", 0); }, 15000056, 15000057,
       15000003, 15000004},
      {"outgoing", 14000036, [](CVOKInfoBlock& e) { SetNumber(e, u"Type", 1); }, 15000062, 15000064, 15000009,
       15000011},
      {"attachments", 14000034, [](CVOKInfoBlock&) {}, 15000065, 15000066, 15000012, 15000013},
      {"sender", 14000037, [](CVOKInfoBlock&) {}, 15000079, 15000080, 15000033, 15000034},
      {"recipients", 14000038, [](CVOKInfoBlock&) {}, 15000081, 15000082, 15000035, 15000036},
      {"unread", 14000143, [](CVOKInfoBlock& e) { SetNumber(e, u"Type", 1); }, 15000547, 15000549, 15000544, 15000546},
      {"attachment more than, megabytes", 14000041, [](CVOKInfoBlock&) {}, 15000142, 15000529, 15000136, 15000138},
      {"attachment less than, kilobytes, this attachment", 14000041,
       [](CVOKInfoBlock& e) {
         SetNumber(e, u"LimitType", 1);
         SetNumber(e, u"UnitsType", 0);
         // The exception has different summaries for the whole message and for this attachment
         // only. The condition has no such item, so its own summary depends on limit and unit
         // alone.
         SetFlag(e, u"ApplyToEntireMessage", FALSE);
       },
       15000142, 15000144, 15000136, 15000139},
      {"one extension", 14000045, [](CVOKInfoBlock& e) { SetTexts(e, u"Extensions", {u"exe"}); }, 15000168, 15000535,
       15000158, 15000161},
      {"two extensions, this attachment", 14000045,
       [](CVOKInfoBlock& e) {
         SetTexts(e, u"Extensions", {u"exe", u"com"});
         SetFlag(e, u"ApplyToEntireMessage", FALSE);
       },
       15000168, 15000169, 15000158, 15000159},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.label);
    std::unique_ptr<CVOKException> exception = MakeException(entry.exceptionId);
    ASSERT_NE(exception, nullptr);
    CVOKCondition* condition = exception->GetCondition();
    // Before it is configured the summary is the title.
    EXPECT_EQ(exception->GetTextResourceID(18), entry.exceptionTitle);
    EXPECT_EQ(condition->GetTextResourceID(18), entry.conditionTitle);
    // The settings are made first and Configured afterwards, on both objects, because both are
    // asked for their summaries below.
    entry.setup(*exception);
    SetFlag(*exception, u"Configured", TRUE);
    SetFlag(*condition, u"Configured", TRUE);
    // Text 1 is the title and does not change with the settings. Texts 17 and 18 both give the
    // summary as long as the exception is in no section.
    EXPECT_EQ(exception->GetTextResourceID(1), entry.exceptionTitle);
    EXPECT_EQ(exception->GetTextResourceID(18), entry.exceptionSummary);
    EXPECT_EQ(exception->GetTextResourceID(17), entry.exceptionSummary);
    EXPECT_EQ(condition->GetTextResourceID(1), entry.conditionTitle);
    EXPECT_EQ(condition->GetTextResourceID(18), entry.conditionSummary);
    // In a section the exception base's text.
    const mINT section(2);
    // This comes last in the round because the section index stays set. From then on text 17 is
    // the same for all rows, whatever the exception is about.
    exception->SetDataItemValue(CString(u"SectionIndex"), &section);
    EXPECT_EQ(exception->GetTextResourceID(17), 15000543u);
  }
}

// Senders and recipients by address, by pattern and by directory object.
const char kTeam[] =
    "From: \"Ann <%Random8%> Lee\" <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>, carol@example.org\r\n"
    "Cc: Dan Marsh <dan@example.org>\r\n"
    "Bcc: eve@other.test\r\n"
    "Subject: Team\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain\r\n\r\nHello.\r\n";
// The only recipient is a blind one, and the sender is outside example.org. In most rows this
// message therefore has to answer differently from the team message.
const char kBlindOnly[] =
    "From: zed@other.test\r\n"
    "Bcc: bob@example.org\r\n"
    "Subject: Blind\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain\r\n\r\nHello.\r\n";
// There is no recipient of any kind, which separates "nobody to match" from "somebody who does not
// match".
const char kNobody[] =
    "From: ann@example.org\r\n"
    "Subject: Nobody\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain\r\n\r\nHello.\r\n";
// The quoted part before the @ and the display name both look like placeholders, so any expansion
// on the way would change them and break the match.
const char kOddSender[] =
    "From: \"<%Resource=15000286%>\" <\"<%Random8%>\"@example.org>\r\n"
    "To: bob@example.org\r\n"
    "Subject: Odd\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain\r\n\r\nHello.\r\n";

// The same name has to appear in the "dn:" entries and on the object made by KnowBob, since that
// is how the entry finds its addresses.
constexpr char16_t kBobDn[] = u"CN=Bob Stone,CN=Users,DC=example,DC=org";

// The list of the condition: plain addresses, and "dn:" entries for
// directory users.
void SetEntries(CZCVOKTypeMailUsers& condition, std::initializer_list<const char16_t*> entries) {
  // The old entries are removed first, so one condition can be given a new list again and again,
  // as the test with the odd sender does.
  CZIBVOKADObjectsAssociatedOrEmailAddresses& list = condition.GetAddressList();
  list.RemoveAllSubBlocks();
  for (const char16_t* entry : entries) {
    CZIBVOKADObjectAssociatedOrEmailAddress record;
    const std::u16string text(entry);
    // Searching backwards from position 0 can find the text only at the very start, so this is a
    // test for the prefix. The three characters are then cut off: "dn:CN=Bob Stone,..." becomes
    // "CN=Bob Stone,...".
    if (text.rfind(u"dn:", 0) == 0) {
      record.m_class = CString(u"user");
      record.m_dn = CString(text.substr(3).c_str());
    } else {
      record.m_class = CString(u"emailAddress");
      // A plain address goes into the same field as a directory name; the class alone tells the
      // two kinds apart.
      record.m_dn = CString(entry);
    }
    // The record is a local of this round, so the list has to hold a copy of it.
    ASSERT_TRUE(list.GetRecords().AddCopy(&record));
  }
}

// The directory user as the condition has read it before: its addresses.
void KnowBob(CZCVOKTypeMailUsers& condition) {
  // The object is planted in the condition's temporary area, where directory objects already read
  // are kept, so a "dn:" entry can be resolved with no directory at hand. The name of the area
  // must be the one the condition looks under.
  CVOKInfoBlock* area = condition.GetTempSubBlock(CVOKString(u"TempADObjects"));
  ASSERT_NE(area, nullptr);
  auto* bob = DYNAMIC_DOWNCAST(CZIBVOKADObject, area->CreateSubBlock(RUNTIME_CLASS(CZIBVOKADObject), 0, CString(), -1));
  ASSERT_NE(bob, nullptr);
  bob->SetDN(CString(kBobDn));
  auto* addresses = DYNAMIC_DOWNCAST(CVOKArrayString, bob->GetDataItem(u"EmailAddresses"));
  ASSERT_NE(addresses, nullptr);
  addresses->Add(CString(u"X400:c=US;a= ;p=Example;o=Users;s=Stone;g=Bob;"));
  addresses->Add(CString(u"smtp:BOB@example.org"));
}

TEST_F(MessageConditionsTest, SendersMatchByAddressPatternOrDirectoryUser) {
  CZIBVOKMapiMessage team;
  Open(Deliver(kTeam), team);
  CZIBVOKMapiMessage blind;
  Open(Deliver(kBlindOnly), blind);
  // One fitting entry is enough, and "*" stands for any run of characters. Bob is a recipient of
  // both messages but sent neither, so his address and his directory entry must both answer no.
  const struct {
    std::initializer_list<const char16_t*> entries;
    bool team, blind;
  } kCases[] = {
      {{u"ann@example.org"}, true, false},
      {{u"ANN@EXAMPLE.ORG"}, true, false},
      {{u"*@example.org"}, true, false},
      {{u"*@other.test"}, false, true},
      {{u"bob@example.org", u"an*@*"}, true, false},
      {{u"bob@example.org"}, false, false},
      {{u"dn:CN=Bob Stone,CN=Users,DC=example,DC=org"}, false, false},
  };
  for (const auto& entry : kCases) {
    // The rows have no labels, so the trace shows the position of the row in the table, counted
    // from 0.
    SCOPED_TRACE(static_cast<int>(&entry - kCases));
    CZEVOKMsgSender exception;
    // The exception hands out its condition as the base class. The cast is needed to reach the
    // address list and holds because a sender exception always wraps this condition.
    auto& condition = static_cast<CZCVOKMapiMessageSender&>(*exception.GetCondition());
    SetEntries(condition, entry.entries);
    KnowBob(condition);
    EXPECT_TRUE(Answers(exception, &team, entry.team));
    EXPECT_TRUE(Answers(exception, &blind, entry.blind));
  }
  // The sender's name is mail text: read and matched as it stands.
  EXPECT_EQ(mail_test::Named(team.GetSender(), u"DisplayName"), u"Ann <%Random8%> Lee");
  // Without entries the sender cannot be matched.
  CZCVOKMapiMessageSender empty;
  BOOL answer = TRUE;
  EXPECT_FALSE(empty.EvaluateObject(&team, &answer));
  EXPECT_TRUE(empty.HasErrorCode(16000115));
}

TEST_F(MessageConditionsTest, ASenderWhoseNameAndAddressHoldPlaceholdersIsMatchedLiterally) {
  CZIBVOKMapiMessage odd;
  Open(Deliver(kOddSender), odd);
  CZCVOKMapiMessageSender condition;
  SetEntries(condition, {u"\"<%Random8%>\"@example.org"});
  BOOL answer = FALSE;
  ASSERT_TRUE(condition.EvaluateObject(&odd, &answer)) << Codes(condition);
  EXPECT_TRUE(answer);
  // The address is kept with the prefix "SMTP:", although the entry that has just matched it was
  // written without one.
  ASSERT_EQ(odd.GetSender().GetEmailAddresses().GetCount(), 1);
  EXPECT_EQ(std::u16string(odd.GetSender().GetEmailAddresses().GetAt(0).GetString()),
            u"SMTP:\"<%Random8%>\"@example.org");
  EXPECT_EQ(mail_test::Named(odd.GetSender(), u"DisplayName"), u"<%Resource=15000286%>");
  SetEntries(condition, {u"*@example.org"});
  ASSERT_TRUE(condition.EvaluateObject(&odd, &answer));
  EXPECT_TRUE(answer);
  // The listed pattern is taken as it stands too: expanded, its
  // placeholder would be some other text.
  SetEntries(condition, {u"*<%Random8%>*"});
  ASSERT_TRUE(condition.EvaluateObject(&odd, &answer));
  EXPECT_TRUE(answer);
  // This is the counter-check to the match before it: the domain is wrong, so the pattern must
  // fail. A placeholder that had turned into something matching everything would be noticed here.
  SetEntries(condition, {u"*<%Random8%>*@other.test"});
  ASSERT_TRUE(condition.EvaluateObject(&odd, &answer));
  EXPECT_FALSE(answer);
}

TEST_F(MessageConditionsTest, RecipientsMatchByTypeAndMatchType) {
  CZIBVOKMapiMessage team;
  Open(Deliver(kTeam), team);
  CZIBVOKMapiMessage blind;
  Open(Deliver(kBlindOnly), blind);
  CZIBVOKMapiMessage nobody;
  Open(Deliver(kNobody), nobody);
  // These flags choose which kinds of recipient are looked at. With only TO included, the team
  // message has Bob and Carol and the blind message has nobody.
  struct Included {
    BOOL to, cc, bcc;
  };
  constexpr Included kTo{TRUE, FALSE, FALSE};
  constexpr Included kToCc{TRUE, TRUE, FALSE};
  constexpr Included kToBcc{TRUE, FALSE, TRUE};
  constexpr Included kBcc{FALSE, FALSE, TRUE};
  // Match type 0 needs one recipient who is listed, 1 needs every entry to be a recipient, and 2
  // needs every recipient to be listed. With type 2, BCC included and "*@example.org", Eve at
  // other.test spoils the team message, while the blind message has only Bob and matches. Having
  // no recipient of the included kinds is never a match, even for type 2. An unknown type answers
  // no without failing.
  const struct {
    const char* label;
    DWORD matchType;
    Included included;
    std::initializer_list<const char16_t*> entries;
    bool team, blind;
  } kCases[] = {
      {"any: a TO recipient", 0, kTo, {u"zed@other.test", u"carol@example.org"}, true, false},
      {"any: a CC recipient, CC left out", 0, kTo, {u"dan@example.org"}, false, false},
      {"any: a CC recipient", 0, kToCc, {u"dan@example.org"}, true, false},
      {"any: a BCC recipient, BCC left out", 0, kTo, {u"eve@other.test", u"bob@other.test"}, false, false},
      {"any: a BCC recipient", 0, kToBcc, {u"eve@other.test"}, true, false},
      {"any: BCC only", 0, kBcc, {u"bob@example.org"}, false, true},
      {"any: a directory user", 0, kTo, {u"dn:CN=Bob Stone,CN=Users,DC=example,DC=org"}, true, false},
      {"every entry: both listed are recipients", 1, kTo, {u"bob@example.org", u"carol@example.org"}, true, false},
      {"every entry: one listed is none", 1, kTo, {u"bob@example.org", u"zed@other.test"}, false, false},
      {"every recipient: all listed", 2, kTo, {u"*@example.org"}, true, false},
      {"every recipient: more listed than needed",
       2,
       kTo,
       {u"bob@example.org", u"carol@example.org", u"zed@other.test"},
       true,
       false},
      {"every recipient: one not listed", 2, kTo, {u"bob@example.org"}, false, false},
      {"every recipient: a BCC recipient not listed", 2, kToBcc, {u"*@example.org"}, false, true},
      {"every recipient: by directory user and address",
       2,
       kTo,
       {u"dn:CN=Bob Stone,CN=Users,DC=example,DC=org", u"carol@*"},
       true,
       false},
      {"an unknown match type", 3, kToCc, {u"bob@example.org"}, false, false},
  };
  for (const auto& entry : kCases) {
    SCOPED_TRACE(entry.label);
    CZEVOKMsgRecips exception;
    auto& condition = static_cast<CZCVOKMapiMessageRecips&>(*exception.GetCondition());
    // The match type and flags are set through the exception and reach the condition; only the
    // address list needs the condition itself.
    SetNumber(exception, u"MatchType", entry.matchType);
    SetFlag(exception, u"IncludeTO", entry.included.to);
    SetFlag(exception, u"IncludeCC", entry.included.cc);
    SetFlag(exception, u"IncludeBCC", entry.included.bcc);
    SetEntries(condition, entry.entries);
    // The temporary area belongs to the one condition, so each new condition has to be told about
    // Bob.
    KnowBob(condition);
    EXPECT_TRUE(Answers(exception, &team, entry.team));
    EXPECT_TRUE(Answers(exception, &blind, entry.blind));
    // A message without recipients is never matched, and does not fail.
    EXPECT_TRUE(Answers(exception, &nobody, false));
  }

  // An empty list fails once there are recipients to match.
  CZCVOKMapiMessageRecips empty;
  // Starting with TRUE shows that the call itself writes the FALSE for the message without
  // recipients. That message is asked first, as its success proves that the empty list alone is no
  // error.
  BOOL answer = TRUE;
  ASSERT_TRUE(empty.EvaluateObject(&nobody, &answer));
  EXPECT_FALSE(answer);
  EXPECT_FALSE(empty.EvaluateObject(&team, &answer));
  EXPECT_TRUE(empty.HasErrorCode(16000115));
}

TEST_F(MessageConditionsTest, ExceptionsAreSavedAndReadWithTheirConditionsSettings) {
  CZEVOKMapiAttachmentSize size;
  // The values differ from the defaults, so a setting lost on the way would show. Limit type and
  // limit belong to the condition and ApplyToEntireMessage, which starts as TRUE, to the
  // exception, so both halves are covered.
  SetNumber(size, u"LimitType", 1);
  SetNumber(size, u"LessThan", 5);
  SetFlag(size, u"ApplyToEntireMessage", FALSE);
  CZEVOKMapiAttachmentSize sizeRead;
  CopyThroughText(size, sizeRead);
  auto& condition = static_cast<CZCVOKMapiAttachmentSize&>(*sizeRead.GetCondition());
  EXPECT_EQ(condition.GetLimitType(), 1u);
  EXPECT_EQ(condition.GetLessThan(), 5u);
  EXPECT_FALSE(sizeRead.GetApplyToEntireMessage());

  // A recipients condition keeps its settings and its listed addresses
  // and directory users.
  CZCVOKMapiMessageRecips recipients;
  // The flags and the list are set on the bare condition here, which must be able to save itself
  // without an exception around it.
  SetNumber(recipients, u"MatchType", 2);
  SetFlag(recipients, u"IncludeBCC", TRUE);
  SetEntries(recipients, {u"bob@example.org", u"dn:CN=Bob Stone,CN=Users,DC=example,DC=org"});
  CZCVOKMapiMessageRecips read;
  CopyThroughText(recipients, read);
  EXPECT_EQ(read.GetMatchType(), 2u);
  EXPECT_TRUE(DYNAMIC_DOWNCAST(mBOOL, read.GetDataItem(u"IncludeBCC"))->GetValue());
  ASSERT_EQ(read.GetAddressList().GetCount(), 2);
  // The entries must come back in the order they were listed: the address first, then the
  // directory user.
  auto* first = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, read.GetAddressList().GetAt(0));
  auto* second = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, read.GetAddressList().GetAt(1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The kind of entry has to survive as well as its text, since both kinds keep that text in the
  // same field and would otherwise be mixed up.
  EXPECT_TRUE(first->IsEmailAddress());
  EXPECT_EQ(first->m_dn.GetCString(), CString(u"bob@example.org"));
  EXPECT_FALSE(second->IsEmailAddress());
  EXPECT_EQ(second->m_dn.GetCString(), CString(kBobDn));

  // So does a sender exception: the listed entries of its condition are
  // saved with the exception and read back into it.
  CZEVOKMsgSender sender;
  auto& senderCondition = static_cast<CZCVOKMapiMessageSender&>(*sender.GetCondition());
  SetEntries(senderCondition, {u"*@example.org", u"dn:CN=Bob Stone,CN=Users,DC=example,DC=org"});
  CZEVOKMsgSender senderRead;
  CopyThroughText(sender, senderRead);
  auto& readCondition = static_cast<CZCVOKMapiMessageSender&>(*senderRead.GetCondition());
  // The count covers both entries, and the check below makes sure that the wildcard pattern is
  // saved as written.
  ASSERT_EQ(readCondition.GetAddressList().GetCount(), 2);
  auto* pattern = DYNAMIC_DOWNCAST(CZIBVOKADObjectAssociatedOrEmailAddress, readCondition.GetAddressList().GetAt(0));
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->m_dn.GetCString(), CString(u"*@example.org"));
}

}  // namespace
