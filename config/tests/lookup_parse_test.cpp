// Lookup texts cut into steps and options (an info-block form without its
// closing "%>" records an error), the display text that joins steps, copying,
// comparing and assigning lookups, a lookup empty only without steps, and the
// text helpers respecting nested "<%" ... "%>".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/tests/lookup_fixture.h"

// These define what the fixture header declares. They belong in one source file of the program,
// since a second set would clash when linking.
IMPLEMENT_DYNCREATE(CTestBlock, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestApplication, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CTestServer, CTestBlock)
IMPLEMENT_DYNCREATE(CTestException, CTestBlock)
IMPLEMENT_DYNCREATE(CTestCondition, CTestBlock)

namespace {

// "name{opt=text,...}|..." for each step: class steps show as "#Class".
std::u16string Describe(const CVOKLookup& lookup) {
  std::u16string out;
  for (INT i = 0; i < lookup.GetStepCount(); ++i) {
    const CVOKLookupItem* step = lookup.GetStep(i);
    if (i > 0) out += u"|";
    // A step the parser resolved to a class has no name, so the class is looked at only when the
    // name is null.
    if (const CVOKString* name = step->GetName()) {
      out += name->GetCString().view();
    } else if (const CRuntimeClass* runtimeClass = step->GetClass()) {
      out += u"#";
      // The runtime class keeps its name in narrow characters. Widening them one by one is enough
      // for plain ASCII names.
      for (const char* c = runtimeClass->m_lpszClassName; *c != 0; ++c) out += static_cast<char16_t>(*c);
    }
    const CVOKMapStringToString& options = step->GetOptions();
    if (options.GetCount() > 0) {
      out += u"{";
      for (INT k = 0; k < options.GetCount(); ++k) {
        if (k > 0) out += u",";
        out += options.GetKeyAt(k).view();
        out += u"=";
        out += options.GetValueAt(k).view();
      }
      out += u"}";
    }
  }
  return out;
}

// The steps are compared after a failed parse too, so a case with parses false expects an empty
// text: failure must leave no steps behind.
struct ParseCase {
  const char16_t* text;
  bool parses;
  const char16_t* steps;
};

TEST(LookupParse, TextsBecomeStepsAndOptions) {
  // The parser asks the installed registry whether a step is a class. 13900002 and Server become
  // class steps, while 12345 and server are unknown to it and stay names.
  CNamedClassRegistry registry;
  // The table also fixes finer rules. A repeated option keeps its last value, so Class=A!Class=B
  // leaves B. A bare Time on CurrentTime is stored as its Format. Dots inside a nested placeholder
  // do not cut a step, and the info-block form adds a step of its own after Rule.
  const ParseCase cases[] = {
      {u"<%Application.AppVersion%>", true, u"Application|AppVersion"},
      {u"Application.AppVersion", true, u"Application|AppVersion"},
      {u"<%Parent!Class=Server.DisplayName%>", true, u"Parent{Class=Server}|DisplayName"},
      {u"SubBlocks!Class=Condition!MultipleLevels=Yes", true, u"SubBlocks{Class=Condition,MultipleLevels=Yes}"},
      {u"SubBlocks!Class=A!Class=B", true, u"SubBlocks{Class=B}"},
      {u"SubBlocks!DataItem=Name^<%Parent.Name%>.Size", true, u"SubBlocks{DataItem=Name^<%Parent.Name%>}|Size"},
      {u"CurrentTime!Time", true, u"CurrentTime{Format=Time}"},
      {u"Parent!Class=13900001", true, u"Parent{Class=13900001}"},
      {u"13900002.Name", true, u"#CTestException|Name"},
      {u"Server.Name", true, u"#CTestServer|Name"},
      {u"server.Name", true, u"server|Name"},
      {u"12345.Name", true, u"12345|Name"},
      {u"<%INFOBLOCK=<%Rule%>%>", true, u"Rule|TextDescriptionSectionIndex"},
      {u"<%INFOBLOCK=Rule%>%>", false, u""},
      {u"<%INFOBLOCK=Rule%>", false, u""},
      {u"a.<%b.c", false, u""},
      {u"a.b%>", false, u""},
      {u"%><%", false, u""},
      {u"Calculation=<%A%>Subtract<%B.C%>", true, u"Calculation=<%A%>Subtract<%B.C%>"},
  };
  for (const ParseCase& c : cases) {
    CVOKLookup lookup;
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(lookup.ParseText(CString(c.text)) != FALSE, c.parses);
    EXPECT_EQ(Describe(lookup), std::u16string(c.steps));
  }
}

TEST(LookupParse, InfoBlockFormWithoutClosingRecordsAnError) {
  CVOKLookup lookup;
  // The only closing marker belongs to the outer pair, so the info-block value has none of its
  // own. With Rule in its own markers the text parses.
  EXPECT_FALSE(lookup.ParseText(u"<%INFOBLOCK=Rule%>"));
  EXPECT_TRUE(lookup.HasErrorCode(16000148));
  CVOKLookup unbalanced;
  EXPECT_FALSE(unbalanced.ParseText(u"a.<%b.c"));
  EXPECT_EQ(unbalanced.GetStepCount(), 0);
}

TEST(LookupParse, DisplayTextJoinsSteps) {
  CVOKLookup lookup(CString(u"Parent!Class=Server.PSTFilesActive"));
  CVOKString text;
  ASSERT_TRUE(lookup.GetDisplayText(text, CString()));
  // Only the dot between steps is replaced; the option stays attached to its step as written.
  EXPECT_EQ(text.GetCString().view(), std::u16string_view(u"Parent!Class=Server > PSTFilesActive"));
  // The second argument matters: with Time the same lookup reports failure and does not fall back
  // to the plain text.
  EXPECT_FALSE(lookup.GetDisplayText(text, u"Time"));
}

TEST(LookupParse, CopyCompareAndSetFrom) {
  CNamedClassRegistry registry;
  CVOKLookup first(CString(u"Parent!Class=Server.DisplayName"));
  first.SetExactClass(TRUE);
  first.SetSecondText(u"second");
  // A copy carries the exact-class flag and the second text along with the steps.
  CVOKLookup copy(first);
  EXPECT_TRUE(copy.IsEqualTo(first));
  EXPECT_TRUE(copy.GetExactClass());
  EXPECT_EQ(copy.GetSecondText().GetCString().view(), std::u16string_view(u"second"));

  CVOKLookup other(CString(u"Parent!Class=Condition.DisplayName"));
  EXPECT_TRUE(other.IsNotEqualTo(first));
  EXPECT_TRUE(CVOKLookup().IsEqualTo(CVOKLookup()));

  // Only texts enclosed in markers are taken; anything else leaves the lookup.
  CVOKLookup target(CString(u"Keep"));
  const CVOKString plain(u"Plain.Text");
  const CVOKString marked(u"<%More.Steps%>");
  EXPECT_FALSE(target.SetFrom(&plain));
  EXPECT_EQ(Describe(target), u"Keep");
  EXPECT_TRUE(target.SetFrom(&marked));
  // SetFrom appends: Keep remains and the two new steps follow it.
  EXPECT_EQ(Describe(target), u"Keep|More|Steps");
  EXPECT_FALSE(target.LoadFromText(u"No.Markers"));
  EXPECT_TRUE(target.LoadFromText(u"<%Only%>"));
  // LoadFromText replaces, so the three earlier steps are gone. Its refusal of unmarked text just
  // before changed nothing that this line could show.
  EXPECT_EQ(Describe(target), u"Only");
  target.Clear();
  EXPECT_EQ(target.GetStepCount(), 0);
  EXPECT_TRUE(target.GetSecondText().IsEmpty());

  // Values stand for steps: a class ID, a class, a lookup.
  const mDWORD conditionId(13900003);
  const mDWORD unknown(42);
  const CVOKString name(u"Name");
  CVOKLookup fromValues(&conditionId, &name);
  // The ID is known to the registry and becomes a class step; the string after it becomes a name
  // step.
  EXPECT_EQ(Describe(fromValues), u"#CTestCondition|Name");
  CVOKLookup unknownId(&unknown, nullptr);
  // 42 is no registered ID, so it adds no step, and neither does the null second value.
  EXPECT_EQ(unknownId.GetStepCount(), 0);
}

// Every emptiness test reaches a lookup through its value operations: a
// lookup with steps is set, one without is empty.
TEST(LookupParse, ALookupIsEmptyOnlyWithoutSteps) {
  CVOKLookup configured(CString(u"Parent!Class=Server.DisplayName"));
  // The calls below go through the base type, the way generic code that knows only values sees a
  // lookup.
  const CVOKObject& asValue = configured;
  EXPECT_FALSE(asValue.IsEmpty());
  CVOKLookup unset;
  EXPECT_TRUE(static_cast<const CVOKObject&>(unset).IsEmpty());
  unset.SetSecondText(u"only a second text");
  // A second text alone does not make a lookup set; only steps count.
  EXPECT_TRUE(static_cast<const CVOKObject&>(unset).IsEmpty());
  configured.Clear();
  EXPECT_TRUE(asValue.IsEmpty());
}

TEST(LookupParse, TextHelpersRespectNesting) {
  std::vector<CString> parts;
  ASSERT_TRUE(VOKSplitOutsidePlaceholders(u"a.<%b.<%c.d%>%>.e", u'.', parts));
  ASSERT_EQ(parts.size(), 3u);
  // Both inner dots lie within markers, so the middle part stays whole between a and e.
  EXPECT_EQ(parts[1].view(), std::u16string_view(u"<%b.<%c.d%>%>"));
  EXPECT_FALSE(VOKSplitOutsidePlaceholders(u"a.<%b", u'.', parts));
  // The result is the index of the closing marker's percent sign. The inner pair ends at 6, and
  // the one matching the opening at 0 is at 9.
  EXPECT_EQ(VOKFindPlaceholderClose(u"<%a<%b%>c%>", 0), 9);
  // The single closing marker is used up by the inner pair, which leaves the outer one open.
  EXPECT_EQ(VOKFindPlaceholderClose(u"<%a<%b%>c", 0), -1);
}

}  // namespace
