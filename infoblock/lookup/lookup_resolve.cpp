// Resolving a lookup: walking its steps over the info-block tree from the
// start block (names, classes, parents, fixed blocks, lists of lookups and
// the collections of several blocks), one step after the other in the order
// the text gives them, each step's options applied to what it found. A step
// that finds nothing fails the resolution with the step's error on the
// lookup. The collections a resolution makes belong to the lookup and live
// until its next outermost resolution (lookup_value.h). The depth of nested
// resolutions is counted per thread (kMaxLookupDepth), so a lookup leading
// back to itself ends with an error. The persisted text form is the
// lookup's own (lookup_value.cpp).
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_reuse.h"
#include "core/lock.h"
#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "core/containers/object_lock.h"
#include "core/seams.h"
#include "infoblock/rules/action.h"
#include "infoblock/associated/associated.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/block/shared_lists.h"
#include "infoblock/rules/action_thread.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/ascii.h"

constinit std::array<CVOKLock, 64> g_lookupRecordMemoryLocks =
    VOKMakeLocks<64>(kVOKLockLeaf, "g_lookupRecordMemoryLocks");

namespace {

bool IsCollection(const CVOKObject* object) {
  return object != nullptr && object->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks));
}

// What a step branches on about an object, from one walk of its class
// records (IsInfoBlock and IsCollection each walk them).
struct ObjectKind {
  bool block = false;
  bool collection = false;
};
ObjectKind KindOf(const CVOKObject* object) {
  ObjectKind kind;
  if (object == nullptr) return kind;
  const CRuntimeClass* infoBlock = UpperLayerClasses().infoBlock;
  const CRuntimeClass* collection = RUNTIME_CLASS(CZIBVOKLookupSubBlocks);
  for (const CRuntimeClass* record = object->GetRuntimeClass(); record != nullptr; record = record->m_pBaseClass) {
    if (record == collection) kind.collection = true;
    if (record == infoBlock) kind.block = true;
  }
  return kind;
}

bool NameIs(const CString& name, LPCWSTR head) { return IsSameName(name, head) != FALSE; }

bool NameStartsWith(const CString& name, std::u16string_view head) { return VOKStartsWithNoCase(name.view(), head); }

// What own.CompareNoCase(given) == 0 answers (the given name counts up to its
// first zero character), without walking texts of another length.
bool SameNameNoCase(std::u16string_view own, std::u16string_view given) {
  const size_t zero = given.find(u'\0');
  if (zero != std::u16string_view::npos) given = given.substr(0, zero);
  return platform::EqualsNoCaseAscii(own, given);
}

// A process-wide memory of the records that blocks' sub-block tables give
// for their sub-blocks (names are remembered by the blocks themselves,
// CVOKInfoBlock::FindDirectSubBlockNamed). An entry holds the parent's shape
// stamp, which changes whenever a name or a sub-block record of the block's
// tree changes (and which a block made at the address of a freed one never
// shares), so an entry whose stamp still matches answers exactly what reading
// the records again would. Each slot is guarded by one of the
// g_lookupRecordMemoryLocks.
constexpr size_t kRecordMemoryBits = 15;
constexpr size_t kRecordMemorySlots = size_t{1} << kRecordMemoryBits;
// Blocks with fewer sub-blocks are simply read.
constexpr INT kRecordMemoryMinimum = 4;

size_t RecordMemorySlot(const void* block) {
  return static_cast<size_t>(((reinterpret_cast<std::uintptr_t>(block) >> 4) * 0x9E3779B97F4A7C15ull) >>
                             (64 - kRecordMemoryBits));
}

CVOKLock& RecordMemoryLock(size_t slot) { return g_lookupRecordMemoryLocks[slot % g_lookupRecordMemoryLocks.size()]; }

// A block's record in its parent.
struct SubBlockRecordEntry {
  const CVOKInfoBlock* block = nullptr;
  const CVOKInfoBlock* parent = nullptr;
  std::uint64_t stamp = 0;
  CZZVOKInfoBlockSubBlockInfo* record = nullptr;
};
std::array<SubBlockRecordEntry, kRecordMemorySlots> g_subBlockRecords;

// The parent's record of the block (FindSubBlockInfo).
CZZVOKInfoBlockSubBlockInfo* SubBlockRecord(const CVOKInfoBlock* parent, const CVOKInfoBlock* block) {
  if (parent->GetSubBlockCountDirect() < kRecordMemoryMinimum) return parent->FindSubBlockInfo(block);
  const size_t slot = RecordMemorySlot(block);
  const std::uint64_t stamp = parent->GetShapeStamp();
  {
    const CVOKLockGuard guard(RecordMemoryLock(slot));
    const SubBlockRecordEntry& entry = g_subBlockRecords[slot];
    if (entry.block == block && entry.parent == parent && entry.stamp == stamp) return entry.record;
  }
  CZZVOKInfoBlockSubBlockInfo* record = parent->FindSubBlockInfo(block);
  const CVOKLockGuard guard(RecordMemoryLock(slot));
  g_subBlockRecords[slot] = {block, parent, stamp, record};
  return record;
}

// A sub-block that walks may enter.
bool Walkable(const CVOKInfoBlock* owner, const CVOKInfoBlock* child) {
  return child != nullptr && !owner->IsWalkExcluded(child) && child->GetWalkStop() == 0;
}

}  // namespace

void VOKCollectDescendants(CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& out,
                           std::unordered_set<const void*>& seen) {
  // The walk may enter a tree that another thread changes as it runs.
  const CVOKSharedListsRead reading;
  std::vector<CVOKInfoBlock*> level{block};
  std::unordered_set<const void*> walked{block};
  while (!level.empty()) {
    std::vector<CVOKInfoBlock*> next;
    for (CVOKInfoBlock* owner : level) {
      for (INT i = 0; i < owner->GetSubBlockCountDirect(); ++i) {
        CVOKInfoBlock* child = owner->GetSubBlockAt(i);
        if (!Walkable(owner, child) || !walked.insert(child).second) continue;
        if (seen.insert(child).second) out.push_back(child);
        next.push_back(child);
      }
    }
    level.swap(next);
  }
}

// The candidate sets of the name and class search, in the order met; and
// what a resolution leaves in a lookup, let go (VOKForgetLookupResolution).
class CVOKLookupResolution {
 public:
  static void AddUnique(std::vector<CVOKInfoBlock*>& blocks, std::unordered_set<const void*>& seen,
                        CVOKInfoBlock* block) {
    if (block != nullptr && seen.insert(block).second) blocks.push_back(block);
  }
  // The block and its direct sub-blocks; none for a list of associated objects.
  static void Candidates(CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& out,
                         std::unordered_set<const void*>& seen) {
    if (block->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) return;
    AddUnique(out, seen, block);
    for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
      CVOKInfoBlock* child = block->GetSubBlockAt(i);
      if (Walkable(block, child)) AddUnique(out, seen, child);
    }
  }
  static void Descendants(CVOKInfoBlock* block, std::vector<CVOKInfoBlock*>& out,
                          std::unordered_set<const void*>& seen) {
    VOKCollectDescendants(block, out, seen);
  }
  static void Forget(CVOKLookup& lookup) {
    if (lookup.m_resolving != 0) return;
    lookup.m_ownedCollections.clear();
    lookup.m_computed.Clear();
    lookup.m_collection = nullptr;
    lookup.m_lookupBase = nullptr;
    lookup.ClearErrors();
  }
  static void Reduce(std::vector<CVOKInfoBlock*>& blocks, const CVOKLookupItem* step, BOOL exact) {
    std::vector<CVOKInfoBlock*> kept;
    for (CVOKInfoBlock* block : blocks) {
      if (step->Matches(block, exact)) kept.push_back(block);
    }
    blocks.swap(kept);
  }
};

void VOKForgetLookupResolution(CVOKLookup& lookup) { CVOKLookupResolution::Forget(lookup); }

CVOKObject* CVOKLookup::Resolve(CVOKObject* start, BOOL noAncestor) {
  return ResolveSteps(start, noAncestor, m_steps.GetCount());
}

CVOKObject* CVOKLookup::ResolveSteps(CVOKObject* start, BOOL noAncestor, INT stepCount) {
  VOKAssertNoTableLocksHeld("a lookup");
  const CVOKLookupDepth depth;
  if (!depth.Entered()) {
    ErrorFail();
    return nullptr;
  }
  if (m_resolving == 0) m_ownedCollections.clear();
  ++m_resolving;
  CVOKObject* previousBase = m_lookupBase;
  m_lookupBase = start;
  CVOKObject* current = start;
  for (INT i = 0; i < stepCount; ++i) {
    current = ResolveStep(i == 0 ? noAncestor : TRUE, current, m_steps.GetAt(i));
    if (current == nullptr) break;
  }
  m_lookupBase = previousBase;
  --m_resolving;
  return current;
}

CVOKObject* CVOKLookup::ResolveStep(BOOL noAncestor, CVOKObject* current, CVOKLookupItem* step) {
  const ObjectKind currentKind = KindOf(current);
  if (currentKind.collection) {
    return static_cast<CZIBVOKLookupSubBlocks*>(current)->ApplyStep(*this, noAncestor, step);
  }
  if (step == nullptr || step->GetTarget() == nullptr) return nullptr;
  CVOKInfoBlock* currentBlock = currentKind.block ? static_cast<CVOKInfoBlock*>(current) : nullptr;
  CVOKObject* found = LookupPathResolve(noAncestor, currentBlock, step);
  if (found == nullptr) return nullptr;
  ObjectKind foundKind = KindOf(found);
  // A sub-block of the current block's tree is used only after the current
  // block has read its configuration, which fills it; the step then runs
  // again on what the read left.
  // Whether the found object lies below is asked only of a block that still
  // has its configuration to read.
  const auto below = [&] {
    return foundKind.collection || (foundKind.block && found != currentBlock &&
                                    static_cast<CVOKInfoBlock*>(found)->IsDescendantOf(currentBlock));
  };
  if (currentBlock != nullptr && currentBlock->NeedsConfigReadFor() && below()) {
    if (!VOKConfigReadIfNeeded(*currentBlock, CString(), TRUE)) {
      CopyErrorsFrom(currentBlock);
      return nullptr;
    }
    found = LookupPathResolve(noAncestor, currentBlock, step);
    if (found == nullptr) return nullptr;
    foundKind = KindOf(found);
  }
  if (foundKind.collection) {
    auto* collection = static_cast<CZIBVOKLookupSubBlocks*>(found);
    for (INT i = collection->GetMemberCount() - 1; i >= 0; --i) {
      CVOKInfoBlock* member = collection->GetMember(i);
      if (!RunReadAction(member)) {
        std::vector<CVOKInfoBlock*> members = collection->GetMembers();
        members.erase(members.begin() + i);
        collection->RemoveAllMembers();
        for (CVOKInfoBlock* kept : members) collection->AddMember(kept);
      }
    }
    return collection;
  }
  CVOKInfoBlock* block = foundKind.block ? static_cast<CVOKInfoBlock*>(found) : nullptr;
  // "Enabled": the block's gate (its own conditions, then "Enabled").
  if (block != nullptr && step->GetOptions().GetCount() > 0 && VOKOptionIsSet(step->GetOptions(), u"Enabled") &&
      !block->ConditionsCheckBeforeRun()) {
    return nullptr;
  }
  if (block != nullptr && !RunReadAction(block)) return nullptr;
  return found;
}

CVOKObject* CVOKLookup::LookupPathResolve(BOOL noAncestor, CVOKInfoBlock* current, CVOKLookupItem* step) {
  if (step == nullptr || step->GetTarget() == nullptr) return nullptr;
  CVOKObject* target = step->GetTarget();
  const CVOKString* nameText = step->GetName();
  if (nameText != nullptr) {
    // The block itself when it bears the name (the step's match by name).
    if (current != nullptr) {
      const CString& own = current->GetName().GetCString();
      if (own.Compare(nameText->GetCString()) == 0 || SameNameNoCase(own.view(), nameText->GetCString().view())) {
        return current;
      }
    }
  } else {
    if (current != nullptr && step->Matches(current, FALSE)) return current;
    if (const auto* fixed = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, target)) return fixed->GetTyped();
  }
  bool search = false;
  if (nameText != nullptr) {
    const CString& name = nameText->GetCString();
    if (current != nullptr) {
      CVOKObject* named = nullptr;
      if (current->GetNamedObject(name, named) && named != nullptr) return named;
      if (CVOKInfoBlock* child = current->FindDirectSubBlockNamed(name.view())) return child;
    }
    const std::uint32_t words = step->GetNameWords();
    if ((words & kWordApplication) != 0) {
      return LookupEnvironment().application != nullptr ? LookupEnvironment().application() : nullptr;
    }
    if ((words & kWordCurrentThreadInfo) != 0) return GetCurrentThreadInfo();
    if ((words & kWordMMCConsoleRoot) != 0) {
      ErrorFail();
      return nullptr;
    }
    if ((words & kWordSubBlockDynamicPrefix) != 0) return CreateDynamicSubBlock(current, step);
    // "SubBlocksTotal" is the count of the data-item expressions, not a head.
    if ((words & kWordSubBlocksPrefix) != 0 && (words & kWordSubBlocksTotal) == 0) {
      return CollectSubBlocks(current, step);
    }
    if ((words & kWordSubBlockPrefix) != 0) return FindSingleSubBlock(current, step);
    if ((words & kWordParentPrefix) != 0) return FindParent(current, step);
    if ((words & kWordLookupBase) != 0) return m_lookupBase;
    if ((words & kWordNull) != 0) return nullptr;
    search = true;
  } else if (target->IsKindOf(RUNTIME_CLASS(CVOKArrayLookup))) {
    return CollectSubBlocks(current, step);
  } else if (const CRuntimeClass* runtimeClass = step->GetClass()) {
    CVOKInfoBlock* application =
        LookupEnvironment().application != nullptr ? LookupEnvironment().application() : nullptr;
    if (application != nullptr && runtimeClass->IsDerivedFrom(application->GetRuntimeClass())) return application;
    if (runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKErrors))) {
      return current != nullptr ? current->GetErrorsBlock() : nullptr;
    }
    if (current == nullptr) return nullptr;
    if (CVOKInfoBlock* only = current->FindSubBlockOfClass(runtimeClass, TRUE, FALSE)) return only;
    if (!m_exactClass) {
      if (CVOKInfoBlock* only = current->FindSubBlockOfClass(runtimeClass, TRUE, TRUE)) return only;
    }
    search = true;
  }
  if (!search || current == nullptr) return nullptr;
  const std::uint64_t shapeBefore = current->GetShapeStamp();
  if (CVOKObject* answered = current->GetLookupObject(step, this)) return answered;

  // The search among the blocks around the current one.
  std::vector<CVOKInfoBlock*> candidates;
  std::unordered_set<const void*> seen;
  const CVOKString* stepName = step->GetName();
  // A name step has already compared the block and its direct sub-blocks
  // with the name, and none bears it (unless the block's tree changed since,
  // or the name holds a zero character, which the comparisons treat apart).
  const bool aroundRead = stepName != nullptr && current->GetShapeStamp() == shapeBefore &&
                          stepName->GetCString().view().find(u'\0') == std::u16string_view::npos;
  // The walks below list sub-blocks that other threads may change as they
  // run; each holds the lists still until its candidates are reduced.
  if (!aroundRead) {
    const CVOKSharedListsRead reading;
    CVOKLookupResolution::Candidates(current, candidates, seen);
    if (!m_exactClass) {
      std::vector<CVOKInfoBlock*> exact = candidates;
      CVOKLookupResolution::Reduce(exact, step, TRUE);
      if (exact.size() == 1) return exact.front();
    }
    CVOKLookupResolution::Reduce(candidates, step, m_exactClass);
  }
  // A name that no block below (or around) bears is not searched for: the
  // walks below would find nothing.
  if (candidates.empty()) {
    if (stepName == nullptr || current->MayHoldNamedBelow(stepName->GetCString(), FALSE)) {
      const CVOKSharedListsRead reading;
      CVOKLookupResolution::Descendants(current, candidates, seen);
      CVOKLookupResolution::Reduce(candidates, step, m_exactClass);
    }
    if (candidates.empty() && !noAncestor) {
      if (CVOKInfoBlock* ancestor = FindInAncestors(current, step)) return ancestor;
      if (stepName == nullptr || current->MayHoldNamedBelow(stepName->GetCString(), TRUE)) {
        const CVOKSharedListsRead reading;
        for (CVOKInfoBlock* up = current->GetParent(); up != nullptr; up = up->GetParent()) {
          CVOKLookupResolution::Descendants(up, candidates, seen);
        }
        CVOKLookupResolution::Reduce(candidates, step, m_exactClass);
      }
    }
  }
  if (candidates.empty()) {
    // The step as a data item of the current block.
    CVOKObject* value = nullptr;
    if (const CVOKString* name = step->GetName()) {
      if (!NameStartsWith(name->GetCString(), u"Resource=")) value = current->GetDataItem(name->GetCString());
    } else if (auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, target)) {
      value = item->GetValue();
    }
    if (const auto* pointer = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, value)) return pointer->GetTyped();
    if (const auto* lookup = DYNAMIC_DOWNCAST(CVOKLookup, value)) {
      CVOKLookup* follow = new CVOKLookup(*lookup);
      std::unique_ptr<CVOKLookup> keep(follow);
      CVOKObject* result = follow->Resolve(m_lookupBase, FALSE);
      if (result == nullptr) CopyErrorsFrom(follow);
      if (IsCollection(result)) {
        // Keep the follower's collections alive with this lookup's.
        m_ownedCollections.insert(m_ownedCollections.end(), std::make_move_iterator(follow->m_ownedCollections.begin()),
                                  std::make_move_iterator(follow->m_ownedCollections.end()));
        follow->m_ownedCollections.clear();
      }
      return result;
    }
    return nullptr;
  }
  return candidates.size() == 1 ? candidates.front() : nullptr;
}

CVOKInfoBlock* CVOKLookup::FindInAncestors(CVOKInfoBlock* current, CVOKLookupItem* step) {
  for (CVOKInfoBlock* block = current; block != nullptr; block = block->GetParent()) {
    if (step->Matches(block, m_exactClass)) return block;
  }
  return nullptr;
}

CVOKInfoBlock* CVOKLookup::FindParent(CVOKInfoBlock* current, CVOKLookupItem* step) {
  if (current == nullptr || step == nullptr) return nullptr;
  const CVOKString* name = step->GetName();
  if (step->GetOptions().GetCount() == 0) {
    if (name != nullptr && (step->GetNameWords() & kWordParent) != 0) return current->GetParent();
    for (CVOKInfoBlock* up = current->GetParent(); up != nullptr; up = up->GetParent()) {
      if (step->Matches(up, m_exactClass)) return up;
    }
    return nullptr;
  }
  CVOKMapStringToString options;
  options.CopyFromStringMap(step->GetOptions());
  CVOKString classText;
  if (!options.Lookup(CString(u"Class"), classText)) return nullptr;
  options.RemoveKey(CString(u"Class"));
  const CRuntimeClass* runtimeClass = ClassRegistryFindClass(classText.GetCString());
  if (runtimeClass == nullptr) return nullptr;
  for (CVOKInfoBlock* up = current->GetParent(); up != nullptr; up = up->GetParent()) {
    const bool match = m_exactClass ? up->GetRuntimeClass() == runtimeClass : up->IsKindOf(runtimeClass) != FALSE;
    if (match) return options.GetCount() == 0 ? up : nullptr;
  }
  if (name != nullptr && NameIs(name->GetCString(), u"ParentOrAppWide") && LookupEnvironment().appWideObject) {
    return LookupEnvironment().appWideObject(runtimeClass);
  }
  return nullptr;
}

BOOL CVOKLookup::RunReadAction(CVOKInfoBlock* block) {
  VOKAssertNoTableLocksHeld("a read action");
  if (block == nullptr) return TRUE;
  CVOKInfoBlock* parent = block->GetParent();
  // Only a record with a member class has a read action.
  if (parent == nullptr || !parent->HasMemberSubBlocks()) return TRUE;
  const CZZVOKInfoBlockSubBlockInfo* record = SubBlockRecord(parent, block);
  if (record == nullptr || record->GetMemberClass() == nullptr) return TRUE;
  const CRuntimeClass* actionClass = record->GetMemberClass();
  const auto* input = static_cast<const CVOKObject*>(record->GetMemberLookup().GetPtr());
  if (input != nullptr && !input->IsKindOf(RUNTIME_CLASS(CVOKLookup))) return ErrorFail();
  if (m_noReadActions) return TRUE;
  // The applied-class marks and the fill itself are state of the parent: one
  // thread at a time per parent; another thread that reads the same member
  // waits for the fill and then sees it whole.
  // (The action's input, when the member's lookup leads to another block,
  // is not locked: two parents' fills may share it, and it only carries the
  // applied-class marks, which have a lock of their own.) A wait refused
  // because it would never end fails the read.
  const CVOKObjectLock fill(parent);
  if (!fill.IsLocked()) {
    ErrorAddText(CString(u"The member is being filled by a thread that waits for this one."), VOK_CODETYPE_TEXT,
                 VOK_ERROR_GENERAL);
    return ErrorFail();
  }
  std::unique_ptr<CObject> made(actionClass->CreateObject());
  auto* action = DYNAMIC_DOWNCAST(CVOKAction, made.get());
  if (action == nullptr) return ErrorFail();
  if (parent->HasAppliedClass(actionClass) || (m_lookupBase != nullptr && m_lookupBase->IsKindOf(actionClass))) {
    return TRUE;
  }
  CVOKObject* actionInput = parent;
  CVOKLookup inputLookup;
  if (input != nullptr) {
    inputLookup.CopyFrom(*static_cast<const CVOKLookup*>(input));
    parent->AddAppliedClass(actionClass);
    actionInput = inputLookup.Resolve(parent, FALSE);
    parent->RemoveAppliedClass(actionClass);
    if (actionInput == nullptr) {
      parent->CopyErrorsFrom(&inputLookup);
      return ErrorFail();
    }
  }
  action->SetParentLink(parent);
  parent->AddAppliedClass(actionClass);
  const BOOL ran = action->Run(actionInput, FALSE);
  parent->RemoveAppliedClass(actionClass);
  action->SetParentLink(nullptr);
  if (!ran) {
    CopyErrorsFrom(action);
    return ErrorPropagate();
  }
  return TRUE;
}

CZIBVOKLookupSubBlocks* CVOKLookup::ResolveSubBlocks(CVOKObject* start, CZIBVOKLookupSubBlocks* collection,
                                                     BOOL noAncestor) {
  if (collection != nullptr) m_collection = collection;
  CVOKObject* result = Resolve(start, noAncestor);
  return IsCollection(result) ? static_cast<CZIBVOKLookupSubBlocks*>(result) : nullptr;
}

// --- Wrappers ------------------------------------------------------------------------------

CVOKObject* VOKFindByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, BOOL noAncestor, CVOKLookup* keeper) {
  CVOKLookup local(lookup);
  CVOKLookup& copy = keeper != nullptr ? *keeper : local;
  if (keeper != nullptr) keeper->CopyFrom(lookup);
  CVOKObject* found = copy.Resolve(block, noAncestor);
  if (found != nullptr && keeper == nullptr && IsCollection(found) && lookup.GetCollection() == nullptr)
    found = nullptr;
  if (found == nullptr && block != nullptr) block->ErrorFailFrom(&copy);
  return found;
}

CZIBVOKLookupSubBlocks* VOKFindSubBlocksByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup,
                                                 CZIBVOKLookupSubBlocks* collection, BOOL noAncestor) {
  CVOKLookup copy(lookup);
  if (collection == nullptr && lookup.GetCollection() == nullptr) return nullptr;
  return copy.ResolveSubBlocks(block, collection, noAncestor);
}

CVOKInfoBlock* VOKFindParentOfClass(CVOKInfoBlock* block, const CRuntimeClass* runtimeClass) {
  if (block == nullptr || runtimeClass == nullptr) return nullptr;
  CVOKLookup lookup(runtimeClass);
  CVOKLookupItem* step = lookup.GetStep(0);
  for (CVOKInfoBlock* up = block->GetParent(); up != nullptr; up = up->GetParent()) {
    if (step->Matches(up, FALSE)) return up;
  }
  return nullptr;
}
