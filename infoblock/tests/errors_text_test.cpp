// Error texts: the sources of a record's text, "CodeDisplay", the text of a
// whole list, resource texts of a block and the access-violation report.
#include "core/strings/array_string.h"
#include "infoblock/seams.h"
#include "infoblock/tests/errors_fixture.h"
#include "platform/win32/errors.h"
#include "platform/win32/messages.h"

namespace {

// A library stub for the tests: MAPI results it maps to framework codes, and
// the module of its own messages.
struct StubState {
  bool exists = true;
  DWORD mappedFrom = 0;
  DWORD mappedTo = 0;
  HMODULE module = nullptr;
};
StubState g_stub;

BOOL TestStubSource(DWORD stubClassId, DWORD code, DWORD* frameworkCode, HMODULE* module) {
  if (!g_stub.exists || stubClassId != VOK_CODETYPE_MAPI) return FALSE;
  *frameworkCode = code == g_stub.mappedFrom ? g_stub.mappedTo : 0;
  *module = g_stub.module;
  return TRUE;
}

class ErrorTextsTest : public ErrorsTest {
 protected:
  ErrorTextsTest() {
    g_stub = StubState();
    InfoBlockHooks().libraryStubMessage = &TestStubSource;
  }

  static std::u16string CodeDisplay(CZIBVOKError& record) {
    CVOKPtrAutoDeleteObject holder;
    EXPECT_TRUE(record.GetComputedValue(u"CodeDisplay", holder));
    CVOKString text;
    if (holder.GetPtr() != nullptr) holder.GetPtr()->GetDisplayText(text);
    return Text(text);
  }

  CVOKScopedSeam<VOKInfoBlockHooks> m_hooks{InfoBlockHooks()};
};

TEST_F(ErrorTextsTest, SystemCodesTakeTheirMessages) {
  struct Case {
    DWORD code;
    DWORD codeType;
    const char16_t* text;
    const char16_t* codeDisplay;
  };
  const Case cases[] = {
      {ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32, u"Access is denied.\r\n", u"5"},
      {0x80004005u, VOK_CODETYPE_COM, u"Unspecified error\r\n", u""},
      {12029, VOK_CODETYPE_WIN32, u"A connection with the server could not be established\r\n", u"12029"},
      {2221, VOK_CODETYPE_WIN32, u"The user name could not be found.\r\n", u"2221"},
      {12002, VOK_CODETYPE_INTERNET, u"The operation timed out\r\n", u"2EE2"},
      {0x80070005u, VOK_CODETYPE_WIN32, u"Access is denied.\r\n", u"80070005"},
      {0x12345678u, VOK_CODETYPE_WIN32, u"0x12345678", u"12345678"},  // no message: the code
  };
  for (const Case& c : cases) {
    CVOKInfoBlock block;
    CZIBVOKError* record = block.ErrorAdd(c.code, c.codeType);
    ASSERT_NE(record, nullptr) << c.code;
    EXPECT_EQ(Text(record->GetTranslation()), c.text) << c.code;
    EXPECT_EQ(CodeDisplay(*record), c.codeDisplay) << c.code;
    EXPECT_EQ(record->GetCodeType(), c.codeType) << c.code;
  }
}

// A COM or Windows result that merely shares a bit with the directory
// library's codes (0x1000 or 0x4000) is recorded as what it is, so its text
// comes from the system's table; recorded as a directory code, it would
// have no text where no directory library stub is loaded (as here).
TEST_F(ErrorTextsTest, AFailedResultTakesTheTextOfWhatItIs) {
  const std::pair<DWORD, const char16_t*> cases[] = {
      {0x80004005u, u"Unspecified error\r\n"},  // bit 0x4000
      {0x80070005u, u"Access is denied.\r\n"},
  };
  for (const auto& [code, text] : cases) {
    CVOKInfoBlock block;
    EXPECT_FALSE(block.ErrorFailResult(static_cast<LONG>(code)));
    ASSERT_EQ(block.GetErrorCount(), 1) << std::hex << code;
    EXPECT_NE(block.GetError(0)->GetCodeType(), VOK_CODETYPE_ADSI) << std::hex << code;
    EXPECT_EQ(Text(block.GetError(0)->GetTranslation()), text) << std::hex << code;
  }
}

TEST_F(ErrorTextsTest, InternetCodeNoModuleKnowsIsRetriedAsWin32) {
  CVOKInfoBlock block;
  CZIBVOKError* unknown = block.ErrorAdd(12100, VOK_CODETYPE_INTERNET);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->GetCodeType(), VOK_CODETYPE_WIN32);
  EXPECT_EQ(Text(unknown->GetTranslation()), u"0x2F44");
  // A code that the system table knows keeps its type.
  CZIBVOKError* known = block.ErrorAdd(ERROR_FILE_NOT_FOUND, VOK_CODETYPE_INTERNET);
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(known->GetCodeType(), VOK_CODETYPE_INTERNET);
  EXPECT_EQ(Text(known->GetTranslation()), u"The system cannot find the file specified.\r\n");
}

TEST_F(ErrorTextsTest, MessageModulesNeedTheApplication) {
  CVOKScopedApplication none(nullptr);
  CVOKErrors holder;
  CZIBVOKError* record = holder.ErrorAdd(12029, VOK_CODETYPE_WIN32);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Text(record->GetTranslation()), u"0x2EFD");
  // The system table does not.
  record = holder.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(Text(record->GetTranslation()), u"Access is denied.\r\n");
}

TEST_F(ErrorTextsTest, FrameworkTexts) {
  m_app.SetText(16000300, CString());
  m_app.SetText(16000301, u"Block <%DisplayName%> failed");
  CVOKInfoBlock block;
  CZIBVOKError* empty = block.ErrorAdd(16000300, VOK_CODETYPE_FRAMEWORK);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Text(empty->GetTranslation()), u"16000300");
  CZIBVOKError* missing = block.ErrorAdd(16000302, VOK_CODETYPE_FRAMEWORK);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(Text(missing->GetTranslation()), u"");

  // Expanded against the source block.
  CZIBVOKErrorMapiDescription source;
  source.m_component = u"Spooler";
  m_app.SetText(16000303, u"In <%MapiErrorComponent%>");
  CZIBVOKError* expanded = block.ErrorAdd(16000303, VOK_CODETYPE_FRAMEWORK, &source);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(Text(expanded->GetTranslation()), u"In Spooler");

  // The record's own texts decide alone for the supplied-text type.
  CZIBVOKError record(1);
  record.SetCodeType(VOK_CODETYPE_TEXT);
  EXPECT_FALSE(CVOKErrors::ErrorTextFormat(&record, nullptr));
  record.Translation() = u"Given";
  EXPECT_TRUE(CVOKErrors::ErrorTextFormat(&record, nullptr));
  EXPECT_EQ(Text(record.GetTranslation()), u"Given");
}

TEST_F(ErrorTextsTest, AMissingTextLeavesTheOtherRecordsAlone) {
  CVOKInfoBlock block;
  block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  ASSERT_NE(block.ErrorAdd(16000302, VOK_CODETYPE_FRAMEWORK), nullptr);  // no text
  EXPECT_EQ(CodesOf(block), (std::vector<DWORD>{ERROR_ACCESS_DENIED, 16000302}));
  EXPECT_TRUE(m_app.ErrorCopies().empty());
  {
    CVOKScopedApplication none(nullptr);
    CZIBVOKError* record = block.ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Text(record->GetTranslation()), u"");
  }
  EXPECT_EQ(CodesOf(block), (std::vector<DWORD>{ERROR_ACCESS_DENIED, 16000302, VOK_ERROR_GENERAL}));
}

TEST_F(ErrorTextsTest, LibraryStubCodes) {
  m_app.SetText(16000040, u"Store not available");
  g_stub.mappedFrom = 0x8004011Du;
  g_stub.mappedTo = 16000040;

  CVOKInfoBlock block;
  CZIBVOKError* mapped = block.ErrorAdd(0x8004011Du, VOK_CODETYPE_MAPI);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->GetCode(), 16000040u);
  EXPECT_EQ(mapped->GetCodeType(), VOK_CODETYPE_FRAMEWORK);
  EXPECT_EQ(Text(mapped->GetTranslation()), u"Store not available");

  // Not mapped, the stub has no module: the code form.
  CZIBVOKError* bare = block.ErrorAdd(0x80040111u, VOK_CODETYPE_MAPI);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetCodeType(), VOK_CODETYPE_MAPI);
  EXPECT_EQ(Text(bare->GetTranslation()), u"0x80040111");
  EXPECT_EQ(CodeDisplay(*bare), u"80040111");

  // The stub's module does not know it: the system table is tried last.
  g_stub.module = GetMessageModule(u"netmsg.dll");
  CZIBVOKError* system = block.ErrorAdd(0x80070005u, VOK_CODETYPE_MAPI);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetCodeType(), VOK_CODETYPE_WIN32);
  EXPECT_EQ(Text(system->GetTranslation()), u"Access is denied.\r\n");

  // No stub of that class.
  g_stub.exists = false;
  CZIBVOKError* none = block.ErrorAdd(0x80040112u, VOK_CODETYPE_MAPI);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(Text(none->GetTranslation()), u"0x80040112");
}

TEST_F(ErrorTextsTest, CodeDisplayByCodeType) {
  struct Case {
    DWORD codeType;
    DWORD code;
    const char16_t* display;  // null: no value
  };
  const Case cases[] = {
      {VOK_CODETYPE_FRAMEWORK, 16000115, u"16000115"},
      {VOK_CODETYPE_WIN32, 65534, u"65534"},
      {VOK_CODETYPE_WIN32, 65535, u"FFFF"},
      {VOK_CODETYPE_HTTP, 404, u"404"},
      {VOK_CODETYPE_INTERNET, 12029, u"2EFD"},
      {6, 0x0ABC, u"ABC"},
      {7, 0x10, u"10"},
      {VOK_CODETYPE_ADSI, 0x80005000u, u"80005000"},
      {VOK_CODETYPE_MAPI, 0x8004010Fu, u"8004010F"},
      {VOK_CODETYPE_TEXT, 5, u""},
      {VOK_CODETYPE_COM, 0x80004005u, u""},
      {13000500, 5, nullptr},
  };
  for (const Case& c : cases) {
    CZIBVOKError record(c.code);
    record.SetCodeType(c.codeType);
    CVOKString before(u"unchanged");
    CVOKPtrAutoDeleteObject holder(before);
    EXPECT_TRUE(record.GetComputedValue(u"codedisplay", holder)) << c.codeType;
    CVOKString shown;
    ASSERT_NE(holder.GetPtr(), nullptr);
    holder.GetPtr()->GetDisplayText(shown);
    EXPECT_EQ(Text(shown), c.display != nullptr ? c.display : u"unchanged") << c.codeType;
  }
  CZIBVOKError record(1);
  CVOKPtrAutoDeleteObject holder;
  EXPECT_FALSE(record.GetComputedValue(u"Code Display", holder));
}

TEST_F(ErrorTextsTest, ListTextReadsNewestFirst) {
  CVOKInfoBlock block;
  block.ErrorAddText(u"A", VOK_CODETYPE_TEXT, 1);
  block.ErrorAddText(u"B", VOK_CODETYPE_TEXT, 2);
  block.ErrorAddText(u"C", VOK_CODETYPE_TEXT, 3);
  CVOKString text;
  EXPECT_TRUE(block.GetErrorsText(text, TRUE, FALSE));
  EXPECT_EQ(Text(text), u"C\nB\nA");

  // The newest with an empty line: the text begins with the line break.
  block.GetError(2)->Translation().Clear();
  block.GetErrorsText(text, TRUE, FALSE);
  EXPECT_EQ(Text(text), u"\nB\nA");
  // An empty line in the middle is skipped with its line break.
  block.GetError(2)->Translation() = u"C";
  block.GetError(1)->Translation().Clear();
  block.GetErrorsText(text, TRUE, FALSE);
  EXPECT_EQ(Text(text), u"C\nA");
}

TEST_F(ErrorTextsTest, ListTextLinesWithCodes) {
  CVOKInfoBlock block;
  block.ErrorAdd(ERROR_ACCESS_DENIED, VOK_CODETYPE_WIN32);
  block.ErrorAdd(16000113, VOK_CODETYPE_FRAMEWORK);
  block.ErrorAddText(u"Costs $$5", VOK_CODETYPE_TEXT, 9);
  CVOKString text;
  block.GetErrorsText(text, TRUE, FALSE);
  EXPECT_EQ(Text(text), u"Costs 5\nCould not open [16000113]\nAccess is denied.\r\n [5]");
  // Without the code flag framework codes show only their texts.
  block.GetErrorsText(text, FALSE, FALSE);
  EXPECT_EQ(Text(text), u"Costs 5\nCould not open\nAccess is denied.\r\n [5]");
  // The English form shows only records with an English text or a code; the
  // oldest record's line still gets its line break.
  block.GetError(0)->SetEnglish(u"Denied");
  block.GetErrorsText(text, FALSE, TRUE);
  EXPECT_EQ(Text(text), u"\nDenied (5)");
}

TEST_F(ErrorTextsTest, ListTextOfEmptyAndSilentLists) {
  CVOKInfoBlock block;
  CVOKString text(u"old");
  EXPECT_TRUE(block.GetErrorsText(text, TRUE, FALSE));
  EXPECT_EQ(Text(text), u"");
  CZIBVOKError* silent = block.ErrorAddText(u"x", VOK_CODETYPE_TEXT, 1);
  silent->Translation().Clear();
  block.GetErrorsText(text, TRUE, FALSE);
  EXPECT_EQ(Text(text), u"No error text");
}

TEST_F(ErrorTextsTest, AccessViolationReport) {
  CErrorsTestAction action(11000250);
  const char* here = reinterpret_cast<const char*>(GetExecutableLoadAddress()) + 0x1A2B;
  const platform::SimulatedAccessViolation fault(here);
  EXPECT_EQ(CVOKErrors::ReportAccessViolation(&fault, u"Running action", &action), VOK_EXCEPTION_EXECUTE_HANDLER);
  ASSERT_EQ(m_app.LogLines().size(), 2u);
  EXPECT_EQ(m_app.LogLines()[0], CString(u"! Access violation: Object ID: 11000250: Running action"));
  const std::u16string second = m_app.LogLines()[1].GetString();
  EXPECT_EQ(second.rfind(u"! Exception address: ", 0), 0u) << std::string(second.begin(), second.end());
  EXPECT_EQ(second.substr(second.size() - 6), u"; 1A2B");

  // Without an info block or fault information.
  CVOKString value;
  EXPECT_EQ(CVOKErrors::ReportAccessViolation(nullptr, u"Reading", &value), VOK_EXCEPTION_EXECUTE_HANDLER);
  ASSERT_EQ(m_app.LogLines().size(), 4u);
  EXPECT_EQ(m_app.LogLines()[2], CString(u"! Access violation: Reading"));
  const std::u16string fourth = m_app.LogLines()[3].GetString();
  EXPECT_NE(fourth.find(u"; 0; "), std::u16string::npos);

  // The core's report: the same lines with an empty text.
  VOKReportAccessViolationAt(here, &action);
  ASSERT_EQ(m_app.LogLines().size(), 6u);
  EXPECT_EQ(m_app.LogLines()[4], CString(u"! Access violation: Object ID: 11000250: "));
  EXPECT_EQ(m_app.LogLines()[5], m_app.LogLines()[1]);
}

TEST_F(ErrorTextsTest, LoadTextResourceOfABlock) {
  m_app.SetText(16000400, u"one;two;three");
  m_app.SetText(16000401, CString());
  CVOKInfoBlock block;
  CVOKString text;
  EXPECT_TRUE(block.LoadTextResource(16000400, text, TRUE));
  EXPECT_EQ(Text(text), u"one;two;three");
  EXPECT_TRUE(block.LoadTextResource(16000401, text, FALSE));
  EXPECT_FALSE(block.LoadTextResource(16000401, text, TRUE));

  CVOKArrayString parts;
  EXPECT_TRUE(block.LoadTextResourceSplit(16000400, parts, u";", TRUE));
  ASSERT_EQ(parts.GetCount(), 3);
  EXPECT_FALSE(block.LoadTextResourceSplit(16000499, parts, u";", TRUE));
  // With a scope open the failure writes its context.
  CVOKErrorScope scope(&block, CVOKArrayDWORD(16000113));
  EXPECT_FALSE(block.LoadTextResource(16000499, text, FALSE));
  EXPECT_TRUE(block.HasErrorCode(16000113));
}

}  // namespace
