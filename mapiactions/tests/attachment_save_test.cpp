// Saving attachments of stored messages to files: where the file goes, what
// it is called whatever the mail holds, that it holds the attachment's
// exact bytes, and what happens to a name that is taken.
#include "mapiactions/attachments/attachment_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/subject_prefixes.h"
#include "mapiactions/tests/attachment_test_support.h"

namespace {

using attachment_test::AttachmentFixture;
using attachment_test::MessageWithAttachment;
using attachment_test::ReadFile;
using mail_test::Codes;

// Saves attachments of stored messages and checks the path, the name and the bytes that come out.
// A typical test delivers a MIME message, opens it and lists its attachments, takes an action
// whose location is the saved folder, runs it and reads the written file back from disk. The file
// name rules are also tried directly on strings, and the last two tests read through the
// attachment's own file block without any save. The opened message has to outlive the action,
// because the attachment pointer leads into the message's list.
class AttachmentSaveTest : public AttachmentFixture {};

TEST_F(AttachmentSaveTest, SavesTheExactBytesAndFillsTheResultFile) {
  // 70000 bytes fit neither one 64 KB buffer nor a 16-bit length, so a copy that stopped after a
  // first block would give a different file.
  const std::string bytes = attachment_test::BinaryBytes(70000);
  const std::string name = Deliver(MessageWithAttachment("Quarterly", "report.doc", bytes));
  Attached attached = OpenFirstAttachment(name);
  // The fixture owns the action and frees it in TearDown, so the reference stays good for the rest
  // of the test.
  CZAVOKMapiAttachmentSave& save = MakeSave();
  ASSERT_TRUE(save.Run(attached.attachment, FALSE)) << Codes(save);
  EXPECT_EQ(std::u16string(save.GetResultFile().GetFullPath().GetString()), SavedFolderWindows() + u"report.doc");
  EXPECT_EQ(mail_test::Named(save.GetResultFile(), u"Hyperlink"), u"file://" + SavedFolderLink() + u"report.doc");
  EXPECT_EQ(ReadFile(SavedFolder() + "/report.doc"), bytes);
  // A save leaves the message as it was.
  EXPECT_EQ(Stored(name).find("report.doc") != std::string::npos, true);
}

// Sends names the whole way from the MIME header to the file. The expected names show the rules:
// the part after the last slash or backslash counts, a name of nothing but dots or blanks becomes
// Attachment, a device name gets an underscore in front, and a character Windows forbids turns
// into a blank, so the five in what?*<>|.pdf leave five blanks.
TEST_F(AttachmentSaveTest, HostileNamesStayOneFileInsideTheFolder) {
  const struct {
    // A backslash is doubled once for C++ and once more for the header's quoted string, so four in
    // the source arrive as one in the name.
    const char* attachmentName;  // as the MIME header gives it (RFC 2231 encoded where needed)
    const char16_t* expected;    // the file name below the folder; null: the save fails
  } kCases[] = {
      {"../../etc/passwd.txt", u"passwd.txt"},
      {"..\\\\..\\\\boot.ini", u"boot.ini"},
      {"..", u"Attachment"},
      {"...", u"Attachment"},
      {"   ", u"Attachment"},
      {"a/b\\\\c.txt", u"c.txt"},
      {"CON.txt", u"_CON.txt"},
      {"nul.txt", u"_nul.txt"},
      {"com1.log", u"_com1.log"},
      {"what?*<>|.pdf", u"what     .pdf"},
      {"  spaced  .txt", u"spaced  .txt"},
      {"C:evil.exe", u"C evil.exe"},
  };
  for (const auto& entry : kCases) {
    // The entry's distance from the start of the array is its index, which tells the failing case
    // apart in the output.
    const int index = static_cast<int>(&entry - kCases);
    const std::string name = Deliver(MessageWithAttachment("Names", entry.attachmentName, "data"));
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentSave& save = MakeSave();
    const BOOL saved = save.Run(attached.attachment, FALSE);
    if (entry.expected == nullptr) {
      EXPECT_FALSE(saved) << index;
      continue;
    }
    ASSERT_TRUE(saved) << index << " " << Codes(save);
    EXPECT_EQ(std::u16string(save.GetResultFile().GetFullPath().GetString()), SavedFolderWindows() + entry.expected)
        << index;
    // The next name that names no file is saved under the same name.
    std::filesystem::remove(SavedFolder() + "/Attachment");
  }
  // Nothing was written outside the folder: every file is a direct child.
  for (const auto& item : std::filesystem::recursive_directory_iterator(m_root.Path())) {
    if (!item.is_regular_file()) continue;
    const std::string path = item.path().string();
    // Other files below the root are passed over. A name that had made a subfolder of the saved
    // folder would show here as a file whose parent is not the saved folder itself.
    if (path.find("/saved/") == std::string::npos) continue;
    EXPECT_EQ(item.path().parent_path().string(), SavedFolder()) << path;
  }
}

TEST_F(AttachmentSaveTest, ControlCharactersAndOverlongNamesAreMadeSafe) {
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(u"a\u0001b\u0000c.txt")).view()).find(u'\0'),
            std::u16string::npos);
  // The explicit length of 7 keeps the zero character inside the string; a pointer alone would end
  // it after the x. The zero comes out as a blank.
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(std::u16string(u"x\0y.txt", 7))).view()), u"x y.txt");
  const std::u16string longName = std::u16string(400, u'\u00e9') + u".docx";
  const std::u16string cut(VOKAttachmentFileNameMakeSafe(CString(longName.c_str())).view());
  // The cut has to come out of the stem, since losing the extension would change which program
  // opens the file.
  EXPECT_TRUE(cut.size() > 5 && cut.substr(cut.size() - 5) == u".docx");
  // The letter takes two bytes in UTF-8 and the five characters of .docx take one each, so
  // doubling the length counts five bytes too many. The extra 10 covers that.
  EXPECT_LE(cut.size() * 2, static_cast<size_t>(VOK_ATTACHMENT_FILE_NAME_MAX_BYTES) + 10);
  // A name that names no file gets a name of its own; only no name stays none.
  for (const char16_t* unnamed : {u" . ", u".", u"..", u"...", u"   ", u"\t. \u0001"}) {
    EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(unnamed)).view()), u"Attachment");
  }
  EXPECT_TRUE(VOKAttachmentFileNameMakeSafe(CString()).IsEmpty());
  // A leading dot stays when text follows it; the names in the loop above had nothing but dots,
  // blanks and control characters.
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(u".profile")).view()), u".profile");
  // Windows drops dots and blanks at the end of a file name, so they are cut beforehand and the
  // reported path matches the file. The dot inside the name stays.
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(u"trailing.dots... ")).view()), u"trailing.dots");
  // A device name is reserved without an extension too.
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(u"LPT9")).view()), u"_LPT9");
  // The whole stem is compared with the device names, so one that merely begins with CON is left
  // alone.
  EXPECT_EQ(std::u16string(VOKAttachmentFileNameMakeSafe(CString(u"CONSOLE.txt")).view()), u"CONSOLE.txt");
}

// Covers how the subject joins the file name: type 0 puts it in front, type 1 between name and
// extension, type 2 in place of the name.
TEST_F(AttachmentSaveTest, SubjectRuleAndPrefixes) {
  // The percent sign separates the prefixes in the list.
  m_app.SetText(VOK_TEXT_SUBJECT_PREFIXES, CString(u"RE:%FW:"));
  // The first two cases fit one pass through the list in its order. From "FW: RE: plans" nothing
  // goes for RE:, then FW: goes, and the RE: now in front stays, its colon turned into a blank.
  // With type 1 and 11 characters, "Budget 2025 for the whole year" is cut to "Budget 2025".
  const struct {
    const char* subject;
    DWORD type;
    DWORD characters;
    const char16_t* expected;
  } kCases[] = {
      {"RE: FW: plans", 0, 15, u"plans report.doc"},
      {"FW: RE: plans", 0, 15, u"RE  plans report.doc"},
      {"Budget 2025 for the whole year", 1, 11, u"report Budget 2025.doc"},
      {"Budget", 2, 15, u"Budget.doc"},
      {"", 2, 15, nullptr},  // a name of the dot and the extension alone
      {"../../up", 0, 15, u".. .. up report.doc"},
  };
  for (const auto& entry : kCases) {
    const int index = static_cast<int>(&entry - kCases);
    const std::string name = Deliver(MessageWithAttachment(entry.subject, "report.doc", "data"));
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentSave& save = MakeSave();
    save.GetOptionsFilename().GetAddSubject().SetValue(TRUE);
    save.GetOptionsFilename().GetAddSubjectType().SetValue(entry.type);
    save.GetOptionsFilename().GetAddSubjectCharacters().SetValue(entry.characters);
    ASSERT_TRUE(save.Run(attached.attachment, FALSE)) << index << Codes(save);
    const std::u16string path(save.GetResultFile().GetFullPath().GetString());
    // What follows the last backslash is compared, so a subject with slashes, such as ../../up,
    // must have lost them to blanks to match.
    const std::u16string file = path.substr(path.rfind(u'\\') + 1);
    EXPECT_EQ(file, entry.expected != nullptr ? std::u16string(entry.expected) : std::u16string(u".doc")) << index;
  }
  // An unknown subject type fails.
  CZAVOKMapiAttachmentSaveFilenameGet step;
  CZIBVOKMapiAttachmentOptionsFilename options;
  // With prefix removal off, the unknown type is what remains to make the step fail.
  options.GetAddSubjectRemoveReFw().SetValue(FALSE);
  options.GetAddSubjectType().SetValue(7);
  CString fileName(u"report");
  EXPECT_FALSE(step.ApplySubject(&options, fileName, CString(u"subject")));
  EXPECT_TRUE(step.HasErrorCode(16000115));
}

TEST_F(AttachmentSaveTest, ATakenNameIsNumberedOrKeptByTheDuplicateOptions) {
  std::filesystem::create_directories(SavedFolder());
  {
    // The inner scope closes the stream, so the older content is on disk before a save looks at
    // it.
    std::ofstream existing(SavedFolder() + "/report.doc", std::ios::binary);
    existing << "older content";
  }
  const std::string name = Deliver(MessageWithAttachment("Dup", "report.doc", "new content"));
  // Type 1 (the default): the existing file is newer than the message, so it
  // is kept and the save still succeeds.
  {
    Attached attached = OpenFirstAttachment(name);
    CZAVOKMapiAttachmentSave& save = MakeSave();
    ASSERT_TRUE(save.Run(attached.attachment, FALSE)) << Codes(save);
    EXPECT_EQ(ReadFile(SavedFolder() + "/report.doc"), "older content");
  }
  // Type 0: a numbered name next to it, the existing file untouched.
  // The numbered name's template reads the copy's items.
  m_app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
    // The context arrives const while the item reader takes a block it may change, hence the cast.
    auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CVOKObject*>(context));
    if (block == nullptr) return FALSE;
    const std::u16string text = mail_test::Named(*block, std::u16string(path.view()).c_str());
    // "(failed)" is the text the reader gives for an item it cannot read. Passing it on would put
    // that word into the file name.
    if (text == u"(failed)") return FALSE;
    out = CString(text.c_str());
    return TRUE;
  });
  // For this attachment the four items join to report-1.doc: the name, the text before the number,
  // the number 1 and the extension with its dot.
  m_app.SetText(
      CZIBVOKFileOptionsDuplicate::kTextSequenceAfter,
      CString(u"<%DestinationName%><%PrefaceSequenceText%><%DuplicateSequenceNumber%><%DestinationExtension%>"));
  Attached attached = OpenFirstAttachment(name);
  CZAVOKMapiAttachmentSave& save = MakeSave();
  save.GetOptionsDuplicate().SetType(CZIBVOKFileOptionsDuplicate::kTypeSequenceName);
  ASSERT_TRUE(save.Run(attached.attachment, FALSE)) << mail_test_support::Codes(save, true);
  EXPECT_EQ(ReadFile(SavedFolder() + "/report.doc"), "older content");
  EXPECT_EQ(ReadFile(SavedFolder() + "/report-1.doc"), "new content");
  EXPECT_EQ(std::u16string(save.GetResultFile().GetFullPath().GetString()), SavedFolderWindows() + u"report-1.doc");
}

TEST_F(AttachmentSaveTest, InputsAndMissingOwnerFail) {
  CZAVOKMapiAttachmentSave& save = MakeSave();
  CZIBVOKMapiMessage notAnAttachment;
  EXPECT_FALSE(save.Execute(&notAnAttachment));
  EXPECT_TRUE(save.HasErrorCode(16000115));
  // An attachment outside any message has no owner to save for.
  CZIBVOKMapiAttachment loose;
  // A second action is used so that the error code checked below cannot be left over from the
  // first failure.
  CZAVOKMapiAttachmentSave& second = MakeSave();
  EXPECT_FALSE(second.Execute(&loose));
  EXPECT_TRUE(second.HasErrorCode(16000115));
  // A failed save leaves no path behind that a caller could take for a written file.
  EXPECT_TRUE(second.GetResultFile().GetFullPath().IsEmpty());
}

}  // namespace

namespace {

TEST_F(AttachmentSaveTest, TheAttachmentsFileAnswersTheMailsTimeSizeAndBytes) {
  const std::string bytes = attachment_test::BinaryBytes(4000);
  const std::string name = Deliver(MessageWithAttachment("Times", "timed.doc", bytes));
  Attached attached = OpenFirstAttachment(name);
  ASSERT_NE(attached.attachment, nullptr);
  CZIBVOKMapiAttachmentFile& file = attached.attachment->GetFile();
  CVOKTime received;
  ASSERT_TRUE(attached.message->ReadNamedValue(CString(u"Received"), &received));
  // The second name is in lower case on purpose: item names are found whatever their case. Both
  // times answer with the time the message was received.
  for (const char16_t* item : {u"LastModified", u"creationtime"}) {
    CVOKTime time;
    ASSERT_TRUE(file.ReadNamedValue(CString(item), &time)) << Codes(file);
    EXPECT_EQ(time.GetDate(), received.GetDate());
  }
  // Its own bytes while the attachment has none loaded, then the
  // attachment's, read on demand.
  file.GetData().SetData(reinterpret_cast<const BYTE*>("own"), 3);
  CVOKBinary data;
  ASSERT_TRUE(file.ReadNamedValue(CString(u"Data"), &data)) << Codes(file);
  // The 3 bytes set on the file block itself come back, not the 4000 of the attachment, because
  // nothing has loaded those yet.
  EXPECT_EQ(data.GetSize(), 3);
  CZAVOKMapiAttachmentRead read;
  ASSERT_TRUE(read.Execute(attached.attachment)) << Codes(read);
  // The same item now gives the attachment's bytes, so loaded attachment data goes before the
  // block's own.
  ASSERT_TRUE(file.ReadNamedValue(CString(u"Data"), &data)) << Codes(file);
  EXPECT_TRUE(std::string(reinterpret_cast<const char*>(data.GetData()), static_cast<size_t>(data.GetSize())) == bytes);
  // Outside an attachment the file has no bytes to give.
  CZIBVOKMapiAttachmentFile loose;
  EXPECT_FALSE(loose.ReadNamedValue(CString(u"Data"), &data));
  EXPECT_FALSE(loose.FileOpen(0));
  EXPECT_TRUE(loose.HasErrorCode(16000115));
}

// Reads the content piece by piece with no FileOpen call before it; the first read has to open the
// stream itself.
TEST_F(AttachmentSaveTest, TheAttachmentsFileReadsTheAttachmentsStream) {
  const std::string bytes = attachment_test::BinaryBytes(70000);
  const std::string name = Deliver(MessageWithAttachment("Stream", "streamed.bin", bytes));
  Attached attached = OpenFirstAttachment(name);
  ASSERT_NE(attached.attachment, nullptr);
  CZIBVOKMapiAttachmentFile& file = attached.attachment->GetFile();
  std::string read_back;
  for (;;) {
    CVOKBinary piece;
    DWORD read = 0;
    ASSERT_TRUE(file.FileRead(piece, 16384, read)) << Codes(file);
    // A successful read of zero bytes marks the end. With full pieces of 16384, 70000 bytes take
    // four of them, one of 4464 and then the empty read.
    if (read == 0) break;
    read_back.append(reinterpret_cast<const char*>(piece.GetData()), read);
  }
  // Reaching the end does not close the stream.
  EXPECT_TRUE(file.IsInterfaceOpen());
  EXPECT_TRUE(read_back == bytes) << read_back.size();
}

}  // namespace
