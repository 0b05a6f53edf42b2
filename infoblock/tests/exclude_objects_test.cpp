// Exclusion lists of window items, and pointer arrays filled with a block's
// enabled sub-blocks.
#include "infoblock/rules/exclude_objects.h"

#include <gtest/gtest.h>

#include "core/containers/array_ptr.h"
#include "core/strings/array_string.h"
#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"

namespace {

// Checks how a CVOKExcludeObjects list decides whether an object is excluded, and how a
// CVOKArrayPtrObject is filled from a block's children. The keyed block supplies the name, key and
// enabled flag that the tests select by, and the small condition, exception and record classes
// serve as list entries. The fixture's helper folds the call's success and the match flag into one
// text, so "failed" stays distinct from "no match". The tests go from single entries to the order
// of entries, then to lookups that are replaced on first use, and last to pointer arrays.
class CKeyedTestBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CKeyedTestBlock)

 public:
  CKeyedTestBlock() : CVOKInfoBlock(13000961) {
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    SetEnabledDataItem(&m_enabled, kItemSaved);
  }
  CVOKString m_key;
  mBOOL m_enabled{TRUE};
};
IMPLEMENT_DYNCREATE(CKeyedTestBlock, CVOKInfoBlock)

// Holds for blocks named "hit"; fails for blocks named "fail".
class CNameCondition : public CVOKCondition {
  DECLARE_DYNCREATE(CNameCondition)

 public:
  CNameCondition() : CVOKCondition(14000961) {}
  // The return value tells whether the condition could be evaluated, and result whether it holds.
  // On FALSE, result is left untouched. An object that is no info block, such as a CVOKString,
  // takes that path, as does null.
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, object);
    if (block == nullptr || block->GetName().GetCString() == CString(u"fail")) return FALSE;
    result = block->GetName().GetCString() == CString(u"hit") ? TRUE : FALSE;
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CNameCondition, CVOKCondition)

class CNameException : public CVOKException {
  DECLARE_DYNCREATE(CNameException)

 public:
  CNameException() : CVOKException(14000962) { SetCondition(&m_condition); }
  // Releasing belongs in this body: m_condition is still alive here, but is already destroyed when
  // the base destructor runs.
  ~CNameException() override { ReleaseCondition(); }
  CNameCondition m_condition;
};
IMPLEMENT_DYNCREATE(CNameException, CVOKException)

class CExcludeKeyRecord : public CVOKInfoBlockAssociatedKey {
  DECLARE_DYNCREATE(CExcludeKeyRecord)
};
IMPLEMENT_DYNCREATE(CExcludeKeyRecord, CVOKInfoBlockAssociated)

class ExcludeObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    // Names decide the condition and exception entries, keys the list, array and block entries, so
    // the same two blocks serve all of them.
    m_hit.SetName(u"hit");
    m_hit.m_key = CString(u"k1");
    m_miss.SetName(u"miss");
    m_miss.m_key = CString(u"k2");
  }
  // The answer and the match for the object, in one text: "match",
  // "no match" or "failed".
  static const char* Test(CVOKExcludeObjects& list, CVOKObject* object, CVOKObject* base = nullptr) {
    // The flag is read only after a successful call, so a failing test gives "failed" whatever was
    // stored in it.
    BOOL matched = FALSE;
    if (!list.MatchesObject(object, base, &matched)) return "failed";
    return matched ? "match" : "no match";
  }
  CKeyedTestBlock m_hit;
  CKeyedTestBlock m_miss;
};

TEST_F(ExcludeObjectsTest, EachKindOfEntryMatchesItsObjects) {
  CVOKExcludeObjects empty;
  EXPECT_STREQ(Test(empty, &m_hit), "no match");
  // A null object fails even though there is no entry to test it against.
  EXPECT_STREQ(Test(empty, nullptr), "failed");

  CVOKInfoBlocksAssociated keys;
  keys.SetClasses(RUNTIME_CLASS(CKeyedTestBlock), RUNTIME_CLASS(CExcludeKeyRecord));
  ASSERT_NE(keys.AddAssociated(&m_hit), nullptr);
  CVOKArrayString texts;
  texts.Add(u"k1");
  // Only deep carries "k1", two levels below holder, so a match shows that the search goes past
  // the direct children. m_hit itself is not in this tree: it is found by its key, not by
  // identity.
  CVOKInfoBlock holder;
  CKeyedTestBlock inner;
  CKeyedTestBlock deep;
  deep.m_key = CString(u"k1");
  holder.AddSubBlock(&inner, 0);
  inner.AddSubBlock(&deep, 0);
  CNameCondition condition;
  CNameException exception;
  CVOKString unkeyed(u"text");
  const CVOKPtrRuntimeClass blockClass(RUNTIME_CLASS(CKeyedTestBlock));
  // A plain number is no kind of entry the list can test, so reaching it makes the whole test
  // fail.
  const mDWORD otherKind(3);
  struct Case {
    const char* entry;
    const CVOKObject* value;
    CVOKObject* object;
    const char* answer;
    bool byReference = false;  // lists and blocks are entries by reference
  } cases[] = {
      {"class", &blockClass, &m_hit, "match"},
      {"class", &blockClass, &unkeyed, "no match"},
      {"associated list", &keys, &m_hit, "match", true},
      {"associated list", &keys, &m_miss, "no match", true},
      {"associated list", &keys, &unkeyed, "match", true},  // no key: matched at once
      {"key array", &texts, &m_hit, "match"},
      {"key array", &texts, &m_miss, "no match"},
      {"key array", &texts, &unkeyed, "failed"},  // no key to find
      {"condition", &condition, &m_hit, "match"},
      {"condition", &condition, &m_miss, "no match"},
      {"condition", &condition, &unkeyed, "failed"},  // no info block
      {"exception", &exception, &m_hit, "no match"},  // it holds where its condition does not
      {"exception", &exception, &m_miss, "match"},
      {"block", &holder, &m_hit, "match", true},  // a sub-block at depth 2 has the key
      {"block", &holder, &m_miss, "no match", true},
      {"other kind", &otherKind, &m_hit, "failed"},
      {"empty reference", nullptr, &m_hit, "failed", true},
  };
  for (const Case& c : cases) {
    // A fresh list for each row, so that the answer comes from that one entry alone.
    CVOKExcludeObjects list;
    if (c.byReference) {
      // The entry is a pointer object that is then aimed at the local block or list. In the "empty
      // reference" row it is attached to null: the entry exists but leads nowhere, and the test
      // fails.
      auto* reference =
          static_cast<CVOKPtrObject*>(list.CreateNewAt(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKPtrObject)), -1));
      ASSERT_NE(reference, nullptr);
      reference->Attach(const_cast<CVOKObject*>(c.value));
    } else {
      ASSERT_NE(list.AddCopy(c.value, -1), nullptr) << c.entry;
    }
    EXPECT_STREQ(Test(list, c.object), c.answer) << c.entry;
  }
  // A failing evaluation fails the test.
  CVOKExcludeObjects conditions;
  conditions.AddCopy(&condition, -1);
  // Unlike the unkeyed text above, this is a real info block. Its name alone makes Evaluate return
  // FALSE.
  CKeyedTestBlock failing;
  failing.SetName(u"fail");
  EXPECT_STREQ(Test(conditions, &failing), "failed");
}

TEST_F(ExcludeObjectsTest, EntriesAreTestedFromTheLast) {
  const mDWORD otherKind(3);
  const CVOKPtrRuntimeClass blockClass(RUNTIME_CLASS(CKeyedTestBlock));
  CVOKExcludeObjects list;
  // The number lands at index 0 and the class at index 1. For m_hit the class matches and ends the
  // test; the text is not of that class, so the test goes on to index 0 and fails. Read from the
  // front, both would fail.
  list.AddCopy(&otherKind, -1);
  list.AddCopy(&blockClass, -1);
  // The last entry matches before the entry of no known kind is reached.
  EXPECT_STREQ(Test(list, &m_hit), "match");
  CVOKString unkeyed(u"text");
  EXPECT_STREQ(Test(list, &unkeyed), "failed");
}

TEST_F(ExcludeObjectsTest, ALookupEntryIsResolvedOnceAndReplacedByWhatItFinds) {
  CVOKInfoBlock base;
  CVOKInfoBlocksAssociated excluded;
  excluded.SetClasses(RUNTIME_CLASS(CKeyedTestBlock), RUNTIME_CLASS(CExcludeKeyRecord));
  ASSERT_NE(excluded.AddAssociated(&m_hit), nullptr);
  base.AddSubBlock(&excluded, 0, CString(u"Excluded"));

  CVOKExcludeObjects list;
  const CVOKLookup toList(CString(u"Excluded"));
  list.AddCopy(&toList, -1);
  // The failure must leave the lookup in place, since the next call resolves the same entry.
  EXPECT_STREQ(Test(list, &m_hit), "failed");  // no base to resolve from
  EXPECT_STREQ(Test(list, &m_hit, &base), "match");
  ASSERT_EQ(list.GetCount(), 1);
  // The pointer object has taken the lookup's own slot, so the count stays 1, and it refers to the
  // very list under base, not to a copy.
  const auto* reference = DYNAMIC_DOWNCAST(CVOKPtrObject, list.GetObject(0));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->GetTyped(), static_cast<CVOKObject*>(&excluded));
  // The entry holds what was found: no base is needed any more.
  EXPECT_STREQ(Test(list, &m_miss), "no match");
  EXPECT_STREQ(Test(list, &m_hit), "match");

  CVOKExcludeObjects nothing;
  const CVOKLookup toNothing(CString(u"NoSuchBlockAnywhere"));
  nothing.AddCopy(&toNothing, -1);
  EXPECT_STREQ(Test(nothing, &m_hit, &base), "failed");
  // A lookup that finds nothing is not replaced, so the entry is still a lookup after the failure.
  EXPECT_TRUE(nothing.GetObject(0)->IsKindOf(RUNTIME_CLASS(CVOKLookup)));
  // excluded is declared after base and so destroyed before it; it is taken out while both are
  // alive.
  base.RemoveSubBlock(&excluded);
}

TEST_F(ExcludeObjectsTest, PointerArraysTakeTheEnabledSubBlocksOfTheDeclaredClass) {
  CVOKInfoBlock parent;
  parent.SetSubBlockClass(RUNTIME_CLASS(CKeyedTestBlock), 1);
  CKeyedTestBlock off;
  off.m_enabled.SetValue(FALSE);
  CVOKInfoBlock otherClass;
  parent.AddSubBlock(&m_hit, 0);
  parent.AddSubBlock(&off, 0);
  parent.AddSubBlock(&otherClass, 0);
  parent.AddSubBlock(&m_miss, 0);

  CVOKArrayPtrObject array;
  array.AddPtr(&parent);  // emptied first
  ASSERT_TRUE(array.SetFromEnabledSubBlocks(&parent));
  // Of the four children, off is dropped because it is disabled and otherClass because it is not
  // of the declared class. The other two keep their order.
  ASSERT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetAt(0), static_cast<CObject*>(&m_hit));
  EXPECT_EQ(array.GetAt(1), static_cast<CObject*>(&m_miss));

  // Nothing for no object, a list's entries or a value.
  CVOKInfoBlocksAssociated list;
  list.SetClasses(RUNTIME_CLASS(CKeyedTestBlock), RUNTIME_CLASS(CExcludeKeyRecord));
  list.AddAssociated(&m_hit);
  const mDWORD value(1);
  for (CVOKObject* object : {static_cast<CVOKObject*>(nullptr), static_cast<CVOKObject*>(&list),
                             const_cast<CVOKObject*>(static_cast<const CVOKObject*>(&value))}) {
    // Refilled before each call, so a count of 0 proves that the array is emptied even when there
    // is nothing to take. That still counts as success.
    array.AddPtr(&parent);
    EXPECT_TRUE(array.SetFromEnabledSubBlocks(object));
    EXPECT_EQ(array.GetCount(), 0);
  }
  // The children are detached while all of them exist: off and otherClass are destroyed before
  // parent, while m_hit and m_miss belong to the fixture and outlive it.
  for (CVOKInfoBlock* child : {static_cast<CVOKInfoBlock*>(&m_hit), static_cast<CVOKInfoBlock*>(&off), &otherClass,
                               static_cast<CVOKInfoBlock*>(&m_miss)}) {
    parent.RemoveSubBlock(child);
  }
}

}  // namespace
