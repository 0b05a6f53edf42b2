// Object selection by conditions and exceptions: the holder's enabled
// conditions and exceptions, and copies of the enabled exceptions of the
// exclusion lists its "LookupExclusions" names, turn candidate objects into
// the objects the holder applies to. One primary condition produces the
// candidates, by folding itself into a search an action then runs, or by
// listing the objects it was configured with; every other entry filters them.
#include <vector>

#include "core/containers/array_ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/input.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/rules/block_rules.h"

namespace {

// Conditions that keep the holder's schedule: schedules are never part of a
// selection. They are found by class ID, as the schedule condition lives in
// the rule engine above this library.
constexpr DWORD kScheduleClassID = 14000078;

BOOL IsConditionOrException(const CVOKInfoBlock* block) {
  return block->IsKindOf(RUNTIME_CLASS(CVOKCondition)) || block->IsKindOf(RUNTIME_CLASS(CVOKException)) ? TRUE : FALSE;
}

// Asks a condition or exception to fold itself into the search.
BOOL FoldIntoSearch(CVOKInfoBlock* entry, CVOKObject* search, BOOL* folded, BOOL* keepTesting) {
  *folded = FALSE;
  *keepTesting = FALSE;
  if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, entry)) {
    return condition->EvaluateValue(search, folded, keepTesting);
  }
  if (auto* exception = DYNAMIC_DOWNCAST(CVOKException, entry)) {
    return exception->EvaluateValue(search, folded, keepTesting);
  }
  return FALSE;
}

// Runs the search action on the pair of the search object and the result
// list; an action whose gate is closed is skipped and counts as success.
BOOL RunSearchAction(CVOKInfoBlock* action, CVOKObject* search, CVOKInfoBlocksAssociated* results) {
  auto* runnable = DYNAMIC_DOWNCAST(CVOKAction, action);
  if (runnable == nullptr) return FALSE;
  if (!runnable->ConditionsCheckBeforeRun()) return TRUE;
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(DYNAMIC_DOWNCAST(CVOKInfoBlock, search));
  pair.SetDestination(results);
  return runnable->Run(&pair, FALSE);
}

}  // namespace

BOOL VOKSelectObjectsByConditions(CVOKInfoBlock& block, CVOKInfoBlock* holder, CVOKInfoBlocksAssociated* results,
                                  CVOKObject* search, CVOKInfoBlock* searchAction,
                                  const CVOKArrayPtrRuntimeClass& preferredClasses) {
  if (holder == nullptr || results == nullptr || results->GetCount() != 0) return block.ErrorFail();
  // 1. The test list: the holder's enabled conditions and exceptions.
  std::vector<CVOKInfoBlock*> tests;
  const INT count = holder->GetSubBlockCount();
  for (INT i = 0; i < count; ++i) {
    CVOKInfoBlock* block = holder->GetSubBlockAt(i);
    if (block == nullptr || !IsConditionOrException(block) || block->GetClassID() == kScheduleClassID) continue;
    if (block->ConditionsCheckBeforeRun()) tests.push_back(block);
  }
  if (tests.empty()) return block.ErrorFail();
  // 2. Copies of the enabled exceptions of the exclusion lists.
  CVOKArrayException exclusions;
  auto* lookups = DYNAMIC_DOWNCAST(CVOKArrayLookup, holder->GetDataItem(u"LookupExclusions"));
  if (holder->HasDataItem(u"LookupExclusions") && lookups == nullptr) return block.ErrorFail();
  for (INT i = 0; lookups != nullptr && i < lookups->GetCount(); ++i) {
    const CVOKLookup* lookup = lookups->GetAt(i);
    if (lookup == nullptr) return block.ErrorFail();
    auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKResolveLookupObject(holder, lookup, FALSE));
    if (list == nullptr) return block.ErrorFailFrom(holder);
    if (!VOKConfigReadIfNeeded(*list, CString(), TRUE)) return block.ErrorFailFrom(list);
    if (!list->IsKindOf(RUNTIME_CLASS(CVOKArrayException))) return block.ErrorFail();
    for (INT j = 0; j < list->GetSubBlockCount(); ++j) {
      CVOKInfoBlock* member = list->GetSubBlockAt(j);
      if (member == nullptr) return block.ErrorFail();
      if (!member->ConditionsCheckBeforeRun()) continue;
      CVOKInfoBlock* copy = exclusions.CreateSubBlock(member->GetRuntimeClass(), 0, CString(), -1);
      if (copy == nullptr || !copy->CopyFrom(member, FALSE, TRUE)) return block.ErrorFail();
      if (copy->IsKindOf(RUNTIME_CLASS(CVOKException))) tests.push_back(copy);
    }
  }
  // 3. The primary condition.
  CVOKCondition* primary = nullptr;
  if (preferredClasses.GetCount() == 0) {
    primary = DYNAMIC_DOWNCAST(CVOKCondition, tests.front());
  } else {
    for (INT i = 0; i < preferredClasses.GetCount() && primary == nullptr; ++i) {
      const CRuntimeClass* preferred = preferredClasses.GetClassAt(i);
      if (preferred == nullptr) return block.ErrorFail();
      for (CVOKInfoBlock* entry : tests) {
        if (entry->IsKindOf(preferred)) {
          primary = DYNAMIC_DOWNCAST(CVOKCondition, entry);
          break;
        }
      }
    }
  }
  if (primary == nullptr) return block.ErrorFail();
  const auto removeEntry = [&tests](CVOKInfoBlock* entry) {
    for (auto it = tests.begin(); it != tests.end(); ++it) {
      if (*it == entry) {
        tests.erase(it);
        return;
      }
    }
  };
  // 4. Candidates by search, else by the primary's own objects.
  BOOL searched = FALSE;
  if (search != nullptr && searchAction != nullptr) {
    BOOL folded = FALSE;
    BOOL keepTesting = FALSE;
    if (!FoldIntoSearch(primary, search, &folded, &keepTesting)) return block.ErrorFailFrom(primary);
    if (folded) {
      if (!keepTesting) removeEntry(primary);
      for (size_t i = tests.size(); i-- > 0;) {
        CVOKInfoBlock* entry = tests[i];
        if (entry == nullptr || !IsConditionOrException(entry)) return block.ErrorFail();
        if (!FoldIntoSearch(entry, search, &folded, &keepTesting)) return block.ErrorFailFrom(entry);
        if (folded && !keepTesting) tests.erase(tests.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (!RunSearchAction(searchAction, search, results)) return block.ErrorFailFrom(searchAction);
      searched = TRUE;
    }
  }
  if (!searched) {
    if (!primary->EvaluateAssociated(results)) return block.ErrorFailFrom(primary);
    removeEntry(primary);
  }
  // 5. Filtering, last entry first.
  if (!tests.empty()) {
    for (INT i = results->GetCount(); i-- > 0;) {
      CVOKInfoBlockAssociated* entry = results->GetAt(i);
      CVOKPtrAutoDeleteObject loaded;
      CVOKInfoBlock* object = entry != nullptr ? results->LoadItem(entry, loaded) : nullptr;
      if (object == nullptr) return block.ErrorFail();
      for (CVOKInfoBlock* test : tests) {
        BOOL passes = FALSE;
        if (auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, test)) {
          if (!condition->EvaluateObject(object, &passes)) return block.ErrorFailFrom(condition);
        } else if (!VOKEvaluateGated(*test, object, passes)) {
          return block.ErrorFailFrom(test);
        }
        if (!passes) {
          results->RemoveAssociated(entry);
          break;
        }
      }
    }
  }
  // 6. Sorted by display name when the entries carry one.
  if (results->GetCount() > 0 && results->HasValueName(u"DisplayName")) {
    results->GetRecords().SortByValue(u"DisplayName", FALSE);
  }
  return TRUE;
}
