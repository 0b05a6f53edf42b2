// The send-mail press: the prepared mail's resource file is read, its
// required lines checked, the body file formatted and the message handed to
// the mail layer's seam (a test hook here).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control_fixture.h"
#include "dialog/controls/button_ctrl.h"
#include "dialog/window/window_items.h"
#include "service/seams.h"

namespace dialog_tests {
namespace {

struct SentMail {
  CString subject;
  CString body;
  CString toName;
  CString toAddress;
};

// The list outlives a single test, so SetUp empties it; otherwise a mail of an earlier test would
// be counted.
std::vector<SentMail>& Sent() {
  static std::vector<SentMail> sent;
  return sent;
}

// Makes RecordMail refuse the mail. It is shared by the tests, so SetUp switches it off again.
bool g_failSend = false;

BOOL RecordMail(CVOKInfoBlock* caller, const CString& subject, const CString& body, const CString& toName,
                const CString& toAddress) {
  // The error is set on the caller, which is how the button comes to hold 16000201. A refused mail
  // is not recorded.
  if (g_failSend) return caller->ErrorFailCode(16000201, VOK_CODETYPE_FRAMEWORK);
  Sent().push_back({subject, body, toName, toAddress});
  return TRUE;
}

class ButtonSendMailTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Sent().clear();
    g_failSend = false;
    // The scope has to be opened before the hook is replaced, so that ending it in TearDown brings
    // the earlier hook back.
    m_hooks.emplace(ServiceHooks());
    ServiceHooks().sendPreparedMail = &RecordMail;
    m_app.SetHasResources(TRUE);
    m_app.SetResourceFile(u"Body.dat", u"Dear support,\r\nplease call.");
  }
  void TearDown() override { m_hooks.reset(); }

  // A send-mail button whose "Data" names the prepared mail's file.
  static CVOKDlgCtrlButton* MakeButton(CVOKWindow& window, CTestHost& host, const CVOKObject& data) {
    // The ID 1001 joins the window item to the control added below. The item gets its data before
    // the host opens.
    CZZVOKWindowButton* item = window.AddItemButton(1001, CVOKLookup(), kVOKButtonSendMail, 0, 0, FALSE);
    // The data object is made in the argument's own class and then takes its value, so the same
    // helper can supply a file name or a number.
    item->GetData().CreateObjectOfClass(CVOKPtrRuntimeClass(data.GetRuntimeClass()));
    item->GetData().GetPtr()->SetFrom(&data);
    auto* button = static_cast<CVOKDlgCtrlButton*>(
        host.Add(RUNTIME_CLASS(CVOKDlgCtrlButton), 1001, {0, 0, 50, 14}, kButtonClassName));
    host.Open();
    return button;
  }

  std::optional<CVOKScopedSeam<VOKServiceHooks>> m_hooks;
};

TEST_F(ButtonSendMailTest, ThePreparedMailGoesToTheMailLayerWithItsFormattedBody) {
  m_app.SetResourceFile(u"Support.dat",
                        u"Subject: Call me\r\nTo Name: Support desk\r\nTo SMTP E-mail Address: help@example.org\r\n"
                        u"Body Resource File: Body.dat\r\n");
  CTestHost host(&m_window);
  CVOKDlgCtrlButton* button = MakeButton(m_window, host, CVOKString(CString(u"Support.dat")));
  EXPECT_TRUE(button->OnPress(&host));
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].subject, CString(u"Call me"));
  EXPECT_EQ(Sent()[0].toName, CString(u"Support desk"));
  EXPECT_EQ(Sent()[0].toAddress, CString(u"help@example.org"));
  // The line in Support.dat only names Body.dat; the body sent is that file's content, as set up
  // by SetUp.
  EXPECT_EQ(Sent()[0].body, CString(u"Dear support,\r\nplease call."));

  // The mail layer's failure is the press's.
  g_failSend = true;
  EXPECT_FALSE(button->OnPress(&host));
  EXPECT_TRUE(button->HasErrorCode(16000201));
}

TEST_F(ButtonSendMailTest, AMissingLineFileOrDataFailsAndSendsNothing) {
  struct Case {
    const char* name;
    const char16_t* fileText;  // null: no such file
    bool stringData;
    DWORD code;
  };
  // A required line that is absent, or has no colon as in "Subject S", gives 16000148. A mail or
  // body file that does not exist, or data that is not a string, gives 16000115.
  const std::vector<Case> cases = {
      {"no subject", u"To Name: A\nTo SMTP E-mail Address: a@b.c\nBody Resource File: Body.dat", true, 16000148},
      {"no address", u"Subject: S\nTo Name: A\nBody Resource File: Body.dat", true, 16000148},
      {"no separator", u"Subject S\nTo Name: A\nTo SMTP E-mail Address: a@b.c\nBody Resource File: Body.dat", true,
       16000148},
      {"no file", nullptr, true, 16000115},
      {"no body file", u"Subject: S\nTo Name: A\nTo SMTP E-mail Address: a@b.c\nBody Resource File: None.dat", true,
       16000115},
      {"a number as data", u"", false, 16000115},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fileText != nullptr) {
      m_app.SetResourceFile(u"Mail.dat", c.fileText);
    } else {
      // Some other file is set, while the button asks for Gone.dat, which does not exist.
      m_app.SetResourceFile(u"Other.dat", u"");
    }
    // Window, host and button are new for each case, so an error code left by one case cannot
    // satisfy the next.
    CRecordingWindow window;
    window.SetShownBlock(&m_block);
    CTestHost host(&window);
    const CVOKString fileName(CString(c.fileText != nullptr ? u"Mail.dat" : u"Gone.dat"));
    CVOKDlgCtrlButton* button = c.stringData ? MakeButton(window, host, fileName) : MakeButton(window, host, mDWORD(5));
    EXPECT_FALSE(button->OnPress(&host));
    EXPECT_TRUE(button->HasErrorCode(c.code));
    EXPECT_TRUE(Sent().empty());
  }
}

}  // namespace
}  // namespace dialog_tests
