// The analyser's rule copy window and the attachment report window, driven
// through the automation interface over their templates.
#include <filesystem>
#include <string>

#include "infoblock/block/block_display.h"
#include "platform/ui/controls/listview.h"
#include "product/policies/policy.h"
#include "product/reports/attachment_report.h"
#include "product/rules/rule_message.h"
#include "testsupport/shipped_texts.h"
#include "windows/product/report_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;
namespace fs = std::filesystem;

// The tests drive two windows over blocks that SetUp builds: a mailbox policy, one message rule in
// it and that rule's report action. While a dialog is open, a lambda handed over beforehand plays
// the user; once the call returns, the checks turn to its result, the blocks and the disk. The
// shipped texts and the settings folder have to be in place before a window is shown, because the
// expected captions and the proposed report folder depend on them. The tests add the report
// columns themselves, since the refusal cases need them switched on and off in different ways.
void NameRuleBlock(CVOKInfoBlock& block, const char16_t* name) {
  const CVOKString text{CString(name)};
  // A fatal assertion returns only from this helper, so SetUp carries on after it; the test is
  // marked as failed all the same and its body does not run.
  ASSERT_TRUE(block.SetDataItemValue(u"DisplayName", &text));
}

class ReportWindowsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The windows' words and the default folder as the product ships them,
    // in the settings folder C:\Settings.
    ASSERT_TRUE(shipped_texts::Load(m_app));
    // The proposed report folder is expected directly below this path, as C:\Settings\Reports
    // Mailbox.
    m_app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings\\");
    // The drive is there; the folders below it are made by the window.
    fs::create_directories(m_root.Path() + "/drive_c");
    m_rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                              m_policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 0, CString(), -1));
    // Stops SetUp before a null rule is dereferenced; after a fatal failure here the test body is
    // not run.
    ASSERT_NE(m_rule, nullptr);
    // The copy test depends on this name twice: as the original's name and, with "Copy of " in
    // front, as the name proposed.
    NameRuleBlock(*m_rule, u"Large attachments");
    m_report = m_rule->GetReportAction();
    ASSERT_NE(m_report, nullptr);
  }

  // The report's column lists with one column each, switched on or off.
  void AddColumns(BOOL csvOn, BOOL htmOn) {
    ASSERT_NE(m_report->GetReportColumnsCSV().AddColumn(CString(u"AttName"), CString(u"Name"), CString(u"AttName"),
                                                        CString(u"Attachment name"), csvOn, TRUE),
              nullptr);
    ASSERT_NE(m_report->GetReportColumnsHTM().AddColumn(CString(u"AttSize"), CString(u"Size"), CString(u"AttSize"),
                                                        CString(u"Attachment size"), htmOn, TRUE),
              nullptr);
  }

  // The host path behind C:\Settings\Reports Mailbox: drive_c below the test's root stands for
  // drive C:, which lets std::filesystem check what the window has made.
  std::string DefaultFolder() const { return m_root.Path() + "/drive_c/Settings/Reports Mailbox"; }

  CZPQJPolicyExchangeMailbox m_policy;
  // Created inside m_policy's rules and not deleted by the fixture; m_report is in turn obtained
  // from this rule.
  CZPQJRuleMessage* m_rule = nullptr;
  CZAQJReport* m_report = nullptr;
};

TEST_F(ReportWindowsTest, TheAnalysersCopyWindowShowsItsTitleAndNotesAndCopiesTheRule) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Counted anew in each pass, because the copy made by OK stays in the policy. If the OK pass
    // goes from n to n + 1, the Cancel pass has to begin and end at n + 1.
    const INT before = m_policy.GetRules().GetSubBlockCount();
    CZZVOKInfoBlockDisplaySettings settings;
    settings.SetWindowClassID(CZWQJAnalyzeRuleCopy::kClassID);
    CVOKPtrObject copy;
    automation::ReadyScript ready;
    // Registered before DisplayCopy, because the dialog opens and closes within that call. The
    // check of Runs() afterwards shows that the lambda ran exactly once, so its expectations were
    // really tested.
    ready.OnDialog(static_cast<WORD>(CZWIBVOKCopy::kTemplate), Closing([&](HWND dialog) {
                     EXPECT_EQ(automation::TextOf(dialog), u"Copy an analysis rule");
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kFirstNote)),
                               u"The copy analyses the same messages as the rule it is made from.");
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kSecondNote)),
                               u"Give the copy a name no other rule of the policy has.");
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kOriginalName)), u"Large attachments");
                     EXPECT_EQ(automation::TextOf(Control(dialog, CZWIBVOKCopy::kCopyName)),
                               u"Copy of Large attachments");
                     // An empty name must disable OK. The name typed next is needed for the later
                     // click on OK to take effect.
                     EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKCopy::kCopyName), u""));
                     EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
                     EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKCopy::kCopyName), u"Huge attachments"));
                     automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
                   }));
    const BOOL result = m_policy.GetRules().DisplayCopy(&settings, m_rule, copy);
    EXPECT_EQ(ready.Runs(), 1);
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(m_policy.GetRules());
    ASSERT_EQ(m_policy.GetRules().GetSubBlockCount(), before + (ok ? 1 : 0));
    // Read back in both passes: the name typed for the copy must not end up in the rule it was
    // copied from.
    const auto* original = DYNAMIC_DOWNCAST(CVOKString, m_rule->GetDataItem(u"DisplayName"));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->GetCString(), CString(u"Large attachments"));
    if (ok) {
      // Only OK yields a copy to look at, and it must carry the name typed last, not the one
      // proposed.
      auto* made = DYNAMIC_DOWNCAST(CZPQJRuleMessage, copy.GetTyped());
      ASSERT_NE(made, nullptr);
      const auto* name = DYNAMIC_DOWNCAST(CVOKString, made->GetDataItem(u"DisplayName"));
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(name->GetCString(), CString(u"Huge attachments"));
    }
  }
}

TEST_F(ReportWindowsTest, AnEmptyReportFolderIsProposedAsThePolicysDefaultAndMadeOnOK) {
  // Each list gets an enabled column, so that OK is not refused for want of one.
  AddColumns(TRUE, TRUE);
  // Checked before any window is shown, so that the directory found after OK is known to come from
  // that OK.
  ASSERT_FALSE(fs::exists(DefaultFolder()));
  // Cancel keeps the folder unmade.
  CZWAQJReport cancelled;
  EXPECT_FALSE(ShowDriven(cancelled, m_report, CZWAQJReport::kTemplate, [](HWND dialog) {
    EXPECT_EQ(automation::TextOf(dialog), u"Attachment report");
    EXPECT_EQ(automation::TextOf(Control(dialog, CZWAQJReport::kFolderEdit)), u"C:\\Settings\\Reports Mailbox");
    automation::Click(Control(dialog, IDCANCEL));
  }));
  EXPECT_FALSE(fs::exists(DefaultFolder()));

  CZWAQJReport window;
  const BOOL result = ShowDriven(window, m_report, CZWAQJReport::kTemplate, [&](HWND dialog) {
    HWND csvList = Control(dialog, CZWAQJReport::kCSVColumnsList);
    EXPECT_EQ(SendMessageW(csvList, LVM_GETITEMCOUNT, 0, 0), 1);
    // Without details the forms and their columns are not offered.
    EXPECT_TRUE(automation::Check(Control(dialog, CZWAQJReport::kDetailsCheck), false));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWAQJReport::kCSVDetailsCheck)));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWAQJReport::kHTMDetailsCheck)));
    // Details go on again because the CSV box is disabled without them, and because the report is
    // expected to be saved with details.
    EXPECT_TRUE(automation::Check(Control(dialog, CZWAQJReport::kDetailsCheck), true));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWAQJReport::kCSVDetailsCheck)));
    // Without a CSV report its columns are not offered.
    EXPECT_TRUE(automation::Check(Control(dialog, CZWAQJReport::kCSVDetailsCheck), false));
    EXPECT_FALSE(IsWindowEnabled(csvList));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWAQJReport::kHTMColumnsList)));
    // No folder, no OK.
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWAQJReport::kFolderEdit), u""));
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWAQJReport::kFolderEdit), u"C:\\Settings\\Reports Mailbox"));
    automation::Click(Control(dialog, IDOK));
  });
  ASSERT_TRUE(result) << Codes(window) << ErrorsOf(window);
  EXPECT_TRUE(fs::is_directory(DefaultFolder()));
  // The path was typed without a closing backslash and is read back with one.
  EXPECT_EQ(m_report->GetFileFolder().GetFullPath().GetCString().ToUtf8(), "C:\\Settings\\Reports Mailbox\\");
  EXPECT_TRUE(m_report->GetDetails());
  // The driver cleared the CSV box but never clicked the HTML one, which therefore still has the
  // setting the window opened with.
  EXPECT_FALSE(m_report->GetCSVDetails());
  EXPECT_TRUE(m_report->GetHTMDetails());
}

TEST_F(ReportWindowsTest, DetailsNeedAFormAndEachFormAnEnabledColumn) {
  struct Case {
    const char* name;
    BOOL csv, htm, csvColumnOn, htmColumnOn;
    DWORD refusal;
  };
  // Each case breaks one condition. In the second, CSV is on with its column off while HTML is off
  // with its column on: the enabled HTML column does not help, since a column counts only for its
  // own form, and the CSV code is expected.
  const Case cases[] = {
      {"neither form", FALSE, FALSE, TRUE, TRUE, CZWAQJReport::kNoDetailsFormCode},
      {"CSV without a column", TRUE, FALSE, FALSE, TRUE, CZWAQJReport::kNoCSVColumnCode},
      {"HTML without a column", FALSE, TRUE, TRUE, FALSE, CZWAQJReport::kNoHTMColumnCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The report is shared by all cases, so both lists are emptied first; an enabled column left
    // from an earlier case could otherwise hide the refusal.
    m_report->GetReportColumnsCSV().RemoveAllSubBlocks();
    m_report->GetReportColumnsHTM().RemoveAllSubBlocks();
    AddColumns(c.csvColumnOn, c.htmColumnOn);
    m_report->SetDetails(TRUE);
    m_report->SetCSVDetails(c.csv);
    m_report->SetHTMDetails(c.htm);
    // With a folder set, the refusal cannot be put down to an empty folder, which would disable
    // OK.
    m_report->GetFileFolder().SetFullPath(CString(u"C:\\Reports"));
    CZWAQJReport window;
    bool stayed = false;
    const BOOL result = ShowDriven(window, m_report, CZWAQJReport::kTemplate, [&](HWND dialog) {
      automation::Click(Control(dialog, IDOK));
      // Recorded inside the lambda, between the two clicks: once the second OK has closed the
      // window, nothing would tell whether the first had left it open.
      stayed = IsWindow(dialog);
      EXPECT_TRUE(window.HasErrorCode(c.refusal)) << Codes(window);
      // Switching the column on (or the details off) lets the window go.
      if (c.refusal == CZWAQJReport::kNoDetailsFormCode) {
        EXPECT_TRUE(automation::Check(Control(dialog, CZWAQJReport::kDetailsCheck), false));
      } else {
        // In these two cases just one form is on, so c.csv alone picks the list; row 0 is the
        // single column that AddColumns put there.
        HWND list = Control(dialog, c.csv ? CZWAQJReport::kCSVColumnsList : CZWAQJReport::kHTMColumnsList);
        EXPECT_TRUE(automation::CheckRow(list, 0, true));
      }
      automation::Click(Control(dialog, IDOK));
    });
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(result) << Codes(window);
    EXPECT_TRUE(fs::is_directory(m_root.Path() + "/drive_c/Reports"));
  }
  // A window shown for anything but a report refuses it.
  CZWAQJReport window;
  // Called directly, with no dialog: the rule is handed over in place of its report action, and
  // the read has to fail with an error code.
  EXPECT_FALSE(window.ReadListedConfigs(m_rule, nullptr));
  EXPECT_TRUE(window.HasErrorCode(16000115)) << Codes(window);
}

}  // namespace
}  // namespace windows_tests
