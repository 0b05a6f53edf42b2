// The per-item subfolder of a saved mail item: named after the sender, the
// category, the sender's address or a fixed text, and never leaving the
// location whatever the mail holds.
#include "mapiactions/messages/save_subfolder.h"

#include <gtest/gtest.h>

#include <string>

#include "mapi/messages/save_options.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "config/files/file_blocks.h"

namespace {

using mail_test::Codes;

// Both arguments go into the headers unescaped, so each caller supplies its own RFC 5322 quoting.
// The Keywords header is left out when the argument is empty, which gives a mail without any
// category.
std::string MessageFrom(const std::string& from, const std::string& keywords) {
  return "From: " + from + "\r\nTo: bob@example.org\r\nSubject: Saved\r\n" +
         (keywords.empty() ? std::string() : "Keywords: " + keywords + "\r\n") +
         "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\nBody\r\n";
}

class SaveSubfolderTest : public mail_test::MailMessageFixture {};

// Runs one save location against senders and categories that look like paths. Separators and
// colons become spaces: "C:\Windows" gives "C  Windows" with two spaces, and "/etc/passwd" gives
// "etc passwd" because the leading space is dropped too. "/" leaves nothing, so the step succeeds
// without a subfolder. ".." and "..." fail, yet ". . ." is kept as an ordinary name.
TEST_F(SaveSubfolderTest, NamesFromMailStayInsideTheLocation) {
  const CString location(u"\\\\FILES01\\Saved\\ann\\");
  const struct {
    std::string from;
    std::string keywords;
    // Chooses the source of the name: 0 takes the sender's name, 1 the category, 2 the sender's
    // address. With type 1, "Red, Blue" holds two categories, so no folder is appended and the
    // step still succeeds.
    DWORD type;
    bool removeBrackets;
    bool succeeds;
    const char16_t* path;  // the result's "FullPath"
  } kCases[] = {
      {"Ann Lee <ann@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\Ann Lee\\"},
      {"\"[Ann] (Lee)\" <ann@example.org>", "", 0, true, true, u"\\\\FILES01\\Saved\\ann\\Ann Lee\\"},
      {"\"..\" <dots@example.org>", "", 0, false, false, u"\\\\FILES01\\Saved\\ann\\"},
      {"\". . .\" <dots@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\. . .\\"},
      {"\"...\" <dots@example.org>", "", 0, false, false, u"\\\\FILES01\\Saved\\ann\\"},
      {"\"/\" <slash@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\"},
      {"\"/etc/passwd\" <p@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\etc passwd\\"},
      {"\"C:\\\\Windows\" <c@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\C  Windows\\"},
      {"\"..\\\\..\\\\up\" <u@example.org>", "", 0, false, true, u"\\\\FILES01\\Saved\\ann\\.. .. up\\"},
      {"Ann <ann@example.org>", "Finance", 1, false, true, u"\\\\FILES01\\Saved\\ann\\Finance\\"},
      {"Ann <ann@example.org>", "..", 1, false, false, u"\\\\FILES01\\Saved\\ann\\"},
      {"Ann <ann@example.org>", "Red, Blue", 1, false, true, u"\\\\FILES01\\Saved\\ann\\"},  // not one
      {"Ann <ann@example.org>", "", 2, false, true, u"\\\\FILES01\\Saved\\ann\\ann@example.org\\"},
  };
  // The mail, options, file and step are built anew for each case, so neither an error nor an
  // appended path can carry over into the next one.
  for (const auto& entry : kCases) {
    // The index comes from pointer subtraction, which works only because entry is a reference into
    // kCases; a copy would have an unrelated address.
    const int index = static_cast<int>(&entry - kCases);
    CZIBVOKMapiMessage message;
    Open(Deliver(MessageFrom(entry.from, entry.keywords)), message);
    CZIBVOKMapiObjectOptionsFileSubfolder options;
    options.GetCreateSubfolder().SetValue(TRUE);
    options.GetSubfolderType().SetValue(entry.type);
    options.GetSenderNameRemoveBrackets().SetValue(entry.removeBrackets);
    CZIBVOKFile file;
    file.SetFullPath(location);
    CZAVOKMapiObjectOptionsFileSubfolderInitialize step;
    EXPECT_EQ(step.AppendSubfolder(&message, &options, &file) != FALSE, entry.succeeds) << index << Codes(step);
    if (!entry.succeeds) {
      EXPECT_TRUE(step.HasErrorCode(16000115)) << index;
    }
    // The path is compared for failed cases as well: a refused name must leave the location
    // exactly as it was set.
    EXPECT_EQ(std::u16string(file.GetFullPath().GetString()), entry.path) << index;
    // The literal flag has to hold in every case, including those where nothing was appended.
    EXPECT_TRUE(file.IsFullPathLiteral()) << index;
  }
}

// The fixed text passes through the same name rules as mail text: "/srv/other" ends up as the
// single folder "srv other" below the location instead of replacing it. The message block is never
// opened, since this type takes its name from the options alone.
TEST_F(SaveSubfolderTest, AFixedSubfolderIsJoinedTheSameWayAndTheStepNeedsItsSave) {
  CZIBVOKMapiMessage message;
  CZIBVOKMapiObjectOptionsFileSubfolder options;
  options.GetCreateSubfolder().SetValue(TRUE);
  options.GetSubfolderType().SetValue(CZIBVOKMapiObjectOptionsFileSubfolder::kSpecified);
  const struct {
    const char16_t* specified;
    bool succeeds;
    const char16_t* path;
  } kCases[] = {
      {u"Archive", true, u"D:\\Saved\\Archive\\"},
      {u"..", false, u"D:\\Saved\\"},
      {u"", true, u"D:\\Saved\\"},
      {u"/srv/other", true, u"D:\\Saved\\srv other\\"},
  };
  for (const auto& entry : kCases) {
    // One options block serves the whole loop and only its text changes; the file must be new each
    // time, because a successful step extends its path.
    options.GetSubfolderSpecified() = CString(entry.specified);
    CZIBVOKFile file;
    file.SetFullPath(CString(u"D:\\Saved\\"));
    CZAVOKMapiObjectOptionsFileSubfolderInitialize step;
    EXPECT_EQ(step.AppendSubfolder(&message, &options, &file) != FALSE, entry.succeeds);
    EXPECT_EQ(std::u16string(file.GetFullPath().GetString()), entry.path);
  }
  // Without a location there is nothing to join to.
  options.GetSubfolderSpecified() = CString(u"Archive");
  // The options are valid here and would give "Archive", so the refusal can only come from the
  // file's empty path.
  CZIBVOKFile noLocation;
  CZAVOKMapiObjectOptionsFileSubfolderInitialize step;
  EXPECT_FALSE(step.AppendSubfolder(&message, &options, &noLocation));
  // Outside a save action the step has no options.
  CZIBVOKFile file;
  file.SetFullPath(CString(u"D:\\Saved\\"));
  // This entry point receives just the message and the file. The file has a location this time,
  // which leaves the absent options as the reason for the failure.
  EXPECT_FALSE(step.RunWithSourceAndDestination(&message, &file));
  EXPECT_TRUE(step.HasErrorCode(16000115));
}

}  // namespace
