// The records beside a window's items: change rules, depends-on records and
// the entries of the read and write lists, and how each copies.
#include <gtest/gtest.h>

#include "dialog/window/window_records.h"

namespace {

// Builds the records directly, with no window or dialog, and checks their starting values, how a
// change rule matches a value, and what SetFrom and the two list classes copy, share or refuse. A
// rule compares a value with its trigger, and kAnyValue turns that comparison into a match for
// whatever comes. SetFrom answers FALSE to a null or to a record of another class and leaves the
// receiver as it was. The list helpers hand back pointers to the records they hold, through which
// the tests look at the stored state.
TEST(WindowRecordsTest, ANewChangeRuleFiresOnlyForMinusOneUntilItsTriggerIsSet) {
  CZZVOKWindowChange rule;
  EXPECT_EQ(rule.GetTrigger(), -1);
  EXPECT_TRUE(rule.AppliesTo(-1));
  EXPECT_FALSE(rule.AppliesTo(0));
  rule.SetTrigger(CZZVOKWindowChange::kAnyValue);
  for (INT value : {-1, 0, 1, 9998, 9999, 100000}) EXPECT_TRUE(rule.AppliesTo(value)) << value;
  rule.SetTrigger(3);
  EXPECT_TRUE(rule.AppliesTo(3));
  EXPECT_FALSE(rule.AppliesTo(-1));
}

TEST(WindowRecordsTest, CopyingAChangeRuleSharesItsObjectAndCopiesItsLookup) {
  mDWORD shared(7);
  CZZVOKWindowChange rule;
  rule.SetTrigger(2);
  rule.SetTarget(1001);
  rule.SetKind(2);
  rule.SetTextID(15000001);
  rule.SetObject(&shared);
  rule.SetLookup(CVOKLookup(CString(u"DisplayName")));
  rule.SetValue(17000070);

  CZZVOKWindowChange copy;
  ASSERT_TRUE(copy.SetFrom(&rule));
  EXPECT_EQ(copy.GetTrigger(), 2);
  EXPECT_EQ(copy.GetTarget(), 1001u);
  EXPECT_EQ(copy.GetKind(), 2u);
  EXPECT_EQ(copy.GetTextID(), 15000001u);
  EXPECT_EQ(copy.GetValue(), 17000070u);
  // The object is shared by address, so it has to outlive both rules; here it is declared before
  // them and is therefore destroyed after them.
  EXPECT_EQ(copy.GetObject(), &shared);
  EXPECT_TRUE(copy.GetLookup().IsEqualTo(rule.GetLookup()));
  // The lookup is a copy: changing the source's leaves the copy's.
  rule.SetLookup(CVOKLookup());
  EXPECT_FALSE(copy.GetLookup().IsEmpty());
}

TEST(WindowRecordsTest, ARecordRefusesToCopyFromAnotherKindAndStaysUnchanged) {
  CZZVOKWindowChange rule;
  rule.SetTarget(5);
  CZZVOKWindowDependsOn dependsOn;
  dependsOn.SetDependent(9);
  dependsOn.SetKind(4);
  CZZVOKWindowReadWrite entry;
  entry.SetFailOnError(TRUE);

  EXPECT_FALSE(dependsOn.SetFrom(&rule));
  EXPECT_FALSE(dependsOn.SetFrom(nullptr));
  EXPECT_EQ(dependsOn.GetDependent(), 9u);
  EXPECT_EQ(dependsOn.GetKind(), 4u);
  EXPECT_FALSE(rule.SetFrom(&entry));
  EXPECT_EQ(rule.GetTarget(), 5u);
  EXPECT_FALSE(entry.SetFrom(&dependsOn));
  EXPECT_TRUE(entry.GetFailOnError());
}

TEST(WindowRecordsTest, DependsOnRecordsKeepTheirOwnValueLists) {
  CVOKArrayWindowDependsOn records;
  CVOKArrayDWORD values;
  values.Add(1);
  values.Add(3);
  CZZVOKWindowDependsOn* allowed = records.AddAllowedValues(1001, 1002, values);
  CZZVOKWindowDependsOn* disallowed = records.AddDisallowedValues(1003, 1002, values);
  ASSERT_NE(allowed, nullptr);
  ASSERT_NE(disallowed, nullptr);
  // Growing the caller's array after the calls shows that each record took a copy: values now has
  // three entries, while both records still count two.
  values.Add(5);
  EXPECT_EQ(allowed->GetKind(), 0u);
  EXPECT_EQ(allowed->GetAllowedValues().GetCount(), 2);
  EXPECT_EQ(allowed->GetDisallowedValues().GetCount(), 0);
  EXPECT_EQ(disallowed->GetDisallowedValues().GetCount(), 2);
  EXPECT_EQ(disallowed->GetAllowedValues().GetCount(), 0);

  CZZVOKWindowDependsOn copy;
  ASSERT_TRUE(copy.SetFrom(allowed));
  EXPECT_EQ(copy.GetDependent(), 1001u);
  EXPECT_EQ(copy.GetSource(), 1002u);
  EXPECT_TRUE(copy.GetAllowedValues().IsEqualData(allowed->GetAllowedValues()));
}

TEST(WindowRecordsTest, AListKeepsTheFirstEntryOfALookupWithItsFlags) {
  CVOKArrayWindowReadWrite list;
  const CVOKLookup lookup(CString(u"InfoBlock"));
  CZZVOKWindowReadWrite* first = list.AddUnique(lookup, TRUE, FALSE);
  // The flags are the reverse of the first call's, yet the lookup alone decides: the existing
  // entry comes back and keeps TRUE and FALSE.
  CZZVOKWindowReadWrite* second = list.AddUnique(lookup, FALSE, TRUE);
  EXPECT_EQ(first, second);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(first->GetFailOnError());
  EXPECT_FALSE(first->GetCache());
  EXPECT_NE(list.AddUnique(CVOKLookup(CString(u"Parent")), FALSE, TRUE), nullptr);
  EXPECT_EQ(list.GetCount(), 2);
}

}  // namespace
