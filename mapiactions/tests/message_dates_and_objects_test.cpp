// Messages of a Maildir mailbox against the received, sent and modified
// conditions in the mailbox's time zone across daylight-saving changes, the
// attachment-exists and body-can-write conditions, the folder-for-messages
// exception, and the date exceptions' texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/values.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapiactions/conditions/message_words_exceptions.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/win32/clock.h"
#include "platform/win32/timezone.h"
#include "config/files/file_blocks.h"

namespace {

using mail_test::Codes;

// 2025-07-15 12:00:00 UTC, 14:00 in Berlin.
constexpr ULONGLONG kNow = 133970544000000000ull;

// An empty argument leaves its header out altogether, so Dated("", "") gives a message with
// neither a Received nor a Date line. Both arguments must be complete mail dates with their
// offset, since they go into the headers as they stand.
std::string Dated(const std::string& received, const std::string& date) {
  std::string text = "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Dated\r\n";
  // In a Received header the time follows the last semicolon, after the host names.
  if (!received.empty()) text += "Received: from mx.example.org by mail.example.org; " + received + "\r\n";
  if (!date.empty()) text += "Date: " + date + "\r\n";
  return text + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\nBody.\r\n";
}

class MessageDatesTest : public mail_test::MailMessageFixture {
 protected:
  // Delivers the text to the mailbox first and then opens the stored copy, so the conditions see a
  // message read back from the store. The caller owns the block.
  std::unique_ptr<CZIBVOKMapiMessage> Opened(const std::string& mime) {
    auto message = std::make_unique<CZIBVOKMapiMessage>();
    Open(Deliver(mime), *message);
    return message;
  }
  // The zone and the clock are members, so both are in force before SetUp runs and until after
  // TearDown. Every relative period in these tests counts back from 14:00 Berlin time on 15 July
  // 2025.
  platform::ScopedTimeZone m_zone{"Europe/Berlin"};
  platform::ScopedVirtualClock m_clock{kNow};
};

// The answer of a condition that failed with the general failure (16000115).
const std::string kGeneralFailure = "fails " + std::string("f42473/0 ");

// Evaluates the condition on the message; "fails" and the codes when it
// fails.
std::string Answer(CVOKCondition& condition, CVOKObject* object) {
  // Success and answer come back separately: the return value says whether the evaluation worked,
  // and only then does the flag count. That keeps a plain "no" distinct from a failure.
  BOOL answer = FALSE;
  if (!condition.EvaluateObject(object, &answer)) return "fails " + Codes(condition);
  return answer ? "yes" : "no";
}

TEST_F(MessageDatesTest, DatesAreTheMailboxsLocalDatesOnEitherSideOfTheClockChanges) {
  // 23:30 UTC on 27 March is 00:30 on the 28th in Berlin (winter time);
  // 22:30 UTC on 30 June is 00:30 on 1 July (summer time). Sent at 01:30
  // UTC on 30 March, the night the clocks go forward: 03:30 local.
  auto march = Opened(Dated("Thu, 27 Mar 2025 23:30:00 +0000", "Sun, 30 Mar 2025 01:30:00 +0000"));
  // Sent at 22:00 UTC, which is exactly 00:00 on 1 July in Berlin, half an hour before it was
  // received.
  auto june = Opened(Dated("Mon, 30 Jun 2025 22:30:00 +0000", "Mon, 30 Jun 2025 22:00:00 +0000"));

  CZCVOKMapiMessageReceived received;
  received.SetType(CZCVOKTypeDate::kBefore);
  // The bound is midnight at the start of the 28th. Local 00:30 lies after it, while the UTC
  // reading, 23:30 on the 27th, would lie before it and answer "yes".
  received.GetBeforeDate() = CVOKTime(2025, 3, 28, 0, 0, 0);
  EXPECT_EQ(Answer(received, march.get()), "no") << "received on the 28th, local time";
  received.SetType(CZCVOKTypeDate::kAfter);
  received.GetAfterDate() = CVOKTime(2025, 3, 27, 12, 0, 0);
  EXPECT_EQ(Answer(received, march.get()), "yes");
  received.SetType(CZCVOKTypeDate::kInRange);
  received.GetRangeStart() = CVOKTime(2025, 7, 1, 0, 0, 0);
  // Start and end are the same midnight, yet 00:30 that day is inside, so the end date covers its
  // whole day. Read in UTC the message would fall on 30 June and miss the range.
  received.GetRangeEnd() = CVOKTime(2025, 7, 1, 0, 0, 0);
  EXPECT_EQ(Answer(received, june.get()), "yes") << "received on 1 July, local time";
  EXPECT_EQ(Answer(received, march.get()), "no");
  received.SetType(CZCVOKTypeDate::kOlderThan);
  // Three months before 15 July is 15 April: 28 March is older, 1 July is not.
  received.SetPeriod(CZCVOKTypeDate::kMonths, 3);
  EXPECT_EQ(Answer(received, march.get()), "yes");
  EXPECT_EQ(Answer(received, june.get()), "no");
  // Within the last 14 days and 14 hours: 1 July 00:30 is 14 days and 13.5
  // hours before 15 July 14:00, both local.
  received.SetType(CZCVOKTypeDate::kWithinLast);
  received.SetWithin(CZCVOKTypeDate::kHours, 14 * 24 + 14);
  EXPECT_EQ(Answer(received, june.get()), "yes");
  // The message is 349.5 hours old. The 350 hours above reach back to 00:00 on 1 July and include
  // it; these 349 hours reach only to 01:00 and leave it out.
  received.SetWithin(CZCVOKTypeDate::kHours, 14 * 24 + 13);
  EXPECT_EQ(Answer(received, june.get()), "no");

  CZCVOKMapiMessageSent sent;
  sent.SetType(CZCVOKTypeDate::kInRange);
  // A one-day range again, on the day that loses the hour from 02:00 to 03:00. The message's 03:30
  // comes after the gap and still belongs to the 30th.
  sent.GetRangeStart() = CVOKTime(2025, 3, 30, 0, 0, 0);
  sent.GetRangeEnd() = CVOKTime(2025, 3, 30, 0, 0, 0);
  EXPECT_EQ(Answer(sent, march.get()), "yes");
  sent.SetType(CZCVOKTypeDate::kWithinLast);
  // Fifteen days back from now is 30 June, 14:00 local, so the message sent at 00:00 on 1 July is
  // inside and the one from March is not.
  sent.SetWithin(CZCVOKTypeDate::kDays, 15);
  EXPECT_EQ(Answer(sent, june.get()), "yes");
  EXPECT_EQ(Answer(sent, march.get()), "no");

  // The exception answers the negation.
  auto exception = std::make_unique<CZEVOKMapiMessageSent>();
  exception->GetEmbeddedCondition().SetType(CZCVOKTypeDate::kWithinLast);
  exception->GetEmbeddedCondition().SetWithin(CZCVOKTypeDate::kDays, 15);
  // Starts as TRUE so that the FALSE expected below can only come from Evaluate. The embedded
  // condition holds for this message, as the same setting did above, and the exception turns that
  // into FALSE.
  BOOL negated = TRUE;
  ASSERT_TRUE(exception->Evaluate(june.get(), negated)) << Codes(*exception);
  EXPECT_FALSE(negated);

  // A message modified now.
  CZCVOKMapiMessageModified modified;
  modified.SetType(CZCVOKTypeDate::kOlderThan);
  // Sixty years back from the fixed clock is July 1965, so any later modification time answers
  // "no".
  modified.SetPeriod(CZCVOKTypeDate::kYears, 60);
  EXPECT_EQ(Answer(modified, june.get()), "no");
  CZIBVOKMapiFolder folder;
  EXPECT_EQ(Answer(modified, &folder), kGeneralFailure) << "no message";
}

// Older-than and within-last would be opposites for a dated message, but both answer "no" when
// there is no Date header. A caller therefore can't infer one from the other.
TEST_F(MessageDatesTest, AMessageWithoutTheTimeIsNotDatedAndDoesNotFail) {
  auto undated = Opened(Dated("", ""));
  CZCVOKMapiMessageSent sent;
  sent.SetType(CZCVOKTypeDate::kOlderThan);
  EXPECT_EQ(Answer(sent, undated.get()), "no");
  sent.SetType(CZCVOKTypeDate::kWithinLast);
  EXPECT_EQ(Answer(sent, undated.get()), "no");
}

TEST_F(MessageDatesTest, DateExceptionsDescribeThemselvesAsExceptions) {
  const struct {
    DWORD exceptionId;
    const char16_t* persisted;
    DWORD conditionId;
    DWORD title;
    DWORD conditionTitle;
  } kCases[] = {
      {14000035, u"ExceptionMailMessageReceived", 14000017, 15000131, 15000126},
      {14000244, u"ExceptionMailMessageSent", 14000243, 15001419, 15001401},
      {14000160, u"ExceptionMailMessageModified", 14000159, 15000631, 15000619},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.exceptionId);
    const CRuntimeClass* record = ClassRegistryGetClass(c.exceptionId);
    ASSERT_NE(record, nullptr);
    // CreateObject hands over a new object, which the unique_ptr owns; the downcast pointer below
    // only borrows it and is valid within this pass of the loop.
    std::unique_ptr<CObject> made(record->CreateObject());
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, made.get());
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetCondition()->GetClassID(), c.conditionId);
    EXPECT_EQ(exception->GetTextResourceID(1), c.title);
    // An exception fresh from the registry has no settings, so its text 18 falls back to the same
    // resource as its title, text 1.
    EXPECT_EQ(exception->GetTextResourceID(18), c.title) << "not configured";
    // The condition is also created on its own, to show that its title differs from the
    // exception's, for example 15000126 against 15000131 for the received date.
    std::unique_ptr<CObject> condition(ClassRegistryGetClass(c.conditionId)->CreateObject());
    EXPECT_EQ(DYNAMIC_DOWNCAST(CVOKInfoBlock, condition.get())->GetTextResourceID(1), c.conditionTitle);
  }
}

class MessageObjectsTest : public mail_test::MailMessageFixture {};

TEST_F(MessageObjectsTest, AnAttachmentExistsByNameAndWithByteCheckByItsBytes) {
  CZIBVOKMapiMessage message;
  // The line break before the closing boundary belongs to the boundary, so the attachment's
  // content is exactly the three bytes "a,b".
  Open(Deliver("From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nBody.\r\n"
               "--b\r\nContent-Type: text/csv; name=\"Data.CSV\"\r\nContent-Disposition: attachment; "
               "filename=\"Data.CSV\"\r\n\r\na,b\r\n--b--\r\n"),
       message);
  // The list is filled by whoever asks first; the condition does not fill it.
  ASSERT_NE(VOKFindByLookup(&message, CVOKLookup(CString(u"Attachments")), TRUE), nullptr) << Codes(message);

  // The names match without regard to case or folder: "Z:\tmp\data.csv" finds "Data.CSV".
  // Differing bytes turn the answer to "no" only when the byte check is on.
  const struct {
    const char16_t* path;
    const char* bytes;
    BOOL byteCheck;
    const char* expected;
  } kCases[] = {
      {u"Z:\\tmp\\data.csv", "a,b", TRUE, "yes"},
      {u"Z:\\tmp\\data.csv", "a,c", TRUE, "no"},
      {u"Z:\\tmp\\data.csv", "a,c", FALSE, "yes"},
      {u"Z:\\tmp\\other.csv", "a,b", FALSE, "no"},
  };
  for (const auto& c : kCases) {
    CZIBVOKFile file;
    file.SetFullPath(CString(c.path));
    // The content comes from the bytes added to the block below; no file is created at the path,
    // which serves for its name.
    file.SetContentOnDisk(FALSE);
    for (const char* p = c.bytes; *p != '\0'; ++p) file.GetData().AddByte(static_cast<BYTE>(*p));
    CZIBVOKSourceAndDestination pair;
    // The pair is given the addresses of local blocks. The file is declared before the pair and so
    // outlives it, and the message outlives the whole loop.
    pair.SetSource(&file);
    pair.SetDestination(&message);
    CZCVOKMapiMessageAttachmentExists exists;
    exists.SetByteCheck(c.byteCheck);
    EXPECT_EQ(Answer(exists, &pair), c.expected) << std::string(c.bytes);
  }
  CZCVOKMapiMessageAttachmentExists exists;
  EXPECT_EQ(Answer(exists, &message), kGeneralFailure) << "a message alone is no pair";
}

TEST_F(MessageObjectsTest, ABodyCanBeWrittenWhereTheStoreLetsItsMessageChange) {
  const std::string name = Deliver("From: a@example.org\r\nSubject: s\r\nContent-Type: text/plain\r\n\r\nBody.\r\n");
  CZIBVOKMapiMessage writable;
  Open(name, writable);
  CZCVOKMapiMessageBodyCanWrite canWrite;
  EXPECT_EQ(Answer(canWrite, &writable.GetBody()), "yes");

  CZIBVOKMapiMessage readOnly;
  // Opens the same stored message a second time directly through the store, because the access
  // asked for decides the answer. The site names it by store, folder and unique name.
  platform::StoreMessageSite site;
  site.store = m_store;
  site.folder = m_folder;
  site.unique_name = name;
  site.folder_entry_id = platform::MakeFolderEntryId(m_store->StoreGuid(), m_folder);
  LPMESSAGE opened = nullptr;
  // Flags of 0 ask for no right to modify, and the body then answers "no" although the same
  // message answered "yes" above.
  ASSERT_EQ(platform::OpenStoreMessage(site, 0, &opened), S_OK);
  ASSERT_TRUE(readOnly.GetMessageInterface().QueryInterfaceFrom(opened, TRUE));
  EXPECT_EQ(Answer(canWrite, &readOnly.GetBody()), "no");

  // A body without a message is a valid object that can't be written, hence "no"; a block of
  // another type, such as the message itself below, is a failure.
  CZIBVOKMapiMessageBody loose;
  EXPECT_EQ(Answer(canWrite, &loose), "no") << "a body of no message";
  EXPECT_EQ(Answer(canWrite, &writable), kGeneralFailure);
}

TEST_F(MessageObjectsTest, TheFolderForMessagesExceptionKeepsOutMailFolders) {
  auto exception = std::make_unique<CZEVOKMapiFolderIsForMessages>();
  EXPECT_EQ(exception->GetClassID(), 14000204u);
  ASSERT_NE(exception->GetCondition(), nullptr);
  EXPECT_EQ(exception->GetCondition()->GetClassID(), 14000128u);
  // The registry must lead from the ID to this same class, since blocks are created from their
  // IDs.
  const CRuntimeClass* made = ClassRegistryGetClass(14000204);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->m_lpszClassName, "CZEVOKMapiFolderIsForMessages");
}

}  // namespace
