// Object selection by conditions and exceptions over a fixture tree: the
// primary condition lists its objects, the holder's other conditions and
// exceptions and the exclusion lists filter them, the result is sorted.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/containers/array_ptr.h"
#include "engine/exceptions.h"
#include "engine/tests/engine_fixture.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/block/subblock_lists.h"

namespace engine_tests {
namespace {

// Lists the objects below a folder of the fixture tree.
class CListFolder : public CNameWords {
 public:
  explicit CListFolder(CVOKInfoBlock* folder) : m_folder(folder) {}
  BOOL EvaluateAssociated(CVOKObject* listOrObject) override {
    auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, listOrObject);
    if (list == nullptr) return ErrorFail();
    CVOKArrayPtr all;
    VOKCollectSubBlocksOfClass(*m_folder, RUNTIME_CLASS(CTestObject), all, TRUE, TRUE);
    for (INT i = 0; i < all.GetCount(); ++i) {
      if (list->AddAssociated(static_cast<CVOKInfoBlock*>(all.GetAt(i))) == nullptr) return ErrorFail();
    }
    return TRUE;
  }
  CVOKInfoBlock* m_folder;
};

class SelectionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // root: "Mail" with three boxes, "Mail/Archive" with two more.
    const char16_t* const names[] = {u"Sales", u"archive-2019", u"Board", u"Legal", u"archive-2020"};
    for (int i = 0; i < 5; ++i) {
      m_objects[i].Set(static_cast<DWORD>(i + 1), names[i], 0, static_cast<DWORD>(i));
      (i < 3 ? m_mail : m_archive).AddSubBlock(&m_objects[i], 0);
    }
    m_mail.AddSubBlock(&m_archive, 0);
    m_results.SetClasses(RUNTIME_CLASS(CTestObject), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
    m_holder.AddSubBlock(&m_results, 0);
  }
  void TearDown() override {
    m_holder.RemoveSubBlock(&m_results);
    m_mail.RemoveSubBlock(&m_archive);
    for (int i = 0; i < 5; ++i) (i < 3 ? m_mail : m_archive).RemoveSubBlock(&m_objects[i]);
  }
  std::vector<std::u16string> Selected() {
    std::vector<std::u16string> names;
    for (INT i = 0; i < m_results.GetCount(); ++i) {
      names.emplace_back(m_results.GetAt(i)->m_displayName.GetCString().GetString());
    }
    return names;
  }
  CTestObject m_objects[5];
  CVOKInfoBlock m_mail;
  CVOKInfoBlock m_archive;
  CTestObject m_holder;
  CVOKInfoBlocksAssociated m_results;
};

TEST_F(SelectionTest, ConditionsAndExceptionsFilterTheListedObjects) {
  CListFolder primary(&m_mail);
  primary.GetWordList().Add(u"unused");
  CNameWords notArchive;  // a condition: names without "archive"
  notArchive.SetMatchStringType(CZCVOKTypeWords::kNotContains);
  notArchive.GetWordList().Add(u"archive");
  CTestException<CNameWords> legal;  // keeps out "Legal"
  legal.m_embedded.GetWordList().Add(u"legal");
  m_holder.AddSubBlock(&primary, 0, u"Primary");
  m_holder.AddSubBlock(&notArchive, 0, u"NotArchive");
  m_holder.AddSubBlock(&legal, 0, u"Legal");

  CVOKInfoBlock selector;
  ASSERT_TRUE(
      VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, CVOKArrayPtrRuntimeClass()))
      << ErrorsOf(selector);
  EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"Board", u"Sales"}));  // sorted by display name

  // A disabled exception does not filter; a second selection needs an empty list.
  EXPECT_FALSE(
      VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, CVOKArrayPtrRuntimeClass()));
  m_results.Clear();
  m_results.SetClasses(RUNTIME_CLASS(CTestObject), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  legal.m_embedded.SetEnabledValue(FALSE);
  ASSERT_TRUE(
      VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, CVOKArrayPtrRuntimeClass()));
  EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"Board", u"Legal", u"Sales"}));

  // Preferred classes choose the primary; an exception first and no
  // preference leaves none.
  m_results.Clear();
  m_results.SetClasses(RUNTIME_CLASS(CTestObject), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  m_holder.RemoveSubBlock(&primary);
  m_holder.RemoveSubBlock(&notArchive);
  legal.m_embedded.SetEnabledValue(TRUE);
  EXPECT_FALSE(
      VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, CVOKArrayPtrRuntimeClass()));
  EXPECT_TRUE(selector.HasErrorCode(16000115));
  m_holder.AddSubBlock(&primary, 0, u"Primary");
  CVOKArrayPtrRuntimeClass preferred;
  preferred.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKTypeDate)));
  preferred.Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZCVOKTypeWords)));
  ASSERT_TRUE(VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, preferred))
      << ErrorsOf(selector);
  EXPECT_EQ(Selected(), (std::vector<std::u16string>{u"Board", u"Sales", u"archive-2019", u"archive-2020"}));

  // Only disabled entries: the selection fails.
  m_results.Clear();
  m_results.SetClasses(RUNTIME_CLASS(CTestObject), RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  primary.SetEnabledValue(FALSE);
  legal.m_embedded.SetEnabledValue(FALSE);
  EXPECT_FALSE(
      VOKSelectObjectsByConditions(selector, &m_holder, &m_results, nullptr, nullptr, CVOKArrayPtrRuntimeClass()));
  EXPECT_TRUE(selector.HasErrorCode(16000115));

  m_holder.RemoveSubBlock(&legal);
  m_holder.RemoveSubBlock(&primary);
}

}  // namespace
}  // namespace engine_tests
