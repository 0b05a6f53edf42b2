// The share and computer guide steps and the Exchange server step, each in
// a guide of its own driven as a person drives it: a new share is created
// on its server with its access list, an existing one must be reachable, a
// share without a server is refused before anything is made; the computer
// and server names are needed before Next.
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_record.h"
#include "platform/security/acl.h"
#include "platform/security/shares.h"
#include "platform/winreg/machine_db.h"
#include "system/shares/share_blocks.h"
#include "windows/directory/exchange_server_step.h"
#include "windows/engine/assignment_guide.h"
#include "windows/files/share_steps.h"
#include "windows/files/share_windows.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

HWND StepControl(HWND frame, DWORD id) { return automation::FindControl(frame, static_cast<int>(id)); }
bool StepEnabled(HWND frame, DWORD id) { return IsWindowEnabled(GetDlgItem(frame, static_cast<int>(id))) != FALSE; }

class ShareStepsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(platform::SetLocalComputerName(u"FS1"));
    ASSERT_EQ(mkdir((m_root.Path() + "/drive_d").c_str(), 0777), 0);
    m_server.GetDisplayNameItem() = CString(u"FS1");
    m_share = DYNAMIC_DOWNCAST(CZIBVOKShare, m_server.CreateSubBlock(RUNTIME_CLASS(CZIBVOKShare), 0, u"Share", -1));
    ASSERT_NE(m_share, nullptr);
    m_share->GetDriveLetter().SetValue(1);
    m_share->GetRemarks() = CString(u"Mail store");
  }

  // A guide of the one step, shown for the block while the script drives it.
  BOOL RunStep(const CRuntimeClass* stepClass, CVOKInfoBlock* block, CVOKWindowStep** step,
               const std::function<void(HWND)>& script) {
    CVOKWindowGuide guide(FALSE, 27999100, block->GetRuntimeClass(), 0);
    guide.SetFinishAtLastStepOnly(TRUE);
    *step = guide.AddStep(CString(u"Step"), stepClass, CVOKLookup(), -1);
    EXPECT_NE(*step, nullptr);
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing(script));
    const BOOL result = guide.ShowWindowDialog(block, nullptr);
    EXPECT_EQ(ready.Runs(), 1);
    m_codes = Codes(**step);
    *step = nullptr;
    return result;
  }

  static int ShareEntries(const char16_t* path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path, SE_LMSHARE, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS) {
      return -1;
    }
    const int count = dacl != nullptr ? static_cast<int>(dacl->AceCount) : 0;
    LocalFree(descriptor);
    return count;
  }

  platform::ScopedResourceModule m_guideResources{VOKWindowsGuideResources()};
  CZIBVOKADServer m_server;
  CZIBVOKShare* m_share = nullptr;
  std::string m_codes;
};

TEST_F(ShareStepsTest, TheShareStepCreatesOrChecksTheShareWhenItIsLeft) {
  struct Case {
    const char* name;
    bool existing;
    const char16_t* shareName;
    bool underServer;
    bool finished;
    DWORD code;  // an error the step keeps (0: none asked for)
  };
  const std::vector<Case> cases = {
      {"a new share on its server", false, u"Data", true, true, 0},
      {"a new share without a server above it", false, u"Loose", false, false, 0},
      {"an existing share that is not there", true, u"NoSuch", true, false, CZAVOKShareAccessCheck::kErrorShareMissing},
      {"an existing share that is there", true, u"Data", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CZIBVOKShare loose;
    CZIBVOKShare* share = c.underServer ? m_share : &loose;
    share->GetShareName() = CString(c.shareName);
    share->GetDriveLetter().SetValue(1);
    CVOKWindowStep* step = nullptr;
    const BOOL result = RunStep(RUNTIME_CLASS(CZWGVOKShareCreate), share, &step, [&](HWND frame) {
      HWND radio = StepControl(frame, c.existing ? CZWGVOKShareCreate::kExistingRadio : CZWGVOKShareCreate::kNewRadio);
      ASSERT_NE(radio, nullptr);
      EXPECT_TRUE(automation::Click(radio));
      // Only the chosen kind's details can be opened.
      EXPECT_EQ(IsWindowEnabled(StepControl(frame, CZWGVOKShareCreate::kNewButton)) != FALSE, !c.existing);
      EXPECT_EQ(IsWindowEnabled(StepControl(frame, CZWGVOKShareCreate::kExistingButton)) != FALSE, c.existing);
      automation::Click(GetDlgItem(frame, CVOKWindowGuide::kFinish));
      // A refused step keeps its page; Cancel then ends the guide.
      if (!c.finished) {
        EXPECT_TRUE(automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel)));
      }
    });
    EXPECT_EQ(result != FALSE, c.finished) << m_codes;
    if (c.code != 0) {
      EXPECT_NE(m_codes.find(std::to_string(c.code)), std::string::npos) << m_codes;
    }
  }
  // The share was made once, on the server's D: drive, granting the
  // service's account only; the loose share never was.
  LPBYTE buffer = nullptr;
  ASSERT_EQ(NetShareGetInfo(u"FS1", u"Data", 2, &buffer), NERR_Success);
  EXPECT_EQ(std::u16string(reinterpret_cast<SHARE_INFO_2*>(buffer)->shi2_path), u"D:\\Data");
  NetApiBufferFree(buffer);
  EXPECT_EQ(ShareEntries(u"\\\\FS1\\Data"), 1);
  EXPECT_NE(NetShareGetInfo(u"FS1", u"Loose", 2, &buffer), NERR_Success);
}

TEST_F(ShareStepsTest, TheDetailsButtonOpensTheWindowOfTheChosenKind) {
  m_share->GetShareName() = CString(u"Archive");
  CVOKWindowStep* step = nullptr;
  RunStep(RUNTIME_CLASS(CZWGVOKShareCreate), m_share, &step, [&](HWND frame) {
    EXPECT_TRUE(automation::Click(StepControl(frame, CZWGVOKShareCreate::kNewRadio)));
    // The details window's template is in the windows' own module.
    platform::ScopedResourceModule files{VOKWindowsResources()};
    automation::ReadyScript details;
    details.OnDialog(static_cast<WORD>(CZWIBVOKShareCreate::kTemplate), [](HWND dialog) {
      EXPECT_TRUE(automation::SetText(GetDlgItem(dialog, CZWIBVOKShareCreate::kNameEdit), u"Attachments"));
      EXPECT_TRUE(automation::Click(GetDlgItem(dialog, IDOK)));
    });
    EXPECT_TRUE(automation::Click(StepControl(frame, CZWGVOKShareCreate::kNewButton)));
    EXPECT_EQ(details.Runs(), 1);
    automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel));
  });
  EXPECT_EQ(m_share->GetShareName().GetCString(), CString(u"Attachments"));
}

TEST_F(ShareStepsTest, TheNameStepsNeedANameBeforeNext) {
  CZIBVOKADServer computer;
  CZIBVOKExchangeServer exchange;
  struct Case {
    const char* name;
    const CRuntimeClass* stepClass;
    CVOKInfoBlock* block;
  };
  const std::vector<Case> cases = {{"computer", RUNTIME_CLASS(CZWGVOKComputer), &computer},
                                   {"Exchange server", RUNTIME_CLASS(CZWGVOKServerExchange), &exchange}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVOKWindowGuide guide(FALSE, 27999101, c.block->GetRuntimeClass(), 0);
    guide.AddStep(CString(u"Name"), c.stepClass, CVOKLookup(), -1);
    guide.AddStep(CString(u"After"), RUNTIME_CLASS(CZWGVOKComputer), CVOKLookup(), -1);
    automation::ReadyScript ready;
    ready.OnDialog(kGuideFrame, Closing([&](HWND frame) {
                     HWND name = StepControl(frame, CZWGVOKComputer::kNameEdit);
                     ASSERT_NE(name, nullptr);
                     EXPECT_FALSE(StepEnabled(frame, CVOKWindowGuide::kNext));
                     EXPECT_TRUE(automation::SetText(name, u"MAIL01"));
                     EXPECT_TRUE(StepEnabled(frame, CVOKWindowGuide::kNext));
                     EXPECT_TRUE(automation::SetText(name, u""));
                     EXPECT_FALSE(StepEnabled(frame, CVOKWindowGuide::kNext));
                     automation::Click(GetDlgItem(frame, CVOKWindowGuide::kCancel));
                   }));
    guide.ShowWindowDialog(c.block, nullptr);
    EXPECT_EQ(ready.Runs(), 1);
  }
}

TEST_F(ShareStepsTest, TheStepsAsTheirFactoriesMakeThem) {
  const struct {
    std::unique_ptr<CVOKWindowStep> step;
    const CRuntimeClass* shows;
    DWORD templateId;
  } made[] = {{std::make_unique<CZWGVOKShareCreate>(), RUNTIME_CLASS(CZIBVOKShare), 18267},
              {std::make_unique<CZWGVOKComputer>(), RUNTIME_CLASS(CZIBVOKADServer), 18264},
              {std::make_unique<CZWGVOKServerExchange>(), RUNTIME_CLASS(CZIBVOKExchangeServer), 18264}};
  for (const auto& m : made) {
    SCOPED_TRACE(m.step->GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(m.step->GetClassID(), 0u);
    EXPECT_EQ(m.step->GetInfoBlockClass(), m.shows);
    EXPECT_EQ(m.step->GetTemplateID(), m.templateId);
    EXPECT_EQ(m.step->GetTitleTextID(), 0u);
  }
  // A new share is the first choice.
  EXPECT_EQ(CZWGVOKShareCreate().GetShareType(), CZWGVOKShareCreate::kTypeNew);
}

TEST_F(ShareStepsTest, AnExchangeServerThatCannotBeLocatedKeepsItsStep) {
  // No directory is reachable here: the search fails and the step stays.
  CZIBVOKExchangeServer exchange;
  exchange.GetDisplayNameItem() = CString(u"MAIL01");
  CZWGVOKServerExchange step;
  EXPECT_FALSE(step.WriteListedConfigs(&exchange, nullptr));
  EXPECT_GT(step.GetErrorCount(), 0);
  // A block that is no Exchange server is refused without an error.
  CZWGVOKServerExchange other;
  CZIBVOKADServer plain;
  EXPECT_FALSE(other.WriteListedConfigs(&plain, nullptr));
  EXPECT_EQ(other.GetErrorCount(), 0);
}

}  // namespace
}  // namespace windows_tests
