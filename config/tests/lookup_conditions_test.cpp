// Conditions of the info-block library that resolve lookups.
#include <gtest/gtest.h>

#include "config/tests/lookup_fixture.h"
#include "infoblock/lookup_conditions.h"

namespace {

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
    BOOL result = 2;
    EXPECT_EQ(condition->Evaluate(m_c1, result) != FALSE, c.evaluates);
    if (c.evaluates) {
      EXPECT_EQ(result, c.empty);
    }
    m_c1->RemoveSubBlock(condition);
  }
}

TEST_F(LookupTreeTest, SubBlockExistsWithUniqueKey) {
  m_server->SetSubBlockClass(RUNTIME_CLASS(CTestException), 0);
  auto* condition = static_cast<CZCVOKInfoBlockSubBlockExistsWithUniqueKey*>(
      m_c1->CreateSubBlock(RUNTIME_CLASS(CZCVOKInfoBlockSubBlockExistsWithUniqueKey), 0, u"Test", -1));
  ASSERT_NE(condition, nullptr);
  BOOL result = FALSE;
  EXPECT_FALSE(condition->Evaluate(m_server, result));  // no lookup yet
  condition->m_lookupUniqueKey.SetText(u"Parent!Class=Server.E2");
  ASSERT_TRUE(condition->Evaluate(m_server, result));
  EXPECT_TRUE(result);
  m_e[1]->m_key = CString(u"changed");
  condition->m_lookupUniqueKey.SetText(u"Parent!Class=Server.E1.UniqueKey");
  ASSERT_TRUE(condition->Evaluate(m_server, result));
  EXPECT_TRUE(result);
  ASSERT_TRUE(condition->Evaluate(m_items, result) == FALSE);  // no declared sub-block class
  m_c1->RemoveSubBlock(condition);
}

}  // namespace
