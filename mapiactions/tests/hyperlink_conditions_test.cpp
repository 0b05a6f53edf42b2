// The conditions and exceptions on one hyperlink of a body (protocol,
// extension, the program's own links, words), the linked file read and
// tested, notice entries found by their text, and the processes over the
// hyperlinks of a body.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/storage/config_road.h"
#include "mapi/bodies/hyperlink_records.h"
#include "mapiactions/bodies/hyperlink_get.h"
#include "mapiactions/bodies/hyperlink_lists.h"
#include "mapiactions/conditions/hyperlink_conditions.h"
#include "mapiactions/tests/mail_message_fixture.h"
#include "platform/security/accounts.h"
#include "platform/win32/errors.h"
#include "platform/win32/paths.h"
#include "platform/winreg/winreg.h"
#include "system/shares/storage_locations.h"
#include "registry/factory_settings.h"
#include "registry/tables.h"
#include "system/access/internet.h"
#include "testsupport/app_wide_internet.h"
#include "testsupport/local_http_server.h"

namespace {

using mail_test::Codes;

// Adds to the mail fixture the helpers these tests share: a link made from a text, the answer of a
// condition or exception as a string, and objects made by class ID. With answers as strings, one
// comparison covers true, false and failure.
class HyperlinkConditionsTest : public mail_test::MailMessageFixture {
 protected:
  static void SetLink(CZIBVOKRTFHyperlink& link, const char16_t* text) { link.GetHyperlinkUnicode() = CString(text); }
  // The condition's answer on the object; "fails" when it fails.
  static std::string Answer(CVOKCondition& condition, CVOKObject* object) {
    BOOL answer = FALSE;
    if (!condition.EvaluateObject(object, &answer)) {
      // The code 16000115 gets a text of its own, because the tests expect it for an object of the
      // wrong class. Other failures list their codes, so a failed comparison shows the cause.
      return condition.HasErrorCode(16000115) ? "fails 16000115" : "fails " + Codes(condition);
    }
    return answer ? "true" : "false";
  }
  static std::string Answer(CVOKException& exception, CVOKObject* object) {
    BOOL answer = FALSE;
    // An exception is asked through Evaluate, which takes the answer by reference, where a
    // condition has EvaluateObject with a pointer. A failure is kept apart from the answer in
    // both.
    if (!exception.Evaluate(object, answer)) {
      return exception.HasErrorCode(16000115) ? "fails 16000115" : "fails " + Codes(exception);
    }
    return answer ? "true" : "false";
  }
  static std::unique_ptr<CVOKInfoBlock> Make(DWORD classId) {
    // Goes through the class registry, so it also proves that the ID is registered. An unknown ID
    // gives null; otherwise the caller owns the new object.
    const CRuntimeClass* record = ClassRegistryGetClass(classId);
    if (record == nullptr) return nullptr;
    return std::unique_ptr<CVOKInfoBlock>(DYNAMIC_DOWNCAST(CVOKInfoBlock, record->CreateObject()));
  }
};

// The rest of a web folder's address below the folder as the path of a file
// in it: each step decoded on its own; nothing that leaves the folder, joins
// steps or is no name reads as a path.
TEST(WebLinkPathTest, TheRestOfAnAddressAsAPathBelowTheFolder) {
  struct Case {
    std::u16string_view rest;
    bool ok;
    std::u16string_view path;
  };
  // Example: "sub/a%20b%2Bc.pdf" is split at the slash first, then decoded to "sub" and "a
  // b+c.pdf" and joined with a backslash. Splitting before decoding is what lets "a%2Fb" be
  // refused, since its slash appears inside a step. Refused too are "%2e%2E", which decodes to
  // "..", empty steps as in "a//b" and "a/", broken escapes, a colon and a line break. A bare
  // question mark is refused, but "%3F" is accepted as part of the name.
  for (const Case& c :
       {Case{u"a.pdf", true, u"a.pdf"}, Case{u"sub/a%20b%2Bc.pdf", true, u"sub\\a b+c.pdf"},
        Case{u"%C3%A9t%C3%A9/x", true, u"\u00E9t\u00E9\\x"}, Case{u"a%2Fb", false, u""}, Case{u"a%5cb", false, u""},
        Case{u"a\\b", false, u""}, Case{u"a%", false, u""}, Case{u"a%4", false, u""}, Case{u"a%zz", false, u""},
        Case{u"%2e%2E/a", false, u""}, Case{u"a//b", false, u""}, Case{u"a/", false, u""}, Case{u"", false, u""},
        Case{u"a%3Ab", false, u""}, Case{u"a%0Ab", false, u""}, Case{u"a?b", false, u""},
        Case{u"a%3Fb", true, u"a?b"}}) {
    // Filled beforehand, so an accepted address must replace the old text; appending to it would
    // fail the comparison.
    std::u16string path = u"left over";
    EXPECT_EQ(VOKWebLinkRestToPath(c.rest, path), c.ok) << CString(c.rest).ToUtf8();
    // For a refused address the test says nothing about what path holds, so a caller should go by
    // the result and not by the text.
    if (c.ok) {
      EXPECT_EQ(path, c.path) << CString(c.rest).ToUtf8();
    }
  }
}

TEST_F(HyperlinkConditionsTest, TheProtocolOfALink) {
  // A new condition already lists four protocols, so the table below tests the defaults. The
  // scheme is compared without regard to case, as the FILE link shows, and an empty link is
  // answered with false, not with a failure.
  CZCVOKMapiMessageHyperlinkProtocol condition;
  const struct {
    const char16_t* link;
    const char* answer;
  } cases[] = {
      {u"https://a.example/x", "true"},     {u"FILE://server/share/a.doc", "true"}, {u"ftp://f.example/", "true"},
      {u"mailto:ann@example.org", "false"}, {u"news://n.example/group", "false"},   {u"", "false"},
  };
  for (const auto& c : cases) {
    CZIBVOKRTFHyperlink link;
    SetLink(link, c.link);
    EXPECT_EQ(Answer(condition, &link), c.answer) << CString(c.link).ToUtf8();
  }
  // A list emptied answers FALSE for every link.
  condition.GetProtocols().Clear();
  CZIBVOKRTFHyperlink https;
  SetLink(https, u"https://a.example/x");
  EXPECT_EQ(Answer(condition, &https), "false");
  // Only hyperlinks.
  CZIBVOKRTF notALink;
  // A fresh condition with its default list, so the failure comes from the class of the object and
  // not from the list emptied above.
  CZCVOKMapiMessageHyperlinkProtocol fresh;
  EXPECT_EQ(Answer(fresh, &notALink), "fails 16000115");
}

TEST_F(HyperlinkConditionsTest, TheExtensionOfALinkInWildcardFormOnly) {
  const struct {
    std::initializer_list<const char16_t*> extensions;
    const char16_t* link;
    const char* answer;
  } cases[] = {
      {{u"*.PDF"}, u"http://a.example/docs/report.pdf", "true"},
      {{u"*.doc", u"*.pdf"}, u"file://server/share/a%20b.pdf", "true"},
      {{u"pdf"}, u"http://a.example/report.pdf", "false"},
      {{u"*.*"}, u"http://a.example/report.pdf", "false"},
      {{u"*.pdf"}, u"http://a.example/docs/", "false"},
      {{}, u"http://a.example/report.pdf", "false"},
  };
  for (const auto& c : cases) {
    // Made anew in each round, since the entries are added to the list and would otherwise pile up
    // from case to case.
    CZCVOKMapiMessageHyperlinkExtensions condition;
    for (const char16_t* extension : c.extensions) condition.GetExtensions().Add(extension);
    CZIBVOKRTFHyperlink link;
    SetLink(link, c.link);
    EXPECT_EQ(Answer(condition, &link), c.answer) << CString(c.link).ToUtf8();
  }
  CZCVOKMapiMessageHyperlinkExtensions condition;
  CZIBVOKRTF notALink;
  // The list is empty here and would give false for a link; the failure shows that the object's
  // class is checked before the list counts.
  EXPECT_EQ(Answer(condition, &notALink), "fails 16000115");
}

TEST_F(HyperlinkConditionsTest, OwnLinksAndTheExceptionsThatKeepLinksOut) {
  CZIBVOKRTFHyperlink plain;
  SetLink(plain, u"http://a.example/report.pdf");
  // A class derived for the program's own links. It is the class of the block, not its text, that
  // the condition below answers on.
  CZIBVOKRTFHyperlinkBrindlecove own;
  SetLink(own, u"file://server/share/report.pdf");

  CZCVOKMapiMessageHyperlinkBrindlecove isOwn;
  // It has no list to fill in, so it counts as configured from the start.
  EXPECT_TRUE(VOKIsConfiguredItem(isOwn));
  EXPECT_EQ(Answer(isOwn, &own), "true");
  EXPECT_EQ(Answer(isOwn, &plain), "false");

  // The exceptions answer the negation; a new protocol exception keeps out
  // nothing, since its list starts empty.
  CZEVOKMapiMessageHyperlinkBrindlecove notOwn;
  EXPECT_EQ(Answer(notOwn, &own), "false");
  EXPECT_EQ(Answer(notOwn, &plain), "true");
  CZEVOKMapiMessageHyperlinkProtocol protocol;
  // Here the exception differs from its condition: the condition alone starts with four protocols,
  // but the one embedded in the exception starts with none.
  EXPECT_EQ(protocol.GetEmbeddedCondition().GetProtocols().GetCount(), 0);
  EXPECT_EQ(Answer(protocol, &plain), "true");
  EXPECT_EQ(Answer(protocol, &own), "true");
  protocol.GetEmbeddedCondition().GetProtocols().Add(u"FILE");
  // The list now names FILE and the link starts with file, so the condition is true and the
  // exception turns it into false. The entry in capitals matches as well.
  EXPECT_EQ(Answer(protocol, &own), "false");
  CZEVOKMapiMessageHyperlinkExtensions extensions;
  extensions.GetEmbeddedCondition().GetExtensions().Add(u"*.pdf");
  EXPECT_EQ(Answer(extensions, &plain), "false");
  // Each keeps "ApplyToEntireMessage", TRUE when new, as its own item.
  for (CVOKException* exception : std::initializer_list<CVOKException*>{&notOwn, &protocol, &extensions}) {
    // Read by its item name, the way stored settings reach it, so a renamed item would be noticed
    // here.
    const auto* entire = DYNAMIC_DOWNCAST(mBOOL, exception->GetDataItem(u"ApplyToEntireMessage"));
    ASSERT_NE(entire, nullptr);
    EXPECT_TRUE(entire->GetValue());
  }

  // Made by their class IDs, as configuration files and windows make them.
  for (const DWORD classId : {14000146u, 14000138u, 14000147u, 14000145u, 14000141u, 14000148u}) {
    std::unique_ptr<CVOKInfoBlock> made = Make(classId);
    ASSERT_NE(made, nullptr) << classId;
    // The object must report the ID it was asked for, or it would be written back to a
    // configuration as something else.
    EXPECT_EQ(made->GetClassID(), classId);
  }
  std::unique_ptr<CVOKInfoBlock> condition = Make(14000146);
  // The list of four protocols is there too when the condition is made by its ID rather than
  // declared in code.
  EXPECT_EQ(DYNAMIC_DOWNCAST(CZCVOKMapiMessageHyperlinkProtocol, condition.get())->GetProtocols().GetCount(), 4);
}

TEST_F(HyperlinkConditionsTest, TextsOfConditionsAndExceptions) {
  // Marks a block as configured through its named item. An ASSERT inside a lambda leaves the
  // lambda only, so a failure here does not end the test.
  auto configure = [](CVOKInfoBlock& block) {
    const mBOOL yes(TRUE);
    ASSERT_TRUE(block.SetDataItemValue(CString(u"Configured"), &yes));
  };
  CZCVOKMapiMessageHyperlinkProtocol protocol;
  configure(protocol);
  EXPECT_EQ(protocol.GetTextResourceID(1), 15000559u);
  // Text 18 depends on the length of the list: four protocols give 15000560, a single one gives
  // 15000561. Text 1 is the title and stays the same.
  EXPECT_EQ(protocol.GetTextResourceID(18), 15000560u);
  // The default entries have to go first; otherwise adding http would make the list longer instead
  // of leaving one entry.
  protocol.GetProtocols().Clear();
  protocol.GetProtocols().Add(u"http");
  EXPECT_EQ(protocol.GetTextResourceID(18), 15000561u);

  CZCVOKMapiMessageHyperlinkExtensions extensions;
  EXPECT_EQ(extensions.GetTextResourceID(18), 15000519u);  // not configured: the title
  configure(extensions);
  // Configured but with an empty list it gives 15000521; with the two entries added next it gives
  // 15000520.
  EXPECT_EQ(extensions.GetTextResourceID(18), 15000521u);
  extensions.GetExtensions().Add(u"*.a");
  extensions.GetExtensions().Add(u"*.b");
  EXPECT_EQ(extensions.GetTextResourceID(18), 15000520u);
  CZCVOKMapiMessageHyperlinkBrindlecove own;
  EXPECT_EQ(own.GetTextResourceID(18), 15000600u);

  // One row for each combination of class, one or two list entries, and whether the exception
  // covers the entire message. For example, class 14000141 with two entries gives summary 15000536
  // for the entire message and 15000524 otherwise. The last class has no list, so its rows differ
  // only in that flag.
  const struct {
    DWORD classId;
    int listed;
    BOOL entire;
    DWORD title;
    DWORD summary;
  } cases[] = {
      {14000141, 1, TRUE, 15000523, 15000537},  {14000141, 2, TRUE, 15000523, 15000536},
      {14000141, 1, FALSE, 15000523, 15000525}, {14000141, 2, FALSE, 15000523, 15000524},
      {14000145, 1, TRUE, 15000562, 15000569},  {14000145, 2, TRUE, 15000562, 15000568},
      {14000145, 1, FALSE, 15000562, 15000564}, {14000145, 2, FALSE, 15000562, 15000563},
      {14000148, 0, TRUE, 15000601, 15000602},  {14000148, 0, FALSE, 15000601, 15000601},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.classId << " " << c.listed << " " << c.entire);
    std::unique_ptr<CVOKInfoBlock> made = Make(c.classId);
    auto* exception = DYNAMIC_DOWNCAST(CVOKException, made.get());
    ASSERT_NE(exception, nullptr);
    CVOKArrayString list;
    // Only the number of entries matters for the text, so the same two stand in for protocols and
    // extensions alike.
    for (int i = 0; i < c.listed; ++i) list.Add(i == 0 ? u"*.a" : u"*.b");
    // The list is set by item name because the loop knows just the common base class. The result
    // is not asserted, since class 14000148 comes through here too with nothing to list.
    exception->SetDataItemValue(CString(c.classId == 14000145 ? u"Protocols" : u"Extensions"), &list);
    const mBOOL entire(c.entire);
    exception->SetDataItemValue(CString(u"ApplyToEntireMessage"), &entire);
    // Before it is configured the summary is the plain title, whatever the list and the flag
    // already say. That is why configure is called only after this check.
    EXPECT_EQ(exception->GetTextResourceID(18), c.title);
    configure(*exception);
    EXPECT_EQ(exception->GetTextResourceID(1), c.title);
    EXPECT_EQ(exception->GetTextResourceID(18), c.summary);
    EXPECT_EQ(exception->GetTextResourceID(17), c.summary);
    const mINT section(2);
    exception->SetDataItemValue(CString(u"SectionIndex"), &section);
    // Text 17 equals the summary until a section index is set; then it changes to 15000543 for
    // each of these classes, whatever the list and the flag are.
    EXPECT_EQ(exception->GetTextResourceID(17), 15000543u);
  }
}

TEST_F(HyperlinkConditionsTest, WordsInALinkAndTheirException) {
  CZIBVOKRTFHyperlink link;
  // The capitals are deliberate: the word "reports" is looked for below and has to be found in
  // "Reports".
  SetLink(link, u"https://Share.Example.org/Reports/q3.pdf");
  CZCVOKMapiMessageHyperlinkWords words;
  EXPECT_EQ(words.GetTextResourceID(1), 15000478u);
  EXPECT_EQ(words.GetTextResourceID(18), 15000478u);  // no words yet
  words.GetWordList().Add(u"reports");
  EXPECT_EQ(Answer(words, &link), "true");
  const mBOOL configured(TRUE);
  words.SetDataItemValue(CString(u"Configured"), &configured);
  EXPECT_EQ(words.GetTextResourceID(18), 15000481u);
  // Its own words count, never those of a settings source.
  CZCVOKMapiMessageHyperlinkWords other;
  other.GetWordList().Add(u"invoice");
  // The other condition lists just "invoice", which is not in the link. If its words were used,
  // the answer below would turn to false.
  words.SetWordSettingsSource(&other);
  EXPECT_EQ(Answer(words, &link), "true");
  words.GetWordList().Add(u"budget");
  // Two words, reports and budget, give 15000479, where the single word above gave 15000481.
  EXPECT_EQ(words.GetTextResourceID(18), 15000479u);
  // One matching word is enough, so "reports" has to be removed before a list without a match can
  // be tested.
  words.GetWordList().Clear();
  words.GetWordList().Add(u"budget");
  EXPECT_EQ(Answer(words, &link), "false");
  CZIBVOKRTF notALink;
  EXPECT_EQ(Answer(words, &notALink), "fails 16000115");

  CZEVOKMapiMessageHyperlinkWords exception;
  exception.GetEmbeddedCondition().GetWordList().Add(u"q3");
  // The word q3 is in the link, so the embedded condition is true and the exception answers false.
  EXPECT_EQ(Answer(exception, &link), "false");
  EXPECT_EQ(exception.GetTextResourceID(1), 15000482u);
  EXPECT_EQ(exception.GetTextResourceID(18), 15000482u);  // not configured
  const mBOOL yes(TRUE);
  exception.SetDataItemValue(CString(u"Configured"), &yes);
  EXPECT_EQ(exception.GetTextResourceID(18), 15000540u);
  exception.SetApplyToEntireMessage(FALSE);
  // The summary follows the flag: 15000540 while the exception covers the entire message, which is
  // its default, and 15000485 once it does not.
  EXPECT_EQ(exception.GetTextResourceID(18), 15000485u);
  std::unique_ptr<CVOKInfoBlock> made = Make(14000116);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->GetDataItem(u"WordList"), nullptr);
}

// The linked file is read and tested only inside the storage locations
// configured where the action or condition runs.
TEST_F(HyperlinkConditionsTest, TheLinkedFileIsReadAndTested) {
  // Drive C: is the machine root's drive folder.
  const std::u16string folder = u"C:\\moved";
  std::filesystem::create_directories(m_root.Path() + "/drive_c/moved");
  std::filesystem::create_directories(m_root.Path() + "/drive_c/elsewhere");
  std::ofstream(m_root.Path() + "/drive_c/moved/saved.txt", std::ios::binary) << "moved content";
  std::ofstream(m_root.Path() + "/drive_c/elsewhere/secret.txt", std::ios::binary) << "machine secret";
  // The link lies inside the configured folder but leads to a file outside it. It has to be
  // refused below, so a location check must follow links and not just compare the start of the
  // path.
  std::filesystem::create_symlink(m_root.Path() + "/drive_c/elsewhere/secret.txt",
                                  m_root.Path() + "/drive_c/moved/inside.txt");
  CVOKInfoBlock configuration;
  CZIBVOKFileOptionsLocation location;
  location.GetNetworkFolder().SetFullPath(CString((folder + u"\\").c_str()));
  // The location is a sub-block of the configuration. An action gets to it through its parent
  // link, so an action without a parent knows no location.
  configuration.AddSubBlock(&location, 0);
  // Hangs a block under the configuration for as long as the guard lives. The guard has to be
  // declared after its block and after the configuration: it is then destroyed first and takes the
  // link off while both still exist.
  struct Placed {
    CVOKInfoBlock& block;
    explicit Placed(CVOKInfoBlock& block, CVOKInfoBlock& parent) : block(block) { block.SetParentLink(&parent); }
    ~Placed() { block.SetParentLink(nullptr); }
  };

  CZIBVOKRTFHyperlink link;
  SetLink(link, (u"file://" + folder + u"\\saved.txt").c_str());
  CZCVOKRTFHyperlinkFileExists exists;
  Placed existsPlaced(exists, configuration);
  EXPECT_EQ(Answer(exists, &link), "true");
  CZAVOKRTFHyperlinkFileRead read;
  Placed readPlaced(read, configuration);
  ASSERT_TRUE(read.Execute(&link)) << Codes(read);
  // The data is bytes with a size and need not end in a zero, so the string is built with the
  // length given.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(link.GetData().GetData()),
                        static_cast<size_t>(link.GetData().GetSize())),
            "moved content");

  CZIBVOKRTFHyperlink missing;
  SetLink(missing, (u"file://" + folder + u"\\gone.txt").c_str());
  CZCVOKRTFHyperlinkFileExists existsMissing;
  Placed existsMissingPlaced(existsMissing, configuration);
  // A missing file inside a location is a plain false. The condition fails only where it is not
  // allowed to look, as the refused cases below show.
  EXPECT_EQ(Answer(existsMissing, &missing), "false");
  CZAVOKRTFHyperlinkFileRead readMissing;
  Placed readMissingPlaced(readMissing, configuration);
  EXPECT_FALSE(readMissing.Execute(&missing));
  // The test asks only that some error is recorded, not which one.
  EXPECT_GT(readMissing.GetErrorCount(), 0);

  // A plain path is read as a file, but the existence test knows only
  // "file://" and the internet schemes.
  CZIBVOKRTFHyperlink path;
  SetLink(path, (folder + u"\\saved.txt").c_str());
  CZAVOKRTFHyperlinkFileRead readPath;
  Placed readPathPlaced(readPath, configuration);
  EXPECT_TRUE(readPath.Execute(&path)) << Codes(readPath);
  CZCVOKRTFHyperlinkFileExists existsPath;
  // This condition is not placed under the configuration. The address is turned down for its form,
  // and the code differs from the access denied that a missing location gives.
  EXPECT_EQ(Answer(existsPath, &path), "fails 16000115");
  CZAVOKRTFHyperlinkFileRead readWrong;
  CZIBVOKRTF notALink;
  EXPECT_FALSE(readWrong.Execute(&notALink));
  EXPECT_TRUE(readWrong.HasErrorCode(16000115));

  // A file outside the locations, reached directly, by "..", through a
  // link inside the folder, or a missing one outside: neither read nor
  // tested, refused as access denied.
  for (const std::u16string& outside :
       {std::u16string(u"file://C:\\elsewhere\\secret.txt"), u"file://" + folder + u"\\..\\elsewhere\\secret.txt",
        u"file://" + folder + u"\\inside.txt", std::u16string(u"file://C:\\elsewhere\\gone.txt"),
        std::u16string(u"C:\\elsewhere\\secret.txt"), u"file://" + folder + u"\\..\\elsewhere\\gone.txt",
        u"file://" + folder}) {
    SCOPED_TRACE(CString(outside.c_str()).ToUtf8());
    CZIBVOKRTFHyperlink refused;
    // A new link for each address, so no data from an earlier read can hide behind the size check
    // below.
    SetLink(refused, outside.c_str());
    CZAVOKRTFHyperlinkFileRead readRefused;
    Placed readRefusedPlaced(readRefused, configuration);
    EXPECT_FALSE(readRefused.Execute(&refused));
    // The missing files outside get the same code as the existing ones, so the error does not tell
    // whether there is a file. The last address, the folder itself, is refused as well: it names
    // no file in it.
    EXPECT_TRUE(readRefused.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(readRefused);
    EXPECT_EQ(refused.GetData().GetSize(), 0);
    // Set again, so that the existence test starts from the address in the list whatever the read
    // did with the link.
    SetLink(refused, outside.c_str());
    // The plain path is left out here because the existence test already turns it down for its
    // form, with another code.
    if (outside.rfind(u"file://", 0) == 0) {
      CZCVOKRTFHyperlinkFileExists existsRefused;
      Placed existsRefusedPlaced(existsRefused, configuration);
      BOOL answer = TRUE;
      EXPECT_FALSE(existsRefused.EvaluateObject(&refused, &answer));
      EXPECT_TRUE(existsRefused.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(existsRefused);
    }
  }
  // Without a location nothing is read.
  CZIBVOKRTFHyperlink alone;
  SetLink(alone, (u"file://" + folder + u"\\saved.txt").c_str());
  CZAVOKRTFHyperlinkFileRead readAlone;
  // The same file was read above with a configuration as parent. The missing parent link is the
  // only difference.
  EXPECT_FALSE(readAlone.Execute(&alone));
  EXPECT_TRUE(readAlone.HasErrorCode(ERROR_ACCESS_DENIED));
}

// A web link is followed only below the http address of a configured web
// folder; any other address a body names, on this computer or elsewhere, is
// never asked.
TEST_F(HyperlinkConditionsTest, InternetLinksGoThroughTheInternetFile) {
  // Has to be in place before the first web request, and as the first local it is also the last to
  // go.
  platform_test::ScopedAppWideInternet internet;
  testing_http::LocalHttpServer server;
  server.Add("/stored/a.pdf", testing_http::Answer(200, "pdf bytes"));
  server.Add("/stored/gone.pdf", testing_http::Answer(404, "none"));
  server.Add("/other/a.pdf", testing_http::Answer(200, "a loopback service"));
  // Registered under the unresolved path too. If such an address were sent as it stands, the
  // server would answer 200 and the test would notice; a 404 could be taken for a refusal.
  server.Add("/stored/../other/a.pdf", testing_http::Answer(200, "a loopback service"));

  // The web folder "stored" of this computer's web site on the server's
  // port, its folder on disk below the web root the registry names.
  const std::string www = m_root.Path() + "/wwwroot";
  std::filesystem::create_directories(www + "/stored");
  std::ofstream(www + "/stored/a.pdf", std::ios::binary) << "pdf bytes";
  std::ofstream(www + "/secret.pdf", std::ios::binary) << "secret";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\InetStp", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            0);
  const std::u16string webRoot = platform::WindowsPathFromLinux(www);
  RegSetValueExW(key, u"PathWWWRoot", 0, REG_SZ, reinterpret_cast<const BYTE*>(webRoot.c_str()),
                 static_cast<DWORD>((webRoot.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  char16_t computer[64] = {};
  // On the way in this is the room in characters, on the way out the length without the ending
  // zero. The name below is therefore built from the returned length.
  DWORD computerSize = 64;
  ASSERT_TRUE(GetComputerNameW(computer, &computerSize));
  CVOKInfoBlock configuration;
  CZIBVOKFileOptionsLocation location;
  location.GetLocationType().SetValue(CZIBVOKFileOptionsLocation::kWebFolder);
  ASSERT_NE(location.GetWebFolder().GetServer(), nullptr);
  const CVOKString computerName{CString(std::u16string(computer, computerSize).c_str())};
  // The folder's server is this computer, which ties the web folder to the web root set in the
  // registry above.
  ASSERT_TRUE(location.GetWebFolder().GetServer()->SetDataItemValue(u"displayName", &computerName));
  // The test server picks its own port, so the site name carries address and port together. The
  // refused addresses below show that both have to match.
  location.GetWebFolder().GetWebSiteName() =
      CVOKString(CString::FromUtf8("127.0.0.1:" + std::to_string(server.Port())));
  location.GetWebFolder().GetSubfolderPath() = CVOKString(CString(u"stored"));
  configuration.AddSubBlock(&location, 0);
  struct Placed {
    CVOKInfoBlock& block;
    explicit Placed(CVOKInfoBlock& block, CVOKInfoBlock& parent) : block(block) { block.SetParentLink(&parent); }
    ~Placed() { block.SetParentLink(nullptr); }
  };

  CZIBVOKRTFHyperlink link;
  // Any case of the scheme is an internet link.
  std::string url = server.Url("/stored/a.pdf");
  // Exchanges the first four characters, http, for capitals and leaves the rest of the address
  // alone.
  url.replace(0, 4, "HTTP");
  SetLink(link, CString::FromUtf8(url).GetString());
  CZCVOKRTFHyperlinkFileExists exists;
  Placed existsPlaced(exists, configuration);
  EXPECT_EQ(Answer(exists, &link), "true");
  CZAVOKRTFHyperlinkFileRead read;
  Placed readPlaced(read, configuration);
  ASSERT_TRUE(read.Execute(&link)) << Codes(read);
  // The served text "pdf bytes" has nine characters.
  EXPECT_EQ(link.GetData().GetSize(), 9);
  CZIBVOKRTFHyperlink gone;
  SetLink(gone, CString::FromUtf8(server.Url("/stored/gone.pdf")).GetString());
  CZCVOKRTFHyperlinkFileExists goneExists;
  Placed goneExistsPlaced(goneExists, configuration);
  // A 404 from a permitted address is an answer, false, just like a missing file in a permitted
  // folder.
  EXPECT_EQ(Answer(goneExists, &gone), "false");

  // Addresses a sender chose: another folder or port of this computer, the
  // folder left by "..", an encoded separator or step, a query, a name
  // before the server, another scheme, a file with more after it. The
  // service is never asked.
  const int asked = server.RequestCount();
  const std::string port = std::to_string(server.Port());
  // Every address here differs from the configured one in a single respect. "/storedx" begins like
  // the folder's name but is another folder. In the address with an @, the part before it is user
  // information and the server comes after it. "localhost" is refused although it may lead to the
  // same machine, so the host is compared as written. The port is one higher than the server's, or
  // 1 when that is 65535, to stay within the valid range.
  for (const std::string& address :
       {server.Url("/other/a.pdf"), server.Url("/stored/../other/a.pdf"), server.Url("/stored/%2e%2e/secret.pdf"),
        server.Url("/stored/..%2Fsecret.pdf"), server.Url("/stored%2F../secret.pdf"), server.Url("/stored/a.pdf?x=1"),
        server.Url("/stored/a.pdf#x"), server.Url("/stored"), server.Url("/stored/"), server.Url("/storedx/a.pdf"),
        "http://127.0.0.1:" + port + "@127.0.0.1:" + port + "/stored/a.pdf",
        "http://127.0.0.1:" + std::to_string(server.Port() == 65535 ? 1 : server.Port() + 1) + "/stored/a.pdf",
        "https://127.0.0.1:" + port + "/stored/a.pdf", "ftp://127.0.0.1:" + port + "/stored/a.pdf",
        "http://localhost:" + port + "/stored/a.pdf", server.Url("/stored/a%5C..%5C..%5Csecret.pdf"),
        server.Url("/stored/a.pdf/00000000/x.pdf")}) {
    SCOPED_TRACE(address);
    CZIBVOKRTFHyperlink refused;
    SetLink(refused, CString::FromUtf8(address).GetString());
    CZAVOKRTFHyperlinkFileRead readRefused;
    Placed readRefusedPlaced(readRefused, configuration);
    EXPECT_FALSE(readRefused.Execute(&refused));
    // Denied, not failed in some other way: the refusal comes from the location check and not from
    // a request that went wrong.
    EXPECT_TRUE(readRefused.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(readRefused);
    EXPECT_EQ(refused.GetData().GetSize(), 0);
    CZCVOKRTFHyperlinkFileExists existsRefused;
    Placed existsRefusedPlaced(existsRefused, configuration);
    BOOL answer = TRUE;
    EXPECT_FALSE(existsRefused.EvaluateObject(&refused, &answer));
    EXPECT_TRUE(existsRefused.HasErrorCode(ERROR_ACCESS_DENIED)) << Codes(existsRefused);
  }
  // The count was taken before the loop, so equality proves that neither the read nor the
  // existence test sent a request for any of these addresses.
  EXPECT_EQ(server.RequestCount(), asked) << "a sender's address was asked";
  // Without a configured web folder no web link is followed.
  CZIBVOKRTFHyperlink alone;
  // The very address that was read successfully above in another case of the scheme; what is
  // missing now is the configuration.
  SetLink(alone, CString::FromUtf8(server.Url("/stored/a.pdf")).GetString());
  CZAVOKRTFHyperlinkFileRead readAlone;
  EXPECT_FALSE(readAlone.Execute(&alone));
  EXPECT_EQ(server.RequestCount(), asked);
}

TEST_F(HyperlinkConditionsTest, NoticeEntriesAreFoundByTheirText) {
  CZIBVOKRTFBrindlecoveSections sections;
  EXPECT_FALSE(sections.HasAddress());
  // With no entries the search gives -1, the same as for a text that is not found, so a caller
  // needs no check for an empty list.
  EXPECT_EQ(sections.FindSection(CString(u"a.doc")), -1);
  CZIBVOKRTFBrindlecoveSection* first = VOKCreateSectionSubBlock(sections, RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection));
  CZIBVOKRTFBrindlecoveSection* second =
      VOKCreateSectionSubBlock(sections, RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->GetConfigID(), 0u);
  // Both entries have the same class, so the ID is what tells them apart. It must be set and
  // different for each.
  EXPECT_NE(first->GetConfigID(), second->GetConfigID());
  first->GetTextRTF() = CString(u"Deleted a.doc\\par");
  second->GetTextRTF() = CString(u"Moved B.DOC to \"http://x.example/b.doc\"");
  // The result is the position of the entry, and case does not count: "b.doc" finds "B.DOC" in the
  // second entry, at index 1, and "A.DOC" finds the first, at 0.
  EXPECT_EQ(sections.FindSection(CString(u"b.doc")), 1);
  EXPECT_EQ(sections.FindSection(CString(u"A.DOC")), 0);
  EXPECT_EQ(sections.FindSection(CString(u"c.doc")), -1);
  // The second entry contains an http address; before the entries were added the answer was false.
  EXPECT_TRUE(sections.HasAddress());
  // A block of another class is not made as a hyperlink.
  EXPECT_EQ(VOKCreateHyperlinkSubBlock(sections, RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection)), nullptr);
}

// The hyperlink classes are what the registry makes for their rows, and
// their factories give what their settings say.
TEST_F(HyperlinkConditionsTest, TheHyperlinkClassesMeetTheirRowsAndFactorySettings) {
  const CRuntimeClass* const classes[] = {
      RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove),
      RUNTIME_CLASS(CZIBVOKRTFHyperlinksBrindlecove),
      RUNTIME_CLASS(CZIBVOKRTFHyperlinkAssociated),
      RUNTIME_CLASS(CZIBVOKRTFHyperlinksAssociated),
      RUNTIME_CLASS(CZAVOKRTFHyperlinksGet),
      RUNTIME_CLASS(CZAVOKRTFBrindlecoveGet),
      RUNTIME_CLASS(CZPVOKRTFHyperlinks),
      RUNTIME_CLASS(CZPVOKMapiMessageBodyHyperlinks),
      RUNTIME_CLASS(CZAVOKRTFHyperlinkFileRead),
      RUNTIME_CLASS(CZCVOKRTFHyperlinkFileExists),
      RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkProtocol),
      RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkExtensions),
      RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkBrindlecove),
      RUNTIME_CLASS(CZCVOKMapiMessageHyperlinkWords),
      RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkProtocol),
      RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkExtensions),
      RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkBrindlecove),
      RUNTIME_CLASS(CZEVOKMapiMessageHyperlinkWords),
  };
  // The registration tables name their classes by text, so the rows are matched by class name and
  // not by pointer.
  size_t tableCount = 0;
  const VOKRegistrationTable* const* tables = RegistrationTables(&tableCount);
  for (const CRuntimeClass* record : classes) {
    SCOPED_TRACE(record->m_lpszClassName);
    int rows = 0;
    for (size_t t = 0; t < tableCount; ++t) {
      for (size_t r = 0; r < tables[t]->count; ++r) {
        const VOKClassRegistration& row = tables[t]->rows[r];
        if (std::string(row.className) != record->m_lpszClassName) continue;
        ++rows;
        // Both ways to a class, by its ID and by its stored name, must end at the same runtime
        // class. If two classes shared an ID or a name, one of them would fail here.
        EXPECT_EQ(ClassRegistryGetClass(row.classId), record) << row.classId;
        // A row may come without a stored name; such a class can be reached by its ID only.
        if (row.persistedName != nullptr) {
          EXPECT_EQ(ClassRegistryFindClass(CString(row.persistedName)), record);
        }
      }
    }
    // Exactly one: no row would mean that the class cannot be made by ID, and two would give it
    // two identities.
    EXPECT_EQ(rows, 1);
  }

  static constexpr VOKClassRecordList kLibraries[] = {&MapiClassRecords, &MapiActionsClassRecords};
  const CVOKClassRecordIndex records(kLibraries);
  VOKFactoryProbes probes;
  // The probes let the factory check look into an object without knowing its class. FALSE says
  // that the question does not apply to the object, and the ID is then left unset. The const_cast
  // is there for the downcast macro; the object is only read.
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  // Answers for exceptions, the blocks that carry a condition inside, and reports that condition's
  // class and ID. Without a condition it gives FALSE and leaves both outputs as they were.
  probes.embedded = [](const CObject* object, const CRuntimeClass** embeddedClass, DWORD* id) -> BOOL {
    const auto* exception = DYNAMIC_DOWNCAST(CVOKException, const_cast<CObject*>(object));
    if (exception == nullptr || exception->GetCondition() == nullptr) return FALSE;
    *embeddedClass = exception->GetCondition()->GetRuntimeClass();
    *id = exception->GetCondition()->GetClassID();
    return TRUE;
  };
  size_t factoryCount = 0;
  const VOKFactoryTable* const* factories = FactoryTables(&factoryCount);
  int checked = 0;
  for (size_t t = 0; t < factoryCount; ++t) {
    for (size_t i = 0; i < factories[t]->count; ++i) {
      const VOKFactorySetting& row = factories[t]->rows[i];
      // The factory tables cover other classes as well; rows that name none of the classes above
      // are passed over.
      if (std::none_of(std::begin(classes), std::end(classes),
                       [&](const CRuntimeClass* c) { return std::string(c->m_lpszClassName) == row.className; })) {
        continue;
      }
      const VOKFactoryCheck check = CheckFactory(row, records, probes);
      EXPECT_TRUE(check.built) << row.className;
      EXPECT_EQ(check.problems, "") << row.className;
      ++checked;
    }
  }
  // Guards against an empty pass: if no factory row matched, for instance after a renaming, the
  // loop would check nothing and still succeed.
  EXPECT_GT(checked, 0);
}

// A process that records the hyperlinks it is run for.
class CLinkWalk : public CZPVOKMapiMessageBodyHyperlinks {
 public:
  BOOL RunItem(CVOKInfoBlock* item) override {
    // An item that is no hyperlink is passed over and still counts as a success, so it does not
    // stop the process.
    if (auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, item)) {
      seen.push_back(std::u16string(link->GetHyperlinkUnicode().GetCString().view()));
    }
    return TRUE;
  }
  std::vector<std::u16string> seen;
};

class CRtfLinkWalk : public CZPVOKRTFHyperlinks {
 public:
  // Counts the calls without looking at the item, so a block that is no link would raise the
  // number and be noticed.
  BOOL RunItem(CVOKInfoBlock*) override {
    ++count;
    return TRUE;
  }
  int count = 0;
};

TEST_F(HyperlinkConditionsTest, TheProcessesRunForEachHyperlinkOfABody) {
  CZIBVOKMapiMessage message;
  // A plain text body, so the links have to be recognised in the text. The second stands in angle
  // brackets, which must not become part of the address.
  Open(Deliver("From: ann@example.org\r\nTo: bob@example.org\r\nSubject: Links\r\nMIME-Version: 1.0\r\n"
               "Content-Type: text/plain\r\n\r\nOne http://one.example/ two <http://two.example/>\r\n"),
       message);
  CLinkWalk walk;
  ASSERT_TRUE(walk.RunProcess(&message)) << Codes(walk) << Codes(message);
  ASSERT_EQ(walk.seen.size(), 2u);
  // Looked up with find because the order of the links is not part of what this test promises.
  EXPECT_NE(std::find(walk.seen.begin(), walk.seen.end(), u"http://one.example/"), walk.seen.end());
  EXPECT_NE(std::find(walk.seen.begin(), walk.seen.end(), u"http://two.example/"), walk.seen.end());

  // A message without a text body has no hyperlinks.
  CZIBVOKMapiMessage file;
  Open(Deliver("From: ann@example.org\r\nTo: bob@example.org\r\nSubject: File\r\nMIME-Version: 1.0\r\n"
               "Content-Type: application/octet-stream; name=\"a.bin\"\r\n"
               "Content-Disposition: attachment; filename=\"a.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
               "AAEC\r\n"),
       file);
  CLinkWalk none;
  ASSERT_TRUE(none.RunProcess(&file)) << Codes(none) << Codes(file);
  // The flag on the body records that there is no text to scan. The process then succeeds with
  // nothing to do, unlike the unreadable text at the end of this test.
  EXPECT_TRUE(file.GetBody().GetNoRTF().GetValue());
  EXPECT_TRUE(none.seen.empty());

  CZIBVOKRTF block;
  block.GetTextRTF() = CString(u"{\\rtf1 a http://a.example/ b http://b.example/ c http://c.example/ }");
  CRtfLinkWalk rtfWalk;
  ASSERT_TRUE(rtfWalk.RunProcess(&block)) << Codes(rtfWalk) << Codes(block);
  EXPECT_EQ(rtfWalk.count, 3);
  // The program's own links are hyperlinks of the list too.
  CZIBVOKRTF notice;
  notice.GetTextRTF() = CString(
      u"{\\rtf1 ***-**--*---*--**-***\\par *----*----*----*----*\\par Moved \"file://srv/a.doc\"\\par "
      u"***-**--*-*-*--**-***\\par http://after.example/ \\par}");
  CRtfLinkWalk noticeWalk;
  ASSERT_TRUE(noticeWalk.RunProcess(&notice)) << Codes(noticeWalk) << Codes(notice);
  // One link is the file address in the notice, the other the http address after it. The process
  // runs for both.
  EXPECT_EQ(noticeWalk.count, 2);
  auto* links = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinks, notice.GetHyperlinks());
  ASSERT_NE(links, nullptr);
  int own = 0;
  // The list is available once the process has scanned the text, so it is looked at only after the
  // run.
  for (INT i = 0; i < links->GetSubBlockCountDirect(); ++i) {
    own += links->GetSubBlockAt(i)->IsKindOf(RUNTIME_CLASS(CZIBVOKRTFHyperlinkBrindlecove)) ? 1 : 0;
  }
  // Just the file link inside the notice becomes a block of the own class; the address after the
  // notice stays an ordinary hyperlink.
  EXPECT_EQ(own, 1);

  // A text that is no RTF cannot be scanned: the process fails.
  CZIBVOKRTF plain;
  plain.GetTextRTF() = CString(u"no rtf http://a.example/ here");
  CRtfLinkWalk failing;
  // The text contains an http address, so an empty result would be wrong without a word. The
  // failure tells the caller that the links are unknown, not that there are none.
  EXPECT_FALSE(failing.RunProcess(&plain));
  EXPECT_EQ(failing.count, 0);
}

}  // namespace
