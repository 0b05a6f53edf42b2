// Values of lookups: data items, expressions, calculations, aggregates and
// output formats.
#include <gtest/gtest.h>

#include "config/tests/lookup_fixture.h"
#include "core/containers/array.h"
#include "core/strings/array_string.h"

namespace {

// Each row resolves a path from its context block and compares the text it yields, with "<failed>"
// standing for a lookup that gives no value. The table relies on the sizes 10, 20 and 30 of E1, E2
// and E3.
TEST_F(LookupTreeTest, TextsOfValuePaths) {
  // These names feed the format rows: "a:b?c" has two characters that InvalidReplace swaps for
  // "_", while E2 lacks the closing backslash and E3 has it, so BackslashAdd must give both the
  // same text.
  m_e[0]->m_displayName = CString(u"a:b?c");
  m_e[1]->m_displayName = CString(u"C:\\Data");
  m_e[2]->m_displayName = CString(u"C:\\Data\\");
  struct Case {
    const char16_t* path;
    CVOKObject* context;
    const char16_t* text;
  };
  // Collections list the last exception first, so Index0 is 30, the size of E3, and Sum is 30 + 20
  // + 10 = 60. A filter that leaves no exception still sums to "0", whereas an unknown class fails
  // the whole path. PercentOf divides the left value by the right, 10 / 30 * 100 = 33.3333. A
  // calculation takes exactly one known operator between two values that resolve; a second
  // operator, "Times" or a missing item fails it.
  const Case cases[] = {
      {u"DisplayName", m_server, u"Alpha"},
      {u"Parent!Class=Server.DisplayName", m_c2, u"Alpha"},
      {u"Server1.Type", &m_root, u"3"},
      {u"Server1.SubBlocksTotal", &m_root, u"5"},
      {u"Server1.SubBlocksTotal!Class=Exception", &m_root, u"3"},
      {u"SubBlocks!Class=Exception.Size!Array=Size", m_server, u"3"},
      {u"SubBlocks!Class=Exception.Size!Array=Sum", m_server, u"60"},
      {u"SubBlocks!Class=Exception.Size!Array=Index0", m_server, u"30"},
      {u"SubBlocks!Class=Exception.Size!Array=Index9", m_server, u"<failed>"},
      {u"SubBlocks!Class=Exception.Size!Array=Max", m_server, u"<failed>"},
      {u"SubBlocks!Class=Exception.Type!Separator=,!Quotes='", m_server, u"'3','4','3'"},
      {u"SubBlocks!Class=Exception!DataItem=Type^FLOAT(4).Size!Array=Sum", m_server, u"0"},
      {u"SubBlocks!Class=Condition.Size!Quotes='", m_server, u"'0'"},
      {u"SubBlocks!Class=NoSuch.Size", m_server, u"<failed>"},
      {u"E1.DisplayName!InvalidReplace=_", m_server, u"a_b_c"},
      {u"E2.DisplayName!BackslashAdd=", m_server, u"C:\\Data\\"},
      {u"E3.DisplayName!BackslashAdd=", m_server, u"C:\\Data\\"},
      {u"Calculation=<%E3.Size%>Subtract<%E1.Size%>", m_server, u"20"},
      {u"Calculation=<%E3.Size%>Add<%E1.Size%>", m_server, u"40"},
      {u"Calculation=<%E1.Size%>PercentOf<%E3.Size%>", m_server, u"33.3333"},
      {u"Calculation=<%E3.Size%>Add<%E1.Size%>Subtract<%E1.Size%>", m_server, u"<failed>"},
      {u"Calculation=<%E3.Size%>Times<%E1.Size%>", m_server, u"<failed>"},
      {u"Calculation=<%E3.Size%>Add<%E1.NoSuchItem%>", m_server, u"<failed>"},
      {u"NoSuchItem", m_server, u"<failed>"},
  };
  for (const Case& c : cases) {
    // The index comes from the address of the row, so the loop has to bind rows by reference; a
    // copy would not lie inside the array.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    const std::u16string text = Text(c.path, c.context);
    // The quotient has no finite decimal form, so only its first five characters are compared and
    // the number of digits printed after them stays open.
    if (std::u16string(c.text) == std::u16string(u"33.3333")) {
      EXPECT_EQ(text.substr(0, 5), u"33.33");
    } else {
      EXPECT_EQ(text, std::u16string(c.text));
    }
  }
}

TEST_F(LookupTreeTest, LiteralNumbersAndResourceReferences) {
  struct Case {
    const char16_t* name;
    bool gives;
    float value;
  };
  // Digits after the point are optional, as "7." shows, but a literal without digits gives no
  // value; the 0 in that row is never compared.
  const Case cases[] = {
      {u"FLOAT(12.5)", true, 12.5f},
      {u"FLOAT(-3)", true, 3.0f},
      {u"FLOAT(7.)", true, 7.0f},
      {u"FLOAT()", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CVOKLookup lookup;
    // The literal is added as a step of its own and evaluated directly, so no block or data item
    // has to be found first.
    lookup.AddText(c.name, FALSE);
    CVOKPtrAutoDeleteObject holder;
    ASSERT_EQ(lookup.DataItemEvaluate(FALSE, m_server, lookup.GetStep(0), holder) != FALSE, c.gives);
    // A row that gives nothing has no number in the holder to inspect.
    if (!c.gives) continue;
    auto* number = DYNAMIC_DOWNCAST(mFLOAT, static_cast<CVOKObject*>(holder.GetPtr()));
    ASSERT_NE(number, nullptr);
    EXPECT_FLOAT_EQ(number->GetValue(), c.value);
  }
  // The text behind the number holds a placeholder itself, so two expansions are needed: 15000300
  // becomes "named <%DisplayName%>", and that becomes "named Alpha" with m_server as the context.
  m_app.SetText(15000300, u"named <%DisplayName%>");
  CVOKLookup resource;
  resource.AddText(u"STRINGRESOURCE(<%Resource=15000300%>)", FALSE);
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(resource.DataItemEvaluate(FALSE, m_server, resource.GetStep(0), holder));
  CVOKString text;
  static_cast<CVOKObject*>(holder.GetPtr())->GetDisplayText(text);
  EXPECT_EQ(text.GetCString().view(), std::u16string_view(u"named Alpha"));
}

// The table of value paths shows only that Max fails; this pins the error code the lookup keeps
// afterwards.
TEST_F(LookupTreeTest, UnknownAggregateNamesTheText) {
  CVOKLookup lookup(CString(u"SubBlocks!Class=Exception.Size!Array=Max"));
  CVOKString out;
  EXPECT_FALSE(lookup.GetText(m_server, out));
  EXPECT_TRUE(lookup.HasErrorCode(16000148));
}

TEST_F(LookupTreeTest, ValueListsKeepTheirBlocksAndFillArrays) {
  // Without an Array option the values are not reduced to one, and the holder receives a list that
  // pairs each value with the block it came from.
  CVOKLookup lookup(CString(u"SubBlocks!Class=Exception.Size"));
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(lookup.EvaluateValue(m_server, holder, FALSE));
  auto* list = DYNAMIC_DOWNCAST(CVOKLookupDataItems, static_cast<CVOKObject*>(holder.GetPtr()));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetItem(0)->GetBlock(), m_e[2]);
  // Texts assigned to a string array arrive through their blocks.
  m_e[0]->m_displayName = CString(u"x");
  m_e[2]->m_displayName = CString(u"z");
  CVOKLookup names(CString(u"SubBlocks!Class=Exception.DisplayName"));
  ASSERT_TRUE(names.EvaluateValue(m_server, holder, FALSE));
  // The holder now has the result of the second evaluation, so the list pointer must be fetched
  // again before use.
  list = DYNAMIC_DOWNCAST(CVOKLookupDataItems, static_cast<CVOKObject*>(holder.GetPtr()));
  ASSERT_NE(list, nullptr);
  CVOKArrayString texts;
  ASSERT_TRUE(list->CopyValuesTo(&texts));
  ASSERT_EQ(texts.GetCount(), 3);
  CVOKString first;
  texts.GetAt(0, &first);
  EXPECT_EQ(first.GetCString().view(), std::u16string_view(u"z"));
  // A value the array cannot take stops the assignment.
  CVOKLookupDataItems numbers;
  const mDWORD number(5);
  numbers.Append(&number, m_e[0]);
  EXPECT_FALSE(numbers.CopyValuesTo(&texts));
}

TEST_F(LookupTreeTest, ValueResolutionGoesOnFromDataItems) {
  // A step that finds nothing below a plain value leaves the value.
  CVOKLookup lookup(CString(u"E1.Size.Anything"));
  CVOKObject* value = lookup.ResolveValue(m_server, FALSE);
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(value->IsKindOf(RUNTIME_CLASS(mDWORD)));
  EXPECT_EQ(static_cast<mDWORD*>(value)->GetValue(), 10u);
  // The wrappers.
  mDWORD target;
  // This wrapper writes into an object the caller provides, while the next one hands its result
  // over through a holder and returns false for a missing item.
  EXPECT_TRUE(VOKGetValueByLookup(m_server, CVOKLookup(CString(u"E2.Size")), &target, FALSE));
  EXPECT_EQ(target.GetValue(), 20u);
  CVOKPtrAutoDeleteObject holder;
  EXPECT_TRUE(VOKFindDataItemByLookup(m_server, CVOKLookup(CString(u"E3.Type")), holder, FALSE));
  EXPECT_FALSE(VOKFindDataItemByLookup(m_server, CVOKLookup(CString(u"E3.Nothing")), holder, FALSE));
}

TEST_F(LookupTreeTest, DataItemsHoldingTextsAndLookupsAreExpanded) {
  // The placeholder is expanded from E1, which holds the note, so Parent is the server and gives
  // "Alpha"; counted from m_server it would be the root.
  m_e[0]->m_note = CString(u"on <%Parent.DisplayName%>");
  EXPECT_EQ(Text(u"E1.Note", m_server), u"on Alpha");
  // A lookup held in a data item is followed from the block that holds it.
  CVOKLookup held(CString(u"Parent.DisplayName"));
  // The block refers to the local lookup rather than owning it, so the item has to be removed
  // before the test returns.
  m_e[1]->AddDataItem(&held, u"Owner", CVOKInfoBlock::kItemNotSaved);
  EXPECT_EQ(Text(u"E2.Owner", m_server), u"Alpha");
  m_e[1]->RemoveDataItem(u"Owner");
}

TEST_F(LookupTreeTest, NamesThatAreNoDataItemsAreTheBlocksComputedValues) {
  // "IDNumber" is no data item of the block: the block computes it.
  CVOKPtrAutoDeleteObject computed;
  ASSERT_TRUE(m_e[0]->GetComputedValue(CString(u"IDNumber"), computed));
  CVOKString expected;
  ASSERT_TRUE(static_cast<CVOKObject*>(computed.GetPtr())->SaveToText(expected));
  // An empty text would let the comparisons below pass without proving that a value was computed.
  ASSERT_FALSE(expected.GetCString().IsEmpty());
  EXPECT_EQ(Text(u"E1.IDNumber", m_server), std::u16string(expected.GetCString().view()));
  CVOKString expanded;
  // The brackets show that text around a placeholder is kept and only the placeholder is replaced.
  ASSERT_TRUE(m_app.ExpandPlaceholders(CVOKString(u"[<%E1.IDNumber%>]"), m_server, expanded, FALSE));
  EXPECT_EQ(std::u16string(expanded.GetCString().view()), u"[" + std::u16string(expected.GetCString().view()) + u"]");
  // A name that is neither a data item nor computed still fails.
  EXPECT_EQ(Text(u"E1.NoSuchValue", m_server), u"<failed>");
}

TEST_F(LookupTreeTest, TextThatExpandsToItselfEndsWithAnError) {
  // Expanding the note yields the same placeholder again, so without a stop the expansion would
  // never end.
  m_e[0]->m_note = CString(u"again <%E1.Note%>");
  CVOKLookup lookup(CString(u"E1.Note"));
  CVOKString out;
  EXPECT_FALSE(lookup.GetText(m_server, out));
  CVOKString expanded;
  // Entering through the placeholder instead of the lookup must fail too, and must leave no partly
  // expanded "again" text in the output.
  EXPECT_FALSE(m_app.ExpandPlaceholders(CVOKString(u"<%E1.Note%>"), m_server, expanded, FALSE));
  EXPECT_TRUE(expanded.GetCString().IsEmpty());
}

}  // namespace
