// Evaluating a lookup: the value its last step names once the steps before
// it are resolved (lookup_resolve.cpp), the data-item expressions and the
// calculations ("Calculation..." names) a step may hold, and the text a
// placeholder "<%...%>" gives (GetText). A found value is handed over in a
// holder: one the evaluation made passes without a copy, one of the tree is
// referred to or copied, and the tree is not changed. A missing step or
// operand fails with its error on the lookup.
#include <iterator>
#include <optional>

#include "infoblock/lookup/lookup_resolution.h"
#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/storage/config_road.h"
#include "core/containers/object_values.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/resource.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/time/time.h"
#include "infoblock/block/block_values.h"

namespace {

CVOKInfoBlock* AsBlock(CVOKObject* object) {
  return IsInfoBlock(object) ? static_cast<CVOKInfoBlock*>(object) : nullptr;
}

CVOKObject* Held(const CVOKPtrAutoDeleteObject& holder) { return static_cast<CVOKObject*>(holder.GetPtr()); }

// The text between the first "(" and its matching ")".
CString BetweenParentheses(const CString& text) {
  const std::u16string_view view = text.view();
  const size_t open = view.find(u'(');
  if (open == std::u16string_view::npos) return CString();
  int depth = 0;
  // Depth counts nested pairs, so an inner ")" does not end the text: "X(1(2)3)" opens at 1,
  // closes at 7 and gives the five characters "1(2)3".
  for (size_t i = open; i < view.size(); ++i) {
    if (view[i] == u'(') ++depth;
    if (view[i] == u')' && --depth == 0) return CString(view.substr(open + 1, i - open - 1));
  }
  return CString();
}

// A value the holder holds as a reference, for blocks: an info block cannot
// be copied, so it travels in a block holder.
// The kinds of a found value that finishing it branches on, from one walk
// of its class records.
enum : unsigned {
  // Each bit is 1 shifted by the class's place in the ValueKinds table, so both lists must keep
  // the same order: CVOKString is at index 3, and 1 << 3 is 8, kValueText.
  kValueLookup = 1,
  kValueStringResource = 2,
  kValueEitherWidth = 4,
  kValueText = 8,
  kValueLiteral = 16,
  kValueResourceArray = 32,
};
unsigned ValueKinds(const CVOKObject* value) {
  const CRuntimeClass* const classes[] = {
      RUNTIME_CLASS(CVOKLookup), RUNTIME_CLASS(CVOKStringResource), RUNTIME_CLASS(CVOKStringUnicodeOrASCII),
      RUNTIME_CLASS(CVOKString), RUNTIME_CLASS(CVOKStringLiteral),  RUNTIME_CLASS(CVOKArrayStringResource),
  };
  unsigned kinds = 0;
  // The walk goes on through the base classes, so several bits can be set at once: a class derived
  // from CVOKString also gets kValueText. Special kinds must therefore be tested before plain
  // text.
  for (const CRuntimeClass* record = value->GetRuntimeClass(); record != nullptr; record = record->m_pBaseClass) {
    for (unsigned i = 0; i < std::size(classes); ++i) {
      if (record == classes[i]) kinds |= 1u << i;
    }
  }
  return kinds;
}

// The target holder takes what the source holds, which is left empty: an
// object the source owns passes over without a copy; one it only refers to,
// and an owning holder (whose object SetFrom takes out), is copied as
// SetFrom does.
void MoveHeld(CVOKPtrAutoDeleteObject& target, CVOKPtrAutoDeleteObject& source) {
  CVOKObject* object = Held(source);
  if (object == nullptr || !source.GetOwnsFlag() || object->IsKindOf(RUNTIME_CLASS(CVOKPtrAutoDeleteObject))) {
    target.Clear();
    target.SetFrom(object);
    source.Clear();
    return;
  }
  // The source drops ownership before the target takes it, so its Clear only forgets the pointer
  // instead of deleting the object the target now owns.
  source.HoldObject(object, FALSE);
  target.HoldObject(object, TRUE);
  source.Clear();
}

void HoldResult(CVOKPtrAutoDeleteObject& holder, CVOKObject* value) {
  holder.Clear();
  if (value == nullptr) return;
  if (CVOKInfoBlock* block = AsBlock(value)) {
    const CVOKPtrInfoBlock reference(block);
    holder.SetFrom(&reference);
  } else {
    holder.SetFrom(value);
  }
}

}  // namespace

// Walks the steps from start, moving current to a block, a named value or a computed value. The
// caller does not own the result: it can be part of the tree, or sit in m_computed until the next
// computed value replaces it. A lookup without steps gives start itself.
CVOKObject* CVOKLookup::ResolveValue(CVOKObject* start, BOOL noAncestor) {
  // Evaluation can come back here through stored lookups and calculations; when the guard refuses
  // entry, the call ends with a general failure.
  const CVOKLookupDepth depth;
  if (!depth.Entered()) {
    ErrorFail();
    return nullptr;
  }
  if (m_steps.GetCount() == 0) return start;
  // Only the outermost call may drop the collections, since a nested one would free those an outer
  // walk still stands on. They are kept after the walk, so a result inside one stays usable until
  // the next outermost call.
  if (m_resolving == 0) m_ownedCollections.clear();
  ++m_resolving;
  CVOKObject* previousBase = m_lookupBase;
  m_lookupBase = start;
  CVOKObject* current = start;
  for (INT i = 0; i < m_steps.GetCount(); ++i) {
    CVOKLookupItem* step = m_steps.GetAt(i);
    // A non-block object with named values answers the step itself. The key is the step's name
    // followed by its class name when both are given; an unknown key ends the walk with an error.
    if (current != nullptr && !IsInfoBlock(current) && current->IsKindOf(RUNTIME_CLASS(CVOKObjectWithValues))) {
      CString name;
      if (const CVOKString* text = step->GetName()) name = text->GetCString();
      if (const CRuntimeClass* runtimeClass = step->GetClass()) {
        for (const char* c = runtimeClass->m_lpszClassName; *c != 0; ++c) name += static_cast<WCHAR>(*c);
      }
      CVOKObject* value = name.IsEmpty() ? nullptr : static_cast<CVOKObjectWithValues*>(current)->GetValue(name);
      if (value == nullptr) {
        ErrorFail();
        current = nullptr;
        break;
      }
      current = value;
      continue;
    }
    // A step over an empty collection asks for its (empty) value list.
    const bool emptyCollection = current != nullptr && current->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks)) &&
                                 static_cast<CZIBVOKLookupSubBlocks*>(current)->GetMemberCount() == 0;
    // The caller's noAncestor counts for the first step only; later ones pass TRUE and go on from
    // where the previous step ended.
    CVOKObject* next = emptyCollection ? nullptr : ResolveStep(i == 0 ? noAncestor : TRUE, AsBlock(current), step);
    // When nothing resolves over a plain value, the step is passed over and the value stays the
    // result.
    if (next == nullptr && current != nullptr && !IsInfoBlock(current)) continue;
    if (next == nullptr && IsInfoBlock(current)) {
      CVOKPtrAutoDeleteObject value;
      if (!DataItemEvaluate(TRUE, AsBlock(current), step, value)) {
        current = nullptr;
        break;
      }
      // The local holder ends with this pass, so the value moves to a member to keep the returned
      // pointer alive.
      MoveHeld(m_computed, value);
      next = Held(m_computed);
    }
    current = next;
    if (current == nullptr) break;
  }
  m_lookupBase = previousBase;
  --m_resolving;
  return current;
}

BOOL CVOKLookup::ResolveValueInto(CVOKObject* start, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor) {
  holder.Clear();
  CVOKObject* value = ResolveValue(start, noAncestor);
  HoldResult(holder, value);
  return value != nullptr ? TRUE : FALSE;
}

// Gives the data item object itself, without computing, expanding or formatting it, so a
// "Resource=" name gives null. A collection answers with its value list. An empty lookup gives
// null here, where ResolveValue gives the start. The null returns in this method add no error
// record of their own.
CVOKObject* CVOKLookup::ResolveDataItem(CVOKObject* start, BOOL noAncestor) {
  const INT count = m_steps.GetCount();
  if (count == 0) return nullptr;
  CVOKObject* block = count == 1 ? start : ResolveSteps(start, noAncestor, count - 1);
  if (block == nullptr || !IsInfoBlock(block)) return nullptr;
  CVOKLookupItem* last = m_steps.GetAt(count - 1);
  if (block->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
    return static_cast<CZIBVOKLookupSubBlocks*>(block)->CollectValues(*this, noAncestor, last);
  }
  if (auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, last->GetTarget())) return item->GetValue();
  const CVOKString* name = last->GetName();
  if (name == nullptr || VOKStartsWithNoCase(name->GetCString().view(), u"Resource=")) return nullptr;
  return static_cast<CVOKInfoBlock*>(block)->GetDataItem(name->GetCString());
}

// A single step may run without a block, since names such as CurrentTime need none; with more
// steps the leading ones must resolve first. noAncestor reaches only the last step.
BOOL CVOKLookup::EvaluateValue(CVOKObject* start, CVOKPtrAutoDeleteObject& holder, BOOL noAncestor) {
  const INT count = m_steps.GetCount();
  if (count == 0) return FALSE;
  CVOKObject* block = count == 1 ? start : ResolveSteps(start, FALSE, count - 1);
  if (count > 1 && block == nullptr) return FALSE;
  // With more steps the collections are left alone, because block may be one that ResolveSteps has
  // just gathered.
  if (m_resolving == 0 && count == 1) m_ownedCollections.clear();
  ++m_resolving;
  CVOKObject* previousBase = m_lookupBase;
  m_lookupBase = start;
  const BOOL result = DataItemEvaluate(noAncestor, AsBlock(block), m_steps.GetAt(count - 1), holder);
  m_lookupBase = previousBase;
  --m_resolving;
  return result;
}

BOOL CVOKLookup::GetValueInto(CVOKInfoBlock* block, CVOKObject* target, BOOL noAncestor) {
  if (target == nullptr) return ErrorFail();
  if (auto* text = DYNAMIC_DOWNCAST(CVOKString, target)) {
    if (IsSameName(text->GetCString(), u"CurrentTime")) {
      CVOKString now;
      CVOKTime::GetCurrentTime().GetDisplayText(now);
      *text = now;
    }
  }
  CVOKPtrAutoDeleteObject holder;
  if (!EvaluateValue(block, holder, noAncestor)) return ErrorPropagate();
  if (Held(holder) == nullptr) return ErrorFail();
  // With a block, its text-line assignment converts the value for the target; without one, the
  // target must be able to take the value directly.
  if (block != nullptr) {
    if (!VOKAssignFromTextLines(*block, Held(holder), target)) {
      CopyErrorsFrom(block);
      return ErrorPropagate();
    }
    return TRUE;
  }
  return target->SetFrom(Held(holder)) ? TRUE : ErrorFail();
}

// Fills holder with what one step names on block. Special names are tried in a fixed order before
// the block's own data items, so the first match wins and hides a data item of the same name. The
// raw value is then finished: stored lookups are followed, placeholders expanded and output
// formats applied last. A step without a name and the sub-block total return early and skip the
// finishing.
BOOL CVOKLookup::DataItemEvaluate(BOOL noAncestor, CVOKInfoBlock* block, CVOKLookupItem* step,
                                  CVOKPtrAutoDeleteObject& holder) {
  const CVOKLookupDepth depth;
  if (!depth.Entered()) return ErrorFail();
  if (step == nullptr) return FALSE;
  holder.Clear();
  const CVOKString* nameText = step->GetName();
  if (nameText == nullptr) {
    auto* item = DYNAMIC_DOWNCAST(CVOKLookupDataItem, step->GetTarget());
    if (item == nullptr || item->GetValue() == nullptr) return FALSE;
    holder.SetFrom(item->GetValue());
    return TRUE;
  }
  const CString& name = nameText->GetCString();
  // A copy: evaluating the value may parse lookups again. Most steps have
  // no options, and then there is nothing to copy.
  std::optional<CVOKMapStringToString> options;
  if (step->GetOptions().GetCount() > 0) {
    options.emplace();
    options->CopyFromStringMap(step->GetOptions());
  }

  const std::uint32_t words = step->GetNameWords();
  if ((words & kWordCurrentTime) != 0) {
    const CVOKTime now = CVOKTime::GetCurrentTime();
    holder.SetFrom(&now);
  } else if ((words & kWordSubBlocksTotal) != 0) {
    if (block == nullptr) return FALSE;
    DWORD count = 0;
    if (!options.has_value()) {
      count = static_cast<DWORD>(block->GetSubBlockCount());
    } else {
      CZIBVOKLookupSubBlocks* collection = CollectSubBlocks(block, step);
      if (collection == nullptr) return FALSE;
      count = static_cast<DWORD>(collection->GetMemberCount());
    }
    const mDWORD total(count);
    holder.SetFrom(&total);
    // Returned here because any options have already served to gather the counted sub-blocks and
    // must not be applied again as output formats.
    return Held(holder) != nullptr ? TRUE : FALSE;
  } else if ((words & kWordResourcePrefix) != 0) {
    CVOKString text;
    // Everything after the first "=" is the resource's name: in "Resource=A=B" it is found at 8,
    // which gives "A=B".
    if (!VOKGetResourceText(name.Mid(name.Find(u'=') + 1), block, text, *this)) return ErrorPropagate();
    holder.SetFrom(&text);
  } else if ((words & kWordCalculationPrefix) != 0) {
    if (!Calculate(name, noAncestor, block, holder)) return ErrorPropagate();
  } else if ((words & kWordFloatPrefix) != 0) {
    const CString inner = BetweenParentheses(name);
    if (inner.IsEmpty()) return FALSE;
    const mFLOAT number(StringToFloat(CVOKString(inner)));
    holder.SetFrom(&number);
  } else if ((words & kWordStringResourcePrefix) != 0) {
    const CVOKStringResource resource(CVOKString(BetweenParentheses(name)));
    holder.SetFrom(&resource);
  } else if (block == nullptr) {
    return FALSE;
  } else if (block->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
    CVOKLookupDataItems* values = static_cast<CZIBVOKLookupSubBlocks*>(block)->CollectValues(*this, noAncestor, step);
    if (values == nullptr) return FALSE;
    holder.SetFrom(values);
  } else {
    CVOKObject* value = nullptr;
    const CZZVOKInfoBlockDataItemInfo* record = nullptr;
    // A declared item whose object is null does not count as found, yet is not computed either: it
    // ends in the error branch below.
    const bool item = VOKGetDataItemObject(*block, name, value, &record) && value != nullptr;
    // The block answers a name that is no data item (a value it computes
    // under that name) and an item that keeps what it computes (a summary
    // text, an icon), which it fills when still empty.
    const bool computedByBlock =
        item ? (record != nullptr && record->GetCacheMode() != 0) : (value == nullptr && !block->HasDataItem(name));
    if (computedByBlock) {
      CVOKPtrAutoDeleteObject computed;
      if (!block->GetComputedValue(name, computed) || Held(computed) == nullptr) {
        CopyErrorsFrom(block);
        return ErrorPropagate();
      }
      holder.SetFrom(Held(computed));
    } else if (item) {
      holder.SetFrom(value);
    } else {
      CopyErrorsFrom(block);
      return ErrorPropagate();
    }
  }

  // Finishing the value.
  CVOKObject* value = Held(holder);
  if (value == nullptr) return ErrorFail();
  const unsigned kinds = ValueKinds(value);
  if ((kinds & kValueLookup) != 0) {
    // The value lives in the holder, so it is copied before the holder is cleared; the branches
    // below also finish reading it first. The stored lookup starts again from the same block.
    CVOKLookup follow(*static_cast<const CVOKLookup*>(value));
    holder.Clear();
    if (!follow.ResolveValueInto(block, holder, FALSE)) {
      CopyErrorsFrom(&follow);
      return FALSE;
    }
  } else if ((kinds & kValueStringResource) != 0) {
    CVOKString expanded;
    if (!VOKExpandText(*static_cast<const CVOKString*>(value), block, expanded, FALSE, *this)) return ErrorPropagate();
    holder.Clear();
    holder.SetFrom(&expanded);
  } else if ((kinds & kValueEitherWidth) != 0) {
    // Text of either width is what a store or a file gave (mail, file
    // contents): it is taken literally, never expanded.
  } else if ((kinds & kValueText) != 0 && (kinds & kValueLiteral) == 0 &&
             static_cast<const CVOKString*>(value)->GetCString().Find(u"<%") >= 0) {
    // Expandable text (VOKIsExpandableText).
    CVOKString expanded;
    if (!VOKExpandText(*static_cast<const CVOKString*>(value), block, expanded, FALSE, *this)) return ErrorPropagate();
    holder.Clear();
    holder.SetFrom(&expanded);
  } else if ((kinds & kValueResourceArray) != 0) {
    const auto* resources = static_cast<const CVOKArrayStringResource*>(value);
    // Elements are expanded one by one into a new array, in order; one that cannot be expanded
    // fails the whole value.
    CVOKArrayString results;
    for (INT i = 0; i < resources->GetCount(); ++i) {
      CVOKString element;
      resources->GetAt(i, &element);
      CVOKString expanded;
      if (!VOKExpandText(element, block, expanded, FALSE, *this)) return ErrorPropagate();
      results.Add(&expanded);
    }
    holder.Clear();
    holder.SetFrom(&results);
  }
  if (options.has_value()) {
    if (!ApplyOutputFormats(holder, *options)) return ErrorPropagate();
    if (Held(holder) == nullptr) return FALSE;
  }
  return TRUE;
}

// Splits the expression at one operator, resolves both sides as lookups and combines their values.
// The marker's outer brackets belong to the operands: in "Calculation=<A>Subtract<B>" the marker
// is found at 2 with length 10, so left is the three characters "<A>" and right starts at 2 + 10 -
// 1 = 11, "<B>".
BOOL CVOKLookup::Calculate(const CString& text, BOOL noAncestor, CVOKObject* context, CVOKPtrAutoDeleteObject& holder) {
  const int equals = text.Find(u'=');
  const std::u16string expression(equals < 0 ? std::u16string() : std::u16string(text.view().substr(equals + 1)));
  static constexpr std::u16string_view kOperators[] = {u">Subtract<", u">Add<", u">PercentOf<"};
  int which = -1;
  size_t at = std::u16string::npos;
  // Operators are tried in table order, not by their place in the text: "<A>Add<B>Subtract<C>" is
  // split at Subtract, with "<A>Add<B>" as its left side.
  for (int i = 0; i < 3 && which < 0; ++i) {
    const std::u16string_view marker = kOperators[i];
    for (size_t pos = 0; pos + marker.size() <= expression.size(); ++pos) {
      if (platform::EqualsNoCaseAscii(std::u16string_view(expression).substr(pos, marker.size()), marker)) {
        which = i;
        at = pos;
        break;
      }
    }
  }
  if (which < 0) return ErrorFail();
  const size_t markerLength = kOperators[which].size();
  const CString left(std::u16string_view(expression).substr(0, at + 1));
  const CString right(std::u16string_view(expression).substr(at + markerLength - 1));
  CVOKLookup leftLookup;
  CVOKLookup rightLookup;
  if (!leftLookup.ParseText(left)) {
    CopyErrorsFrom(&leftLookup);
    return ErrorFail();
  }
  if (!rightLookup.ParseText(right)) {
    CopyErrorsFrom(&rightLookup);
    return ErrorFail();
  }
  CVOKPtrAutoDeleteObject leftValue;
  CVOKPtrAutoDeleteObject rightValue;
  // Both sides are resolved before either is checked, so the errors of both reach this lookup.
  HoldResult(leftValue, leftLookup.ResolveValue(context, noAncestor));
  HoldResult(rightValue, rightLookup.ResolveValue(context, noAncestor));
  if (Held(leftValue) == nullptr || Held(rightValue) == nullptr) {
    CopyErrorsFrom(&leftLookup);
    CopyErrorsFrom(&rightLookup);
    return ErrorFail();
  }
  // The operation writes into a fresh object of the left value's class.
  holder.Clear();
  holder.SetFrom(Held(leftValue));
  CVOKObject* result = Held(holder);
  const CVOKObject* l = Held(leftValue);
  const CVOKObject* r = Held(rightValue);
  BOOL done = FALSE;
  // The numbers follow kOperators, so its order must not change alone. Index 2 is PercentOf, whose
  // answer is an mFLOAT whatever the operands are, so it replaces the copy of the left value.
  if (which == 2) {
    mFLOAT percent;
    done = l->PercentOf(r, &percent);
    holder.Clear();
    holder.SetFrom(&percent);
  } else {
    done = which == 0 ? l->Subtract(r, result) : l->Add(r, result);
  }
  if (!done) {
    holder.Clear();
    return ErrorFail();
  }
  return TRUE;
}

// Looks for the value in turn as a calculation or resource text, through ResolveValue, in the
// context itself and at last through GetValueInto. Except on that last way, the value lands in
// working, gets the last step's formats and is then turned into text. Without steps the answer is
// the context's own text, or empty text if it has none.
BOOL CVOKLookup::GetText(const CVOKObject* constContext, CVOKString& out) {
  auto* context = const_cast<CVOKObject*>(constContext);
  if (m_steps.GetCount() == 0) {
    if (context == nullptr || !context->GetDisplayText(out)) out.Clear();
    return TRUE;
  }
  CVOKLookupItem* last = m_steps.GetAt(m_steps.GetCount() - 1);
  if (last == nullptr || last->GetTarget() == nullptr) return FALSE;
  CVOKPtrAutoDeleteObject working;
  bool haveValue = false;
  const CVOKString* lastName = last->GetName();
  if (m_steps.GetCount() == 1 && lastName != nullptr &&
      VOKStartsWithNoCase(lastName->GetCString().view(), u"Calculation")) {
    // Handled here because ResolveValue evaluates such names only on a block, while a calculation
    // or resource text can be asked for with another context or none.
    if (!Calculate(lastName->GetCString(), FALSE, context, working)) return ErrorPropagate();
    haveValue = true;
  } else if (m_steps.GetCount() == 1 && lastName != nullptr &&
             VOKStartsWithNoCase(lastName->GetCString().view(), u"Resource=")) {
    CVOKString text;
    const CString& name = lastName->GetCString();
    if (!VOKGetResourceText(name.Mid(name.Find(u'=') + 1), AsBlock(context), text, *this)) return ErrorPropagate();
    working.SetFrom(&text);
    haveValue = true;
  } else {
    const BOOL before = m_applyFormats;
    // Formats are off while resolving, because the last step's options are applied further down to
    // whichever value was found; otherwise they could be applied twice.
    m_applyFormats = FALSE;
    CVOKObject* value = ResolveValue(context, FALSE);
    m_applyFormats = before;
    if (value != nullptr) {
      if (auto* either = DYNAMIC_DOWNCAST(CVOKStringUnicodeOrASCII, value)) {
        if (either->IsWide()) {
          value = const_cast<CVOKString*>(&either->GetWide());
        } else {
          // Text that is not wide is converted by evaluating the lookup again through the block,
          // so it needs a block context. Setting value to null keeps the copy below from running.
          CVOKString converted;
          CVOKInfoBlock* block = AsBlock(context);
          if (block == nullptr) return ErrorFail();
          if (!GetValueInto(block, &converted, FALSE)) return ErrorPropagate();
          working.SetFrom(&converted);
          value = nullptr;
          haveValue = true;
        }
      }
      if (value != nullptr) {
        // A value the last step computed is this lookup's own: it is taken
        // over instead of copied.
        if (value == Held(m_computed) && !IsInfoBlock(value)) {
          MoveHeld(working, m_computed);
        } else {
          HoldResult(working, value);
        }
        haveValue = true;
      }
    } else if (context != nullptr && !IsInfoBlock(context)) {
      // Nothing was found, but the context is a plain value: it gives its value of the step's name
      // if it holds named values, or else stands for the answer itself.
      if (context->IsKindOf(RUNTIME_CLASS(CVOKObjectWithValues)) && lastName != nullptr) {
        CVOKObject* named = static_cast<CVOKObjectWithValues*>(context)->GetValue(lastName->GetCString());
        if (named == nullptr) return ErrorFail();
        working.SetFrom(named);
      } else {
        working.SetFrom(context);
      }
      haveValue = true;
    } else {
      // A block context, or none, is evaluated straight into out. This skips the formatting below,
      // since m_applyFormats is restored by now and the evaluation handles the options itself.
      return GetValueInto(AsBlock(context), &out, FALSE);
    }
  }
  if (!haveValue) return ErrorFail();
  if (!ApplyOutputFormats(working, last->GetOptions())) return ErrorPropagate();
  CVOKObject* result = Held(working);
  if (result == nullptr) return ErrorFail();
  if (result->IsKindOf(RUNTIME_CLASS(CVOKStringUnicodeOrASCII))) {
    CVOKInfoBlock* block = AsBlock(context);
    if (block == nullptr) return ErrorFail();
    if (!VOKAssignFromTextLines(*block, result, &out)) {
      CopyErrorsFrom(block);
      return ErrorPropagate();
    }
    return TRUE;
  }
  if (const auto* reference = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, result)) {
    // A reference to no block, or a block without a text, gives empty text and still counts as
    // success.
    if (reference->GetTyped() == nullptr || !reference->GetTyped()->GetDisplayText(out)) out.Clear();
    return TRUE;
  }
  if (!result->GetDisplayText(out)) {
    // Arrays without a single element have no default text: their elements'
    // texts are joined.
    if (const auto* array = DYNAMIC_DOWNCAST(CVOKArray, result)) {
      CVOKArrayString texts;
      if (array->GetCount() == 0) {
        out.Clear();
        return TRUE;
      }
      if (array->GetDisplayTextArray(&texts, CString())) {
        texts.Join(out, CVOKString(), CVOKString());
        return TRUE;
      }
    }
    return ErrorFail();
  }
  return TRUE;
}

// --- Value wrappers --------------------------------------------------------------------------

BOOL VOKFindDataItemByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, CVOKPtrAutoDeleteObject& holder,
                             BOOL noAncestor) {
  // Resolving changes the lookup's own state, so the const original is copied. The copy also
  // collects the errors, which are passed to the block; without a block, FALSE is the only sign of
  // failure.
  CVOKLookup copy(lookup);
  holder.Clear();
  CVOKObject* value = copy.ResolveDataItem(block, noAncestor);
  if (value != nullptr) holder.SetFrom(value);
  if (holder.GetPtr() == nullptr) {
    if (block != nullptr) block->ErrorFailFrom(&copy);
    return FALSE;
  }
  return TRUE;
}

BOOL VOKGetValueByLookup(CVOKInfoBlock* block, const CVOKLookup& lookup, CVOKObject* target, BOOL noAncestor) {
  // Evaluates instead of only finding the item, so it also serves computed names that
  // VOKFindDataItemByLookup cannot give.
  CVOKLookup copy(lookup);
  if (copy.GetValueInto(block, target, noAncestor)) return TRUE;
  if (block != nullptr) block->ErrorFailFrom(&copy);
  return FALSE;
}
