// What blocks offer the lookup language: expanded named values (data items
// and computed values), values set from a map of lookup paths, the lookup
// setter and the objects a block answers for a lookup step itself.
#include <gtest/gtest.h>

#include "config/tests/lookup_fixture.h"
#include "core/strings/array_string.h"
#include "infoblock/rules/action.h"
#include "infoblock/lookup/lookup_conditions.h"
#include "infoblock/block/block_values.h"

namespace {

// A block that computes two values: a configured text with a placeholder and
// a name whose computation fails.
class CComputingBlock : public CTestBlock {
 public:
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override {
    if (name.CompareNoCase(u"Greeting") == 0) {
      const CVOKString text(u"Hello <%DisplayName%>");
      holder.Assign(&text);
      return TRUE;
    }
    if (name.CompareNoCase(u"Outside") == 0) {
      const CVOKStringLiteral text(CString(u"<%DisplayName%>"));
      holder.Assign(&text);
      return TRUE;
    }
    if (name.CompareNoCase(u"Lines") == 0) {
      CVOKArrayStringResource lines;
      lines.Add(CString(u"a <%Type%>"));
      lines.Add(CString(u"plain"));
      holder.Assign(&lines);
      return TRUE;
    }
    if (name.CompareNoCase(u"Broken") == 0) return ErrorFail();
    return CTestBlock::GetComputedValue(name, holder);
  }
};

std::u16string HeldText(const CVOKPtrAutoDeleteObject& holder) {
  const auto* text = DYNAMIC_DOWNCAST(CVOKString, holder.GetPtr());
  return text != nullptr ? std::u16string(text->GetCString().view()) : u"<not text>";
}

TEST_F(LookupTreeTest, ExpandedNamedValuesComeFromComputedValuesAndItems) {
  CComputingBlock block;
  block.m_displayName = CString(u"Beta");
  block.m_type.SetValue(7);
  block.m_note = CString(u"<%DisplayName%>!");
  block.m_mail = CString(u"<%DisplayName%>");
  struct Case {
    const char16_t* name;
    BOOL found;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"Greeting", TRUE, u"Hello Beta"},          // computed, expanded
      {u"greeting", TRUE, u"Hello Beta"},          // names ignore case
      {u"Note", TRUE, u"Beta!"},                   // data item, expanded
      {u"MailSubject", TRUE, u"<%DisplayName%>"},  // outside text stays literal
      {u"Outside", TRUE, u"<%DisplayName%>"},      // also when computed
      {u"DisplayName", TRUE, u"Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CVOKPtrAutoDeleteObject holder;
    EXPECT_EQ(VOKGetDataItemValueExpanded(block, c.name, holder), c.found);
    EXPECT_EQ(HeldText(holder), c.text);
    CVOKString read;
    EXPECT_TRUE(block.ReadNamedValue(c.name, &read));
    EXPECT_EQ(std::u16string(read.GetCString().view()), c.text);
  }
  // The stored item keeps its placeholder.
  EXPECT_EQ(std::u16string(block.m_note.GetCString().view()), u"<%DisplayName%>!");
  EXPECT_EQ(block.GetErrorCount(), 0);
}

// A stored text marked to keep its expansion takes the expanded text on the
// first read; a text that came from outside is never expanded nor written
// back, not even when it arrives through a marked item's placeholder.
TEST_F(LookupTreeTest, MarkedItemsKeepTheirExpansion) {
  // The items outlive the block that refers to them.
  CVOKStringKeepExpanded kept(CString(u"<%DisplayName%> kept"));
  CVOKStringKeepExpanded outside(CString(u"<%MailSubject%>"));
  CVOKStringKeepExpanded failing(CString(u"<%NoSuchItem%>"));
  CTestBlock block;
  block.m_displayName = CString(u"Beta");
  block.m_mail = CString(u"<%Application.Name%>");
  block.AddDataItem(&kept, u"Kept", CVOKInfoBlock::kItemSaved);
  block.AddDataItem(&outside, u"Outside", CVOKInfoBlock::kItemSaved);
  block.AddDataItem(&failing, u"Failing", CVOKInfoBlock::kItemSaved);

  // Unmarked: every read expands, the item keeps its placeholder.
  block.m_note = CString(u"<%DisplayName%>!");
  CVOKString read;
  ASSERT_TRUE(block.ReadNamedValue(u"Note", &read));
  EXPECT_EQ(std::u16string(read.GetCString().view()), u"Beta!");
  EXPECT_EQ(std::u16string(block.m_note.GetCString().view()), u"<%DisplayName%>!");

  // Marked: the first read writes the expansion into the item; a later
  // change of what it named no longer shows.
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(VOKGetDataItemValueExpanded(block, u"Kept", holder));
  EXPECT_EQ(HeldText(holder), u"Beta kept");
  EXPECT_EQ(std::u16string(kept.GetCString().view()), u"Beta kept");
  block.m_displayName = CString(u"Gamma");
  ASSERT_TRUE(block.ReadNamedValue(u"Kept", &read));
  EXPECT_EQ(std::u16string(read.GetCString().view()), u"Beta kept");

  // Outside text: the literal item is read as it stands and stays; a marked
  // item whose expansion brings outside text with "<%" keeps its placeholder,
  // and the outside text is never expanded on any later read.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(block.ReadNamedValue(u"MailSubject", &read));
    EXPECT_EQ(std::u16string(read.GetCString().view()), u"<%Application.Name%>");
    EXPECT_EQ(std::u16string(block.m_mail.GetCString().view()), u"<%Application.Name%>");
    ASSERT_TRUE(VOKGetDataItemValueExpanded(block, u"Outside", holder));
    EXPECT_EQ(HeldText(holder), u"<%Application.Name%>");
    EXPECT_EQ(std::u16string(outside.GetCString().view()), u"<%MailSubject%>");
  }

  // A failed expansion changes nothing.
  EXPECT_FALSE(block.ReadNamedValue(u"Failing", &read));
  EXPECT_EQ(std::u16string(failing.GetCString().view()), u"<%NoSuchItem%>");
  block.ClearErrors();

  // Assigning a text keeps the mark.
  kept = CVOKString(u"<%DisplayName%>");
  ASSERT_TRUE(block.ReadNamedValue(u"Kept", &read));
  EXPECT_EQ(std::u16string(kept.GetCString().view()), u"Gamma");
}

TEST_F(LookupTreeTest, ExpandedNamedValuesOfResourceArraysAndFailures) {
  CComputingBlock block;
  block.m_type.SetValue(7);
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(VOKGetDataItemValueExpanded(block, u"Lines", holder));
  const auto* lines = DYNAMIC_DOWNCAST(CVOKArrayString, holder.GetPtr());
  ASSERT_NE(lines, nullptr);
  EXPECT_FALSE(holder.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKArrayStringResource)));
  ASSERT_EQ(lines->GetCount(), 2);
  EXPECT_EQ(std::u16string(lines->GetAt(0).GetCString().view()), u"a 7");
  EXPECT_EQ(std::u16string(lines->GetAt(1).GetCString().view()), u"plain");

  // No such name: a block answers its data items as computed values, and
  // none of that name is a failure with its error.
  EXPECT_FALSE(VOKGetDataItemValueExpanded(block, u"NoSuchName", holder));
  EXPECT_EQ(holder.GetPtr(), nullptr);
  EXPECT_TRUE(block.HasErrorCode(16000115));
  block.ClearErrors();

  // A failing computation is a failure with its error, for every reader.
  EXPECT_FALSE(VOKGetDataItemValueExpanded(block, u"Broken", holder));
  EXPECT_GT(block.GetErrorCount(), 0);
  block.ClearErrors();
  CVOKString read(u"unchanged");
  EXPECT_FALSE(block.ReadNamedValue(u"Broken", &read));
  EXPECT_GT(block.GetErrorCount(), 0);
  EXPECT_FALSE(VOKIsDataItemValueEqual(block, u"Broken", &read));

  // An unclosed placeholder in a computed text fails instead of answering it.
  block.m_note = CString(u"<%DisplayName");
  block.ClearErrors();
  EXPECT_FALSE(VOKGetDataItemValueExpanded(block, u"Note", holder));
  EXPECT_GT(block.GetErrorCount(), 0);
}

TEST_F(LookupTreeTest, ValuesFromMapStopAtTheFirstFailingEntry) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> entries;
    BOOL result;
    const char16_t* displayName;
    DWORD serverType;
  };
  const Case cases[] = {
      {{}, TRUE, u"Alpha", 3},
      {{{u"DisplayName", u"New"}, {u"Type", u"9"}, {u"E1.Size", u"15"}}, TRUE, u"New", 9},
      {{{u"DisplayName", u"New"}, {u"NoSuchThing", u"1"}}, FALSE, u"New", 3},
      {{{u"NoSuchThing", u"1"}, {u"DisplayName", u"New"}}, FALSE, u"Alpha", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    m_server->m_displayName = CString(u"Alpha");
    m_server->m_type.SetValue(3);
    m_server->ClearErrors();
    CVOKMapStringToString map;
    for (const auto& [key, value] : c.entries) map.SetAt(CString(key), CString(value));
    EXPECT_EQ(m_server->SetValuesFromMap(map), c.result);
    EXPECT_EQ(std::u16string(m_server->m_displayName.GetCString().view()), c.displayName);
    EXPECT_EQ(m_server->m_type.GetValue(), c.serverType);
    EXPECT_EQ(m_e[0]->m_size.GetValue(), c.result && !c.entries.empty() ? 15u : 10u);
    m_e[0]->m_size.SetValue(10);
    if (!c.result) {
      EXPECT_TRUE(m_server->HasErrorCode(16000115));
    }
  }
}

TEST_F(LookupTreeTest, LookupSetterAndTheObjectsABlockAnswers) {
  // A plain block has no lookup member.
  EXPECT_FALSE(m_items->AssignLookup(CVOKLookup(CString(u"Parent"))));
  EXPECT_TRUE(m_items->HasErrorCode(16000115));

  // An action keeps it as the lookup of the object it works on.
  auto* action = static_cast<CVOKAction*>(m_items->CreateSubBlock(RUNTIME_CLASS(CVOKAction), 0, u"Act", -1));
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->AssignLookup(CVOKLookup(CString(u"Parent.Parent"))));
  EXPECT_TRUE(action->GetLookupRedirect().IsEqualTo(CVOKLookup(CString(u"Parent.Parent"))));

  // The action object outside the tree is reached by a step that matches it.
  CTestCondition outside;
  outside.SetName(u"Loose");
  action->SetActionObject(&outside);
  CVOKLookup byClass;
  ASSERT_TRUE(byClass.ParseText(u"Condition.DisplayName"));
  outside.m_displayName = CString(u"from the action object");
  CVOKString out;
  ASSERT_TRUE(byClass.GetText(action, out));
  EXPECT_EQ(std::u16string(out.GetCString().view()), u"from the action object");
  EXPECT_EQ(Text(u"Loose.DisplayName", action), u"from the action object");
  action->SetActionObject(nullptr);

  // A condition answers its object under evaluation in the same way.
  auto* condition = static_cast<CVOKCondition*>(m_items->CreateSubBlock(RUNTIME_CLASS(CVOKCondition), 0, u"Cond", -1));
  ASSERT_NE(condition, nullptr);
  condition->SetConditionObject(&outside);
  EXPECT_EQ(Text(u"Loose.DisplayName", condition), u"from the action object");
  condition->SetConditionObject(nullptr);
  EXPECT_EQ(Text(u"Loose.DisplayName", condition), u"<failed>");

  // Given through the block's setter, a lookup reaches the condition's own
  // lookup member, and an exception hands it to the condition it wraps.
  ASSERT_TRUE(condition->AssignLookup(CVOKLookup(CString(u"Parent"))));
  EXPECT_TRUE(condition->GetLookupRedirect().IsEqualTo(CVOKLookup(CString(u"Parent"))));
  CVOKCondition wrapped;
  CVOKException exception;
  exception.SetCondition(&wrapped);
  CVOKInfoBlock* asBlock = &exception;
  ASSERT_TRUE(asBlock->SetLookup(CVOKLookup(CString(u"Parent.Parent"))));
  EXPECT_TRUE(wrapped.GetLookupRedirect().IsEqualTo(CVOKLookup(CString(u"Parent.Parent"))));
}

}  // namespace
