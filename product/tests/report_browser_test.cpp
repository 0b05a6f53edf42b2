// An attachment report opens in a browser as the page it is meant to be:
// headless Chromium renders the HTML report of a real run to a screenshot
// (a PNG of more than one colour, kept in the build folder), its page logs
// no error, and the document it builds holds the rows as text.
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "product/tests/report_test_support.h"
#include "testsupport/build_paths.h"
#include "testsupport/headless_browser.h"

extern char** environ;

namespace report_browser_tests {

using product_test::BinaryBytes;
using product_test::MailMessage;

constexpr char kDate[] = "Mon, 06 Jan 2025 09:00:00 +0000";
using headless_browser::kChromium;
using headless_browser::PngColours;
using headless_browser::RunBrowser;

class ReportBrowserTest : public report_test::ReportMailFixture {};

TEST_F(ReportBrowserTest, TheHTMLReportRendersInTheBrowserWithItsRows) {
  if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string subject = "<img src=x onerror=alert(1)> Q&A \"quoted\"";
  const std::string first = Deliver(MailMessage(
      "=?utf-8?B?" + product_test::Base64(subject).substr(0, product_test::Base64(subject).find('\r')) + "?=", kDate,
      "plan <v2>.pdf", BinaryBytes(4096)));
  const std::string second = Deliver(MailMessage("Minutes", kDate, "=cmd.xlsx", BinaryBytes(2048, 3)));
  RunObject(u"Sales", {first, second});
  const std::string report = ReportFile("Sales - Report all - Attachments.htm");
  ASSERT_TRUE(std::filesystem::exists(report));

  // The page and what the browser makes of it stay in the build folder.
  const std::string artifacts = build_paths::Path("test_artifacts");
  std::filesystem::create_directories(artifacts);
  const std::string page = artifacts + "/attachment-report.htm";
  const std::string screenshot = artifacts + "/attachment-report.png";
  std::filesystem::copy_file(report, page, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(screenshot);
  const std::string profile = m_root.Path() + "/browser-profile";
  const std::vector<std::string> common = headless_browser::CommonSwitches(profile);
  std::vector<std::string> shot = common;
  shot.push_back("--window-size=1000,600");
  shot.push_back("--screenshot=" + screenshot);
  shot.push_back("file://" + page);
  const std::string shotLog = m_root.Path() + "/screenshot.log";
  ASSERT_TRUE(RunBrowser(shot, shotLog)) << product_test::ReadFile(shotLog);
  const std::set<unsigned> colours = PngColours(screenshot);
  EXPECT_GT(colours.size(), 1u) << "a PNG of more than one colour";
  EXPECT_GT(std::filesystem::file_size(screenshot), 0u);

  std::vector<std::string> dump = common;
  dump.push_back("--dump-dom");
  dump.push_back("file://" + page);
  const std::string dumpPath = m_root.Path() + "/dom.html";
  ASSERT_TRUE(RunBrowser(dump, dumpPath)) << product_test::ReadFile(dumpPath);
  const std::string output = product_test::ReadFile(dumpPath);
  // The page logs no error of its own (no script of the mail runs, nothing
  // fails to load).
  EXPECT_EQ(output.find("CONSOLE"), std::string::npos) << output;
  const size_t start = output.find("<html");
  ASSERT_NE(start, std::string::npos) << output;
  const report_test::ParsedPage dom = report_test::ParsePage(output.substr(start));
  EXPECT_EQ(dom.title, "Attachments");
  EXPECT_EQ(dom.headers, (std::vector<std::string>{"Attachment", "Extension", "Size (KB)", "Subject", "Received"}));
  ASSERT_EQ(dom.rows.size(), 10u) << output;
  EXPECT_EQ(dom.rows[0], "plan <v2>.pdf");
  EXPECT_EQ(dom.rows[2], "4");
  EXPECT_EQ(dom.rows[3], subject);
  EXPECT_EQ(dom.rows[5], "=cmd.xlsx");
  EXPECT_EQ(output.find("<img"), std::string::npos) << "the mail's markup stays text";
}

}  // namespace report_browser_tests
