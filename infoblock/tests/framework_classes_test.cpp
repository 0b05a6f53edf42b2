// The framework's general conditions and actions: their data items in
// configuration order with defaults and saved flags, their inputs, the amount
// test, the not-new condition, and their factories against the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "core/containers/array.h"
#include "core/containers/array_ptr.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/associated/associated.h"
#include "infoblock/classes.h"
#include "infoblock/rules/framework_actions.h"
#include "infoblock/rules/framework_conditions.h"
#include "infoblock/rules/input.h"
#include "registry/binding.h"
#include "registry/factory_settings.h"

namespace {

using Items = std::vector<std::pair<CString, BOOL>>;

// Names and saved flags of the items a class declares after those of its
// base class (given as a new object of that base).
Items ItemsAfter(const CVOKInfoBlock& block, const CVOKInfoBlock& base) {
  // This relies on a derived class declaring its items after those of its base, so the base's
  // count is the index of the first own item. With 9 items in the base and 11 in the block,
  // indexes 9 and 10 are returned. The base object must be of the direct base class, or inherited
  // items would appear in the result.
  Items items;
  for (INT i = base.GetDataItemCount(); i < block.GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    items.emplace_back(record->GetName().GetCString(), record->IsSaved());
  }
  return items;
}

template <typename T>
T* Item(CVOKInfoBlock& block, const char16_t* name) {
  // Gives null when the item is of another class. The callers dereference the result at once, so a
  // wrong name or type stops the test run instead of failing one check.
  return DYNAMIC_DOWNCAST(T, block.GetDataItem(CString(name)));
}

// The two members serve as the base objects for ItemsAfter, and each test gets new ones. They are
// constructed before SetUp runs, so building a plain condition or action must not depend on the
// library having been initialised.
class FrameworkClassesTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
  CVOKCondition condition;
  CVOKAction action;
};

TEST_F(FrameworkClassesTest, ConditionListsDeclareTheirSubBlockClassAndNoItems) {
  CZIBVOKConditions conditions;
  CZIBVOKExceptions exceptions;
  // The two lists are measured against a plain info block, not against the fixture's condition:
  // they hold conditions as sub-blocks but are not measured as conditions themselves.
  const CVOKInfoBlock plain;
  EXPECT_EQ(conditions.GetClassID(), 13000378u);
  EXPECT_EQ(exceptions.GetClassID(), 13000379u);
  EXPECT_EQ(conditions.GetSubBlockClass(), RUNTIME_CLASS(CVOKCondition));
  EXPECT_EQ(exceptions.GetSubBlockClass(), RUNTIME_CLASS(CVOKException));
  EXPECT_TRUE(ItemsAfter(conditions, plain).empty());
  EXPECT_TRUE(ItemsAfter(exceptions, plain).empty());
}

TEST_F(FrameworkClassesTest, StringListConditionIsConfiguredByItsWords) {
  CZCVOKTypeStrings strings;
  EXPECT_EQ(strings.GetClassID(), 14000003u);
  EXPECT_EQ(ItemsAfter(strings, condition), (Items{{u"WordList", TRUE}, {u"MatchType", TRUE}}));
  EXPECT_EQ(strings.GetMatchType(), CZCVOKTypeStrings::kMatchAny);
  // The match type has a default from the start, so it does not count as configuration; one word
  // in the list is what turns the answer.
  EXPECT_FALSE(strings.IsConfigured());
  strings.GetWordList().Add(CString(u"invoice"));
  EXPECT_TRUE(strings.IsConfigured());
}

TEST_F(FrameworkClassesTest, AmountItemsInOrderWithDefaults) {
  CZCVOKTypeAmount amount;
  EXPECT_EQ(amount.GetClassID(), 14000059u);
  EXPECT_EQ(ItemsAfter(amount, condition),
            (Items{{u"MoreThan", TRUE}, {u"LessThan", TRUE}, {u"LimitType", TRUE}, {u"Equals", TRUE}}));
  // Together the defaults mean "more than one": limit type 0 selects MoreThan, which is 1.
  // LessThan and Equals have values too but play no part until the limit type selects them.
  EXPECT_EQ(Item<mDWORD>(amount, u"MoreThan")->GetValue(), 1u);
  EXPECT_EQ(Item<mDWORD>(amount, u"LessThan")->GetValue(), 1u);
  EXPECT_EQ(Item<mDWORD>(amount, u"LimitType")->GetValue(), 0u);
  EXPECT_EQ(Item<mDWORD>(amount, u"Equals")->GetValue(), 0u);
}

TEST_F(FrameworkClassesTest, MatchValueFollowsTheLimitTypeUnsigned) {
  struct Case {
    DWORD limitType, moreThan, lessThan, equals, value;
    BOOL expected;
  };
  // Type 0 asks for value > moreThan, type 1 for value < lessThan, type 2 for value == equals, and
  // type 3 matches nothing here: with limits 0, 9 and 5 the value 5 would pass the other three
  // tests and is still refused. The bounds themselves do not match. The last row needs an unsigned
  // comparison, since 0x80000000 read as a signed number is negative and would not exceed
  // 0x7FFFFFFF.
  const Case cases[] = {
      {0, 1, 1, 0, 2, TRUE},
      {0, 1, 1, 0, 1, FALSE},
      {0, 1, 1, 0, 0, FALSE},
      {1, 1, 1, 0, 0, TRUE},
      {1, 1, 1, 0, 1, FALSE},
      {1, 5, 0xFFFFFFFFu, 0, 0xFFFFFFFEu, TRUE},
      {2, 1, 1, 0, 0, TRUE},
      {2, 1, 1, 0, 1, FALSE},
      {3, 1, 1, 0, 0, FALSE},
      {3, 0, 9, 5, 5, FALSE},
      {0, 0xFFFFFFFFu, 1, 0, 0xFFFFFFFFu, FALSE},
      {0, 0x7FFFFFFFu, 1, 0, 0x80000000u, TRUE},
  };
  for (const Case& c : cases) {
    // A new object for each row keeps limits from one row out of the next. All three limits are
    // set whatever the type, so a row can also show that the unselected ones are ignored.
    CZCVOKTypeAmount amount;
    amount.SetLimitType(c.limitType);
    amount.SetMoreThan(c.moreThan);
    amount.SetLessThan(c.lessThan);
    amount.SetEquals(c.equals);
    EXPECT_EQ(amount.MatchValue(c.value), c.expected) << "type " << c.limitType << " value " << c.value;
  }
  // A new condition tests "more than one".
  CZCVOKTypeAmount fresh;
  EXPECT_TRUE(fresh.MatchValue(2));
  EXPECT_FALSE(fresh.MatchValue(1));
}

TEST_F(FrameworkClassesTest, SubBlocksTotalAndItsVariants) {
  CZCVOKTypeAmount amount;
  CZCVOKInfoBlockSubBlocksTotal total;
  EXPECT_EQ(total.GetClassID(), 14000058u);
  // The total is measured against the amount condition, so its inherited limits are left out and
  // just its own item remains. That item is not saved, which is why the variants below must bring
  // their value with them when they are constructed.
  EXPECT_EQ(ItemsAfter(total, amount), (Items{{u"DynamicSubBlocksOnly", FALSE}}));
  EXPECT_FALSE(total.GetDynamicSubBlocksOnly());
  EXPECT_TRUE(total.GetIgnoreSubBlockActions());
  EXPECT_FALSE(condition.GetIgnoreSubBlockActions());
  EXPECT_EQ(total.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));

  CZCVOKInfoBlockSubBlocksTotalDynamic dynamic;
  EXPECT_EQ(dynamic.GetClassID(), 14000136u);
  EXPECT_TRUE(dynamic.GetDynamicSubBlocksOnly());
  EXPECT_EQ(dynamic.GetLimitType(), 0u);

  CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne moreThanOne;
  EXPECT_EQ(moreThanOne.GetClassID(), 14000142u);
  EXPECT_TRUE(moreThanOne.GetDynamicSubBlocksOnly());
  EXPECT_FALSE(moreThanOne.MatchValue(1));
  EXPECT_TRUE(moreThanOne.MatchValue(2));
  // The equal count shows that this variant adds no item of its own; it differs from the plain
  // total in the values it starts with.
  EXPECT_EQ(moreThanOne.GetDataItemCount(), total.GetDataItemCount());
}

TEST_F(FrameworkClassesTest, OneBlockConditionsDeclareTheirItemsAndInput) {
  struct Case {
    std::unique_ptr<CVOKCondition> made;
    DWORD classId;
    Items items;
  };
  // The array is filled in place because the unique_ptr in each entry cannot be copied; for the
  // same reason the loop takes its entries by reference.
  Case cases[] = {
      {std::make_unique<CZCVOKInfoBlockEnabled>(), 14000021, {}},
      {std::make_unique<CZCVOKInfoBlockIsNotNew>(), 14000061, {}},
      {std::make_unique<CZCVOKInfoBlockInterfaceIsOpen>(), 14000101, {}},
      {std::make_unique<CZCVOKInfoBlockConfigFileIsExternal>(), 14000270, {}},
      {std::make_unique<CZCVOKInfoBlockInputInfoClass>(), 14000210, {{u"Classes", FALSE}}},
      {std::make_unique<CZCVOKInfoBlockInputInfoClassProcessItem>(), 14000211, {{u"Classes", FALSE}}},
      {std::make_unique<CZCVOKInfoBlockIsKindOf>(), 14000081, {{u"Classes", TRUE}, {u"ClassIDs", TRUE}}},
      {std::make_unique<CZCVOKUserConfiguredConditionsOrExceptionsEnabled>(), 14000083, {}},
  };
  for (Case& c : cases) {
    // One loop checks eight classes, so the class name is attached to each check to tell which one
    // failed.
    const char* name = c.made->GetRuntimeClass()->m_lpszClassName;
    EXPECT_EQ(c.made->GetClassID(), c.classId) << name;
    EXPECT_EQ(ItemsAfter(*c.made, condition), c.items) << name;
    EXPECT_EQ(c.made->GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock)) << name;
    EXPECT_TRUE(c.made->IsEnabled()) << name;
  }
  CZCVOKInfoBlockInputInfoClass inputClass;
  EXPECT_EQ(Item<CVOKArrayPtrRuntimeClass>(inputClass, u"Classes")->GetCount(), 0);
  CZCVOKUserConfiguredConditionsOrExceptionsEnabled userConfigured;
  EXPECT_TRUE(userConfigured.GetFlag());
}

// The item form tests the class of the items a process processes; anything
// but a process, or a process without an item class, fails.
TEST_F(FrameworkClassesTest, ProcessItemClassTestsTheItemsOfAProcess) {
  CZCVOKInfoBlockInputInfoClassProcessItem itemClass;
  itemClass.GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKInfoBlock)));
  CVOKProcess process;
  // Evaluate gives two answers: its return value says whether the test could be made at all, and
  // result holds the outcome. Both must be looked at, as result means nothing after a failed call.
  BOOL result = TRUE;
  EXPECT_FALSE(itemClass.Evaluate(&process, result));  // no item class yet
  // The item class is set on the process's own input info for its items, reached by address, so
  // the same process object passes from "cannot be tested" to "can be tested" without being
  // rebuilt.
  ASSERT_TRUE(CVOKInputInfo::SetInputInfoClass(&process.GetItemInputInfo(), RUNTIME_CLASS(CVOKCondition)));
  ASSERT_TRUE(itemClass.Evaluate(&process, result));
  EXPECT_TRUE(result);  // a condition is an info block
  CZCVOKInfoBlockInputInfoClassProcessItem actionsOnly;
  actionsOnly.GetClasses().Add(CVOKPtrRuntimeClass(RUNTIME_CLASS(CVOKAction)));
  // A process of conditions is asked about actions. The call succeeds and the outcome is FALSE,
  // which is a different thing from the failure for a process without an item class.
  ASSERT_TRUE(actionsOnly.Evaluate(&process, result));
  EXPECT_FALSE(result);
  CVOKInfoBlock notAProcess;
  EXPECT_FALSE(itemClass.Evaluate(&notAProcess, result));
}

TEST_F(FrameworkClassesTest, UniqueKeysMatchTakesAPairOfBlocks) {
  CZCVOKInfoBlockUniqueKeysMatch match;
  EXPECT_EQ(match.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CZIBVOKSourceAndDestination));
  EXPECT_EQ(match.GetInputInfo()->GetSourceClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_EQ(match.GetInputInfo()->GetDestinationClass(), RUNTIME_CLASS(CVOKInfoBlock));
}

TEST_F(FrameworkClassesTest, IsKindOfTakesItsFirstClassFromTheConstructor) {
  CZCVOKInfoBlockIsKindOf empty;
  EXPECT_EQ(empty.GetClasses().GetCount(), 0);
  EXPECT_EQ(empty.GetClassIDs().GetCount(), 0);
  // The kind test is on even while there is nothing to test against, so an empty condition differs
  // from a configured one in its lists and not in this flag.
  EXPECT_TRUE(empty.GetKindTest());
  CZCVOKInfoBlockIsKindOf named{CVOKPtrTypedRuntimeClass(RUNTIME_CLASS(CVOKProcess))};
  // The class goes into the Classes list as its single entry. The argument has no bearing on the
  // condition's own class ID, which stays 14000081.
  ASSERT_EQ(named.GetClasses().GetCount(), 1);
  EXPECT_EQ(named.GetClasses().GetClassAt(0), RUNTIME_CLASS(CVOKProcess));
  EXPECT_EQ(named.GetClassID(), 14000081u);
}

TEST_F(FrameworkClassesTest, IsNotNewAnswersFromTheTransientMark) {
  CZCVOKInfoBlockIsNotNew notNew;
  CVOKInfoBlock configured;
  CVOKInfoBlock copy;
  copy.SetTransient(TRUE);
  BOOL result = FALSE;
  EXPECT_TRUE(notNew.Evaluate(&configured, result));
  EXPECT_TRUE(result);
  EXPECT_TRUE(notNew.Evaluate(&copy, result));
  EXPECT_FALSE(result);
  // Seven is neither TRUE nor FALSE, so any write by the failing call would show.
  result = 7;
  EXPECT_FALSE(notNew.Evaluate(nullptr, result));
  EXPECT_EQ(result, 7);  // untouched
}

TEST_F(FrameworkClassesTest, ActionsDeclareTheirItemsInputAndRedirectOption) {
  // The plain action gives the value that a derived action has unless it says otherwise: reset and
  // create answer 1, while the sort action keeps 0 and also declares no input class.
  EXPECT_EQ(action.GetRedirectOption(), 0u);

  CZAVOKInfoBlockReset reset;
  EXPECT_EQ(reset.GetClassID(), 11000019u);
  EXPECT_TRUE(ItemsAfter(reset, action).empty());
  EXPECT_EQ(reset.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_EQ(reset.GetRedirectOption(), 1u);

  CZAVOKInfoBlockSubBlockCreate create;
  EXPECT_EQ(create.GetClassID(), 11000142u);
  EXPECT_EQ(ItemsAfter(create, action), (Items{{u"CreateType", FALSE}, {u"Result", FALSE}}));
  // Both items hold pointers that start empty, and neither is saved, so a class or a block placed
  // in them does not become part of the configuration.
  EXPECT_EQ(Item<CVOKPtrRuntimeClass>(create, u"CreateType")->GetClass(), nullptr);
  EXPECT_EQ(Item<CVOKPtrInfoBlock>(create, u"Result")->GetTyped(), nullptr);
  EXPECT_EQ(create.GetInputInfo()->GetInputClass(), RUNTIME_CLASS(CVOKInfoBlock));
  EXPECT_EQ(create.GetRedirectOption(), 1u);

  CZAVOKInfoBlockSubBlocksOrderSortByIndex sort;
  EXPECT_EQ(sort.GetClassID(), 11000179u);
  EXPECT_EQ(ItemsAfter(sort, action), (Items{{u"MinimumFirst", TRUE}}));
  EXPECT_TRUE(Item<mBOOL>(sort, u"MinimumFirst")->GetValue());
  EXPECT_EQ(sort.GetInputInfo()->GetInputClass(), nullptr);
  EXPECT_EQ(sort.GetRedirectOption(), 0u);
}

// The factories of the framework's conditions and actions against the
// settings tables, with the registry that holds the info-block classes.
TEST_F(FrameworkClassesTest, FactoriesMeetTheirSettings) {
  const VOKClassRecordList libraries[] = {&InfoBlockClassRecords};
  RegisterAllClasses(libraries);
  // The index is built from the same list as the registry, so that both describe the same set of
  // classes when a factory is checked.
  const CVOKClassRecordIndex records(libraries);
  VOKFactoryProbes probes;
  // Lets the factory check read the ID of an object it knows only as a CObject. For anything but
  // an info block it returns FALSE and leaves the ID unwritten. The const_cast is there for the
  // downcast macro, which takes a pointer to a non-const object; the block is just read.
  probes.classId = [](const CObject* object, DWORD* id) -> BOOL {
    const auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, const_cast<CObject*>(object));
    if (block == nullptr) return FALSE;
    *id = block->GetClassID();
    return TRUE;
  };
  const char* const ours[] = {"CZIBVOKConditions",
                              "CZIBVOKExceptions",
                              "CZCVOKTypeStrings",
                              "CZCVOKTypeAmount",
                              "CZCVOKInfoBlockSubBlocksTotal",
                              "CZCVOKInfoBlockSubBlocksTotalDynamic",
                              "CZCVOKInfoBlockSubBlocksTotalDynamicMoreThanOne",
                              "CZCVOKInfoBlockEnabled",
                              "CZCVOKInfoBlockIsNotNew",
                              "CZCVOKInfoBlockInterfaceIsOpen",
                              "CZCVOKInfoBlockConfigFileIsExternal",
                              "CZCVOKInfoBlockUniqueKeysMatch",
                              "CZCVOKInfoBlockInputInfoClass",
                              "CZCVOKInfoBlockInputInfoClassProcessItem",
                              "CZCVOKInfoBlockIsKindOf",
                              "CZCVOKUserConfiguredConditionsOrExceptionsEnabled",
                              "CZAVOKInfoBlockReset",
                              "CZAVOKInfoBlockSubBlockCreate",
                              "CZAVOKInfoBlockSubBlocksOrderSortByIndex"};
  size_t count = 0;
  const VOKFactoryTable* const* tables = FactoryTables(&count);
  for (const char* name : ours) {
    int rows = 0;
    // A name is looked for in every table to the end, without stopping at the first hit, because a
    // class may have several rows and each one has to be checked.
    for (size_t t = 0; t < count; ++t) {
      for (size_t i = 0; i < tables[t]->count; ++i) {
        const VOKFactorySetting& row = tables[t]->rows[i];
        if (std::strcmp(row.className, name) != 0) continue;
        ++rows;
        const VOKFactoryCheck check = CheckFactory(row, records, probes);
        EXPECT_TRUE(check.built) << name;
        EXPECT_EQ(check.problems, "") << name;
      }
    }
    // Without this count a class missing from the tables would pass, since no check inside the
    // loops would run for it.
    EXPECT_GT(rows, 0) << name << " has no factory settings";
  }
}

}  // namespace

namespace {

TEST(BlockPointerTest, HoldsWithoutOwningShowsTheBlockAndCopiesOnlyItsKind) {
  CVOKInfoBlock block;
  // The block lives on the stack and is declared before the holder, so it is destroyed after it. A
  // holder that deleted its block would break here.
  CVOKPtrInfoBlock holder(&block);
  EXPECT_EQ(holder.GetTyped(), &block);
  holder.Attach(nullptr);  // replace: a null pointer only clears
  EXPECT_EQ(holder.GetTyped(), nullptr);

  CVOKString text(u"before");
  // An empty name asks for the block itself. With no block held this succeeds and empties the
  // text, so "before" is gone. A name the holder does not know fails and leaves the text as it
  // was.
  EXPECT_TRUE(holder.GetDisplayText(text, CString()));
  EXPECT_TRUE(text.IsEmpty());
  text = CString(u"kept");
  EXPECT_FALSE(holder.GetDisplayText(text, CString(u"Other")));
  EXPECT_EQ(text.GetCString(), CString(u"kept"));

  const CVOKPtrInfoBlock source(&block);
  EXPECT_TRUE(holder.SetFrom(&source));
  EXPECT_EQ(holder.GetTyped(), &block);
  const CVOKPtrInfoBlock empty;
  // Copying from an empty holder is a success that clears this one. Copying from a null pointer,
  // further down, fails and clears it as well, so a FALSE result does not mean that the old block
  // is still held.
  EXPECT_TRUE(holder.SetFrom(&empty));
  EXPECT_EQ(holder.GetTyped(), nullptr);
  holder.Attach(&block);
  EXPECT_FALSE(holder.SetFrom(nullptr));
  EXPECT_EQ(holder.GetTyped(), nullptr);
  const mDWORD number(5);
  EXPECT_FALSE(holder.SetFrom(&number));  // the root rule refuses a number
}

}  // namespace
