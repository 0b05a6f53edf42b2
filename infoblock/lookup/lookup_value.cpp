// Lookup values: their steps and options, construction, copying, comparison,
// and the reading of path texts. A text is cut into steps at every "." outside
// nested "<%" ... "%>" pairs, and each step's options are "!" + name + "=" +
// text. A lookup built from a text keeps that text as it came (GetSourceText),
// and that is the form stored in configuration files and written back; the
// steps are rebuilt from it when read. Two lookups are equal when their steps
// are, whatever their texts. The display text (steps joined by " > ") is for
// people and is never read back.
#include "infoblock/lookup/lookup_value.h"

#include <algorithm>

#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "core/numbers.h"
#include "core/seams.h"
#include "core/utility.h"
#include "platform/win32/ascii.h"

// Keeps a lookup as an ordered list of steps it owns and turns texts, classes and other objects
// into such steps. Text goes through AddText and ParseText to AddPart, which makes a class step
// when the class registry knows the part and a name step otherwise; objects go through
// AddItemWithOptions, which stores a copy. Each step notes what kind of target it holds, and
// matching against blocks and reading its name rely on that note. Copying a lookup rebuilds its
// steps one by one, so two lookups share no step. The depth counter at the end is shared by the
// nested guards on a thread.
IMPLEMENT_DYNCREATE(CVOKLookupItem, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKArrayLookupItems, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKArrayLookup, CVOKObject)
IMPLEMENT_DYNCREATE(CVOKLookup, CVOKObject)

namespace {

constexpr std::u16string_view kOpen = u"<%";
constexpr std::u16string_view kClose = u"%>";

// The text without an enclosing "<%" ... "%>".
std::u16string_view WithoutMarkers(std::u16string_view text) {
  // The length test keeps the two markers from overlapping: "<%>" starts with "<%" and ends with
  // "%>", but has only three characters and is returned whole.
  if (text.size() >= 4 && VOKStartsWithNoCase(text, kOpen) && VOKEndsWithNoCase(text, kClose)) {
    return text.substr(2, text.size() - 4);
  }
  return text;
}

// VOKSplitOutsidePlaceholders without copying the parts: stretches of the text.
bool SplitOutsidePlaceholders(std::u16string_view text, char16_t separator, std::vector<std::u16string_view>& parts) {
  parts.clear();
  size_t start = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == u'<' && at + 1 < text.size() && text[at + 1] == u'%') {
      const int close = VOKFindPlaceholderClose(text, at);
      if (close < 0) return false;
      // Jumps past the whole nested pair, so separators inside it are not seen. In "a.<%b.c%>.d"
      // the pair opens at 2 and its "%>" is at 7, so the scan goes on at 9 and the parts are "a",
      // "<%b.c%>" and "d".
      at = static_cast<size_t>(close) + 2;
    } else if (text[at] == separator) {
      parts.push_back(text.substr(start, at - start));
      start = ++at;
    } else {
      ++at;
    }
  }
  // The rest after the last separator is a part too, even when empty: an empty text gives one
  // empty part, and "a." gives "a" and an empty one.
  parts.push_back(text.substr(start));
  return true;
}

size_t CountOf(std::u16string_view text, std::u16string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

}  // namespace

// --- Text helpers ------------------------------------------------------------------

int VOKFindPlaceholderClose(std::u16string_view text, size_t open) {
  // Depth counts the pairs open at this point. In "<%a<%b%>c%>" with open at 0 it goes 1, 2, 1, 0,
  // and the result is 9, the index of the last "%". The caller must pass the index of a "<%".
  size_t depth = 0;
  size_t at = open;
  while (at + 1 < text.size()) {
    if (text[at] == u'<' && text[at + 1] == u'%') {
      ++depth;
      // Both characters of a marker are used up, so the "%" of "<%>" cannot also begin a "%>";
      // that text has no close and gives -1.
      at += 2;
    } else if (text[at] == u'%' && text[at + 1] == u'>') {
      if (depth == 0) return -1;
      if (--depth == 0) return static_cast<int>(at);
      at += 2;
    } else {
      ++at;
    }
  }
  return -1;
}

// When a "<%" is never closed, the result is FALSE and the parts hold only what was cut before it.
BOOL VOKSplitOutsidePlaceholders(std::u16string_view text, char16_t separator, std::vector<CString>& parts) {
  std::vector<std::u16string_view> stretches;
  const bool whole = SplitOutsidePlaceholders(text, separator, stretches);
  parts.clear();
  for (const std::u16string_view stretch : stretches) parts.emplace_back(stretch);
  return whole ? TRUE : FALSE;
}

// "Parent!Class=Server" gives the name "Parent" and the option "Class" with the text "Server".
// Options already in the map stay unless a piece has the same key.
void VOKPlaceholderOptionsParse(const CString& part, CString& name, CVOKMapStringToString& options) {
  // Most parts have no options: nothing to cut.
  if (part.view().find(u'!') == std::u16string_view::npos) {
    name = part;
    return;
  }
  std::vector<CString> pieces;
  // Fewer than two pieces means that the "!" stood only inside a nested "<%" ... "%>". That part,
  // like one with an unclosed "<%", becomes the name as a whole.
  if (!VOKSplitOutsidePlaceholders(part.view(), u'!', pieces) || pieces.size() < 2) {
    name = part;
    return;
  }
  name = pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i) {
    const std::u16string_view piece = pieces[i].view();
    // Only the first "=" cuts, so an option's text may contain further ones: "A=b=c" sets "A" to
    // "b=c".
    const size_t equals = piece.find(u'=');
    if (equals == std::u16string_view::npos) {
      options.SetAt(CString(u"Format"), CString(piece));
    } else {
      options.SetAt(CString(piece.substr(0, equals)), CString(piece.substr(equals + 1)));
    }
  }
}

// An option that is absent and one whose text cannot be read as a flag both count as not set.
BOOL VOKOptionIsSet(const CVOKMapStringToString& options, const CString& name) {
  CVOKString text;
  if (!options.Lookup(name, text)) return FALSE;
  mBOOL flag;
  return flag.LoadFromText(text) && flag.GetValue() ? TRUE : FALSE;
}

// --- CVOKLookupItem -------------------------------------------------------------------

BOOL CVOKLookupItem::Clear() {
  m_object.Clear();
  NoteTarget();
  m_options.Clear();
  return TRUE;
}

// GetName and GetClass return from these two pointers without casting again, so a change of
// m_object without this call would leave them pointing at the former target. Classes derived from
// CVOKString count as names here.
void CVOKLookupItem::NoteTarget() {
  CVOKObject* target = GetTarget();
  m_nameTarget = target != nullptr && target->IsKindOf(RUNTIME_CLASS(CVOKString))
                     ? static_cast<const CVOKString*>(target)
                     : nullptr;
  m_classTarget = DYNAMIC_DOWNCAST(CVOKPtrRuntimeClass, target);
}

BOOL CVOKLookupItem::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty() || GetTarget() == nullptr) return FALSE;
  CVOKString text;
  // A target that has no display text still gives a step text: an empty one, followed by the
  // options.
  if (!GetTarget()->GetDisplayText(text, CString())) text.Clear();
  CString result = text.GetCString();
  for (INT i = 0; i < m_options.GetCount(); ++i) {
    result += u"!";
    result += m_options.GetKeyAt(i);
    result += u"=";
    result += m_options.GetValueAt(i);
  }
  out = result;
  return TRUE;
}

BOOL CVOKLookupItem::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  if (!IsValidPointer(source)) return FALSE;
  if (const auto* other = DYNAMIC_DOWNCAST(CVOKLookupItem, source)) {
    Clear();
    const CVOKObject* target = other->GetTarget();
    BOOL copied = TRUE;
    // The test is for exactly CVOKString. A derived string takes the general copy below, because
    // m_ownName could not keep its class.
    if (target != nullptr && target->GetRuntimeClass() == RUNTIME_CLASS(CVOKString)) {
      // A name: the step's own, as a path text gives it (no object made; a
      // lookup is copied for each resolution).
      HoldName(CString(static_cast<const CVOKString*>(target)->GetCString()));
    } else {
      copied = target == nullptr || m_object.SetFrom(target);
      NoteTarget();
    }
    // The options were cleared above, so a failed copy leaves the step with none, rather than with
    // the options of its former target.
    if (!copied) return FALSE;
    m_options.CopyFromStringMap(other->m_options);
    return TRUE;
  }
  return SetTarget(source);
}

// The old target is let go first, so the argument must not be the object this step owns. The
// options stay as they are.
BOOL CVOKLookupItem::SetTarget(const CVOKObject* target) {
  m_object.Clear();
  const BOOL set = target != nullptr ? m_object.SetFrom(target) : FALSE;
  NoteTarget();
  return set;
}

void CVOKLookupItem::HoldName(CString&& name) {
  // The held name is the step's own member: let go of it before it changes.
  m_object.Clear();
  m_ownName = std::move(name);
  // The holder points into this step, which works because steps cannot be copied and the step
  // array keeps each behind its own pointer, so growing the array does not move them.
  m_object.HoldObject(&m_ownName, FALSE);
  NoteTarget();
}

BOOL CVOKLookupItem::IsEqualTo(const CVOKLookupItem& other) const {
  // A step without a target equals no step, not even itself.
  if (GetTarget() == nullptr || other.GetTarget() == nullptr) return FALSE;
  return AreObjectsEqual(GetTarget(), other.GetTarget()) && m_options.IsEqualTo(other.m_options) ? TRUE : FALSE;
}

BOOL CVOKLookupItem::IsTargetEqualTo(const CVOKObject* object) const { return AreObjectsEqual(GetTarget(), object); }

const CRuntimeClass* CVOKLookupItem::GetClass() const {
  return m_classTarget != nullptr ? m_classTarget->GetClass() : nullptr;
}

// The bits are not exclusive. "SubBlocksTotal" sets the SubBlocks prefix, SubBlocksTotal and
// SubBlock prefix bits (16 + 32 + 64 = 112), and "Parent" sets both Parent bits. Code that
// branches on them must therefore test the more specific word first.
std::uint32_t VOKLookupNameWords(std::u16string_view name) {
  static constexpr struct {
    std::u16string_view text;
    bool prefix;
    std::uint32_t bit;
  } kWords[] = {
      {u"Application", false, kWordApplication},
      {u"CurrentThreadInfo", false, kWordCurrentThreadInfo},
      {u"MMCConsoleRoot", false, kWordMMCConsoleRoot},
      {u"SubBlockDynamic", true, kWordSubBlockDynamicPrefix},
      {u"SubBlocks", true, kWordSubBlocksPrefix},
      {u"SubBlocksTotal", false, kWordSubBlocksTotal},
      {u"SubBlock", true, kWordSubBlockPrefix},
      {u"Parent", true, kWordParentPrefix},
      {u"Parent", false, kWordParent},
      {u"LookupBase", false, kWordLookupBase},
      {u"NULL", false, kWordNull},
      {u"CurrentTime", false, kWordCurrentTime},
      {u"Resource=", true, kWordResourcePrefix},
      {u"Calculation", true, kWordCalculationPrefix},
      {u"FLOAT", true, kWordFloatPrefix},
      {u"STRINGRESOURCE", true, kWordStringResourcePrefix},
  };
  std::uint32_t words = 0;
  for (const auto& word : kWords) {
    const bool match =
        word.prefix ? VOKStartsWithNoCase(name, word.text) : platform::EqualsNoCaseAscii(name, word.text);
    if (match) words |= word.bit;
  }
  return words;
}

std::uint32_t CVOKLookupItem::GetNameWords() const {
  const CVOKString* name = GetName();
  if (name == nullptr) return 0;
  const std::u16string_view text = name->GetCString().view();
  // Comparing the text, not the target pointer, matters because HoldName reuses the same member
  // for a new name. The cache is written although the method is const, so two threads must not ask
  // one step at the same time.
  if (!m_wordsKnown || m_wordsOf != text) {
    m_wordsOf.assign(text);
    m_words = VOKLookupNameWords(text);
    m_wordsKnown = true;
  }
  return m_words;
}

// The kind of target decides the test: a name compares with the block's name ignoring case, a
// class with the block's class, a fixed block by identity. Other targets, such as a list of
// lookups, match no block, and exactClass has no effect on names.
BOOL CVOKLookupItem::Matches(const CVOKInfoBlock* block, BOOL exactClass) const {
  if (block == nullptr || GetTarget() == nullptr) return FALSE;
  if (const CVOKString* name = GetName()) {
    const CString& own = block->GetName().GetCString();
    return own.Compare(name->GetCString()) == 0 || own.CompareNoCase(name->GetCString()) == 0 ? TRUE : FALSE;
  }
  if (const CRuntimeClass* runtimeClass = GetClass()) {
    if (block->GetRuntimeClass() == runtimeClass) return TRUE;
    return !exactClass && block->IsKindOf(runtimeClass) ? TRUE : FALSE;
  }
  if (const auto* fixed = DYNAMIC_DOWNCAST(CVOKPtrInfoBlock, GetTarget())) {
    return fixed->GetTyped() == block ? TRUE : FALSE;
  }
  return FALSE;
}

// --- CVOKArrayLookupItems ----------------------------------------------------------

CVOKLookupItem* CVOKArrayLookupItems::Append() {
  // The new step has no target yet; the caller fills it. The array owns it, and the pointer stays
  // good while the array grows.
  m_items.push_back(std::make_unique<CVOKLookupItem>());
  return m_items.back().get();
}

BOOL CVOKArrayLookupItems::Clear() {
  while (!m_items.empty()) m_items.pop_back();  // last first
  return TRUE;
}

// --- CVOKArrayLookup -------------------------------------------------------------------

CVOKArrayLookup::~CVOKArrayLookup() = default;

CVOKLookup* CVOKArrayLookup::GetAt(INT index) const {
  return index >= 0 && index < GetCount() ? m_lookups[static_cast<size_t>(index)].get() : nullptr;
}

// The list owns the copy; the returned pointer is valid until the list is cleared or destroyed.
CVOKLookup* CVOKArrayLookup::Add(const CVOKLookup& lookup) {
  m_lookups.push_back(std::make_unique<CVOKLookup>(lookup));
  return m_lookups.back().get();
}

BOOL CVOKArrayLookup::Clear() {
  m_lookups.clear();
  return TRUE;
}

// The cast comes before Clear, so a source of another class leaves the list unchanged.
BOOL CVOKArrayLookup::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  const auto* other = DYNAMIC_DOWNCAST(CVOKArrayLookup, source);
  if (other == nullptr) return FALSE;
  Clear();
  for (const auto& lookup : other->m_lookups) Add(*lookup);
  return TRUE;
}

// The result tells whether a comparison was possible and outcome holds the answer: 1 for equal, 0
// for different. Another class or length is a valid comparison with outcome 0. Lookups are
// compared by position, so the same ones in another order differ.
BOOL CVOKArrayLookup::Compare(const CVOKObject* other, int& outcome) const {
  if (other == nullptr) return FALSE;
  const auto* list = DYNAMIC_DOWNCAST(CVOKArrayLookup, other);
  outcome = 0;
  if (list == nullptr || list->GetCount() != GetCount()) return TRUE;
  for (INT i = 0; i < GetCount(); ++i) {
    if (!GetAt(i)->IsEqualTo(*list->GetAt(i))) return TRUE;
  }
  outcome = 1;
  return TRUE;
}

// --- CVOKLookup ------------------------------------------------------------------------

CVOKLookup::CVOKLookup() = default;

// The source text is kept even when it is malformed and adds no steps.
CVOKLookup::CVOKLookup(const CString& text) : m_sourceText(text) { AddText(text, TRUE); }

CVOKLookup::CVOKLookup(const CRuntimeClass* runtimeClass) { AddClassItem(runtimeClass); }

CVOKLookup::CVOKLookup(const CVOKPtrAutoDeleteObject& holder) { AddItemFromHolder(holder); }

// The steps of both objects are joined in order; a null or an info block adds none.
CVOKLookup::CVOKLookup(const CVOKObject* first, const CVOKObject* second) {
  SetFromObject(first);
  SetFromObject(second);
}

CVOKLookup::~CVOKLookup() = default;

// The error list starts empty instead of being copied. The format flag is taken here because
// CopyFrom leaves it alone, so an assignment keeps the flag of the lookup assigned to.
CVOKLookup::CVOKLookup(const CVOKLookup& other) : CVOKErrors() {
  m_applyFormats = other.m_applyFormats;
  CopyFrom(other);
}

CVOKLookup& CVOKLookup::operator=(const CVOKLookup& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

BOOL CVOKLookup::Clear() {
  m_text.Clear();
  m_steps.Clear();
  // While a resolution runs, its callers may still walk these collections, so they are then left
  // in place.
  if (m_resolving == 0) m_ownedCollections.clear();
  return TRUE;
}

BOOL CVOKLookup::GetDisplayText(CVOKString& out, const CString& format) const {
  if (!format.IsEmpty()) return FALSE;
  // The steps are added after whatever text the caller's string already holds.
  CString result = out.GetCString();
  for (INT i = 0; i < m_steps.GetCount(); ++i) {
    CVOKString step;
    m_steps.GetAt(i)->GetDisplayText(step, CString());
    if (i > 0) result += u" > ";
    result += step.GetCString();
  }
  out = result;
  return TRUE;
}

BOOL CVOKLookup::LoadFromText(const CVOKString& text) {
  const std::u16string_view view = text.GetCString().view();
  // The check comes before Clear, so a text without markers leaves the lookup unchanged. The
  // markers are passed on to ParseText, which needs them to recognise "<%INFOBLOCK=".
  if (view.size() < 4 || !VOKStartsWithNoCase(view, kOpen) || !VOKEndsWithNoCase(view, kClose)) return FALSE;
  Clear();
  ParseText(text.GetCString());
  return TRUE;
}

BOOL CVOKLookup::SaveToText(CVOKString& out) const {
  // A lookup built only from classes or objects has no source text and cannot be saved; the steps
  // are not turned back into text.
  if (m_sourceText.GetLength() == 0) return FALSE;
  out = m_sourceText;
  return TRUE;
}

BOOL CVOKLookup::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  if (!IsValidPointer(source)) return FALSE;
  if (const auto* other = DYNAMIC_DOWNCAST(CVOKLookup, source)) {
    Assign(*other);
    return TRUE;
  }
  if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, source)) {
    const std::u16string_view view = text->GetCString().view();
    if (view.size() < 4 || !VOKStartsWithNoCase(view, kOpen) || !VOKEndsWithNoCase(view, kClose)) return FALSE;
    return ParseText(text->GetCString());
  }
  return CVOKObject::SetFrom(source);
}

BOOL CVOKLookup::Compare(const CVOKObject* other, int& outcome) const {
  if (other == nullptr) return FALSE;
  const auto* lookup = DYNAMIC_DOWNCAST(CVOKLookup, other);
  outcome = lookup != nullptr && IsEqualTo(*lookup) ? 1 : 0;
  return TRUE;
}

void CVOKLookup::CopyFrom(const CVOKLookup& other) {
  // Without this test a lookup copied to itself would clear its steps before reading them.
  if (&other == this) return;
  m_exactClass = other.m_exactClass;
  m_text = other.m_text;
  m_sourceText = other.m_sourceText;
  m_noReadActions = other.m_noReadActions;
  m_steps.Clear();
  AppendSteps(other);
  // Only the pointer is copied: both lookups then refer to the same collection, and neither owns
  // it through this member. Collections owned by the other lookup are not taken over.
  m_collection = other.m_collection;
}

// Unlike Clear, this keeps the owned collections. The object is copied after the steps are gone,
// so it must not be one of their targets.
void CVOKLookup::SetObject(const CVOKObject* object) {
  m_text.Clear();
  m_steps.Clear();
  AddItem(object);
}

void CVOKLookup::SetClass(const CRuntimeClass* runtimeClass) {
  Clear();
  AddClassItem(runtimeClass);
}

void CVOKLookup::SetText(const CString& text) {
  Clear();
  // Stored even when empty, so that SaveToText cannot give back an earlier text.
  m_sourceText = text;
  if (!text.IsEmpty()) AddText(text, TRUE);
}

void CVOKLookup::AppendSteps(const CVOKLookup& other) {
  for (INT i = 0; i < other.m_steps.GetCount(); ++i) {
    const CVOKLookupItem* step = other.m_steps.GetAt(i);
    m_steps.Append()->SetFrom(step);
  }
}

BOOL CVOKLookup::IsEqualTo(const CVOKLookup& other) const {
  if (m_steps.GetCount() != other.m_steps.GetCount()) return FALSE;
  for (INT i = 0; i < m_steps.GetCount(); ++i) {
    if (!m_steps.GetAt(i)->IsEqualTo(*other.m_steps.GetAt(i))) return FALSE;
  }
  return TRUE;
}

void CVOKLookup::AddItem(const CVOKObject* object) { AddItemWithOptions(object, CVOKMapStringToString()); }

void CVOKLookup::AddItemWithOptions(const CVOKObject* target, const CVOKMapStringToString& options) {
  if (target == nullptr) return;
  CVOKLookupItem* step = m_steps.Append();
  // The step must exist before it can take the copy; when copying fails it is removed again, so no
  // step without a target stays behind.
  if (!step->SetTarget(target)) {
    m_steps.RemoveLast();
    return;
  }
  step->GetOptions().CopyFromStringMap(options);
}

void CVOKLookup::AddItemFromHolder(const CVOKPtrAutoDeleteObject& holder) {
  const auto* held = static_cast<const CVOKObject*>(holder.GetPtr());
  if (held != nullptr) AddItem(held);
}

void CVOKLookup::AddClassItem(const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return;
  // A holder on the stack is enough, because the step keeps a copy of it.
  const CVOKPtrRuntimeClass holder(runtimeClass);
  AddItem(&holder);
}

// With parsePath FALSE, "a.b" becomes a single step. The result of ParseText is dropped here, so a
// malformed path just adds nothing.
void CVOKLookup::AddText(const CString& text, BOOL parsePath) {
  if (text.IsEmpty()) return;
  const std::u16string_view rest = WithoutMarkers(text.view());
  if (parsePath && rest.find(u'.') != std::u16string_view::npos) {
    ParseText(CString(rest));
    return;
  }
  AddPart(rest);
}

void CVOKLookup::AddPart(std::u16string_view part) {
  CString name;
  CVOKMapStringToString options;
  if (part.find(u'!') == std::u16string_view::npos) {
    name = CString(part);
  } else {
    VOKPlaceholderOptionsParse(CString(part), name, options);
  }
  const CRuntimeClass* runtimeClass = nullptr;
  // A leading digit means the part is tried as a class number first. If no class has that number,
  // the part is tried as a class name and, failing that, kept as a plain name.
  if (!name.IsEmpty() && name[0] >= u'0' && name[0] <= u'9') {
    runtimeClass = ClassRegistryGetClass(StringToNumber(name.GetString(), 10));
  }
  if (runtimeClass == nullptr && !name.IsEmpty()) runtimeClass = ClassRegistryFindClass(name);
  if (runtimeClass != nullptr) {
    const CVOKPtrRuntimeClass holder(runtimeClass);
    AddItemWithOptions(&holder, options);
  } else {
    // The step holds the name made here; no copy of it.
    CVOKLookupItem* step = m_steps.Append();
    step->HoldName(std::move(name));
    if (options.GetCount() > 0) step->GetOptions().CopyFromStringMap(options);
  }
}

// Steps are added to those already present. The checks that can fail come before the first
// AddPart, so FALSE means that the steps are unchanged.
BOOL CVOKLookup::ParseText(const CString& input) {
  std::u16string_view text = input.view();
  std::u16string rewritten;
  constexpr std::u16string_view kInfoBlock = u"<%INFOBLOCK=";
  if (VOKStartsWithNoCase(text, kInfoBlock)) {
    rewritten.assign(text.substr(kInfoBlock.size()));
    if (!VOKEndsWithNoCase(rewritten, u"%>%>")) {
      ErrorFailEmpty();
      return FALSE;
    }
    // Drops both closing markers and puts one back after the added step:
    // "<%INFOBLOCK=<%Parent.Child%>%>" becomes "<%Parent.Child.TextDescriptionSectionIndex%>",
    // which gives three steps.
    rewritten.resize(rewritten.size() - 4);
    rewritten += u".TextDescriptionSectionIndex%>";
    // From here text and the parts are views into rewritten, which must not change until the loop
    // below is done.
    text = rewritten;
  }
  // Equal counts do not prove proper nesting: "%>a<%" passes here and is refused by the split
  // below, which finds no close for its "<%".
  if (CountOf(text, kClose) != CountOf(text, kOpen)) return FALSE;
  const std::u16string_view path = WithoutMarkers(text);
  std::vector<std::u16string_view> parts;
  parts.reserve(static_cast<size_t>(std::count(path.begin(), path.end(), u'.')) + 1);
  if (!SplitOutsidePlaceholders(path, u'.', parts)) return FALSE;
  m_steps.Reserve(static_cast<size_t>(m_steps.GetCount()) + parts.size());
  for (const std::u16string_view part : parts) {
    // Empty parts are skipped, so "a..b" gives two steps. A part in its own markers loses them and
    // is not cut again: "<%b.c%>" becomes one step named "b.c".
    if (!part.empty()) AddPart(WithoutMarkers(part));
  }
  return TRUE;
}

// Strings are read as paths and the steps of another lookup are appended one by one, while a list
// of lookups becomes a single step. Info blocks and values of other classes add nothing.
void CVOKLookup::SetFromObject(const CVOKObject* value) {
  if (value == nullptr || IsInfoBlock(value)) return;
  if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, value)) {
    AddText(text->GetCString(), TRUE);
  } else if (value->IsKindOf(RUNTIME_CLASS(CVOKPtrRuntimeClass)) || value->IsKindOf(RUNTIME_CLASS(CVOKPtrInfoBlock)) ||
             value->IsKindOf(RUNTIME_CLASS(CVOKArrayLookup))) {
    AddItem(value);
  } else if (const auto* lookup = DYNAMIC_DOWNCAST(CVOKLookup, value)) {
    AppendSteps(*lookup);
  } else if (value->GetRuntimeClass() == RUNTIME_CLASS(mDWORD)) {
    AddClassItem(ClassRegistryGetClass(static_cast<const mDWORD*>(value)->GetValue()));
  }
}

// --- Nesting depth ------------------------------------------------------------------------

namespace {
// Each thread counts on its own, so deep nesting on one does not make lookups on another fail.
thread_local int t_lookupDepth = 0;
// Set when the limit was reached; every enclosing level then fails at once
// instead of trying its other ways (which could multiply the work per level).
thread_local bool t_lookupDepthExhausted = false;
}  // namespace

// With a limit of 48, the guards that find a depth of 0 to 47 enter and the 49th fails. After that
// new guards on the thread fail too, even at a lower depth, until the outermost one ends. Callers
// must ask Entered() before going on.
CVOKLookupDepth::CVOKLookupDepth() {
  if (t_lookupDepth >= kMaxLookupDepth) t_lookupDepthExhausted = true;
  m_entered = t_lookupDepthExhausted ? FALSE : TRUE;
  // Counted even when entry is refused, because the destructor takes one off in either case.
  ++t_lookupDepth;
}

CVOKLookupDepth::~CVOKLookupDepth() {
  // The mark is lifted only when the outermost guard ends, so the next independent resolution on
  // this thread starts afresh.
  if (--t_lookupDepth == 0) t_lookupDepthExhausted = false;
}
