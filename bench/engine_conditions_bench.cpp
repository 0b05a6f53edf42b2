// One rule of 10 conditions (all must hold) and 3 exceptions evaluated over
// many objects through the rule engine's set, against the same predicates
// written as a plain loop over the same data. Both report the time per object
// ("PerObject"); their ratio is the cost of the engine's evaluation.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/classes.h"
#include "engine/condition_types.h"
#include "infoblock/classes.h"

namespace {

class CItem : public CVOKInfoBlock {
 public:
  // The base is handed the address of a member, so an item should stay where it was built.
  // MakeItems holds items through unique_ptr, and a growing vector moves only the pointers.
  CItem() { SetEnabledDataItem(&m_enabled, CVOKInfoBlock::kItemSaved); }
  CVOKString m_name;
  mSIZE m_size;
  CVOKTime m_date;
  mDWORD m_count;
  mBOOL m_enabled{TRUE};
};

// The return value says whether the evaluation worked; the answer itself goes into result. The
// declared input class is the general CVOKInfoBlock, but the cast is unchecked, so the set must be
// given CItem objects only. The three classes that follow work the same way.
class CName : public CZCVOKTypeWords {
 public:
  CName() { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchText(static_cast<CItem*>(object)->m_name, nullptr);
    return TRUE;
  }
};

class CSize : public CZCVOKTypeSize {
 public:
  CSize() { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CItem*>(object)->m_size);
    return TRUE;
  }
};

class CDate : public CZCVOKTypeDate {
 public:
  CDate() { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CItem*>(object)->m_date);
    return TRUE;
  }
};

class CCount : public CZCVOKTypeAmount {
 public:
  CCount() { CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock)); }
  BOOL Evaluate(CVOKObject* object, BOOL& result) override {
    result = MatchValue(static_cast<CItem*>(object)->m_count.GetValue());
    return TRUE;
  }
};

// Pairs an exception with a condition held as its own member. The destructor releases the
// condition while the member still exists; without that, the base would be left pointing at a
// destroyed object.
template <class C>
class CExcept : public CVOKException {
 public:
  CExcept() { SetCondition(&m_condition); }
  ~CExcept() override { ReleaseCondition(); }
  C m_condition;
};

// Sizes are stored in bytes, while the rule's size limits are given in megabytes.
constexpr ULONGLONG kMB = 1048576;

// The objects: names, sizes, dates and counts that pass most tests.
std::vector<std::unique_ptr<CItem>> MakeItems(INT count, const CVOKTime& now) {
  std::vector<std::unique_ptr<CItem>> items;
  const char16_t* const names[] = {u"Quarterly report Sales", u"Quarterly report Board draft", u"Monthly report Legal",
                                   u"Quarterly report Archive"};
  // The remainders 4, 7, 20 and 9 repeat together after 1260 items. Sizes run from 5 to 11 MB,
  // ages from 10 to 29 days and counts from 2 to 10. Item 0 is a 5 MB Sales report, 10 days old,
  // with count 2, and passes. Item 8 has the same name but count 10, which the exception for
  // counts above 9 keeps out.
  for (INT i = 0; i < count; ++i) {
    auto item = std::make_unique<CItem>();
    item->m_name = CString(names[i % 4]);
    item->m_size.SetValue((5 + static_cast<ULONGLONG>(i % 7)) * kMB);
    item->m_date = now;
    item->m_date.AddDays(-(10 + i % 20));
    item->m_count.SetValue(static_cast<DWORD>(2 + i % 9));
    items.push_back(std::move(item));
  }
  return items;
}

// The rule: the set that the engine evaluates.
struct Rule {
  // The limits set here are repeated by hand in BM_RulePlainLoop. Change both together, or the
  // ratio of the two times compares different rules.
  Rule() {
    contains.GetWordList().Add(u"report");
    begins.SetMatchStringType(CZCVOKTypeWords::kBeginsWith);
    begins.GetWordList().Add(u"q*ly");
    ends.SetMatchStringType(CZCVOKTypeWords::kNotEndsWith);
    ends.GetWordList().Add(u"draft");
    notContains.SetMatchStringType(CZCVOKTypeWords::kNotContains);
    notContains.GetWordList().Add(u"secret");
    bigger.SetMoreThan(4);  // more than 4 MB
    smaller.SetLimitType(1);
    smaller.SetLessThan(4096);  // less than 4 GB
    older.SetPeriod(CZCVOKTypeDate::kDays, 7);
    within.SetType(CZCVOKTypeDate::kWithinLast);
    within.SetWithin(CZCVOKTypeDate::kMonths, 2);
    many.SetMoreThan(1);
    few.SetLimitType(1);
    few.SetLessThan(100);
    CVOKInfoBlock* const conditions[] = {&contains, &begins, &ends,   &notContains, &bigger,
                                         &smaller,  &older,  &within, &many,        &few};
    // The set is given pointers to members of this struct, so the blocks must outlive their place
    // in it.
    for (CVOKInfoBlock* condition : conditions) set.GetConditions().AddSubBlock(condition, 1);
    set.GetConditions().SetType(1);
    legal.m_condition.GetWordList().Add(u"legal");
    huge.m_condition.SetMoreThan(10);
    lots.m_condition.SetMoreThan(9);
    set.GetExceptions().AddSubBlock(&legal, 1);
    set.GetExceptions().AddSubBlock(&huge, 1);
    set.GetExceptions().AddSubBlock(&lots, 1);
  }
  ~Rule() {
    // The sub-blocks are members of Rule, so they are taken out before the set and the members are
    // destroyed. Counting down keeps the remaining indexes valid: three exceptions are removed as
    // 2, 1, 0, and an empty list is skipped.
    for (INT i = set.GetExceptions().GetSubBlockCount(); i-- > 0;) set.GetExceptions().RemoveSubBlockAt(i);
    for (INT i = set.GetConditions().GetSubBlockCount(); i-- > 0;) set.GetConditions().RemoveSubBlockAt(i);
  }
  CName contains, begins, ends, notContains;
  CSize bigger, smaller;
  CDate older, within;
  CCount many, few;
  CExcept<CName> legal;
  CExcept<CSize> huge;
  CExcept<CCount> lots;
  // Declared last and therefore destroyed first, before the conditions and exceptions it referred
  // to.
  CVOKConditionsAndExceptions set;
};

void BM_RuleThroughEngine(benchmark::State& state) {
  // Both libraries are initialised before any item or rule is built from their classes.
  InitInfoBlockLibrary();
  InitEngineLibrary();
  const auto items = MakeItems(static_cast<INT>(state.range(0)), CVOKTime::GetCurrentTime());
  Rule rule;
  INT passed = 0;
  for (auto _ : state) {
    // Reset for each pass, so the counter shows the items selected in one pass. The plain loop
    // reports the same counter, and differing values would mean that the two do not apply the same
    // rule.
    passed = 0;
    for (const auto& item : items) {
      BOOL answer = FALSE;
      // FALSE here means that the evaluation failed, not that the item was rejected; a rejection
      // arrives in answer.
      if (!rule.set.EvaluateSet(item.get(), &answer, TRUE)) {
        state.SkipWithError("evaluation failed");
        return;
      }
      passed += answer ? 1 : 0;
    }
    benchmark::DoNotOptimize(passed);
  }
  state.counters["passed"] = passed;
  // The two flags turn items per iteration into seconds per item: a pass over 1000 items that
  // takes 2 ms shows as 2 microseconds.
  state.counters["PerObject"] = benchmark::Counter(
      static_cast<double>(items.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RuleThroughEngine)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same ten predicates and three exceptions as a plain loop on the same
// objects, with the same string operations.
void BM_RulePlainLoop(benchmark::State& state) {
  InitInfoBlockLibrary();
  // One moment serves both the items' dates and the limits below, so an item's age does not depend
  // on how long the run takes.
  const CVOKTime now = CVOKTime::GetCurrentTime();
  const auto items = MakeItems(static_cast<INT>(state.range(0)), now);
  // The trailing star in "q*ly*" lets the rest of the name follow, which turns the whole-text
  // pattern into the rule's "begins with q*ly".
  const CVOKString report(u"report"), pattern(u"q*ly*"), star(u"*"), draft(u"draft"), secret(u"secret"),
      legal(u"legal");
  INT passed = 0;
  for (auto _ : state) {
    passed = 0;
    for (const auto& item : items) {
      // The trimmed name and both date limits are made anew for each item, so their cost is part
      // of the time per object.
      CString trimmed = item->m_name.GetCString();
      trimmed.Trim();
      const CVOKString name(trimmed);
      CVOKTime weekAgo(now);
      weekAgo.AddDays(-7);
      CVOKTime twoMonthsAgo(now);
      twoMonthsAgo.AddMonths(-2, TRUE);
      const ULONGLONG size = item->m_size.GetValue();
      const DWORD count = item->m_count.GetValue();
      // Evaluation stops at the first test that fails. With this data the names decide: "Monthly
      // report Legal" fails the pattern and "Board draft" fails the ending, while every size, age
      // and count lies within the limits.
      const bool conditions = name.Contains(report, TRUE) && pattern.MatchPattern(name, star, TRUE) &&
                              !name.EndsWith(draft, TRUE) && !name.Contains(secret, TRUE) && size > 4 * kMB &&
                              size < 4096 * kMB && item->m_date.IsValid() && item->m_date.IsBefore(weekAgo) &&
                              !item->m_date.IsBefore(twoMonthsAgo) && count > 1 && count < 100;
      // Worked out for every item, even one that already failed the conditions. Item 20 meets all
      // ten conditions, but 20 % 7 = 6 makes it 11 MB, over the limit of 10, so it is kept out.
      const bool keptOut = name.Contains(legal, TRUE) || size > 10 * kMB || count > 9;
      passed += conditions && !keptOut ? 1 : 0;
    }
    benchmark::DoNotOptimize(passed);
  }
  state.counters["passed"] = passed;
  state.counters["PerObject"] = benchmark::Counter(
      static_cast<double>(items.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RulePlainLoop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
