// The editor windows of the condition types driven as a person drives them:
// each opens on a condition read from its persisted text, every control is
// changed, OK saves what was typed, Cancel changes nothing, and input the
// window refuses keeps it open with its message.
#include <string>
#include <vector>

#include "engine/condition_types.h"
#include "engine/file_conditions.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/datetime.h"
#include "platform/ui/listbox.h"
#include "platform/ui/pickers.h"
#include "windows/engine/condition_type_windows.h"
#include "testsupport/shipped_texts.h"
#include "windows/tests/windows_fixture.h"

namespace windows_tests {
namespace {

namespace automation = platform::automation;

// Fills in the size, date and word editors through their real controls and compares the condition
// afterwards with what was entered. A table-driven test gives each editor a prepared condition, a
// script for the dialog and two checks, one for the saved result and one for the untouched
// condition. The other tests cover refused sizes, the order of a date range, and which word
// controls each kind of match enables. The dialogs are modal, so each script is handed over before
// its window opens and runs while the call that shows it is still waiting.
void SetDate(HWND dialog, DWORD id, WORD year, WORD month, WORD day) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  EXPECT_EQ(SendMessageW(Control(dialog, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)), TRUE);
}

// Compares the calendar date only. Whatever time of day is kept with a range end does not affect
// the result.
bool SameDate(const CVOKTime& time, int year, int month, int day) {
  return time.GetYear() == year && time.GetMonth() == month && time.GetDay() == day;
}

class EngineWindowsTest : public WindowsTest {
 protected:
  // The base set-up has to come first because the texts are loaded into m_app. The tests select
  // and compare controls by their wording, such as "days" or "does not contain", so a failed load
  // stops the test before its body runs.
  void SetUp() override {
    WindowsTest::SetUp();
    // The kinds of match and the units as the product ships their words.
    ASSERT_TRUE(shipped_texts::Load(m_app));
  }

  // Every message shown while the object lives.
  struct Messages {
    std::vector<std::u16string> texts;
    // Declared after texts, so it is destroyed first and cannot add to a list that is already
    // gone. The callback captures this, so an instance must stay where it was created. It answers
    // FALSE to every request, which also turns down any file or folder picker.
    platform::ScopedPickerAnswerer answerer{[this](const platform::PickerRequest& request, std::u16string&) {
      if (request.kind == platform::PickerKind::Message) texts.push_back(request.text);
      return FALSE;
    }};
  };
};

TEST_F(EngineWindowsTest, EachConditionEditorSavesWhatWasTypedAndCancelKeepsTheCondition) {
  // Each entry gives, in order, a trace name, a maker for the window, a maker for the condition,
  // the dialog template, the script that changes the controls, the check after OK and the check
  // after Cancel. Making the window and condition through functions gives each pass fresh ones, so
  // the OK pass cannot leak into the Cancel pass.
  EditEachTwice({
      {"size", [] { return std::make_unique<CZWCVOKTypeSize>(); },
       [] {
         auto condition = std::make_unique<CZCVOKFileSize>();
         CZCVOKFileSize stored;
         // Only this value is set. The limit type, the unit and the other limit keep their
         // defaults, which the Cancel check below expects as 0, 1 and 1.
         stored.SetMoreThan(5);
         ReadBackInto(stored, *condition);
         return condition;
       },
       CZWCVOKTypeSize::kTemplate,
       [](HWND dialog) {
         EXPECT_TRUE(IsChecked(dialog, CZWCVOKTypeSize::kMoreThanRadio));
         EXPECT_TRUE(IsChecked(dialog, CZWCVOKTypeSize::kMegabytesRadio));
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWCVOKTypeSize::kMoreThanEdit)), u"5");
         // Only the edit box beside the chosen radio button accepts input, so the script has to
         // click the other radio button before it types the new limit.
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKTypeSize::kLessThanEdit)));
         EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeSize::kLessThanRadio)));
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKTypeSize::kLessThanEdit)));
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKTypeSize::kMoreThanEdit)));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeSize::kLessThanEdit), u"2048"));
         EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeSize::kKilobytesRadio)));
         EXPECT_TRUE(IsChecked(dialog, CZWCVOKTypeSize::kKilobytesRadio));
         EXPECT_FALSE(IsChecked(dialog, CZWCVOKTypeSize::kMegabytesRadio));
       },
       [](CVOKInfoBlock& block) {
         CZCVOKFileSize saved;
         ReadBackInto(block, saved);
         // Limit type 1 is the "less than" choice and unit 0 is kilobytes, so the condition now
         // reads as less than 2048 kilobytes.
         EXPECT_EQ(saved.GetLimitType(), 1u);
         EXPECT_EQ(saved.GetLessThan(), 2048u);
         EXPECT_EQ(saved.GetUnitsType(), 0u);
         // Switching to the other limit does not clear the first one: the 5 from the stored
         // condition is still saved although its edit box was disabled.
         EXPECT_EQ(saved.GetMoreThan(), 5u);
       },
       [](CVOKInfoBlock& block) {
         // The cast relies on the maker above having built exactly this type. After Cancel the
         // block itself is examined, and the typed 2048 must not have replaced the default 1.
         auto& condition = static_cast<CZCVOKFileSize&>(block);
         EXPECT_EQ(condition.GetLimitType(), 0u);
         EXPECT_EQ(condition.GetLessThan(), 1u);
         EXPECT_EQ(condition.GetUnitsType(), 1u);
       }},
      {"date range", [] { return std::make_unique<CZWCVOKTypeDate>(); },
       [] {
         auto condition = std::make_unique<CZCVOKFileDateCreated>();
         CZCVOKFileDateCreated stored;
         // A stored period makes the window open on the "older than" choice with 3 and "days"
         // filled in, so the script starts from the period side and has to switch to the range.
         stored.SetPeriod(CZCVOKTypeDate::kDays, 3);
         ReadBackInto(stored, *condition);
         return condition;
       },
       CZWCVOKTypeDate::kTemplate,
       [](HWND dialog) {
         EXPECT_TRUE(IsChecked(dialog, CZWCVOKTypeDate::kOlderRadio));
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWCVOKTypeDate::kUnitsEdit)), u"3");
         EXPECT_EQ(automation::TextOf(Control(dialog, CZWCVOKTypeDate::kUnitsCombo)), u"days");
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKTypeDate::kRangeEndTime)));
         EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeDate::kRangeRadio)));
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKTypeDate::kRangeEndTime)));
         EXPECT_FALSE(IsWindowEnabled(Control(dialog, CZWCVOKTypeDate::kUnitsEdit)));
         // The range crosses month ends on purpose of the comparison: the start day 31 is larger
         // than the end day 1, so OK is accepted only if whole dates are compared and not the day
         // numbers.
         SetDate(dialog, CZWCVOKTypeDate::kRangeStartDate, 2026, 1, 31);
         SetDate(dialog, CZWCVOKTypeDate::kRangeEndDate, 2026, 3, 1);
       },
       [](CVOKInfoBlock& block) {
         CZCVOKFileDateCreated saved;
         ReadBackInto(block, saved);
         EXPECT_EQ(saved.GetType(), CZCVOKTypeDate::kInRange);
         EXPECT_TRUE(SameDate(saved.GetRangeStart(), 2026, 1, 31));
         EXPECT_TRUE(SameDate(saved.GetRangeEnd(), 2026, 3, 1));
       },
       [](CVOKInfoBlock& block) {
         auto& condition = static_cast<CZCVOKFileDateCreated&>(block);
         EXPECT_EQ(condition.GetType(), CZCVOKTypeDate::kOlderThan);
       }},
      {"words", [] { return std::make_unique<CZWCVOKTypeWords>(); },
       [] {
         auto condition = std::make_unique<CZCVOKFileWordsName>();
         CZCVOKFileWordsName stored;
         stored.GetWordList().Add(CString(u"report"));
         ReadBackInto(stored, *condition);
         return condition;
       },
       CZWCVOKTypeWords::kTemplate,
       [](HWND dialog) {
         HWND list = Control(dialog, CZWCVOKTypeWords::kWordList);
         EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKTypeWords::kAnyRadio)));
         EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeWords::kWordEdit), u"draft"));
         EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeWords::kAddButton)));
         EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
         EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeWords::kAllRadio)));
         EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKTypeWords::kMatchCaseCheck), true));
         // Wildcards are on by default, as the Cancel check shows, so clearing the box is a real
         // change. Checking it would prove nothing.
         EXPECT_TRUE(automation::Check(Control(dialog, CZWCVOKTypeWords::kWildcardsCheck), false));
         // Kind 5 (does not contain) still combines the words.
         EXPECT_TRUE(
             automation::SelectComboText(Control(dialog, CZWCVOKTypeWords::kMatchKindCombo), u"does not contain"));
         EXPECT_TRUE(IsWindowEnabled(Control(dialog, CZWCVOKTypeWords::kAllRadio)));
       },
       [](CVOKInfoBlock& block) {
         CZCVOKFileWordsName saved;
         ReadBackInto(block, saved);
         // This has to be an ASSERT because the next two lines read entries 0 and 1. The order
         // matters as well: the stored word stays first and the added word goes to the end.
         ASSERT_EQ(saved.GetWordList().GetCount(), 2);
         EXPECT_EQ(saved.GetWordList().GetAt(0).GetCString(), CString(u"report"));
         EXPECT_EQ(saved.GetWordList().GetAt(1).GetCString(), CString(u"draft"));
         // Match type 1 is the "all" radio button, where 0 is the default "any". Kind 5 is the
         // position "does not contain" has among the kinds of match.
         EXPECT_EQ(saved.GetMatchType(), 1u);
         EXPECT_EQ(saved.GetMatchStringType(), 5u);
         EXPECT_TRUE(saved.GetMatchCase());
         EXPECT_FALSE(saved.GetWildcards());
       },
       [](CVOKInfoBlock& block) {
         auto& condition = static_cast<CZCVOKFileWordsName&>(block);
         EXPECT_EQ(condition.GetWordList().GetCount(), 1);
         EXPECT_EQ(condition.GetMatchType(), 0u);
         EXPECT_EQ(condition.GetMatchStringType(), 0u);
         EXPECT_TRUE(condition.GetWildcards());
       }},
  });
}

TEST_F(EngineWindowsTest, ASizeThatIsNotANumberIsRefusedAndTheWindowStaysOpen) {
  // A new condition has limit type 0, so the "more than" edit box is the active one and its text
  // is what OK has to judge.
  CZCVOKFileSize condition;
  CZWCVOKTypeSize window;
  Messages messages;
  const BOOL result = EditDriven(window, condition, CZWCVOKTypeSize::kTemplate, [&](HWND dialog) {
    HWND edit = Control(dialog, CZWCVOKTypeSize::kMoreThanEdit);
    // Covers letters, a sign and no text at all. For the empty string nothing is typed, so OK
    // meets an edit box that was only cleared.
    for (const char16_t* typed : {u"ten", u"-1", u"abc", u""}) {
      SCOPED_TRACE(std::string(CString(typed).ToUtf8()));
      // Messages gather for as long as the object lives. Clearing them for each value lets the
      // comparison below demand exactly one message instead of a growing list.
      messages.texts.clear();
      // Typed key by key, as a person types: nothing is said while typing.
      EXPECT_TRUE(automation::SetText(edit, u""));
      EXPECT_TRUE(automation::Type(edit, typed));
      // The text after << is evaluated only when the expectation fails, which means the list is
      // not empty. That is what makes calling front() valid here.
      EXPECT_TRUE(messages.texts.empty()) << CString(messages.texts.front().c_str()).ToUtf8();
      // OK takes the value: the refusal is said once, and the window stays.
      automation::Click(Control(dialog, IDOK));
      EXPECT_TRUE(IsWindow(dialog));
      EXPECT_EQ(messages.texts, std::vector<std::u16string>{u"Enter a whole number of 0 or more."});
    }
    // The same window is used after four refusals, which shows that a refused value does not block
    // a later good one: 12 is accepted and stored.
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeSize::kMoreThanEdit), u"12"));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
    EXPECT_TRUE(automation::Click(Control(dialog, IDOK)));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_EQ(condition.GetMoreThan(), 12u);
}

TEST_F(EngineWindowsTest, ADateRangeMustEndAfterItStarts) {
  CZCVOKFileDateCreated condition;
  // Set before the window opens so that it starts on the range choice, with the date controls
  // ready and the order of the dates being checked.
  condition.SetType(CZCVOKTypeDate::kInRange);
  CZWCVOKTypeDate window;
  const BOOL result = EditDriven(window, condition, CZWCVOKTypeDate::kTemplate, [&](HWND dialog) {
    // The same day at both ends, then an end before the start.
    for (WORD endDay : {10, 9}) {
      SetDate(dialog, CZWCVOKTypeDate::kRangeStartDate, 2026, 5, 10);
      SetDate(dialog, CZWCVOKTypeDate::kRangeEndDate, 2026, 5, endDay);
      automation::Click(Control(dialog, IDOK));
      EXPECT_TRUE(IsWindow(dialog));
      // The error is read from the window object, which the script captures by reference, while
      // the dialog is still open.
      EXPECT_TRUE(window.HasErrorCode(CZWCVOKTypeDate::kRangeError));
    }
    SetDate(dialog, CZWCVOKTypeDate::kRangeEndDate, 2026, 5, 11);
    EXPECT_TRUE(automation::Click(Control(dialog, IDOK)));
  });
  EXPECT_TRUE(result) << ErrorsOf(window);
  EXPECT_TRUE(SameDate(condition.GetRangeStart(), 2026, 5, 10));
  EXPECT_TRUE(SameDate(condition.GetRangeEnd(), 2026, 5, 11));
}

TEST_F(EngineWindowsTest, TheWordsEditorOffersFiveKindsInsideAnExceptionAndDisablesWhatAKindDoesNotUse) {
  CZEVOKPSTFileWordsName exception;
  CZWCVOKTypeWords inException;
  // The window class is the same in both halves of this test. What cuts the choice to 5 kinds
  // instead of 10 is the block shown, because this one is embedded in an exception.
  CVOKInfoBlock& wrapped = exception.GetEmbeddedCondition();
  ShowDriven(inException, &wrapped, CZWCVOKTypeWords::kTemplate, [&](HWND dialog) {
    EXPECT_EQ(SendMessageW(Control(dialog, CZWCVOKTypeWords::kMatchKindCombo), CB_GETCOUNT, 0, 0), 5);
    EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
  });

  CZCVOKFileWordsName condition;
  CZWCVOKTypeWords window;
  ShowDriven(window, &condition, CZWCVOKTypeWords::kTemplate, [&](HWND dialog) {
    // Without words OK is not offered.
    EXPECT_FALSE(IsWindowEnabled(Control(dialog, IDOK)));
    // One word is enough to enable OK. It has to go through the Add button, since text that only
    // stands in the edit box is not yet in the list.
    EXPECT_TRUE(automation::SetText(Control(dialog, CZWCVOKTypeWords::kWordEdit), u"x"));
    EXPECT_TRUE(automation::Click(Control(dialog, CZWCVOKTypeWords::kAddButton)));
    EXPECT_TRUE(IsWindowEnabled(Control(dialog, IDOK)));
    HWND combo = Control(dialog, CZWCVOKTypeWords::kMatchKindCombo);
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 10);
    struct Expect {
      const char16_t* kind;
      // The first flag covers the word list, the edit box and the two check boxes, the second the
      // radio button for any word. They differ for "begins with", which needs words but offers no
      // choice between any and all.
      bool words;
      bool anyAll;
    };
    // The order takes the controls from enabled to disabled and back. The last two kinds therefore
    // also prove that controls switched off by "is empty" are switched on again.
    for (const Expect& e : {Expect{u"is empty", false, false}, Expect{u"is not empty", false, false},
                            Expect{u"begins with", true, false}, Expect{u"contains", true, true}}) {
      SCOPED_TRACE(std::string(CString(e.kind).ToUtf8()));
      EXPECT_TRUE(automation::SelectComboText(combo, e.kind));
      for (DWORD id : {CZWCVOKTypeWords::kWordList, CZWCVOKTypeWords::kWordEdit, CZWCVOKTypeWords::kMatchCaseCheck,
                       CZWCVOKTypeWords::kWildcardsCheck})
        EXPECT_EQ(IsWindowEnabled(Control(dialog, id)) != FALSE, e.words) << id;
      EXPECT_EQ(IsWindowEnabled(Control(dialog, CZWCVOKTypeWords::kAnyRadio)) != FALSE, e.anyAll);
    }
    // The window is left by Cancel because only the state of the controls is tested, and the
    // condition is not looked at afterwards.
    EXPECT_TRUE(automation::Click(Control(dialog, IDCANCEL)));
  });
}

}  // namespace
}  // namespace windows_tests
