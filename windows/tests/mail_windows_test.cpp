// The message, attachment and hyperlink condition windows driven as a person
// drives them: each opens on a condition read from its persisted text, OK
// saves what was chosen, Cancel keeps the condition, and what a window
// refuses keeps it open.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "mapiactions/conditions/hyperlink_conditions.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/conditions/message_exceptions.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/listbox.h"
#include "platform/ui/pickers.h"
#include "engine/object_conditions.h"
#include "system/files/pst_files.h"
#include "windows/mail/message_condition_windows.h"
#include "mapi/options/mapi_options.h"
#include "mapiactions/bodies/message_hyperlinks.h"
#include "mapiactions/messages/message_property_actions.h"
#include "windows/mail/action_windows.h"
#include "windows/mail/mapi_options_windows.h"
#include "windows/mail/pst_folder_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"
#include "platform/win32/ascii.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Copies the texts in order, blank ones included, into a standard vector, so that a test can
// compare a whole list at once.
std::vector<std::u16string> TextsOf(CVOKArrayString& texts) {
  std::vector<std::u16string> out;
  for (INT i = 0; i < texts.GetCount(); ++i) out.emplace_back(texts.GetAt(i).GetCString().view());
  return out;
}

class MailWindowsTest : public WindowsTest {
 protected:
  // The base set-up comes first because the loader works on the application object of the base
  // fixture. If loading fails, the fatal failure makes gtest skip the test body.
  void SetUp() override {
    WindowsTest::SetUp();
    // The windows' words as the product ships them.
    ASSERT_TRUE(shipped_texts::Load(m_app));
  }
};

TEST_F(MailWindowsTest, EachConditionEditorSavesWhatWasChosenAndCancelKeepsTheCondition) {
  // One editor under test. The window and the block are given as factories because each case runs
  // twice, and the Cancel run must not see what the OK run changed. The choose function must leave
  // the dialog open, since the loop clicks the closing button; the expect function runs after that
  // and is told which button it was.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CVOKWindow>()> makeWindow;
    std::function<std::unique_ptr<CVOKInfoBlock>()> readBlock;
    std::function<void(HWND)> choose;
    std::function<void(CVOKInfoBlock&, bool)> expect;
  };
  const std::vector<Case> cases = {
      {"protocols", [] { return std::make_unique<CZWCVOKMapiMessageHyperlinkProtocol>(); },
       [] {
         auto condition = std::make_unique<CZCVOKMapiMessageHyperlinkProtocol>();
         CZCVOKMapiMessageHyperlinkProtocol stored;
         // The window is opened on a block that has been through its persisted text, not on a
         // freshly constructed one. A value lost on that way would show in the script's first
         // checks or in the Cancel run.
         ReadBackInto(stored, *condition);
         return condition;
       },
       [](HWND dialog) {
         // A new condition holds every protocol.
         for (DWORD id : {23354u, 23355u, 23356u, 23357u}) EXPECT_TRUE(IsChecked(dialog, id)) << id;
         EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMapiMessageHyperlinkProtocol::kFtpCheck), false));
       },
       [](CVOKInfoBlock& block, bool ok) {
         auto& condition = static_cast<CZCVOKMapiMessageHyperlinkProtocol&>(block);
         // The two lists differ in order as well as in content. OK gives the order in which the
         // window writes the protocols, while Cancel keeps the original order. A window that
         // rebuilt the list on Cancel would therefore fail even with all four protocols present.
         const std::vector<std::u16string> expected =
             ok ? std::vector<std::u16string>{u"file", u"http", u"https"}
                : std::vector<std::u16string>{u"https", u"http", u"ftp", u"file"};
         auto saved = TextsOf(condition.GetProtocols());
         // Letter case is folded because the test is about which protocols are saved and in what
         // order, not about how they are spelled.
         for (auto& text : saved) text = platform::FoldedAscii(text);
         EXPECT_EQ(saved, expected);
       }},
      {"attachment extensions", [] { return std::make_unique<CZWCVOKAttExtensions>(); },
       [] {
         auto condition = std::make_unique<CZCVOKMapiAttachmentExtensions>();
         CZCVOKMapiAttachmentExtensions stored;
         stored.GetExtensions().Add(CString(u"*.doc"));
         ReadBackInto(stored, *condition);
         return condition;
       },
       [](HWND dialog) {
         // The three ways of typing an extension must end in one form: pdf becomes *.pdf, .zip
         // becomes *.zip and *.exe stays as it is. Together with the stored *.doc the list box
         // then holds 4 entries.
         for (const char16_t* typed : {u"pdf", u".zip", u"*.exe"}) {
           EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKAttExtensions::kExtensionEdit), typed));
           EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKAttExtensions::kAddButton)));
         }
         EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKAttExtensions::kExtensionList), LB_GETCOUNT, 0, 0), 4);
       },
       [](CVOKInfoBlock& block, bool ok) {
         auto& condition = static_cast<CZCVOKMapiAttachmentExtensions&>(block);
         EXPECT_EQ(TextsOf(condition.GetExtensions()),
                   ok ? (std::vector<std::u16string>{u"*.doc", u"*.pdf", u"*.zip", u"*.exe"})
                      : (std::vector<std::u16string>{u"*.doc"}));
       }},
      {"attachment size exception", [] { return std::make_unique<CZWEVOKAttSize>(); },
       [] {
         auto exception = std::make_unique<CZEVOKMapiAttachmentSize>();
         CZEVOKMapiAttachmentSize stored;
         ReadBackInto(stored, *exception);
         return exception;
       },
       [](HWND dialog) {
         EXPECT_TRUE(IsChecked(dialog, 23340));
         // Moves the choice away from the button that was checked on opening. This is what turns
         // GetApplyToEntireMessage from TRUE to FALSE in the OK run.
         EXPECT_TRUE(automation::Click(Control(dialog, 23341)));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeSize::kMoreThanEdit), u"7"));
       },
       [](CVOKInfoBlock& block, bool ok) {
         auto& exception = static_cast<CZEVOKMapiAttachmentSize&>(block);
         EXPECT_EQ(exception.GetApplyToEntireMessage(), ok ? FALSE : TRUE);
         // The size is kept in the condition inside the exception, not in the exception itself. OK
         // stores the typed 7, and Cancel leaves the 1 that the block was read with.
         EXPECT_EQ(exception.GetEmbeddedCondition().GetMoreThan(), ok ? 7u : 1u);
       }},
      {"importance", [] { return std::make_unique<CZWCVOKMsgImportance>(); },
       [] {
         auto condition = std::make_unique<CZCVOKMapiMessageImportance>();
         CZCVOKMapiMessageImportance stored;
         ReadBackInto(stored, *condition);
         return condition;
       },
       [](HWND dialog) {
         EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKMsgImportance::kCombo), CB_GETCOUNT, 0, 0), 3);
         EXPECT_TRUE(automation::SelectComboText(Control(dialog, CZWCVOKMsgImportance::kCombo), u"High"));
       },
       [](CVOKInfoBlock& block, bool ok) {
         // "High" is stored as 2. The block starts with 1, so the Cancel run would notice a
         // selection written too early.
         EXPECT_EQ(static_cast<CZCVOKMapiMessageImportance&>(block).GetImportance(), ok ? 2u : 1u);
       }},
  };
  for (const Case& c : cases) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? ", OK" : ", Cancel"));
      std::unique_ptr<CVOKWindow> window = c.makeWindow();
      std::unique_ptr<CVOKInfoBlock> block = c.readBlock();
      // The template number is asked of the window because it differs from case to case.
      const BOOL result = EditDriven(*window, *block, window->GetTemplateID(), [&](HWND dialog) {
        c.choose(dialog);
        automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
      });
      EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(*window) << ErrorsOf(*block);
      c.expect(*block, ok);
    }
  }
}

TEST_F(MailWindowsTest, EveryExtensionIsKeptOnlyAfterAYes) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    CZCVOKMapiAttachmentExtensions condition;
    CZWCVOKAttExtensions window;
    std::vector<UINT> asked;
    // Takes the place of the message boxes while it is in scope, so it must exist before the
    // dialog runs. It notes the style of each message and gives the same answer to every request.
    // The vector is declared first because the lambda holds a reference to it.
    platform::ScopedPickerAnswerer answerer([&](const platform::PickerRequest& request, std::u16string&) {
      if (request.kind == platform::PickerKind::Message) asked.push_back(request.style);
      return yes ? TRUE : FALSE;
    });
    const BOOL result = EditDriven(window, condition, window.GetTemplateID(), [&](HWND dialog) {
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKAttExtensions::kExtensionEdit), u"*.*"));
      EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKAttExtensions::kAddButton)));
      automation::Click(Control(dialog, IDOK));
      // After a no, the click on OK has not closed the dialog, so the script must end it with
      // Cancel. After a yes the dialog has closed, and its handle must not be used again.
      if (!yes) {
        EXPECT_TRUE(IsWindow(dialog));
        EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
      }
    });
    EXPECT_EQ(result, yes ? TRUE : FALSE);
    // Must be an ASSERT, because the next line reads the first element.
    ASSERT_FALSE(asked.empty());
    // The mask drops the icon and default-button bits, so the check is about the set of buttons
    // alone.
    EXPECT_EQ(asked[0] & MB_TYPEMASK, MB_YESNO);
    // A yes leaves the one entry *.* in the condition. A no leaves the list as empty as it began.
    EXPECT_EQ(condition.GetExtensions().GetCount(), yes ? 1 : 0);
  }
}

TEST_F(MailWindowsTest, AProtocolExceptionEditsTheConditionItWraps) {
  CZEVOKMapiMessageHyperlinkProtocol exception;
  CZWEVOKMapiMessageHyperlinkProtocol window;
  const BOOL result = EditDriven(window, exception, window.GetTemplateID(), [&](HWND dialog) {
    // The control number comes from the condition's window although the exception's window is
    // open: both use the same number for this check box.
    EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMapiMessageHyperlinkProtocol::kHttpsCheck), true));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  // What the window saves lands in the wrapped condition, so the result is looked for there and
  // not on the exception.
  auto& wrapped = static_cast<CZCVOKMapiMessageHyperlinkProtocol&>(exception.GetEmbeddedCondition());
  const std::vector<std::u16string> saved = TextsOf(wrapped.GetProtocols());
  // Asks only whether https is present, so the other protocols and their order do not matter here.
  // Unlike the table test it does not fold letter case.
  EXPECT_NE(std::find(saved.begin(), saved.end(), std::u16string(u"https")), saved.end());
}

// A plain TEST, since the helper works on an array and needs neither the application nor a window.
TEST(MailWindowHelpersTest, ExtensionsTakeTheWildcardForm) {
  CVOKArrayString extensions;
  for (const char16_t* text : {u"pdf", u".zip", u"*.exe", u"*", u""}) extensions.Add(CString(text));
  // Rewrites the array in place without adding or dropping entries. Of the five texts, pdf and
  // .zip gain what they lack to become *.pdf and *.zip, while *.exe, the lone star and the empty
  // text stay unchanged.
  VOKMakeWildcardExtensions(extensions);
  EXPECT_EQ(TextsOf(extensions), (std::vector<std::u16string>{u"*.pdf", u"*.zip", u"*.exe", u"*", u""}));
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

TEST_F(MailWindowsTest, APublicFolderExceptionKeepsTheSubfoldersOfTheConditionItWraps) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZEVOKMapiPublicFolderWordsDisplayName exception;
    CZEVOKMapiPublicFolderWordsDisplayName stored;
    // The word goes into the wrapped condition before the round trip. The subfolder setting is
    // left alone, so the tick found on opening is the condition's own default.
    stored.GetEmbeddedCondition().GetWordList().Add(CString(u"Archive"));
    ReadBackInto(stored, exception);
    CZWEVOKMapiPublicFolderWordsDisplayName window;
    const BOOL result = EditDriven(window, exception, window.GetTemplateID(), [&](HWND dialog) {
      EXPECT_TRUE(IsChecked(dialog, CZWCVOKMapiPublicFolderWordsDisplayName::kSubfoldersCheck));
      EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKMapiPublicFolderWordsDisplayName::kSubfoldersCheck), false));
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    mBOOL subfolders;
    // The setting is read by its item name from the wrapped condition. ASSERT stops the test if no
    // such value can be read, because the comparison below would then say nothing about the
    // window.
    ASSERT_TRUE(exception.GetEmbeddedCondition().ReadNamedValue(CString(u"IncludeSubfolders"), &subfolders));
    EXPECT_EQ(subfolders.GetValue(), ok ? FALSE : TRUE);
  }
}

TEST_F(MailWindowsTest, APstFileKeepsItsPathAndAPasswordThatIsNeverShown) {
  CZIBVOKPSTFile file;
  file.SetFullPath(CString(u"C:\\Mail\\old.pst"));
  // A password is set beforehand, so the check after OK shows a replacement and not merely a first
  // entry.
  file.GetPassword() = CString(u"s3cret");
  CZWIBVOKPSTFile window;
  const BOOL result = EditDriven(window, file, CZWIBVOKPSTFile::kTemplate, [&](HWND dialog) {
    HWND password = Control(dialog, CZWIBVOKPSTFile::kPasswordEdit);
    // ES_PASSWORD is the edit style that displays a mask character for each character. The test
    // relies on this style and does not inspect what is drawn.
    EXPECT_NE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD, 0);
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWIBVOKPSTFile::kPathEdit), u"C:\\Mail\\new.pst"));
    EXPECT_TRUE(automation::SetText(password, u"n3w"));
    automation::Click(Control(dialog, IDOK));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_EQ(file.GetFullPath().GetCString(), CString(u"C:\\Mail\\new.pst"));
  EXPECT_EQ(file.GetPassword().GetCString(), CString(u"n3w"));
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

TEST_F(MailWindowsTest, TheGlobalMailOptionsAreEditedInTheirWindow) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CZIBVOKMapiOptionsGlobal options;
    CZIBVOKMapiOptionsGlobal stored;
    // Both blocks are new, so the ticks expected in the dialog are the defaults after one pass
    // through the persisted text.
    ReadBackInto(stored, options);
    CZWIBVOKMapiOptionsGlobal window;
    const BOOL result = EditDriven(window, options, CZWIBVOKMapiOptionsGlobal::kTemplate, [&](HWND dialog) {
      // A new block has only the company name ticked.
      EXPECT_FALSE(IsChecked(dialog, CZWIBVOKMapiOptionsGlobal::kPaperclipCheck));
      EXPECT_FALSE(IsChecked(dialog, CZWIBVOKMapiOptionsGlobal::kTextAtTopCheck));
      EXPECT_TRUE(IsChecked(dialog, CZWIBVOKMapiOptionsGlobal::kCompanyNameCheck));
      // One box is ticked and the other cleared, so that a change in either direction is tested. A
      // window that saved only ticked boxes would leave the company name at TRUE after OK.
      EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKMapiOptionsGlobal::kTextAtTopCheck), true));
      EXPECT_TRUE(automation::Check(Control(dialog, CZWIBVOKMapiOptionsGlobal::kCompanyNameCheck), false));
      automation::Click(Control(dialog, ok ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(result, ok ? TRUE : FALSE) << ErrorsOf(window);
    mBOOL atTop;
    mBOOL company;
    ASSERT_TRUE(options.ReadNamedValue(CString(u"MessageTextAtTop"), &atTop));
    ASSERT_TRUE(options.ReadNamedValue(CString(u"MessageTextAddCompanyName"), &company));
    EXPECT_EQ(atTop.GetValue(), ok ? TRUE : FALSE);
    EXPECT_EQ(company.GetValue(), ok ? FALSE : TRUE);
  }
}

}  // namespace
}  // namespace windows_tests

namespace windows_tests {
namespace {

// Four independent scenes, each in its own block so that its trace, window and message answerer
// end before the next begins. The first two press OK and check the saved action. The last two look
// at which controls are enabled and then cancel.
TEST_F(MailWindowsTest, TheActionWindowsSaveWhatWasChosenAndOfferWhatTheChoiceUses) {
  {
    SCOPED_TRACE("subject");
    CZAVOKMapiMessageSubjectModify action;
    CZWAVOKMapiMessageSubjectModify window;
    const BOOL result = EditDriven(window, action, CZWAVOKMapiMessageSubjectModify::kTemplate, [&](HWND dialog) {
      EXPECT_TRUE(IsChecked(dialog, 23371));
      EXPECT_TRUE(automation::SetText(Control(dialog, 18318), u"[Archived] "));
      // Changes the type from the button checked on opening to the other one; the saved type is
      // then 1.
      EXPECT_TRUE(automation::Click(Control(dialog, 23370)));
      automation::Click(Control(dialog, IDOK));
    });
    EXPECT_TRUE(result) << ErrorsOf(window);
    // The blank at the end belongs to the expected text: a window that trimmed the entry would
    // fail here.
    EXPECT_EQ(action.GetText().GetCString(), CString(u"[Archived] "));
    EXPECT_EQ(action.GetType().GetValue(), 1u);
  }
  {
    SCOPED_TRACE("expiry in months");
    CZAVOKMapiMessageExpirySet action;
    // Set before the window opens, because the unit type decides which input is usable: with 1 the
    // amount can be typed and the date is disabled.
    action.GetUnitsType().SetValue(1);
    CZWAVOKMapiMessageExpirySet window;
    std::vector<std::u16string> notes;
    platform::ScopedPickerAnswerer answerer([&](const platform::PickerRequest& request, std::u16string&) {
      if (request.kind == platform::PickerKind::Message) notes.push_back(request.text);
      // FALSE is returned to every request, so the saved action below shows that the answer to the
      // note has no say in the saving.
      return FALSE;
    });
    const BOOL result = EditDriven(window, action, CZWAVOKMapiMessageExpirySet::kTemplate, [&](HWND dialog) {
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWAVOKMapiMessageExpirySet::kAmountEdit)));
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWAVOKMapiMessageExpirySet::kDate)));
      EXPECT_TRUE(automation::SelectComboText(Control(dialog, CZWAVOKMapiMessageExpirySet::kUnitsCombo), u"months"));
      EXPECT_TRUE(automation::SetText(Control(dialog, CZWAVOKMapiMessageExpirySet::kAmountEdit), u"6"));
      automation::Click(Control(dialog, IDOK));
    });
    // The note is shown, and the action is written whatever it answered.
    EXPECT_TRUE(result) << ErrorsOf(window);
    // The whole list is compared, so a note shown twice or any further message would fail as well
    // as a missing one.
    EXPECT_EQ(notes, (std::vector<std::u16string>{u"A month counts as a calendar month."}));
    // Choosing "months" moves the unit type from the 1 set above to 2, and the typed amount is
    // saved as the number 6.
    EXPECT_EQ(action.GetUnitsType().GetValue(), 2u);
    EXPECT_EQ(action.GetUnitsAmount().GetValue(), 6u);
  }
  {
    SCOPED_TRACE("category");
    CZAVOKMapiMessageCategoryAssign action;
    CZWAVOKMapiMessageAssignToCategory window;
    ShowDriven(window, &action, CZWAVOKMapiMessageAssignToCategory::kTemplate, [&](HWND dialog) {
      // OK stays disabled while no category is given, and a single letter is enough to enable it.
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
      EXPECT_TRUE(automation::SetText(Control(dialog, 18110), u"K"));
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
      automation::Click(Control(dialog, IDCANCEL));
    });
  }
  {
    SCOPED_TRACE("hyperlink redirect");
    CZAVOKMapiMessageHyperlinkRedirect action;
    CZWAVOKMapiMessageHyperlinkRedirect window;
    using W = CZWAVOKMapiMessageHyperlinkRedirect;
    ShowDriven(window, &action, W::kTemplate, [&](HWND dialog) {
      // Add follows the word box: disabled while it is empty, enabled once a word is typed.
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, W::kAddButton)));
      EXPECT_TRUE(automation::SetText(Control(dialog, W::kWordEdit), u"intranet"));
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, W::kAddButton)));
      EXPECT_FALSE(IsWindowEnabled(Control(dialog, W::kEntireEdit)));
      EXPECT_TRUE(automation::Click(Control(dialog, W::kEntireRadio)));
      // Add must be disabled here although "intranet" is still in the word box: the choice of the
      // entire link outranks the typed word. The edit for the entire link changes the other way,
      // from disabled to enabled.
      for (DWORD id : {W::kWordEdit, W::kWordList, W::kAddButton, W::kDestinationEdit})
        EXPECT_FALSE(IsWindowEnabled(Control(dialog, id))) << id;
      EXPECT_TRUE(IsWindowEnabled(Control(dialog, W::kEntireEdit)));
      automation::Click(Control(dialog, IDCANCEL));
    });
  }
}

}  // namespace
}  // namespace windows_tests
