// Collections of sub-blocks, their filters and value lists, and the output
// options that shape a lookup's final value.
#include "infoblock/lookup/lookup_subblocks.h"

#include <unordered_set>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "infoblock/block/block_values.h"

// Turns a lookup step into a set of blocks, then into values, then into one final value.
// CollectSubBlocks fills a collection, either from a list of lookups or by passing the current
// block's sub-blocks through the step's filter options. ApplyStep then moves that collection along
// the path by replacing its members with what each one resolves to, and CollectValues reads one
// data item from the members. ApplyOutputFormats comes last and reduces, joins or reformats the
// value in the holder. Members are plain pointers to blocks that belong elsewhere, and the value
// list is cleared whenever ApplyStep or RemoveAllMembers changes the members.
IMPLEMENT_DYNCREATE(CZIBVOKLookupSubBlocks, CVOKInfoBlock)

CZIBVOKLookupSubBlocks::CZIBVOKLookupSubBlocks()
    : CVOKInfoBlock(kClassID), m_memberClass(RUNTIME_CLASS(CVOKInfoBlock)) {}

CZIBVOKLookupSubBlocks::~CZIBVOKLookupSubBlocks() = default;

// Null is ignored, but duplicates are not checked here; only ApplyStep weeds them out.
void CZIBVOKLookupSubBlocks::AddMember(CVOKInfoBlock* block) {
  if (block != nullptr) m_members.push_back(block);
}

// Drops only the pointers, not the blocks. The values go too, because they were read from these
// members.
void CZIBVOKLookupSubBlocks::RemoveAllMembers() {
  m_members.clear();
  m_values.Clear();
}

// Takes the given blocks away from their parents. The first pass only checks, so a null or
// parentless block makes the call fail before anything has been removed.
BOOL CZIBVOKLookupSubBlocks::RemoveFromOwners(const std::vector<CVOKInfoBlock*>& blocks) {
  for (CVOKInfoBlock* block : blocks) {
    if (block == nullptr || block->GetParent() == nullptr) return ErrorFail();
  }
  for (CVOKInfoBlock* block : blocks) {
    // Forgets the member before its parent lets go of it, so the list never points at a block that
    // has just been removed.
    std::erase(m_members, block);
    if (!block->GetParent()->RemoveSubBlock(block)) return ErrorFail();
  }
  return TRUE;
}

// Resolves the step from each member and makes the results the new members. One member without a
// result abandons the step with null and leaves the old members in place, since the swap comes
// after the loop.
CZIBVOKLookupSubBlocks* CZIBVOKLookupSubBlocks::ApplyStep(CVOKLookup& lookup, BOOL noAncestor, CVOKLookupItem* step) {
  std::vector<CVOKInfoBlock*> gathered;
  // Two members may lead to the same block; it is gathered once, at its first position.
  std::unordered_set<const void*> seen;
  const CRuntimeClass* found = nullptr;
  // Walks a copy, so a change to m_members during ResolveStep cannot invalidate the loop.
  const std::vector<CVOKInfoBlock*> members = m_members;
  for (size_t i = 0; i < members.size(); ++i) {
    CVOKObject* result = lookup.ResolveStep(noAncestor, members[i], step);
    if (result == nullptr) return nullptr;
    if (result->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
      auto* inner = static_cast<CZIBVOKLookupSubBlocks*>(result);
      for (CVOKInfoBlock* block : inner->GetMembers()) {
        if (seen.insert(block).second) gathered.push_back(block);
      }
      found = inner->GetMemberClass();
    } else if (IsInfoBlock(result)) {
      auto* block = static_cast<CVOKInfoBlock*>(result);
      if (seen.insert(block).second) gathered.push_back(block);
      if (i == 0) found = block->GetRuntimeClass();
    }
  }
  m_members.swap(gathered);
  m_values.Clear();
  // Without a class from the results the previous one stays. CollectValues skips members that are
  // not of this class.
  if (found != nullptr) m_memberClass = found;
  return this;
}

// Returns the collection's own list, which the next call refills, so a caller must not keep the
// pointer across calls. Members whose evaluation fails or gives no value are left out rather than
// failing the list; it can therefore be shorter than the member list.
CVOKLookupDataItems* CZIBVOKLookupSubBlocks::CollectValues(CVOKLookup& lookup, BOOL noAncestor, CVOKLookupItem* step) {
  m_values.Clear();
  if (m_memberClass == nullptr) return &m_values;
  for (CVOKInfoBlock* member : m_members) {
    if (member == nullptr || !member->IsKindOf(m_memberClass)) continue;
    CVOKPtrAutoDeleteObject holder;
    if (lookup.DataItemEvaluate(noAncestor, member, step, holder) && holder.GetPtr() != nullptr) {
      m_values.Append(static_cast<const CVOKObject*>(holder.GetPtr()), member);
    }
  }
  return &m_values;
}

// --- Heads that make collections ----------------------------------------------------------

CZIBVOKLookupSubBlocks* CVOKLookup::CollectSubBlocks(CVOKInfoBlock* current, CVOKLookupItem* step) {
  if (step == nullptr || current == nullptr || step->GetTarget() == nullptr) return nullptr;
  CZIBVOKLookupSubBlocks* collection = TakeCollection();
  if (const auto* list = DYNAMIC_DOWNCAST(CVOKArrayLookup, step->GetTarget())) {
    for (INT i = 0; i < list->GetCount(); ++i) {
      // Resolves a copy, so the list entry held by the step keeps its state. Entries that find
      // nothing, or find a collection, add no member.
      CVOKLookup copy(*list->GetAt(i));
      if (copy.GetStepCount() == 0) continue;
      CVOKObject* found = copy.Resolve(current, FALSE);
      if (IsInfoBlock(found) && !found->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
        collection->AddMember(static_cast<CVOKInfoBlock*>(found));
      }
    }
    return collection;
  }
  CVOKMapStringToString options;
  // FilterSubBlocks removes each option it consumes. Working on a copy keeps the step's own
  // options whole for the next resolution.
  options.CopyFromStringMap(step->GetOptions());
  return FilterSubBlocks(current, collection, options);
}

// Answers only when the filters leave exactly one block; none and several both give null.
CVOKInfoBlock* CVOKLookup::FindSingleSubBlock(CVOKInfoBlock* current, CVOKLookupItem* step) {
  CZIBVOKLookupSubBlocks* collection = CollectSubBlocks(current, step);
  return collection != nullptr && collection->GetMemberCount() == 1 ? collection->GetMember(0) : nullptr;
}

CVOKInfoBlock* CVOKLookup::CreateDynamicSubBlock(CVOKInfoBlock* current, CVOKLookupItem* step) {
  if (current == nullptr || step == nullptr) return nullptr;
  const CRuntimeClass* declared = current->GetSubBlockClass();
  if (declared == nullptr) return nullptr;
  CZIBVOKLookupSubBlocks* collection = TakeCollection();
  // The new block is created on the collection, not on the current block, whose own sub-blocks
  // stay as they were.
  return collection->CreateSubBlock(declared, 0, CString(), -1);
}

// Narrows by class first and leaves the other options to ApplySubBlockFilters. An unknown class
// name gives null, not an empty collection.
CZIBVOKLookupSubBlocks* CVOKLookup::FilterSubBlocks(CVOKInfoBlock* current, CZIBVOKLookupSubBlocks* collection,
                                                    CVOKMapStringToString& options) {
  if (current == nullptr || collection == nullptr) return nullptr;
  const CRuntimeClass* runtimeClass = RUNTIME_CLASS(CVOKInfoBlock);
  CVOKString classText;
  if (options.Lookup(CString(u"Class"), classText)) {
    options.RemoveKey(CString(u"Class"));
    runtimeClass = ClassRegistryFindClass(classText.GetCString());
    if (runtimeClass == nullptr) return nullptr;
  }
  collection->SetMemberClass(runtimeClass);
  const BOOL levels = VOKOptionIsSet(options, u"MultipleLevels");
  options.RemoveKey(CString(u"MultipleLevels"));
  std::vector<CVOKInfoBlock*> candidates;
  if (levels) {
    // The start block counts as already seen, so it is not gathered among its own descendants.
    std::unordered_set<const void*> seen{current};
    VOKCollectDescendants(current, candidates, seen);
  } else {
    for (INT i = 0; i < current->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = current->GetSubBlockAt(i);
      if (child != nullptr && child != current && !current->IsWalkExcluded(child)) candidates.push_back(child);
    }
  }
  // IsKindOf also keeps blocks of derived classes.
  std::erase_if(candidates, [runtimeClass](CVOKInfoBlock* block) { return !block->IsKindOf(runtimeClass); });
  return ApplySubBlockFilters(current, collection, candidates, options) ? collection : nullptr;
}

// Adds the candidates that pass all the given filters; an option that is not set filters nothing.
// The comparison value and the key are worked out once, before the loop, and a failure there ends
// the call before any member is added.
BOOL CVOKLookup::ApplySubBlockFilters(CVOKInfoBlock* current, CZIBVOKLookupSubBlocks* collection,
                                      const std::vector<CVOKInfoBlock*>& candidates, CVOKMapStringToString& options) {
  (void)current;
  const BOOL userConfigured = VOKOptionIsSet(options, u"UserConfigured");
  const BOOL enabled = VOKOptionIsSet(options, u"Enabled");
  options.RemoveKey(CString(u"UserConfigured"));
  options.RemoveKey(CString(u"Enabled"));

  CString itemName;
  CVOKPtrAutoDeleteObject comparison;
  CVOKString dataItem;
  if (options.Lookup(CString(u"DataItem"), dataItem)) {
    options.RemoveKey(CString(u"DataItem"));
    const std::u16string_view text = dataItem.GetCString().view();
    // The option reads as item name, caret, path: "Size^Owner" compares each block's Size with
    // what the path Owner leads to. Without a caret the whole text is the name and the path is
    // empty.
    const size_t caret = text.find(u'^');
    itemName = CString(text.substr(0, caret));
    const CString path = caret == std::u16string_view::npos ? CString() : CString(text.substr(caret + 1));
    CVOKLookup inner;
    inner.CopyFrom(*this);
    // Emptied after copying, so the path is parsed on its own and not on top of this lookup's
    // steps and text.
    inner.Clear();
    inner.m_sourceText.Clear();
    if (!inner.ParseText(path)) return VOKFailNamingText(*this, 16000115, dataItem.GetCString());
    if (m_lookupBase == nullptr) return ErrorFail();
    // The path starts at m_lookupBase, not at the block whose sub-blocks are being filtered.
    CVOKObject* found = inner.Resolve(m_lookupBase, FALSE);
    if (found == nullptr) {
      if (!inner.EvaluateValue(m_lookupBase, comparison, FALSE) || comparison.GetPtr() == nullptr) {
        CopyErrorsFrom(&inner);
        return ErrorFail();
      }
    }
  }
  CVOKPtrAutoDeleteObject keyValue;
  CVOKInfoBlock* keyBlock = nullptr;
  CVOKString uniqueKey;
  if (options.Lookup(CString(u"UniqueKey"), uniqueKey)) {
    options.RemoveKey(CString(u"UniqueKey"));
    CVOKLookup inner;
    inner.CopyFrom(*this);
    inner.Clear();
    inner.m_sourceText.Clear();
    if (!inner.ParseText(uniqueKey.GetCString())) return VOKFailNamingText(*this, 16000115, uniqueKey.GetCString());
    if (m_lookupBase == nullptr) return FALSE;
    CVOKObject* found = inner.Resolve(m_lookupBase, FALSE);
    // A single block found here is compared through HasSameUniqueKey. Otherwise the path is
    // evaluated as a value, which is matched against each block's key directly.
    if (IsInfoBlock(found) && !found->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
      keyBlock = static_cast<CVOKInfoBlock*>(found);
    } else if (!inner.EvaluateValue(m_lookupBase, keyValue, FALSE) || keyValue.GetPtr() == nullptr) {
      CopyErrorsFrom(&inner);
      return ErrorFail();
    }
  }
  const auto* comparisonValue = static_cast<const CVOKObject*>(comparison.GetPtr());
  const auto* key = static_cast<const CVOKObject*>(keyValue.GetPtr());
  const auto* keyArray = DYNAMIC_DOWNCAST(CVOKArray, key);
  // Runs backwards, so candidates A, B, C become members C, B, A. Anything that depends on
  // position, such as an Index aggregate over the collected values, sees this reversed order.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    CVOKInfoBlock* block = *it;
    if (userConfigured) {
      const auto* flag = DYNAMIC_DOWNCAST(mBOOL, block->GetDataItem(u"UserConfigured"));
      if (flag == nullptr || !flag->GetValue()) continue;
    }
    if (enabled && !block->ConditionsCheckBeforeRun()) continue;
    if (comparisonValue != nullptr && !VOKIsDataItemValueEqual(*block, itemName, comparisonValue)) continue;
    // An array key means "any of these": with 3 and 7, a block whose key is 7 passes on the second
    // element. An empty array, or a block without a key, lets nothing through. This test must
    // precede the plain one, since an array key is non-null as well.
    if (keyArray != nullptr) {
      const CVOKObject* own = block->GetUniqueKey();
      bool inArray = false;
      for (INT i = 0; own != nullptr && i < keyArray->GetCount() && !inArray; ++i) {
        const CVOKObject* element = keyArray->GetElementValue(i);
        if (const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, element)) element = item->GetValue();
        inArray = block->IsUniqueKeyEqual(element) != FALSE;
      }
      if (!inArray) continue;
    } else if (key != nullptr && !block->IsUniqueKeyEqual(key)) {
      continue;
    }
    if (keyBlock != nullptr && !block->HasSameUniqueKey(keyBlock)) continue;
    collection->AddMember(block);
  }
  return TRUE;
}

// --- Output options ------------------------------------------------------------------------------

namespace {

// The flag tells a missing option from one given with empty text, which the returned string alone
// cannot.
CString OptionText(const CVOKMapStringToString& options, LPCWSTR name, bool& present) {
  CVOKString text;
  present = options.Lookup(CString(name), text) != FALSE;
  return text.GetCString();
}

}  // namespace

// Shapes the value in place, in a fixed order: aggregate, join or format first, then
// InvalidReplace, then BackslashAdd. Nothing happens when formats are switched off or no options
// are given.
BOOL CVOKLookup::ApplyOutputFormats(CVOKPtrAutoDeleteObject& holder, const CVOKMapStringToString& given) {
  if (!m_applyFormats || given.GetCount() == 0) return TRUE;
  auto* value = static_cast<CVOKObject*>(holder.GetPtr());
  if (value == nullptr) return ErrorFail();
  CVOKMapStringToString options;
  options.CopyFromStringMap(given);
  // Removed from the local copy only, so a value list is joined without a format.
  if (value->IsKindOf(RUNTIME_CLASS(CVOKLookupDataItems))) options.RemoveKey(CString(u"Format"));
  bool present = false;
  if (const auto* array = DYNAMIC_DOWNCAST(CVOKArray, value)) {
    const CString aggregate = OptionText(options, u"Array", present);
    if (present) {
      // An aggregate takes the place of joining: Separator, Quotes and Format are then not read.
      // InvalidReplace and BackslashAdd still apply to its result.
      if (!Aggregate(holder, aggregate)) return ErrorPropagate();
    } else {
      bool unused = false;
      const CVOKString separator(OptionText(options, u"Separator", unused));
      const CString format = OptionText(options, u"Format", unused);
      const CVOKString quotes(OptionText(options, u"Quotes", unused));
      CVOKArrayString texts;
      CVOKString joined;
      // An empty array skips this call and the join, and yields an empty text instead of a
      // failure.
      if (array->GetCount() > 0 && !array->GetDisplayTextArray(&texts, format)) return ErrorFail();
      if (texts.GetCount() > 0) texts.Join(joined, separator, quotes);
      holder.SetFrom(&joined);
    }
  } else {
    const CString format = OptionText(options, u"Format", present);
    if (present) {
      CVOKString text;
      if (!value->FormatText(text, format)) return FALSE;
      holder.SetFrom(&text);
    }
  }
  // Read again because SetFrom may have replaced the held object; the earlier value and array
  // pointers must not be used from here on.
  value = static_cast<CVOKObject*>(holder.GetPtr());
  if (value == nullptr) return FALSE;
  bool replace = false;
  bool backslash = false;
  const CString replacement = OptionText(options, u"InvalidReplace", replace);
  OptionText(options, u"BackslashAdd", backslash);
  // The two remaining options work on text only, so a number, for example, is first turned into
  // its display text.
  if ((replace || backslash) && !value->IsKindOf(RUNTIME_CLASS(CVOKString))) {
    CVOKString text;
    if (!value->GetDisplayText(text)) return FALSE;
    holder.SetFrom(&text);
    value = static_cast<CVOKObject*>(holder.GetPtr());
  }
  if (replace) {
    auto* text = DYNAMIC_DOWNCAST(CVOKString, value);
    if (text == nullptr) return FALSE;
    std::u16string result;
    for (char16_t c : text->GetCString().view()) {
      if (std::u16string_view(u"/\\:*?\"><|").find(c) != std::u16string_view::npos) {
        // Each forbidden character becomes the whole replacement: with "_", "a/b:" turns into
        // "a_b_". An empty replacement simply drops the characters.
        result += replacement.view();
      } else {
        result += c;
      }
    }
    CString trimmed(result);
    // Trimmed after replacing, since a blank replacement can leave blanks at the ends: "a/b:"
    // becomes "a b " and then "a b".
    trimmed.Trim();
    *text = trimmed;
  }
  // Must follow the replacement, which treats a backslash as forbidden and would replace the one
  // added here.
  if (backslash) {
    auto* text = DYNAMIC_DOWNCAST(CVOKString, value);
    if (text == nullptr) return FALSE;
    text->AddTrailingBackslash();
  }
  return TRUE;
}

// Reduces the array in the holder to one value: Sum, Size, or Index followed by a position. The
// holder is overwritten only on success, so a failed call leaves the array in it.
BOOL CVOKLookup::Aggregate(CVOKPtrAutoDeleteObject& holder, const CString& text) {
  const auto* array = DYNAMIC_DOWNCAST(CVOKArray, static_cast<const CVOKObject*>(holder.GetPtr()));
  if (array == nullptr) return ErrorFail();
  if (IsSameName(text, u"Sum")) {
    CVOKPtrAutoDeleteObject sum;
    if (array->GetCount() == 0) {
      // With no element to take a type from, the sum of an empty array is a zero mDWORD.
      const mDWORD zero(0);
      sum.SetFrom(&zero);
    }
    for (INT i = 0; i < array->GetCount(); ++i) {
      const CVOKObject* element = array->GetElementValue(i);
      if (const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, element)) element = item->GetValue();
      if (element == nullptr) return FALSE;
      if (i == 0) {
        // The total starts as a new object of the first element's class, not as a copy of that
        // element, because the loop adds the first element too.
        std::unique_ptr<CObject> made(element->GetRuntimeClass()->CreateObject());
        auto* first = DYNAMIC_DOWNCAST(CVOKObject, made.get());
        if (first == nullptr) return FALSE;
        sum.SetFrom(first);
      }
      auto* total = static_cast<CVOKObject*>(sum.GetPtr());
      if (total == nullptr || !total->Add(element, total)) return FALSE;
    }
    if (sum.GetPtr() == nullptr) return FALSE;
    holder.SetFrom(static_cast<const CVOKObject*>(sum.GetPtr()));
    return TRUE;
  }
  if (IsSameName(text, u"Size")) {
    const mDWORD size(static_cast<DWORD>(array->GetCount()));
    holder.SetFrom(&size);
    return TRUE;
  }
  if (text.GetLength() >= 5 && platform::EqualsNoCaseAscii(text.view().substr(0, 5), u"Index")) {
    const CString rest = text.Mid(5);
    if (rest.IsEmpty()) return FALSE;
    const DWORD index = StringToNumber(rest.GetString(), 10);
    // Positions count from zero: with three elements, Index2 picks the last and Index3 fails.
    if (index >= static_cast<DWORD>(array->GetCount())) return FALSE;
    const CVOKObject* element = array->GetElementValue(static_cast<INT>(index));
    if (const auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, element)) element = item->GetValue();
    if (element == nullptr) return FALSE;
    CVOKPtrAutoDeleteObject picked;
    // The element belongs to the array the holder still holds. Taking it into a second holder
    // first keeps the value alive while the array is replaced.
    picked.SetFrom(element);
    holder.SetFrom(static_cast<const CVOKObject*>(picked.GetPtr()));
    return TRUE;
  }
  // An unrecognised aggregate is reported with its option name in front, for example "Array=Max".
  CString named(u"Array=");
  named += text;
  return VOKFailNamingText(*this, 16000148, named);
}
