// Conditions and actions of the info-block library that resolve lookups: the
// empty test of the value a lookup finds, the test for a sub-block with a
// unique key, the actions that change the data item found, and actions
// following their redirect lookup.
#include <gtest/gtest.h>

#include "config/tests/lookup_fixture.h"
#include "infoblock/lookup/lookup_actions.h"
#include "infoblock/lookup/lookup_conditions.h"

namespace {

// Evaluate reports two things: its return value says whether the test could be made, and result
// holds the answer. A path to a missing item is thus a failed evaluation and not an empty value.
TEST_F(LookupTreeTest, DataItemEmptyTestsTheValueFound) {
  m_server->m_note = CString();
  struct Case {
    const char16_t* path;
    bool evaluates;
    BOOL empty;
  };
  const Case cases[] = {
      {u"Parent!Class=Server.Note", true, TRUE},
      {u"Parent!Class=Server.DisplayName", true, FALSE},
      {u"Parent!Class=Server.NoSuchItem", false, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    CZCVOKDataItemEmpty* condition =
        static_cast<CZCVOKDataItemEmpty*>(m_c1->CreateSubBlock(RUNTIME_CLASS(CZCVOKDataItemEmpty), 0, u"Test", -1));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetClassID(), 0u);
    condition->m_lookupDataItem.SetText(c.path);
    // 2 is neither TRUE nor FALSE, so a result that Evaluate leaves unwritten cannot pass for an
    // answer.
    BOOL result = 2;
    EXPECT_EQ(condition->Evaluate(m_c1, result) != FALSE, c.evaluates);
    if (c.evaluates) {
      EXPECT_EQ(result, c.empty);
    }
    m_c1->RemoveSubBlock(condition);
  }
}

TEST_F(LookupTreeTest, SubBlockExistsWithUniqueKey) {
  // Evaluate needs the block it is given to declare a class for its sub-blocks. Items has no such
  // declaration, so the last call fails with a lookup that works on the server.
  m_server->SetSubBlockClass(RUNTIME_CLASS(CTestException), 0);
  auto* condition = static_cast<CZCVOKInfoBlockSubBlockExistsWithUniqueKey*>(
      m_c1->CreateSubBlock(RUNTIME_CLASS(CZCVOKInfoBlockSubBlockExistsWithUniqueKey), 0, u"Test", -1));
  ASSERT_NE(condition, nullptr);
  BOOL result = FALSE;
  EXPECT_FALSE(condition->Evaluate(m_server, result));  // no lookup yet
  // This path ends at a block and not at a data item. The fixture gave E2 a unique key equal to
  // its name.
  condition->m_lookupUniqueKey.SetText(u"Parent!Class=Server.E2");
  ASSERT_TRUE(condition->Evaluate(m_server, result));
  EXPECT_TRUE(result);
  // Changing E2's key leaves E1's alone: the path below reads the text E1, which E1 still holds,
  // so the answer stays TRUE.
  m_e[1]->m_key = CString(u"changed");
  condition->m_lookupUniqueKey.SetText(u"Parent!Class=Server.E1.UniqueKey");
  ASSERT_TRUE(condition->Evaluate(m_server, result));
  EXPECT_TRUE(result);
  ASSERT_TRUE(condition->Evaluate(m_items, result) == FALSE);  // no declared sub-block class
  m_c1->RemoveSubBlock(condition);
}

}  // namespace

namespace {

TEST_F(LookupTreeTest, DataItemActionsChangeTheItemFound) {
  auto* clear =
      static_cast<CZAVOKDataItemClear*>(m_c1->CreateSubBlock(RUNTIME_CLASS(CZAVOKDataItemClear), 0, u"Clear", -1));
  ASSERT_NE(clear, nullptr);
  clear->m_lookupDataItem.SetText(u"Parent!Class=Server.DisplayName");
  ASSERT_TRUE(clear->Execute(nullptr));
  EXPECT_TRUE(m_server->m_displayName.GetCString().IsEmpty());
  clear->m_lookupDataItem.SetText(u"Parent!Class=Server.NoSuchItem");
  EXPECT_FALSE(clear->Execute(nullptr));
  EXPECT_TRUE(clear->HasErrorCode(16000115));

  auto* add =
      static_cast<CZAVOKDataItemAddTo*>(m_c1->CreateSubBlock(RUNTIME_CLASS(CZAVOKDataItemAddTo), 0, u"Add", -1));
  ASSERT_NE(add, nullptr);
  add->m_target.SetText(u"Parent!Class=Server.E1.Size");
  add->m_amount.SetText(u"Parent!Class=Server.E3.Size");
  ASSERT_TRUE(add->Execute(nullptr));
  // Size 10 of E1 plus 30 of E3, stored in E1.
  EXPECT_EQ(m_e[0]->m_size.GetValue(), 40u);
  m_e[2]->m_size.SetValue(0xFFFFFFFFu);  // wraps
  ASSERT_TRUE(add->Execute(nullptr));
  // 40 + 0xFFFFFFFF is 39 modulo 2^32, and the overflow still counts as success.
  EXPECT_EQ(m_e[0]->m_size.GetValue(), 39u);
  // Kinds it cannot add fail without an error record.
  add->m_amount.SetText(u"Parent!Class=Server.E3.DisplayName");
  EXPECT_FALSE(add->Execute(nullptr));
  EXPECT_EQ(add->GetErrorCount(), 0);
  add->m_amount.SetText(u"Parent!Class=Server.E3.Missing");
  EXPECT_FALSE(add->Execute(nullptr));
  // Unlike an amount of the wrong kind, a path that finds nothing leaves a record on the action.
  EXPECT_TRUE(add->HasErrorCode(16000115));
}

}  // namespace

namespace {

TEST_F(LookupTreeTest, ActionsFollowTheirRedirectLookup) {
  auto* action = static_cast<CVOKAction*>(m_c1->CreateSubBlock(RUNTIME_CLASS(CVOKAction), 0, u"Act", -1));
  ASSERT_NE(action, nullptr);
  action->SetLookup(CVOKLookup(CString(u"Parent!Class=Server")));
  action->Run(m_e[0], FALSE);
  CVOKObject* bound = nullptr;
  // Run binds the object it acts on under this name. E1 was passed in, but the redirect lookup
  // replaced it with the server.
  ASSERT_TRUE(action->GetNamedObject(u"ActionObject", bound));
  EXPECT_EQ(bound, m_server);
  // A redirection that finds nothing fails the run before anything runs.
  action->SetLookup(CVOKLookup(CString(u"Parent!Class=Exception")));
  // No exception block stands above C1 or E1, so the lookup has nothing to find.
  EXPECT_FALSE(action->Run(m_e[0], FALSE));
  EXPECT_TRUE(action->HasErrorCode(16000115));
  // The plain lookup "ActionObject" keeps the given object.
  action->SetLookup(CVOKLookup(CString(u"ActionObject")));
  action->Run(m_e[1], FALSE);
  ASSERT_TRUE(action->GetNamedObject(u"ActionObject", bound));
  // Finding E2 also shows that a later run binds anew, since the first had left the server under
  // this name.
  EXPECT_EQ(bound, m_e[1]);
}

}  // namespace
