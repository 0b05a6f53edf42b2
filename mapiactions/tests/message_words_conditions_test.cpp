// Messages of a Maildir mailbox against the words conditions (subject,
// headers, body, subject or body, sender, recipients, attachment name) and
// their exceptions: encoded-word subjects in several charsets, folded and
// 8-bit headers, plain, HTML and RTF bodies; text that cannot be decoded
// whole; locale case folding.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "config/xml/block_xml.h"
#include "mapiactions/conditions/header_decoding.h"
#include "mapiactions/conditions/message_words_exceptions.h"
#include "registry/class_registry.h"
#include "mapiactions/tests/mail_message_fixture.h"

namespace {

using mail_test::Codes;
using mail_test::CopyThroughText;

// The headers argument goes in just before Content-Type, so each header passed must end in its own
// CRLF; without it, Content-Type would become part of the last one. The sender and the recipients
// are fixed here, and the sender and recipient cases further down rely on these exact names and
// addresses.
std::string WordsMessage(const std::string& headers, const std::string& contentType, const std::string& body) {
  return "From: Ann Lee <ann@example.org>\r\n"
         "To: Bob Stone <bob@example.org>, =?UTF-8?B?WsO2ZSBNw7xsbGVy?= <zoe@example.net>\r\n"
         "Cc: Carl <carl@example.com>\r\n"
         "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\n" +
         headers + "Content-Type: " + contentType + "\r\n\r\n" + body + "\r\n";
}

// Works on exceptions and on conditions alike, since both take the WordList item by name. A new
// call replaces the earlier list, which lets a test try a matching and an absent word on one
// object. A failed ASSERT_TRUE ends only this helper, not the calling test.
void SetWords(CVOKInfoBlock& block, std::initializer_list<const char16_t*> words) {
  CVOKArrayString list;
  for (const char16_t* word : words) list.Add(CString(word));
  ASSERT_TRUE(block.SetDataItemValue(CString(u"WordList"), &list));
}

// The item setter takes a pointer to a value object, so the plain number is wrapped in an mDWORD
// first.
void SetWordsNumber(CVOKInfoBlock& block, const char16_t* name, DWORD value) {
  const mDWORD number(value);
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &number));
}

class MessageWordsConditionsTest : public mail_test::MailMessageFixture {
 protected:
  // The message delivered and opened.
  std::unique_ptr<CZIBVOKMapiMessage> Opened(const std::string& mime) {
    // The caller owns the message. Conditions, exceptions and case tables get only a raw pointer
    // to it, so the returned pointer must be kept until the last evaluation.
    auto message = std::make_unique<CZIBVOKMapiMessage>();
    Open(Deliver(mime), *message);
    return message;
  }

  // The condition's answer through the exception of the class ID, which
  // must answer the negation.
  static testing::AssertionResult Answers(CVOKException& exception, CVOKObject* object, bool expected) {
    // The embedded condition is asked directly first and the exception afterwards, so a wrong
    // answer can be told apart from a missing negation.
    CVOKCondition* condition = exception.GetCondition();
    BOOL answer = FALSE;
    if (!condition->EvaluateObject(object, &answer)) {
      // A FALSE return means the evaluation itself failed, which is not the same as the answer "no
      // match"; the codes are read from the object that failed.
      return testing::AssertionFailure() << "condition failed: " << Codes(*condition);
    }
    BOOL negated = FALSE;
    if (!exception.Evaluate(object, negated)) {
      return testing::AssertionFailure() << "exception failed: " << Codes(exception);
    }
    // BOOL is an integer type, so both answers are compared with FALSE before they meet a bool;
    // any nonzero value then counts as true.
    if ((answer != FALSE) != expected) return testing::AssertionFailure() << "condition answered " << answer;
    // With expected true the exception has to answer FALSE, and with expected false it has to
    // answer TRUE; equality of the two is therefore the failure.
    if ((negated != FALSE) == expected) return testing::AssertionFailure() << "exception did not negate";
    return testing::AssertionSuccess();
  }
};

// Makes the exception through the class registry, as an object known only by its class ID. The
// result is null when the ID is not registered or belongs to something other than an exception;
// otherwise the caller owns it.
std::unique_ptr<CVOKException> MakeWordsException(DWORD classId) {
  const CRuntimeClass* record = ClassRegistryGetClass(classId);
  if (record == nullptr) return nullptr;
  CObject* made = record->CreateObject();
  auto* exception = DYNAMIC_DOWNCAST(CVOKException, made);
  // When the cast fails the returned pointer is empty and would not free the object, so it is
  // deleted here.
  if (exception == nullptr) delete made;
  return std::unique_ptr<CVOKException>(exception);
}

TEST_F(MessageWordsConditionsTest, SubjectsInSeveralCharsetsAndFoldedOr8BitHeadersAreMatchedDecoded) {
  // Each word differs from its subject in case, form or line breaks. In the first case FC and DF
  // are ü and ß in ISO-8859-1, so the subject reads "Grüße aus Köln" and matches "GRÜSSE" only if
  // ß folds to two letters. In the raw UTF-8 case the letter after ñ is written \x61, because a
  // plain "a" would be taken as one more hex digit of the escape before it.
  const struct {
    const char* label;
    std::string subject;
    const char16_t* word;
  } kCases[] = {
      {"ISO-8859-1, quoted", "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", u"GRÜSSE AUS KÖLN"},
      {"UTF-8, base64", "=?UTF-8?B?0KHRh9GR0YIg4oSWIDQy?=", u"счёт №"},
      {"KOI8-R, base64", "=?KOI8-R?B?0cvP0tg=?=", u"якорь"},
      {"ISO-2022-JP", "=?ISO-2022-JP?B?GyRCQEE1YT1xGyhC?=", u"請求書"},
      {"folded over two lines", "Quarterly\r\n report for the\r\n board", u"report for the board"},
      {"raw UTF-8 bytes", "Ma\xC3\xB1\x61na \xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", u"mañana σοφια"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto message = Opened(WordsMessage("Subject: " + c.subject + "\r\n", "text/plain; charset=utf-8", "Nothing."));
    auto exception = MakeWordsException(CZEVOKMsgWordsSubject::kClassID);
    ASSERT_NE(exception, nullptr);
    SetWords(*exception, {c.word});
    EXPECT_TRUE(Answers(*exception, message.get(), true)) << mail_test::Named(*message, u"Subject").size();
    // The same exception gets a word that is not there, which shows that the match above came from
    // the words and not from an answer that is true for any text.
    SetWords(*exception, {u"absent"});
    EXPECT_TRUE(Answers(*exception, message.get(), false));
    // A subject that decodes whole must leave no error on the message; the test of damaged
    // subjects below relies on that difference.
    EXPECT_EQ(message->GetErrorCount(), 0) << Codes(*message);
  }
}

TEST_F(MessageWordsConditionsTest, PlainHtmlAndRtfBodiesAreMatchedOnTheTextAReaderSees) {
  // The byte FC is ü in ISO-8859-1, so the body matches "GEBÜHR" only when it is decoded by the
  // charset its Content-Type names. The escape may stand right before "hr", since h is no hex
  // digit.
  auto plain =
      Opened(WordsMessage("Subject: One\r\n", "text/plain; charset=iso-8859-1", "Bitte zahlen Sie die Geb\xFChr."));
  // A reader sees "Please pay the INVOICE no. 7". The phrase "pay the invoice" therefore has to
  // match across the b tag, while the tag itself and the comment must not be found.
  auto html = Opened(WordsMessage("Subject: Two\r\n", "text/html; charset=utf-8",
                                  "<html><body><p>Please pay the <b>INVOICE</b> no. 7</p>"
                                  "<!-- hidden invoice-comment --></body></html>"));
  // Delivered as plain text only to get an opened message; its body bytes are exchanged below,
  // before any condition looks at them.
  auto rtf = Opened(WordsMessage("Subject: Three\r\n", "text/plain; charset=utf-8", "replaced below"));
  // A body the message holds as RTF: the text is what the RTF shows.
  const std::string rtfText =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Overdue \\b remittance\\b0  "
      "\\'e0 payer{\\*\\generator hidden-word;}\\par}";
  // Emptied first so that the RTF is all the body holds; anything left in front of it would hide
  // the \rtf1 opening.
  rtf->GetBody().GetData().SetSize(0);
  for (const char ch : rtfText) rtf->GetBody().GetData().AddByte(static_cast<BYTE>(ch));

  // The table borrows the three messages, which stay owned by the pointers above. In the RTF case
  // \'e0 is à in the ANSI code page, and a group opened with \* is one a reader may skip, so its
  // word is not visible text.
  const struct {
    const char* label;
    CZIBVOKMapiMessage* message;
    const char16_t* word;
    bool expected;
  } kCases[] = {
      {"plain, 8-bit charset", plain.get(), u"GEBÜHR", true},
      {"html, tags are no text", html.get(), u"<b>invoice", false},
      {"html, across tags", html.get(), u"pay the invoice", true},
      {"html, comments are no text", html.get(), u"invoice-comment", false},
      {"rtf, formatting is no text", rtf.get(), u"overdue remittance à payer", true},
      {"rtf, hidden groups are no text", rtf.get(), u"hidden-word", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto exception = MakeWordsException(CZEVOKMsgWordsBody::kClassID);
    SetWords(*exception, {c.word});
    EXPECT_TRUE(Answers(*exception, c.message, c.expected));
  }
}

TEST_F(MessageWordsConditionsTest, SubjectOrBodyReadsTheBodyOnlyWhenTheSubjectDoesNotMatch) {
  auto bySubject = Opened(WordsMessage("Subject: Your invoice\r\n", "text/plain; charset=utf-8", "Nothing to see."));
  auto byBody = Opened(WordsMessage("Subject: Hello\r\n", "text/plain; charset=utf-8", "The invoice is attached."));
  // The words are set on the combined condition alone. Its subject and body tests look them up
  // there, which is why their own lists are still empty after two evaluations.
  CZCVOKMapiMessageWordsSubjectOrBody condition;
  SetWords(condition, {u"invoice"});
  BOOL answer = FALSE;
  ASSERT_TRUE(condition.EvaluateObject(bySubject.get(), &answer)) << Codes(condition);
  EXPECT_TRUE(answer);
  // Opening a message does not load its body, so a size of zero proves that the subject match
  // ended the evaluation early.
  EXPECT_EQ(bySubject->GetBody().GetData().GetSize(), 0) << "the body was not read";
  ASSERT_TRUE(condition.EvaluateObject(byBody.get(), &answer)) << Codes(condition);
  EXPECT_TRUE(answer);
  // "Hello" does not match, so here the body had to be loaded to find the word.
  EXPECT_GT(byBody->GetBody().GetData().GetSize(), 0);
  // The inner conditions keep no words of their own.
  EXPECT_EQ(condition.GetSubjectCondition().GetWordList().GetCount(), 0);
  EXPECT_EQ(condition.GetBodyCondition().GetWordList().GetCount(), 0);
  // Changing the combined condition's words is enough for both inner tests to follow. "attached"
  // stands in neither part of the first message and only in the body of the second.
  SetWords(condition, {u"attached"});
  ASSERT_TRUE(condition.EvaluateObject(bySubject.get(), &answer));
  EXPECT_FALSE(answer);
  ASSERT_TRUE(condition.EvaluateObject(byBody.get(), &answer));
  EXPECT_TRUE(answer);
}

TEST_F(MessageWordsConditionsTest, HeadersSendersRecipientsAndAttachmentNamesAreMatched) {
  // One message serves all the cases. The file name is in the extended parameter form, charset
  // then percent-encoded bytes: %20 is a blank and %C3%A4 is ä, giving "Rechnung März.pdf". The
  // closing boundary gets its line end from the helper.
  auto message =
      Opened(WordsMessage("Subject: Mixed\r\nX-Mailer: Brindlecove Test Mailer\r\n", "multipart/mixed; boundary=\"b\"",
                          "--b\r\nContent-Type: text/plain\r\n\r\nBody.\r\n"
                          "--b\r\nContent-Type: application/pdf\r\n"
                          "Content-Disposition: attachment; filename*=UTF-8''Rechnung%20M%C3%A4rz.pdf\r\n\r\n"
                          "%PDF\r\n--b--"));
  const struct {
    const char* label;
    DWORD exceptionId;
    const char16_t* word;
    DWORD matchStringType;
    bool expected;
  } kCases[] = {
      {"header line", CZEVOKMsgWordsHeaders::kClassID, u"x-mailer: brindlecove", 0, true},
      {"header absent", CZEVOKMsgWordsHeaders::kClassID, u"X-Spam", 0, false},
      {"sender name", CZEVOKMsgWordsSender::kClassID, u"ann lee", 1, true},
      {"sender address", CZEVOKMsgWordsSender::kClassID, u"*@EXAMPLE.ORG", 1, true},
      {"sender, someone else", CZEVOKMsgWordsSender::kClassID, u"bob", 0, false},
      {"recipient name, encoded", CZEVOKMsgWordsRecips::kClassID, u"zöe müller", 1, true},
      {"recipient address, cc", CZEVOKMsgWordsRecips::kClassID, u"carl@example.com", 3, true},
      {"recipient, none", CZEVOKMsgWordsRecips::kClassID, u"dave", 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new exception for each case keeps the match type of one case from reaching the next.
    auto exception = MakeWordsException(c.exceptionId);
    ASSERT_NE(exception, nullptr);
    SetWords(*exception, {c.word});
    SetWordsNumber(*exception, u"MatchStringType", c.matchStringType);
    EXPECT_TRUE(Answers(*exception, message.get(), c.expected));
  }

  // This condition judges a single attachment, not the message, so the attachment block is looked
  // up on the message first.
  CZCVOKMapiAttachmentWordsName name;
  SetWords(name, {u"rechnung märz"});
  SetWordsNumber(name, u"MatchStringType", CZCVOKTypeWords::kBeginsWith);
  CVOKObject* found = VOKFindByLookup(message.get(), CVOKLookup(CString(u"Attachments")), TRUE);
  auto* attachments = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachments, found);
  ASSERT_NE(attachments, nullptr) << Codes(*message);
  // Only the PDF part is listed; the text part is the body and no attachment.
  ASSERT_EQ(attachments->GetSubBlockCount(), 1);
  BOOL answer = FALSE;
  ASSERT_TRUE(name.EvaluateObject(attachments->GetSubBlockAt(0), &answer)) << Codes(name);
  EXPECT_TRUE(answer);
  // The name is the file's: without its extension.
  SetWords(name, {u".pdf"});
  // The name tested is "Rechnung März", so it does not end with ".pdf" although the file name in
  // the header does.
  SetWordsNumber(name, u"MatchStringType", CZCVOKTypeWords::kEndsWith);
  ASSERT_TRUE(name.EvaluateObject(attachments->GetSubBlockAt(0), &answer)) << Codes(name);
  EXPECT_FALSE(answer);
  // The call itself fails for an object of the wrong kind; it does not succeed with the answer
  // FALSE.
  EXPECT_FALSE(name.EvaluateObject(message.get(), &answer)) << "a message is no attachment";
}

TEST_F(MessageWordsConditionsTest, ATextThatCannotBeDecodedIsJudgedOnWhatCanBeReadWithTheErrorRecorded) {
  // Every subject ends in a readable "Invoice 12" after a damaged part. The third member is a word
  // that a lenient decoder might produce from the damage, or null where no such word is tried. In
  // the last case E9 followed by a blank is no valid UTF-8 sequence.
  const struct {
    const char* label;
    std::string subject;
    const char16_t* unreadable;
  } kCases[] = {
      {"unknown charset", "=?x-no-such-charset?Q?caf=E9?= Invoice 12", nullptr},
      {"bytes that are no UTF-8", "=?UTF-8?B?Y2Fm6SD//g==?= Invoice 12", u"café"},
      {"malformed base64", "=?ISO-8859-1?B?Y2Fm6!!?= Invoice 12", u"café"},
      {"raw Latin-1 bytes", "caf\xE9 Invoice 12", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto message = Opened(WordsMessage("Subject: " + c.subject + "\r\n", "text/plain; charset=utf-8", "Body."));
    CZCVOKMapiMessageWordsSubject condition;
    SetWords(condition, {u"invoice 12"});
    BOOL answer = FALSE;
    // Damaged text is no failure of the condition: it succeeds and answers, and the error goes to
    // the message instead.
    ASSERT_TRUE(condition.EvaluateObject(message.get(), &answer)) << Codes(condition);
    EXPECT_TRUE(answer) << "the readable part still counts";
    EXPECT_GT(message->GetErrorCount(), 0) << "the damage is recorded on the message";
    if (c.unreadable != nullptr) {
      SetWords(condition, {c.unreadable});
      ASSERT_TRUE(condition.EvaluateObject(message.get(), &answer)) << Codes(condition);
      EXPECT_FALSE(answer) << "what cannot be read is never taken as a match";
    }
  }
  // Whole texts in every charset are no damage.
  auto whole = Opened(WordsMessage("Subject: =?UTF-8?Q?caf=C3=A9?= =?ISO-2022-JP?B?GyRCQEE1YT1xGyhC?= Invoice 12\r\n",
                                   "text/plain; charset=utf-8", "B."));
  CZCVOKMapiMessageWordsSubject condition;
  SetWords(condition, {u"café請求書 invoice"});  // blanks between encoded words are no text
  BOOL answer = FALSE;
  // The subject reads "café請求書 Invoice 12": the blank between the two encoded words is dropped,
  // while the one before the plain text stays, so the word searched for has a blank only there.
  ASSERT_TRUE(condition.EvaluateObject(whole.get(), &answer));
  EXPECT_TRUE(answer);
  EXPECT_EQ(whole->GetErrorCount(), 0) << Codes(*whole);
}

// Checks the damage test on bare header text, without a mailbox or a message.
TEST(HeaderDecodingTest, FieldsThatCannotBeDecodedWholeAreTold) {
  // Only the named field counts, whatever the case of its name: a bad To leaves Subject whole, and
  // lines after the blank line are no headers. A charset may carry a language, as in utf-8*en. An
  // unknown charset, an unknown encoding letter, a cut hex pair such as "=4" and a replacement
  // character already in the text are damage, while "=?" that forms no encoded word is plain text.
  const struct {
    const char16_t* headers;
    const char16_t* field;
    bool damaged;
  } kCases[] = {
      {u"Subject: plain text\r\n", u"Subject", false},
      {u"Subject: =?utf-8?q?caf=C3=A9?=\r\n", u"subject", false},
      {u"Subject: =?utf-8*en?B?Y2Fmw6k=?=\r\n", u"Subject", false},
      {u"Subject: =?utf-8?q?a?==?utf-8?q?b?=\r\n", u"Subject", false},
      {u"Subject: a\r\n =?utf-8?q?caf=E9?=\r\n", u"Subject", true},
      {u"Subject: ok\r\nTo: =?koi8-r?B?!?=\r\n", u"Subject", false},
      {u"Subject: ok\r\nTo: =?koi8-r?B?!?=\r\n", u"To", true},
      {u"Subject: =?nope?Q?x?=\r\n", u"Subject", true},
      {u"Subject: =?utf-8?X?x?=\r\n", u"Subject", true},
      {u"Subject: =?utf-8?Q?=4?=\r\n", u"Subject", true},
      {u"Subject: caf\uFFFD\r\n", u"Subject", true},
      {u"Subject: ok\r\n\r\nSubject: =?nope?Q?x?=\r\n", u"Subject", false},
      {u"Subject: =? not a word ?=\r\n", u"Subject", false},
      {u"Subject: =?\r\n", u"Subject", false},
      // A character split between two neighbouring words reads whole, as
      // readers join such words; text or another charset between them ends
      // the run.
      {u"Subject: =?utf-8?q?caf=C3?= =?utf-8?q?=A9?=\r\n", u"Subject", false},
      {u"Subject: =?utf-8?B?w6nD?=\r\n =?UTF-8?B?qQ==?=\r\n", u"Subject", false},
      {u"Subject: =?utf-8?q?caf=C3?= x =?utf-8?q?=A9?=\r\n", u"Subject", true},
      {u"Subject: =?utf-8?q?caf=C3?= =?koi8-r?q?=A9?=\r\n", u"Subject", true},
      // Read as the message reader reads them: a long Japanese subject folded
      // into words that each shift in and back out, and the euro and trade
      // mark signs of EUC-KR.
      {u"Subject: =?ISO-2022-JP?B?GyRCJDMbKEI=?=\r\n =?ISO-2022-JP?B?GyRCJHMbKEI=?=\r\n", u"Subject", false},
      {u"Subject: =?euc-kr?Q?=A2=E6_=A2=E2?=\r\n", u"Subject", false},
      {u"Subject: =?euc-kr?Q?=A2?=\r\n", u"Subject", true},
  };
  // In the split cases é is C3 A9 in UTF-8. A word ending in C3 is whole only if the next word
  // brings A9 in the same charset, with utf-8 and UTF-8 counting as one. With "x" or a koi8-r word
  // next, C3 stays incomplete and the field is damaged.
  for (const auto& c : kCases) {
    EXPECT_EQ(VOKMailHeaderFieldIsDamaged(c.headers, c.field), c.damaged)
        << testing::PrintToString(std::u16string(c.headers));
  }
}

TEST_F(MessageWordsConditionsTest, ExceptionsCarryTheirIdsNamesAndTexts) {
  // The IDs are written as numbers and the names as text, not taken from the class constants, so a
  // changed constant fails here. The last member is the summary text for several words.
  const struct {
    DWORD exceptionId;
    const char16_t* persisted;
    DWORD conditionId;
    DWORD severalAny;
  } kCases[] = {
      {14000025, u"ExceptionMailMessageWordsSubject", 14000007, 15001134},
      {14000026, u"ExceptionMailMessageWordsBody", 14000008, 15001144},
      {14000027, u"ExceptionMailMessageWordsSubjectOrBody", 14000009, 15001154},
      {14000162, u"ExceptionMailMessageWordsHeaders", 14000161, 15001164},
      {14000029, u"ExceptionMailMessageWordsSender", 14000011, 15001174},
      {14000028, u"ExceptionMailMessageWordsRecipients", 14000010, 15001184},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.exceptionId);
    auto exception = MakeWordsException(c.exceptionId);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(std::u16string(ClassRegistryGetPersistedName(ClassRegistryGetClass(c.exceptionId))), c.persisted);
    ASSERT_NE(exception->GetCondition(), nullptr);
    // The exception has to embed the condition that belongs to it, not merely some words
    // condition.
    EXPECT_EQ(exception->GetCondition()->GetClassID(), c.conditionId);
    // Not configured: the summary is the title.
    EXPECT_EQ(exception->GetTextResourceID(18), exception->GetTextResourceID(1));
    // Two words and the Configured mark turn the summary from the title into the text for several
    // words.
    SetWords(*exception, {u"a", u"b"});
    const mBOOL configured(TRUE);
    ASSERT_TRUE(exception->SetDataItemValue(CString(u"Configured"), &configured));
    EXPECT_EQ(exception->GetTextResourceID(18), c.severalAny);
    SetWords(*exception, {u"a"});
    // The summary follows the number of words: for the subject exception it goes from 15001134
    // with two words to 15001136 with one.
    EXPECT_EQ(exception->GetTextResourceID(18), c.severalAny + 2) << "one word";
  }
  auto name = MakeWordsException(CZEVOKMapiAttachmentWordsName::kClassID);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetTextResourceID(1), 15000153u);
  SetWords(*name, {u"a"});
  const mBOOL configured(TRUE);
  ASSERT_TRUE(name->SetDataItemValue(CString(u"Configured"), &configured));
  // Nothing has set ApplyToEntireMessage yet, so this is the summary for its default; setting it
  // to FALSE below selects another text.
  EXPECT_EQ(name->GetTextResourceID(18), 15000533u);
  const mBOOL partOnly(FALSE);
  ASSERT_TRUE(name->SetDataItemValue(CString(u"ApplyToEntireMessage"), &partOnly));
  EXPECT_EQ(name->GetTextResourceID(18), 15000156u);
}

TEST_F(MessageWordsConditionsTest, WordsAndDateExceptionsAreSavedAndReadWithTheirConditionsSettings) {
  CZEVOKMsgWordsSubjectOrBody words;
  // The settings are made on the exception but checked on the embedded condition after reading, so
  // the test covers both the forwarding and the saved text.
  SetWords(words, {u"invoice", u"Rechnung*2026"});
  SetWordsNumber(words, u"MatchType", 1);
  SetWordsNumber(words, u"MatchStringType", CZCVOKTypeWords::kNotContains);
  CZEVOKMsgWordsSubjectOrBody wordsRead;
  CopyThroughText(words, wordsRead);
  auto& condition = wordsRead.GetEmbeddedCondition();
  ASSERT_EQ(condition.GetWordList().GetCount(), 2);
  // The asterisk has to come back as it was written, since it is part of the word.
  EXPECT_EQ(condition.GetWordList().GetAt(1).GetCString(), CString(u"Rechnung*2026"));
  EXPECT_EQ(condition.GetMatchType(), 1u);
  EXPECT_EQ(condition.GetMatchStringType(), static_cast<DWORD>(CZCVOKTypeWords::kNotContains));
  // The inner tests still follow the combined condition's words.
  EXPECT_EQ(condition.GetSubjectCondition().GetWordSettingsSource(), &condition);

  CZEVOKMapiMessageReceived received;
  // A type and a leap day are set on the embedded date condition directly; both must survive the
  // same way through text.
  received.GetEmbeddedCondition().SetType(CZCVOKTypeDate::kInRange);
  received.GetEmbeddedCondition().GetRangeStart() = CVOKTime(2024, 2, 29, 0, 0, 0);
  CZEVOKMapiMessageReceived receivedRead;
  CopyThroughText(received, receivedRead);
  EXPECT_EQ(receivedRead.GetEmbeddedCondition().GetType(), static_cast<DWORD>(CZCVOKTypeDate::kInRange));
  // Midnight was saved and noon is compared, so only the calendar date has to agree.
  EXPECT_TRUE(receivedRead.GetEmbeddedCondition().GetRangeStart().HasSameDate(CVOKTime(2024, 2, 29, 12, 0, 0)));
}

}  // namespace
