// The actions that change one aspect of a message and save it, over a
// mailbox's messages: what each writes, what each leaves alone, the
// settings they refuse, and mail text kept literal.
#include "mapiactions/messages/message_property_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "core/time/time.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

using mail_test::Codes;
using mail_test::Named;

// The subject holds placeholder syntax on purpose. The subject steps below compare against the
// same characters, so an expansion anywhere between delivery and rereading would fail them.
const char kPropertyPlain[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: Bob Stone <bob@example.org>\r\n"
    "Subject: Budget <%Random8%> draft\r\n"
    "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
    "Message-ID: <budget.1@example.org>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "The budget.\r\n";

// Each test gets one delivered message, kept open in m_message, and runs its actions on that
// object. Reread goes back by m_name and opens a second object, so a value has to have been saved
// to be seen there.
class MessagePropertyActionsTest : public mail_test::MailMessageFixture {
 protected:
  // A message of the Inbox, opened into m_message.
  void SetUp() override {
    mail_test::MailMessageFixture::SetUp();
    m_name = Deliver(kPropertyPlain);
    Open(m_name, m_message);
  }
  void TearDown() override {
    // m_message is a member and would be destroyed only after TearDown has returned. Clearing it
    // here releases its interface while the base fixture's mailbox still stands.
    m_message.ClearInterface();
    mail_test::MailMessageFixture::TearDown();
  }

  // The message as another reader sees it after the action.
  std::u16string Reread(const char16_t* name) {
    // A new object shares nothing with m_message, so a value an action set without saving it does
    // not show up here.
    CZIBVOKMapiMessage reopened;
    Open(m_name, reopened);
    return Named(reopened, name);
  }

  // The store learns the follow-up flag's names, as a mail client registers
  // them in a store it writes flags into.
  void RegisterFlagNames() {
    GUID common{0x00062008, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    std::vector<MAPINAMEID> names;
    // MNID_ID says the name is a number, and {id} fills the first member of the name's union,
    // which is that number. A string name would need the other kind and the other member.
    for (LONG id : {0x8530, 0x8560, 0x8502, 0x8503}) names.push_back(MAPINAMEID{&common, MNID_ID, {id}});
    std::vector<LPMAPINAMEID> pointers;
    // The pointers are taken in a second loop, once names has its full size. Taken while it grew,
    // they would dangle as soon as the vector moved its elements.
    for (MAPINAMEID& name : names) pointers.push_back(&name);
    auto* message = static_cast<IMessage*>(m_message.GetMessageInterface().GetTyped());
    LPSPropTagArray tags = nullptr;
    // MAPI_CREATE makes the store assign an ID to a name it does not know yet; without it the call
    // would only look names up. A failed ASSERT returns from this helper, not from the test that
    // called it.
    ASSERT_EQ(message->GetIDsFromNames(static_cast<ULONG>(pointers.size()), pointers.data(), MAPI_CREATE, &tags), S_OK);
    // MAPI allocated the tag array, so it goes back through MAPIFreeBuffer. The tags themselves
    // are not needed: the tests address the properties by their name's number.
    MAPIFreeBuffer(tags);
  }

  std::string m_name;
  CZIBVOKMapiMessage m_message;
};

// The accepted and refused values sit at the edges: importance takes 0 and refuses 3, sensitivity
// takes 3 and refuses 4.
TEST_F(MessagePropertyActionsTest, ImportanceAndSensitivityAreWrittenAndOutOfRangeValuesRefused) {
  CZAVOKMapiMessageImportanceSet importance;
  importance.GetImportance().SetValue(0);
  ASSERT_TRUE(importance.Execute(&m_message)) << Codes(importance);
  CZAVOKMapiMessageSensitivitySet sensitivity;
  sensitivity.GetSensitivity().SetValue(3);
  ASSERT_TRUE(sensitivity.Execute(&m_message)) << Codes(sensitivity);
  // The digits are a property tag in hex without its leading zeros: 170003 is 0x00170003, ID
  // 0x0017 with type 0x0003, a 32-bit integer. Numbers come back as decimal text.
  EXPECT_EQ(Reread(u"MAPI=170003"), u"0");
  EXPECT_EQ(Reread(u"MAPI=360003"), u"3");

  // The casts give both pointers one type, which the braced list needs. Configured is set so that
  // text 18 is chosen from the value from here on.
  for (CVOKAction* action : {static_cast<CVOKAction*>(&importance), static_cast<CVOKAction*>(&sensitivity)}) {
    const mBOOL configured(TRUE);
    action->SetDataItemValue(CString(u"Configured"), &configured);
  }
  EXPECT_EQ(importance.GetTextResourceID(18), 15000227u);
  importance.GetImportance().SetValue(3);
  EXPECT_FALSE(importance.Execute(&m_message));
  EXPECT_TRUE(importance.HasErrorCode(16000115));
  EXPECT_EQ(importance.GetTextResourceID(18), 0u);
  sensitivity.GetSensitivity().SetValue(4);
  EXPECT_FALSE(sensitivity.Execute(&m_message));
  EXPECT_EQ(sensitivity.GetTextResourceID(18), 0u);
  // The refused 3 never reached the store; the 0 saved at the start is still there.
  EXPECT_EQ(Reread(u"MAPI=170003"), u"0");
}

TEST_F(MessagePropertyActionsTest, TheSubjectChangesOnceAndItsMailTextStaysLiteral) {
  const struct {
    DWORD type;
    const char16_t* text;
    const char16_t* subject;
  } kSteps[] = {
      {0, u" [reviewed]", u"Budget <%Random8%> draft [reviewed]"},
      {0, u" [REVIEWED]", u"Budget <%Random8%> draft [reviewed]"},  // ends with it already
      {1, u"FW: ", u"FW: Budget <%Random8%> draft [reviewed]"},
      {1, u"fw: ", u"FW: Budget <%Random8%> draft [reviewed]"},  // starts with it already
      {2, u"Replaced", u"Replaced"},
  };
  // The steps build on each other, since each one finds the subject the previous one saved. Type 0
  // appends, 1 puts in front and 2 replaces. Steps 1 and 3 offer the same text in other capitals,
  // and the subject keeps its first spelling, so the comparison ignores case.
  for (const auto& step : kSteps) {
    CZAVOKMapiMessageSubjectModify modify;
    modify.GetType().SetValue(step.type);
    modify.GetText() = CString(step.text);
    ASSERT_TRUE(modify.Execute(&m_message)) << Codes(modify);
    EXPECT_EQ(Reread(u"Subject"), step.subject) << static_cast<int>(&step - kSteps);
    // The object the action ran on must answer the new subject too, not a value it had read before
    // the change.
    EXPECT_EQ(Named(m_message, u"Subject"), step.subject);
  }
  CZAVOKMapiMessageSubjectModify other;
  other.GetType().SetValue(3);
  EXPECT_FALSE(other.Execute(&m_message));
  EXPECT_TRUE(other.HasErrorCode(16000115));
}

TEST_F(MessagePropertyActionsTest, ACategoryIsAddedOnce) {
  CZAVOKMapiMessageCategoryAssign assign;
  // The category text alone decides here: the action counts as configured as soon as it has one,
  // without the Configured item being set.
  EXPECT_FALSE(assign.IsConfigured());
  EXPECT_EQ(assign.GetTextResourceID(18), 15000221u);  // not configured: the display name
  assign.GetCategory() = CString(u"Finance");
  EXPECT_TRUE(assign.IsConfigured());
  EXPECT_EQ(assign.GetTextResourceID(18), 15000222u);
  ASSERT_TRUE(assign.Execute(&m_message)) << Codes(assign);
  // The same word in lower case finds the category already there. The action still succeeds, the
  // count stays 1 and the first spelling stays.
  assign.GetCategory() = CString(u"finance");
  ASSERT_TRUE(assign.Execute(&m_message)) << Codes(assign);
  CZIBVOKMapiMessage reopened;
  Open(m_name, reopened);
  CVOKArrayString categories;
  // 101F is the type of a list of Unicode strings, which is why the value is read into a string
  // array.
  ASSERT_TRUE(reopened.ReadNamedValue(CString(u"MAPINAMED=Keywords,101F"), &categories));
  ASSERT_EQ(categories.GetCount(), 1);
  EXPECT_EQ(categories.GetAt(0).GetCString(), CString(u"Finance"));
}

TEST_F(MessagePropertyActionsTest, AnExpiryIsSetOnceUnlessOverwritten) {
  CZAVOKMapiMessageExpirySet expiry;
  // Type 1 takes the date given in the action; type 0, used further down, counts units on from the
  // current time.
  expiry.GetType().SetValue(1);
  expiry.GetDateTime().SetDateTime(2031, 5, 31, 12, 0, 0);
  ASSERT_TRUE(expiry.Execute(&m_message)) << Codes(expiry);
  CVOKTime first;
  {
    CZIBVOKMapiMessage reopened;
    Open(m_name, reopened);
    ASSERT_TRUE(reopened.ReadNamedValue(CString(u"MAPI=150040"), &first));
  }
  EXPECT_EQ(first.GetYear(), 2031);
  EXPECT_EQ(first.GetMonth(), 5);

  // A valid expiry stays; overwritten, three months on from now.
  expiry.GetType().SetValue(0);
  // Unit 2 is months, as the expected date built with AddMonths(3) shows.
  expiry.GetUnitsType().SetValue(2);
  expiry.GetUnitsAmount().SetValue(3);
  ASSERT_TRUE(expiry.Execute(&m_message));
  CZIBVOKMapiMessage kept;
  Open(m_name, kept);
  CVOKTime still;
  ASSERT_TRUE(kept.ReadNamedValue(CString(u"MAPI=150040"), &still));
  EXPECT_EQ(still.GetYear(), 2031);
  expiry.GetExistingOverwrite().SetValue(TRUE);
  ASSERT_TRUE(expiry.Execute(&m_message));
  CZIBVOKMapiMessage moved;
  Open(m_name, moved);
  CVOKTime later;
  ASSERT_TRUE(moved.ReadNamedValue(CString(u"MAPI=150040"), &later));
  CVOKTime expected = CVOKTime::GetCurrentTime();
  expected.AddMonths(3, TRUE);
  // The action and the test read the clock at slightly different moments, so the dates are
  // compared by day.
  EXPECT_TRUE(later.IsSameDay(expected));

  expiry.GetUnitsType().SetValue(4);
  EXPECT_FALSE(expiry.Execute(&m_message));
  EXPECT_TRUE(expiry.HasErrorCode(16000115));
  // Descriptions by unit and amount, once configured.
  EXPECT_EQ(expiry.GetTextResourceID(18), 15000588u);
  const mBOOL configured(TRUE);
  expiry.SetDataItemValue(CString(u"Configured"), &configured);
  // The unit is still the 4 that Execute has just refused, with an amount of 3, and there is a
  // description for it all the same. Unit 1 with amount 1 then gives another one.
  EXPECT_EQ(expiry.GetTextResourceID(18), 15000592u);
  expiry.GetUnitsType().SetValue(1);
  expiry.GetUnitsAmount().SetValue(1);
  EXPECT_EQ(expiry.GetTextResourceID(18), 15000594u);
}

TEST_F(MessagePropertyActionsTest, AFlagIsWrittenOnceAndAnEmptyTextWritesNothing) {
  CZAVOKMapiMessageFlag flag;
  // Emptied explicitly, so that the refusal does not depend on the text a new action starts with.
  flag.GetFlagText() = CString();
  EXPECT_FALSE(flag.Execute(&m_message));
  EXPECT_TRUE(flag.HasErrorCode(16000115));
  // A store that does not know the flag's names cannot take the flag: the
  // name is never created by the write.
  flag.GetFlagText() = CString(u"Follow up");
  EXPECT_FALSE(flag.Execute(&m_message));
  // 0x10900003 is an ordinary tag that needs no registered name, so it could have been written on
  // its own. Its absence shows that the refused flag left no half behind.
  EXPECT_EQ(Reread(u"MAPI=10900003"), u"");

  RegisterFlagNames();
  flag.GetFlagDateTimeSet().SetValue(TRUE);
  ASSERT_TRUE(flag.Execute(&m_message)) << Codes(flag);
  // 8530 is the number registered as a name above, not an ID in the store, and 001F asks for
  // Unicode text.
  EXPECT_EQ(Reread(u"MAPICDO=8530001F"), u"Follow up");
  EXPECT_EQ(Reread(u"MAPI=10900003"), u"2");
  EXPECT_EQ(Reread(u"MAPICDO=8503000B"), u"1");

  // Flagged already: left alone unless overwritten.
  CZAVOKMapiMessageFlag again;
  again.GetFlagText() = CString(u"Call back");
  // Leaving an existing flag alone counts as success, so the text has to be reread to see that
  // nothing changed.
  ASSERT_TRUE(again.Execute(&m_message));
  EXPECT_EQ(Reread(u"MAPICDO=8530001F"), u"Follow up");
  again.GetFlagExistingOverwrite().SetValue(TRUE);
  ASSERT_TRUE(again.Execute(&m_message)) << Codes(again);
  EXPECT_EQ(Reread(u"MAPICDO=8530001F"), u"Call back");
}

TEST_F(MessagePropertyActionsTest, MarkingAsReadSetsTheReadFlagAndRefusesOtherInput) {
  CZAVOKMapiMessageMarkAsRead mark;
  EXPECT_TRUE(mark.IsConfigured());
  // Its name and short description are its own; its summary is its name.
  EXPECT_EQ(mark.GetTextResourceID(1), 15000220u);
  EXPECT_EQ(mark.GetTextResourceID(4), 15000388u);
  EXPECT_EQ(mark.GetTextResourceID(18), 0u);
  ASSERT_TRUE(mark.Execute(&m_message)) << Codes(mark);
  CZIBVOKMapiMessage reopened;
  Open(m_name, reopened);
  mLONG flags;
  ASSERT_TRUE(reopened.ReadNamedValue(CString(u"MAPI=E070003"), &flags));
  // The value is a set of bits, and bit 0 is the read mark. The others are masked out because they
  // may be set for other reasons.
  EXPECT_EQ(flags.GetValue() & 1, 1);
  // Its input is a message: an attachment is refused by the run's check.
  CZIBVOKMapiAttachment attachment;
  CZAVOKMapiMessageMarkAsRead refused;
  EXPECT_FALSE(refused.Run(&attachment, FALSE));
  EXPECT_TRUE(refused.HasErrorCode(16000115));
}

}  // namespace
