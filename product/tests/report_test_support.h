// Reading back the reports a rule wrote: CSV files (UTF-8 behind EF BB BF)
// as their records, HTML files (UTF-16 behind FF FE) through libxml2's HTML
// parser, and the fixture that runs a rule with an attachment report over
// real mail in a Maildir mailbox, with the shipped resources installed.
#pragma once

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assignment.h"
#include "engine/assignment_interval_log.h"
#include "mapi/folders/mapi_folder.h"
#include "platform/win32/paths.h"
#include "product/policies/policy.h"
#include "product/reports/attachment_report.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_mail_fixture.h"
#include "system/files/csv_text.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"

namespace report_test {

// The text of a UTF-16 little-endian file behind its mark, as UTF-8; empty
// when the mark is missing.
inline std::string Utf16File(const std::string& path) {
  const std::string bytes = product_test::ReadFile(path);
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE' || bytes.size() % 2 != 0) return "";
  std::u16string text;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return CString(text).ToUtf8();
}

// The records of a CSV file behind its UTF-8 mark; each cell as the
// spreadsheet shows it (the literal mark removed).
inline std::vector<std::vector<std::string>> CSVFile(const std::string& path, bool* wellFormed) {
  std::vector<std::vector<std::string>> out;
  const std::string bytes = product_test::ReadFile(path);
  *wellFormed = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
  if (!*wellFormed) return out;
  std::vector<VOKCSVRecord> records;
  *wellFormed = CSVReadRecords(CString::FromUtf8(bytes.substr(3)), records) != FALSE;
  for (const VOKCSVRecord& record : records) {
    std::vector<std::string> cells;
    for (const CVOKStringLiteral& field : record) cells.push_back(CSVReportCellValue(field.GetCString()).ToUtf8());
    out.push_back(cells);
  }
  return out;
}

// What libxml2's HTML parser makes of a page.
struct ParsedPage {
  int errors = 0;
  std::vector<std::string> cells;    // the text of every <td>
  std::vector<std::string> rows;     // the cells of the rows made from records
  std::vector<std::string> headers;  // the text of every header cell
  int scripts = 0;                   // <script> elements (must stay text)
  std::string title;
};

inline void CountPageError(void* context, xmlErrorPtr) { ++static_cast<ParsedPage*>(context)->errors; }

inline std::vector<std::string> SelectTexts(xmlDocPtr doc, const char* path) {
  std::vector<std::string> out;
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
  if (found != nullptr && found->nodesetval != nullptr) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
      out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
  }
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return out;
}

inline ParsedPage ParsePage(const std::string& html) {
  ParsedPage parsed;
  xmlSetStructuredErrorFunc(&parsed, &CountPageError);
  xmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", HTML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    ++parsed.errors;
    return parsed;
  }
  parsed.cells = SelectTexts(doc, "//td");
  parsed.rows = SelectTexts(doc, "//tr[@bgcolor]/td");
  parsed.headers = SelectTexts(doc, "//th | //tr[@class='head']/td");
  parsed.scripts = static_cast<int>(SelectTexts(doc, "//script").size());
  const std::vector<std::string> titles = SelectTexts(doc, "//title");
  if (!titles.empty()) parsed.title = titles.front();
  xmlFreeDoc(doc);
  return parsed;
}

// A rule with its attachment report switched on, run over real mail inside
// an assignment; the shipped resources are the application's.
class ReportMailFixture : public product_test::ProductMailFixture {
 protected:
  void SetUp() override {
    ProductMailFixture::SetUp();
    const std::string program = m_root.Path() + "/drive_c/Program";
    std::filesystem::create_directories(program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Language.txt", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources.dat", program);
    std::filesystem::copy(build_paths::Path("program_folder") + "/Resources", program + "/Resources",
                          std::filesystem::copy_options::recursive);
    m_resources.SetAppFolder(CString(u"C:\\Program\\"));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
    m_resourcesScope = std::make_unique<CVOKScopedApplication>(&m_resourcesApp);
    std::filesystem::create_directories(ReportFolder());

    m_log = static_cast<CZIBVOKAssignmentIntervalLog*>(
        m_assignment.CreateSubBlock(RUNTIME_CLASS(CZIBVOKAssignmentIntervalLog), 0, CString(), -1));
    ASSERT_NE(m_log, nullptr);
    m_policy.SetParentLink(&m_assignment);
    m_rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                              m_policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
    ASSERT_NE(m_rule, nullptr);
    m_rule->SetConfigID(7);
    const CVOKString name(CString(u"Report all"));
    ASSERT_TRUE(m_rule->SetDataItemValue(u"DisplayName", &name));
    m_report = m_rule->GetReportAction();
    ASSERT_NE(m_report, nullptr);
    const mBOOL on(TRUE);
    ASSERT_TRUE(m_report->SetDataItemValue(u"Enabled", &on));
    m_report->GetFileFolder().SetFullPath(CString(product_test::WindowsPath(ReportFolder()).c_str()));

    // The messages' folder, as the walk of a store gives it.
    CVOKStringUnicodeOrASCII inbox;
    const CVOKString inboxText(CString(u"Inbox"));
    inbox.SetFrom(&inboxText);
    m_folderBlock.GetFolderPath().Add(&inbox);
    m_folderBlock.SetParentLink(&m_mailbox);
  }
  void TearDown() override {
    m_resourcesScope.reset();
    ProductMailFixture::TearDown();
  }

  std::string ReportFolder() const { return m_root.Path() + "/reports"; }
  std::string ReportFile(const std::string& name) const { return ReportFolder() + "/" + name; }

  // Runs the policy over the delivered messages as one object of the run
  // named `object`.
  void RunObject(const std::u16string& object, const std::vector<std::string>& names) {
    CVOKInfoBlocksAssociated* entries = m_assignment.GetLogAssociatedObjects();
    ASSERT_NE(entries, nullptr);
    CVOKInfoBlockAssociated* entry = entries->AddNewAssociated();
    ASSERT_NE(entry, nullptr);
    auto* record = new CZIBQJAssociatedIntervalLogProcessing();
    entry->SetProcessing(record);
    m_assignment.SetCurrentRecord(record);
    CVOKProcess target(0);
    const CVOKString name{CString(object)};
    ASSERT_TRUE(target.SetDataItemValue(u"DisplayName", &name));
    ASSERT_TRUE(m_rule->BeginObject(&target)) << product_test::Codes(*m_rule);
    for (const std::string& delivered : names) {
      std::unique_ptr<CZIBVOKMapiMessage> message = Open(delivered);
      message->SetParentLink(&m_folderBlock);
      ASSERT_TRUE(m_policy.Run(message.get(), FALSE)) << product_test::Codes(m_policy);
    }
    EXPECT_TRUE(m_rule->EndObject());
    EXPECT_EQ(m_rule->GetErrorCount(), 0) << product_test::Codes(*m_rule);
    m_assignment.SetCurrentRecord(nullptr);
  }

  CZIBVOKResources m_resources;
  CVOKResourcesApplication m_resourcesApp{&m_resources};
  std::unique_ptr<CVOKScopedApplication> m_resourcesScope;
  CZPVOKAssignment m_assignment;
  CZIBVOKAssignmentIntervalLog* m_log = nullptr;
  CZPQJPolicyPST m_policy;
  CZPQJRuleMessage* m_rule = nullptr;
  CZAQJReport* m_report = nullptr;
  CZIBVOKMapiFolder m_folderBlock;
};

}  // namespace report_test
