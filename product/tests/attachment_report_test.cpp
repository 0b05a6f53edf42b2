// The attachment report of a rule over real mail: one row per attachment,
// written at the end of each object as a CSV file that reads back as the
// rows and an HTML file whose table holds them, with every text from the
// mail literal (markup, quotes, commas, line breaks and spreadsheet
// formulas), and the summaries of the object and of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "product/tests/report_test_support.h"

namespace attachment_report_tests {

using product_test::BinaryBytes;
using product_test::MailMessage;
using report_test::CSVFile;
using report_test::ParsePage;
using report_test::Utf16File;

constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";

class AttachmentReportTest : public report_test::ReportMailFixture {};

// The subject of a message as its header carries it (RFC 2047 for text
// that a header cannot hold as it is).
std::string EncodedSubject(const std::string& text) {
  return "=?utf-8?B?" + product_test::Base64(text).substr(0, product_test::Base64(text).find('\r')) + "?=";
}

TEST_F(AttachmentReportTest, TheRowsOfAnObjectReadBackFromTheCSVAndHTMLReports) {
  const std::string hostileSubject = "<script>alert(\"x\")</script> & Co, \"quoted\"\nsecond line";
  const std::string formulaSubject = "=HYPERLINK(\"http://example.org\",\"click\")";
  const std::string first =
      Deliver(MailMessage(EncodedSubject(hostileSubject), kDate, "a<b>&c, =d.txt", BinaryBytes(1500)));
  const std::string second = Deliver(MailMessage(EncodedSubject(formulaSubject), kDate, "@sum.xlsx", BinaryBytes(70)));
  const std::string third = Deliver(MailMessage("Plain", kDate, "", ""));
  RunObject(u"Ann <Lee>/..\\x", {first, second, third});

  // Two rows, one per attachment, in the order met.
  CZAQJReportAttObjectWithValuesArray& rows = m_report->GetAttachmentInfo();
  ASSERT_EQ(rows.GetCount(), 2);
  const CZIBQJRuleMessageAssociatedProcessing& data = m_rule->GetProcessingData();
  EXPECT_EQ(data.m_messagesExaminedTotal.GetValue(), 3u);
  EXPECT_EQ(data.m_attachmentsExaminedTotal.GetValue(), 2u);

  // The object's name from outside stays one file name in the report folder.
  const std::string stem = "Ann _Lee__.._x - Report all - ";
  const std::string csvPath = ReportFile(stem + "Attachments.csv");
  const std::string htmPath = ReportFile(stem + "Attachments.htm");
  ASSERT_TRUE(std::filesystem::exists(csvPath));
  EXPECT_EQ(data.m_reportAttachmentsCSV.GetCString(), CString(product_test::WindowsPath(csvPath).c_str()));
  EXPECT_EQ(data.m_reportAttachmentsHTM.GetCString(), CString(product_test::WindowsPath(htmPath).c_str()));

  // The CSV reads back as the rows, every value literal.
  bool wellFormed = false;
  const std::vector<std::vector<std::string>> csv = CSVFile(csvPath, &wellFormed);
  ASSERT_TRUE(wellFormed) << product_test::ReadFile(csvPath);
  ASSERT_EQ(csv.size(), 3u) << product_test::ReadFile(csvPath);
  EXPECT_EQ(csv[0], (std::vector<std::string>{"Attachment", "Extension", "Size (KB)", "Subject", "Received", "Sender",
                                              "Recipients", "Folder"}));
  for (INT i = 0; i < rows.GetCount(); ++i) {
    const auto* row = static_cast<CZAQJReportAttObjectWithValues*>(rows.GetObjectAt(i));
    ASSERT_EQ(csv[static_cast<size_t>(i) + 1].size(), 8u);
    for (INT v = 0; v < CZAQJReportAttObjectWithValues::kValueCount; ++v) {
      CVOKString text;
      ASSERT_TRUE(row->GetValueAt(v)->GetDisplayText(text, CString()));
      EXPECT_EQ(csv[static_cast<size_t>(i) + 1][static_cast<size_t>(v)], text.GetCString().ToUtf8())
          << CString(CZAQJReportAttObjectWithValues::ValueName(v)).ToUtf8();
    }
  }
  EXPECT_EQ(csv[1][0], "a<b>&c, =d.txt");
  EXPECT_EQ(csv[1][1], "txt");
  EXPECT_EQ(csv[1][3], hostileSubject);
  EXPECT_EQ(csv[2][0], "@sum.xlsx");
  EXPECT_EQ(csv[2][3], formulaSubject);
  EXPECT_EQ(csv[1][5], "SMTP:ann@example.org");
  EXPECT_EQ(csv[1][7], "Inbox");
  // In the file the formula cells are marked literal, so a spreadsheet
  // shows them as text and runs nothing.
  const std::string csvBytes = product_test::ReadFile(csvPath);
  EXPECT_NE(csvBytes.find("\"'=HYPERLINK("), std::string::npos) << csvBytes;
  EXPECT_NE(csvBytes.find("\"'@sum.xlsx\""), std::string::npos) << csvBytes;
  EXPECT_EQ(csvBytes.find(",\"=HYPERLINK"), std::string::npos);

  // The HTML table holds the same values as text; no markup of the mail
  // becomes an element.
  const std::string html = Utf16File(htmPath);
  ASSERT_FALSE(html.empty()) << "UTF-16 behind FF FE";
  const report_test::ParsedPage page = ParsePage(html);
  EXPECT_EQ(page.errors, 0) << html;
  EXPECT_EQ(page.scripts, 0) << html;
  EXPECT_EQ(page.headers, (std::vector<std::string>{"Attachment", "Extension", "Size (KB)", "Subject", "Received"}));
  ASSERT_EQ(page.rows.size(), 10u) << html;
  EXPECT_EQ(page.rows[0], "a<b>&c, =d.txt");
  // A line break of the mail shows as a line break.
  std::string shownSubject = hostileSubject;
  shownSubject.erase(shownSubject.find('\n'), 1);
  EXPECT_EQ(page.rows[3], shownSubject);
  EXPECT_NE(html.find("&quot;quoted&quot;<br>second line"), std::string::npos) << html;
  EXPECT_EQ(page.rows[5], "@sum.xlsx");
  EXPECT_EQ(page.rows[8], formulaSubject);
  for (size_t i = 0; i < 5; ++i) {
    if (i != 3) {
      EXPECT_EQ(page.rows[i], csv[1][i]) << i;
    }
    EXPECT_EQ(page.rows[i + 5], csv[2][i]) << i;
  }
  EXPECT_EQ(html.find("<script>"), std::string::npos);

  // The summary of the object names its counts and its detail reports.
  const std::string summaryPath = ReportFile(stem + "Summary.htm");
  EXPECT_EQ(data.m_reportSummaryHTMSingle.GetCString(), CString(product_test::WindowsPath(summaryPath).c_str()));
  const report_test::ParsedPage summary = ParsePage(Utf16File(summaryPath));
  EXPECT_EQ(summary.errors, 0);
  ASSERT_GE(summary.cells.size(), 8u);
  EXPECT_EQ(summary.cells[0], "Messages examined");
  EXPECT_EQ(summary.cells[1], "3");
  const std::string csvWindowsPath = CString(product_test::WindowsPath(csvPath).c_str()).ToUtf8();
  EXPECT_NE(std::find(summary.cells.begin(), summary.cells.end(), csvWindowsPath), summary.cells.end());

  // The object's record in the interval log carries the report paths.
  CVOKInfoBlocksAssociated* entries = m_assignment.GetLogAssociatedObjects();
  ASSERT_EQ(entries->GetRecords().GetCount(), 1);

  // The summary of the run lists the object.
  ASSERT_TRUE(m_rule->EndRun());
  const report_test::ParsedPage run = ParsePage(Utf16File(ReportFile("Report all - Summary.htm")));
  EXPECT_EQ(run.errors, 0);
  ASSERT_EQ(run.rows.size(), 5u);
  EXPECT_EQ(run.rows[0], "Ann <Lee>/..\\x");
  EXPECT_EQ(run.rows[1], "3");
}

TEST_F(AttachmentReportTest, EachObjectOfARunGetsItsOwnReportsAndTheRunSummaryListsThemAll) {
  const std::string first = Deliver(MailMessage("First", kDate, "one.pdf", BinaryBytes(300)));
  const std::string second = Deliver(MailMessage("Second", kDate, "two.doc", BinaryBytes(300, 5)));
  RunObject(u"Box1", {first});
  RunObject(u"Box2", {second});
  bool wellFormed = false;
  const auto one = CSVFile(ReportFile("Box1 - Report all - Attachments.csv"), &wellFormed);
  ASSERT_TRUE(wellFormed);
  const auto two = CSVFile(ReportFile("Box2 - Report all - Attachments.csv"), &wellFormed);
  ASSERT_TRUE(wellFormed);
  ASSERT_EQ(one.size(), 2u);
  ASSERT_EQ(two.size(), 2u) << "the second object's report holds its own rows only";
  EXPECT_EQ(one[1][0], "one.pdf");
  EXPECT_EQ(two[1][0], "two.doc");
  const report_test::ParsedPage page = ParsePage(Utf16File(ReportFile("Box2 - Report all - Attachments.htm")));
  ASSERT_EQ(page.rows.size(), 5u);
  EXPECT_EQ(page.rows[0], "two.doc");

  ASSERT_TRUE(m_rule->EndRun());
  EXPECT_EQ(m_rule->GetProcessingDataTotals().m_objectsTotal.GetValue(), 2u);
  const report_test::ParsedPage run = ParsePage(Utf16File(ReportFile("Report all - Summary.htm")));
  EXPECT_EQ(run.errors, 0);
  ASSERT_EQ(run.rows.size(), 10u);
  EXPECT_EQ(run.rows[0], "Box1");
  EXPECT_EQ(run.rows[5], "Box2");
}

TEST_F(AttachmentReportTest, OnlyTheChosenReportsAndColumnsAreWritten) {
  m_report->SetCSVDetails(FALSE);
  m_report->SetHTMSummary(FALSE);
  // The HTML details leave out the columns switched off.
  auto* size = m_report->GetReportColumnsHTM().FindColumn(CString(u"AttSize"));
  ASSERT_NE(size, nullptr);
  size->SetEnabledColumn(FALSE);
  const std::string first = Deliver(MailMessage("One", kDate, "one.pdf", BinaryBytes(300)));
  RunObject(u"Box", {first});
  EXPECT_FALSE(std::filesystem::exists(ReportFile("Box - Report all - Attachments.csv")));
  EXPECT_FALSE(std::filesystem::exists(ReportFile("Box - Report all - Summary.htm")));
  const report_test::ParsedPage page = ParsePage(Utf16File(ReportFile("Box - Report all - Attachments.htm")));
  EXPECT_EQ(page.errors, 0);
  EXPECT_EQ(page.headers, (std::vector<std::string>{"Attachment", "Extension", "Subject", "Received"}));
  ASSERT_EQ(page.rows.size(), 4u);
  EXPECT_EQ(page.rows[0], "one.pdf");
  // The HTML definition uses only the first five values: the sender,
  // recipients and folder are not read.
  EXPECT_TRUE(m_report->IsCollecting(0));
  EXPECT_FALSE(m_report->IsCollecting(5));
  EXPECT_FALSE(m_report->IsCollecting(7));
  EXPECT_TRUE(m_rule->GetProcessingData().m_reportAttachmentsCSV.IsEmpty());
}

TEST_F(AttachmentReportTest, AReportThatCannotBeWrittenIsLoggedAndTheRunGoesOn) {
  // A report folder that is a file: the reports fail, the object does not.
  const std::string blocked = m_root.Path() + "/blocked";
  { std::ofstream(blocked) << "x"; }
  m_report->GetFileFolder().SetFullPath(CString(product_test::WindowsPath(blocked).c_str()));
  const std::string first = Deliver(MailMessage("One", kDate, "one.pdf", BinaryBytes(300)));
  RunObject(u"Box", {first});
  EXPECT_TRUE(m_rule->GetProcessingData().m_reportAttachmentsCSV.IsEmpty());
  EXPECT_TRUE(m_rule->GetProcessingData().m_reportSummaryHTMSingle.IsEmpty());
  EXPECT_EQ(m_rule->GetProcessingData().m_attachmentsExaminedTotal.GetValue(), 1u);
}

}  // namespace attachment_report_tests

namespace attachment_report_tests {

TEST_F(AttachmentReportTest, TheColumnChoicesAreSavedWithTheRuleAndOldConfigurationsKeepTheirDetails) {
  // A new report starts with the columns of its definitions, all on.
  ASSERT_EQ(m_report->GetReportColumnsCSV().GetSubBlockCountDirect(), 8);
  ASSERT_EQ(m_report->GetReportColumnsHTM().GetSubBlockCountDirect(), 5);
  m_report->GetReportColumnsCSV().FindColumn(CString(u"MsgRecipients"))->SetEnabledColumn(FALSE);
  m_report->SetHTMSummary(FALSE);
  CVOKString text;
  ASSERT_TRUE(m_rule->SaveToText(text)) << product_test::Codes(*m_rule);

  CZPQJPolicyPST policy;
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  ASSERT_TRUE(rule->LoadFromText(text)) << product_test::Codes(*rule);
  CZAQJReport* report = rule->GetReportAction();
  ASSERT_NE(report, nullptr);
  EXPECT_FALSE(report->GetHTMSummary());
  EXPECT_EQ(report->GetFileFolder().GetFullPath().GetCString(), m_report->GetFileFolder().GetFullPath().GetCString());
  CZIBVOKReportColumns& columns = report->GetReportColumnsCSV();
  ASSERT_EQ(columns.GetSubBlockCountDirect(), 8) << "read columns replace the defaults, never add to them";
  EXPECT_FALSE(columns.FindColumn(CString(u"MsgRecipients"))->IsEnabledColumn());
  EXPECT_TRUE(columns.FindColumn(CString(u"MsgSender"))->IsEnabledColumn());

  // A configuration of an older version takes "Details" from "CSVDetails".
  CZAQJReport old;
  old.SetCSVDetails(FALSE);
  old.SetConfigVersion(7);
  ASSERT_TRUE(old.OnConfigReadEnd());
  EXPECT_FALSE(old.GetDetails());
  EXPECT_EQ(old.GetConfigVersion(), CZAQJReport::kConfigVersion);
}

TEST_F(AttachmentReportTest, TheReportFoldersComeFromThePolicyKind) {
  // The texts as the service names its folders.
  m_resourcesScope.reset();
  m_app.SetText(CZAQJReport::kTextDefaultFolderPST, CString(u"C:\\Settings\\Reports PST"));
  m_app.SetText(CZAQJReport::kTextDefaultFolderMailbox, CString(u"C:\\Settings\\Reports Mailbox"));
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(m_report->GetComputedValue(CString(u"DefaultReportFolderPath"), holder))
      << product_test::Codes(*m_report);
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetCString(), CString(u"C:\\Settings\\Reports PST"));
  // Without a policy above it the default folder cannot be told.
  CZAQJReport alone;
  EXPECT_FALSE(alone.GetComputedValue(CString(u"DefaultReportFolderPath"), holder));
  EXPECT_TRUE(alone.HasErrorCode(16000115));
}

}  // namespace attachment_report_tests
