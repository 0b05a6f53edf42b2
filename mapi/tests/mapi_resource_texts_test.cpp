// The shipped resource texts the mail blocks name: a folder's display text,
// and the texts of the walk over a folder's messages.
#include <gtest/gtest.h>

#include "core/strings/unicode_or_ascii.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/resources/resources.h"
#include "testsupport/fake_application.h"
#include "testsupport/build_paths.h"

namespace {

// Checks texts from the real program folder instead of made-up ones. The fixture loads them into
// m_resources, and the installed application expands placeholders through that same object. A test
// copies a shipped text into the application with SetText, and GetExpandedText then looks it up
// and expands it for the folder's display name.
constexpr DWORD kFolderDisplayText = 15000201;

// An application whose texts expand as the real resources expand them.
class CShippedTextsApplication : public CFakeApplication {
 public:
  explicit CShippedTextsApplication(CZIBVOKResources& resources) : m_resources(resources) {}
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    return m_resources.ExpandPlaceholders(text, context, out, html);
  }
  BOOL GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out) override {
    CVOKString stored;
    // An ID without a stored text fails here, before any expansion is tried.
    if (!GetText(textId, stored)) return FALSE;
    return ExpandPlaceholders(stored, context, out, FALSE);
  }

 private:
  CZIBVOKResources& m_resources;
};

class MapiResourceTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    InitMapiLibrary();
    m_resources.SetAppFolder(CString(platform::WindowsPathFromLinux(build_paths::Path("program_folder"))));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
  }

  // A missing line and an empty one both come back as an empty string, so one IsEmpty check
  // catches either.
  CString Shipped(DWORD id) {
    CVOKString text;
    if (!m_resources.FindResourceLine(id, text)) return CString();
    return text.GetCString();
  }

  // The order of these three members matters: m_app keeps a reference to m_resources, and
  // m_installed is given the address of m_app. Members are destroyed in reverse order, so each
  // user goes before what it uses.
  CZIBVOKResources m_resources;
  CShippedTextsApplication m_app{m_resources};
  CVOKScopedApplication m_installed{&m_app};
};

TEST_F(MapiResourceTextsTest, TheFolderAndWalkTextsAreShipped) {
  for (DWORD id :
       {kFolderDisplayText, CZPVOKMapiFolderMessages::kProcessTextID, CZPVOKMapiFolderMessages::kProgressTextID}) {
    EXPECT_FALSE(Shipped(id).IsEmpty()) << id;
  }
}

TEST_F(MapiResourceTextsTest, AFolderShowsItsOwnNameAndANameFromMailStaysLiteral) {
  m_app.SetText(kFolderDisplayText, Shipped(kFolderDisplayText));
  // The second name looks like a placeholder and must come back character for character; the third
  // holds a letter outside ASCII.
  for (const char16_t* name : {u"Inbox", u"Weekly <%Application.Name%> reports", u"Ablage für 2024"}) {
    CZIBVOKMapiFolder folder;
    const CVOKString text(name);
    ASSERT_TRUE(folder.GetDisplayNameItem().SetFrom(&text));
    CVOKString shown;
    ASSERT_TRUE(folder.GetDisplayName(shown)) << CString(name).ToUtf8();
    EXPECT_EQ(shown.GetCString(), CString(name));
  }
  // Without a text the display name fails rather than showing nothing.
  m_app.SetText(kFolderDisplayText, CString());
  CZIBVOKMapiFolder folder;
  CVOKString shown;
  EXPECT_FALSE(folder.GetDisplayName(shown));
}

}  // namespace
