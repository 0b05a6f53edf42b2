// Lookups: dotted paths that name blocks and values relative to a start block.
//
// This file holds the lookup as a value (its steps, options, copying,
// comparison and the reading of path texts, infoblock/lookup/lookup_value.cpp); its
// resolution members are defined beside it in this folder, whose
// lookup_resolution.h gives the wrappers through which blocks resolve a copy
// of a lookup.
//
// A lookup text such as "Parent!Class=Server.DisplayName" is cut into steps at
// every "." outside nested "<%" ... "%>" pairs; each step has a target (a
// name, a class, a fixed block, a list of lookups or a value already found)
// and named options written "!" + name + "=" + text. Resolving walks the
// steps over the info-block tree (lookup_resolve.cpp), evaluates the last step
// as a data-item expression when a value is asked for (lookup_evaluate.cpp),
// carries sets of blocks in collections (lookup_subblocks.cpp) and gives the
// text of a placeholder (GetText).
//
// Ownership: a lookup owns the collections its resolutions create. They live
// until the lookup is cleared, destroyed or starts its next outermost
// resolution, so a nested resolution never frees a collection that another
// resolution still walks. One lookup object is resolved by one thread at a
// time; the free wrappers (VOKFindByLookup and the others) resolve a copy.
//
// Nesting: resolutions, evaluations and placeholder expansions count their
// depth per thread; past kMaxLookupDepth the innermost one fails with
// 16000115, so a lookup that leads back to itself or a text that expands to
// itself ends with an error instead of exhausting the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_data.h"

class CVOKLookup;
class CZIBVOKLookupSubBlocks;

constexpr int kMaxLookupDepth = 48;

// The words of the language that a step's name is, or begins with (ASCII
// case ignored), as bits: what resolving and evaluating the step branch on.
enum VOKLookupNameWord : std::uint32_t {
  kWordApplication = 1u << 0,            // "Application"
  kWordCurrentThreadInfo = 1u << 1,      // "CurrentThreadInfo"
  kWordMMCConsoleRoot = 1u << 2,         // "MMCConsoleRoot"
  kWordSubBlockDynamicPrefix = 1u << 3,  // "SubBlockDynamic..."
  kWordSubBlocksPrefix = 1u << 4,        // "SubBlocks..."
  kWordSubBlocksTotal = 1u << 5,         // "SubBlocksTotal"
  kWordSubBlockPrefix = 1u << 6,         // "SubBlock..."
  kWordParentPrefix = 1u << 7,           // "Parent..."
  kWordParent = 1u << 8,                 // "Parent"
  kWordLookupBase = 1u << 9,             // "LookupBase"
  kWordNull = 1u << 10,                  // "NULL"
  kWordCurrentTime = 1u << 11,           // "CurrentTime"
  kWordResourcePrefix = 1u << 12,        // "Resource=..."
  kWordCalculationPrefix = 1u << 13,     // "Calculation..."
  kWordFloatPrefix = 1u << 14,           // "FLOAT..."
  kWordStringResourcePrefix = 1u << 15,  // "STRINGRESOURCE..."
};
// The word bits of a name.
std::uint32_t VOKLookupNameWords(std::u16string_view name);

// One step of a lookup.
class CVOKLookupItem : public CVOKObject {
  DECLARE_DYNCREATE(CVOKLookupItem)

 public:
  CVOKLookupItem() = default;
  ~CVOKLookupItem() override = default;
  CVOKLookupItem(const CVOKLookupItem&) = delete;
  CVOKLookupItem& operator=(const CVOKLookupItem&) = delete;

  BOOL Clear() override;
  // The target's display text followed by "!" + name + "=" + text per option;
  // only the default format.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  // From another step: target and options; from any other object: the
  // target becomes a copy of it.
  BOOL SetFrom(const CVOKObject* source) override;
  virtual BOOL IsEqualTo(const CVOKLookupItem& other) const;
  BOOL IsTargetEqualTo(const CVOKObject* object) const;
  BOOL IsNotEqualTo(const CVOKLookupItem& other) const { return IsEqualTo(other) ? FALSE : TRUE; }

  // The target object, or null.
  CVOKObject* GetTarget() const { return static_cast<CVOKObject*>(m_object.GetPtr()); }
  // The target's text when it is a name, else null.
  const CVOKString* GetName() const { return m_nameTarget; }
  const CRuntimeClass* GetClass() const;
  BOOL SetTarget(const CVOKObject* target);
  // The target becomes a name holding the text (what SetTarget with a
  // CVOKString does, without a copy of the text).
  void HoldName(CString&& name);
  CVOKMapStringToString& GetOptions() { return m_options; }
  const CVOKMapStringToString& GetOptions() const { return m_options; }
  // TRUE when the step names the block (see the matching rule in
  // lookup_resolve.cpp); classes by kind unless exact.
  BOOL Matches(const CVOKInfoBlock* block, BOOL exactClass) const;
  // VOKLookupNameWords of the step's name (0 without one), kept with the
  // text it was worked out for, so a changed name is read again.
  std::uint32_t GetNameWords() const;

 private:
  // Notes what kind of target the step holds now; every change of m_object
  // goes through it (the target's class never changes while it is held).
  void NoteTarget();

  // The name a path text gave the step (HoldName), held by m_object without
  // being owned: no allocation of its own.
  CVOKString m_ownName;
  CVOKPtrAutoDeleteObject m_object;
  // The target when it is a name, or a class holder; null otherwise.
  const CVOKString* m_nameTarget = nullptr;
  const CVOKPtrRuntimeClass* m_classTarget = nullptr;
  CVOKMapStringToString m_options;
  mutable std::u16string m_wordsOf;
  mutable std::uint32_t m_words = 0;
  mutable bool m_wordsKnown = false;
};

// The owning step array of a lookup.
class CVOKArrayLookupItems : public CVOKObject {
  DECLARE_DYNCREATE(CVOKArrayLookupItems)

 public:
  CVOKArrayLookupItems() = default;
  CVOKArrayLookupItems(const CVOKArrayLookupItems&) = delete;
  CVOKArrayLookupItems& operator=(const CVOKArrayLookupItems&) = delete;

  INT GetCount() const { return static_cast<INT>(m_items.size()); }
  CVOKLookupItem* GetAt(INT index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }
  CVOKLookupItem* Append();
  void Reserve(size_t count) { m_items.reserve(count); }
  void RemoveLast() {
    if (!m_items.empty()) m_items.pop_back();
  }
  BOOL Clear() override;
  BOOL IsEmpty() const override { return m_items.empty() ? TRUE : FALSE; }

 private:
  std::vector<std::unique_ptr<CVOKLookupItem>> m_items;
};

// A list of lookups with an error list of its own; as a step target it
// gathers the blocks its lookups find.
class CVOKArrayLookup : public CVOKErrors {
  DECLARE_DYNCREATE(CVOKArrayLookup)

 public:
  CVOKArrayLookup() = default;
  ~CVOKArrayLookup() override;
  CVOKArrayLookup(const CVOKArrayLookup&) = delete;
  CVOKArrayLookup& operator=(const CVOKArrayLookup&) = delete;

  INT GetCount() const { return static_cast<INT>(m_lookups.size()); }
  CVOKLookup* GetAt(INT index) const;
  // Appends a copy of the lookup.
  CVOKLookup* Add(const CVOKLookup& lookup);
  using CVOKObject::Add;
  BOOL Clear() override;
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Compare(const CVOKObject* other, int& outcome) const override;

 private:
  std::vector<std::unique_ptr<CVOKLookup>> m_lookups;
};

class CVOKLookup : public CVOKErrors {
  DECLARE_DYNCREATE(CVOKLookup)

 public:
  CVOKLookup();
  explicit CVOKLookup(const CString& text);
  explicit CVOKLookup(const CRuntimeClass* runtimeClass);
  explicit CVOKLookup(const CVOKPtrAutoDeleteObject& holder);
  CVOKLookup(const CVOKObject* first, const CVOKObject* second);
  ~CVOKLookup() override;
  CVOKLookup(const CVOKLookup& other);
  CVOKLookup& operator=(const CVOKLookup& other);

  // --- Value operations ------------------------------------------------------
  // Empties the second text and removes every step; flags and source stay.
  BOOL Clear() override;
  // Empty only without steps.
  BOOL IsEmpty() const override { return m_steps.IsEmpty(); }
  // The steps' display texts joined by " > "; only the default format.
  BOOL GetDisplayText(CVOKString& out, const CString& format) const override;
  using CVOKObject::GetDisplayText;
  // Only "<%" ... "%>": Clear, then ParseText (TRUE even when it fails).
  BOOL LoadFromText(const CVOKString& text) override;
  BOOL SaveToText(CVOKString& out) const override;
  // Another lookup: a copy. A string enclosed in "<%" ... "%>": its steps
  // are added. Any other string: FALSE, nothing changes.
  BOOL SetFrom(const CVOKObject* source) override;
  BOOL Compare(const CVOKObject* other, int& outcome) const override;

  // --- Building ----------------------------------------------------------------
  void CopyFrom(const CVOKLookup& other);
  void Assign(const CVOKLookup& other) { CopyFrom(other); }
  void SetObject(const CVOKObject* object);
  void SetClass(const CRuntimeClass* runtimeClass);
  void SetText(const CString& text);
  void AppendSteps(const CVOKLookup& other);
  BOOL IsEqualTo(const CVOKLookup& other) const;
  BOOL IsNotEqualTo(const CVOKLookup& other) const { return IsEqualTo(other) ? FALSE : TRUE; }
  void AddItem(const CVOKObject* object);
  void AddItemWithOptions(const CVOKObject* target, const CVOKMapStringToString& options);
  void AddItemFromHolder(const CVOKPtrAutoDeleteObject& holder);
  void AddClassItem(const CRuntimeClass* runtimeClass);
  void AddPathText(const CString& text) { AddText(text, TRUE); }
  // Adds the steps a text describes (an enclosing "<%" ... "%>" dropped);
  // with parsePath and a "." the text is a path, else one step.
  void AddText(const CString& text, BOOL parsePath);
  // Adds one step per part of a path text; FALSE when the text is malformed
  // (unbalanced "<%" and "%>", or "<%INFOBLOCK=" without "%>%>").
  BOOL ParseText(const CString& text);
  void SetFromObject(const CVOKObject* value);

  // --- State ---------------------------------------------------------------------
  const CVOKArrayLookupItems& GetSteps() const { return m_steps; }
  INT GetStepCount() const { return m_steps.GetCount(); }
  CVOKLookupItem* GetStep(INT index) const { return m_steps.GetAt(index); }
  const CVOKString& GetSourceText() const { return m_sourceText; }
  const CVOKString& GetSecondText() const { return m_text; }
  void SetSecondText(const CString& text) { m_text = text; }
  CVOKObject* GetLookupBase() const { return m_lookupBase; }
  BOOL GetExactClass() const { return m_exactClass; }
  void SetExactClass(BOOL exact) { m_exactClass = exact; }
  BOOL GetNoReadActions() const { return m_noReadActions; }
  void SetNoReadActions(BOOL none) { m_noReadActions = none; }
  BOOL GetApplyFormats() const { return m_applyFormats; }
  void SetApplyFormats(BOOL apply) { m_applyFormats = apply; }
  CZIBVOKLookupSubBlocks* GetCollection() const { return m_collection; }
  void SetCollection(CZIBVOKLookupSubBlocks* collection) { m_collection = collection; }
  const CVOKPtrAutoDeleteObject& GetComputedValue() const { return m_computed; }

  // --- Resolution (lookup_resolve.cpp) ----------------------------------------
  CVOKObject* Resolve(CVOKObject* start, BOOL noAncestor);
  CVOKObject* ResolveStep(BOOL noAncestor, CVOKObject* current, CVOKLookupItem* step);
  CVOKObject* LookupPathResolve(BOOL noAncestor, CVOKInfoBlock* current, CVOKLookupItem* step);
  CZIBVOKLookupSubBlocks* ResolveSubBlocks(CVOKObject* start, CZIBVOKLookupSubBlocks* collection, BOOL noAncestor);
  CVOKInfoBlock* FindParent(CVOKInfoBlock* current, CVOKLookupItem* step);
  CVOKInfoBlock* FindInAncestors(CVOKInfoBlock* current, CVOKLookupItem* step);
  BOOL RunReadAction(CVOKInfoBlock* block);

  // --- Values (lookup_evaluate.cpp) ----------------------------------------------
  CVOKObject* ResolveValue(CVOKObject* start, BOOL noAncestor);
  BOOL ResolveValueInto(CVOKObject* start, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor);
  CVOKObject* ResolveDataItem(CVOKObject* start, BOOL noAncestor);
  BOOL EvaluateValue(CVOKObject* start, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor);
  BOOL GetValueInto(CVOKInfoBlock* block, CVOKObject* target, BOOL noAncestor);
  BOOL DataItemEvaluate(BOOL noAncestor, CVOKInfoBlock* block, CVOKLookupItem* step, CVOKPtrAutoDeleteObject& holder);
  BOOL Calculate(const CString& text, BOOL noAncestor, CVOKObject* context, CVOKPtrAutoDeleteObject& holder);
  BOOL GetText(const CVOKObject* context, CVOKString& out);

  // --- Collections and output (lookup_subblocks.cpp) ----------------------------
  CZIBVOKLookupSubBlocks* CollectSubBlocks(CVOKInfoBlock* current, CVOKLookupItem* step);
  CVOKInfoBlock* FindSingleSubBlock(CVOKInfoBlock* current, CVOKLookupItem* step);
  CVOKInfoBlock* CreateDynamicSubBlock(CVOKInfoBlock* current, CVOKLookupItem* step);
  CZIBVOKLookupSubBlocks* FilterSubBlocks(CVOKInfoBlock* current, CZIBVOKLookupSubBlocks* collection,
                                          CVOKMapStringToString& options);
  BOOL ApplySubBlockFilters(CVOKInfoBlock* current, CZIBVOKLookupSubBlocks* collection,
                            const std::vector<CVOKInfoBlock*>& candidates, CVOKMapStringToString& options);
  BOOL ApplyOutputFormats(CVOKPtrAutoDeleteObject& holder, const CVOKMapStringToString& options);
  BOOL Aggregate(CVOKPtrAutoDeleteObject& holder, const CString& text);

  // A collection for one step: the caller's (emptied), else a new one that
  // this lookup owns.
  CZIBVOKLookupSubBlocks* TakeCollection();

 private:
  friend class CVOKLookupResolution;
  // The step of one part of a path text.
  void AddPart(std::u16string_view part);
  CVOKObject* ResolveSteps(CVOKObject* start, BOOL noAncestor, INT stepCount);

  CVOKObject* m_lookupBase = nullptr;
  CVOKArrayLookupItems m_steps;
  CVOKPtrAutoDeleteObject m_computed;
  CVOKString m_text;
  CVOKString m_sourceText;
  BOOL m_exactClass = FALSE;
  CZIBVOKLookupSubBlocks* m_collection = nullptr;
  BOOL m_noReadActions = FALSE;
  BOOL m_applyFormats = TRUE;
  // Collections made by this lookup's resolutions; see the header comment.
  std::vector<std::unique_ptr<CVOKInfoBlock>> m_ownedCollections;
  int m_resolving = 0;
};

// Counts the nesting of resolutions and expansions on the calling thread.
// Entered() is FALSE past kMaxLookupDepth.
class CVOKLookupDepth {
 public:
  CVOKLookupDepth();
  ~CVOKLookupDepth();
  CVOKLookupDepth(const CVOKLookupDepth&) = delete;
  CVOKLookupDepth& operator=(const CVOKLookupDepth&) = delete;
  BOOL Entered() const { return m_entered; }

 private:
  BOOL m_entered;
};

// Text helpers of the lookup language.
// The index of the "%>" that closes the "<%" at `open`, nesting counted; -1
// when none.
int VOKFindPlaceholderClose(std::u16string_view text, size_t open);
// Cuts the text at every separator outside "<%" ... "%>" pairs; FALSE when a
// "<%" has no matching "%>".
BOOL VOKSplitOutsidePlaceholders(std::u16string_view text, char16_t separator, std::vector<CString>& parts);
// Cuts a part into its name and its options ("!" + name + "=" + text; a piece
// without "=" is the option "Format"); a later option replaces an earlier one.
void VOKPlaceholderOptionsParse(const CString& part, CString& name, CVOKMapStringToString& options);
// TRUE when the text reads as true the way mBOOL reads text.
BOOL VOKOptionIsSet(const CVOKMapStringToString& options, const CString& name);
