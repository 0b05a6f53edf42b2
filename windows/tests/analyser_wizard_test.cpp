// The analyser's wizard: the pages shown follow the kind of objects chosen,
// each page edits the analyser or the assignment of that kind, and a server
// page needs a server.
#include <string>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "infoblock/errors/error_record.h"
#include "product/analyser/analyser.h"
#include "windows/product/analyser_wizard.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

// Reads the wizard on the fixture's analyser, then asks it step by step which pages are available.
// The steps stay in place after the read; changing the kind on the block only changes which of
// them count as shown, so a wizard is read before ShownSteps is called on it. The second test
// leaves the kind alone and checks which part of the same analyser each page is given.
class AnalyserWizardTest : public WindowsTest {
 protected:
  // The names of the pages shown for the kind, in order.
  std::vector<std::string> ShownSteps(CZIGQJAnalyzer& wizard, DWORD objectType) {
    m_analyser.SetObjectType(objectType);
    std::vector<std::string> names;
    wizard.SetShownBlock(&m_analyser);
    for (INT i = 0; i < wizard.GetStepCount(); ++i) {
      CVOKWindowStep* step = wizard.GetStepAt(i);
      if (wizard.IsStepAvailable(step)) names.push_back(step->GetName().GetCString().ToUtf8());
    }
    wizard.SetShownBlock(nullptr);
    return names;
  }

  CZPQJAnalyzer m_analyser;
};

TEST_F(AnalyserWizardTest, ThePagesFollowTheKindOfObjects) {
  CZIGQJAnalyzer wizard;
  ASSERT_TRUE(wizard.ReadListedConfigs(&m_analyser, nullptr)) << ErrorsOf(wizard);
  EXPECT_EQ(ShownSteps(wizard, CZPQJAnalyzer::kObjectPSTFiles),
            (std::vector<std::string>{"Welcome", "Object", "StepPSTFileConditions", "StepPSTFileExceptions",
                                      "StepSummaryPST", "Process"}));
  EXPECT_EQ(ShownSteps(wizard, CZPQJAnalyzer::kObjectMailboxes),
            (std::vector<std::string>{"Welcome", "Object", "Server", "StepMailboxConditions", "StepMailboxExceptions",
                                      "StepSummaryMailbox", "Process"}));
  const std::vector<std::string> folders = ShownSteps(wizard, CZPQJAnalyzer::kObjectPublicFolders);
  // Guards the indexes below: on a shorter list folders[2] could lie past the end, and size() - 2
  // is unsigned and would wrap. With six names it gives index 4, the page before the last.
  ASSERT_GE(folders.size(), 6u);
  EXPECT_EQ(folders[2], "Server");
  EXPECT_EQ(folders[folders.size() - 2], "StepSummaryPublicFolder");
  // Read again, the run page is not added twice.
  ASSERT_TRUE(wizard.ReadListedConfigs(&m_analyser, nullptr));
  // Counts over the whole step list, not just the shown pages, so a second run page would be found
  // even if it were unavailable.
  INT runs = 0;
  for (INT i = 0; i < wizard.GetStepCount(); ++i)
    runs += wizard.GetStepAt(i)->GetName().GetCString() == CString(u"Process");
  EXPECT_EQ(runs, 1);
  // Any other block is refused.
  CVOKInfoBlock plain(0);
  // A fresh wizard, so the code can only come from the refused read.
  CZIGQJAnalyzer refusing;
  EXPECT_FALSE(refusing.ReadListedConfigs(&plain, nullptr));
  EXPECT_TRUE(refusing.HasErrorCode(16000115));
}

TEST_F(AnalyserWizardTest, EachPageEditsTheBlockOfItsKind) {
  CZIGQJAnalyzer wizard;
  ASSERT_TRUE(wizard.ReadListedConfigs(&m_analyser, nullptr)) << ErrorsOf(wizard);
  wizard.SetShownBlock(&m_analyser);
  struct Case {
    const char16_t* step;
    CVOKInfoBlock* block;
  };
  for (const Case& c : {Case{u"Object", &m_analyser}, Case{u"Server", &m_analyser.GetExchangeServer()},
                        Case{u"StepPSTFileConditions", &m_analyser.GetPSTAssignment()},
                        Case{u"StepMailboxExceptions", &m_analyser.GetMailboxAssignment()},
                        Case{u"StepSummaryPublicFolder", &m_analyser.GetPublicFolderAssignment()}}) {
    CVOKWindowStep* step = wizard.FindStep(CString(c.step));
    ASSERT_NE(step, nullptr) << CString(c.step).ToUtf8();
    // The kind is not changed between cases, so pages of all three kinds are prepared under the
    // same one. The block is found from the analyser shown in the wizard, and the pointer
    // comparison below proves the page edits that very block, not a copy.
    EXPECT_TRUE(wizard.PrepareStepInfoBlock(step)) << CString(c.step).ToUtf8() << ErrorsOf(wizard);
    EXPECT_EQ(step->GetShownBlock(), c.block) << CString(c.step).ToUtf8();
    step->SetShownBlock(nullptr);
  }
  wizard.SetShownBlock(nullptr);
  // The server page takes only a server.
  CZWGQJAnalyzerServer server;
  EXPECT_FALSE(server.WriteListedConfigs(&m_analyser, nullptr));
  EXPECT_TRUE(server.HasErrorCode(16000115));
}

}  // namespace
}  // namespace windows_tests
