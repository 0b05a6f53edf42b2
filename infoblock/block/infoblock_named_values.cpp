// Named values of an info block read into objects of the caller's kind, with
// text converted between 8-bit and wide forms (Latin-1 for 8-bit text that
// holds characters above 127) and expanded against the block through the
// application's resources. A data item marked to keep its expansion keeps only
// a finished text: one still holding "<%" (a value placed into it may come from
// outside) is not kept, so it can never be expanded by a later read.
#include <memory>

#include "core/containers/ptr_iunknown.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/array_string_ascii.h"
#include "core/strings/ascii.h"
#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/strings/unicode_or_ascii.h"
#include "infoblock/block/block_values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/names.h"

namespace {

// Text without characters above 127 converts the same in every code page.
constexpr UINT kLatin1CodePage = 28591;

bool HasHighCharacters(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] > 127) return true;
  }
  return false;
}

// A text that is either kind stands for the text it holds.
const CVOKObject* HeldText(const CVOKObject* source) {
  if (source != nullptr && source->IsKindOf(RUNTIME_CLASS(CVOKStringUnicodeOrASCII))) {
    const auto* either = static_cast<const CVOKStringUnicodeOrASCII*>(source);
    if (either->IsWide()) return &either->GetWide();
    return &either->GetASCII();
  }
  return source;
}

bool IsEightBit(const CVOKObject* object) {
  return object->IsKindOf(RUNTIME_CLASS(CVOKStringASCII)) && !object->IsKindOf(RUNTIME_CLASS(CVOKString));
}

bool IsWide(const CVOKObject* object) {
  return object->IsKindOf(RUNTIME_CLASS(CVOKString)) && !object->IsKindOf(RUNTIME_CLASS(CVOKStringASCII));
}

}  // namespace

// The text expanded against the block through the application's resources;
// FALSE with 16000115 when there are none or the expansion fails.
static BOOL ExpandAgainst(CVOKInfoBlock& block, const CVOKString& text, CVOKString& out) {
  IVOKApplication* app = GetAppResources();
  if (app == nullptr || !app->ExpandPlaceholders(text, &block, out, FALSE)) return block.ErrorFail();
  return TRUE;
}

// A data item of the name marked to keep its expansion takes the expanded
// text. Only a finished text is kept: one that still holds "<%" (a value
// placed into it may come from outside) would be expanded by the next read.
static void KeepExpansion(CVOKInfoBlock& block, const CString& name, const CVOKString& expanded) {
  const CZZVOKInfoBlockDataItemInfo* record = block.FindDataItem(name, 0);
  CVOKObject* item = record != nullptr ? record->GetValueObject() : nullptr;
  auto* text = DYNAMIC_DOWNCAST(CVOKStringKeepExpanded, item);
  if (text == nullptr || !VOKIsExpandableText(text)) return;
  if (expanded.GetCString().Find(u"<%") >= 0) return;
  *text = expanded.GetCString();
}

// The text of a named value expanded against the block; a data item marked
// for it keeps the expansion.
static BOOL ExpandNamed(CVOKInfoBlock& block, const CString& name, const CVOKString& text, CVOKString& out) {
  if (!ExpandAgainst(block, text, out)) return FALSE;
  KeepExpansion(block, name, out);
  return TRUE;
}

// The named value: a data item, or for "CodePage" without one the
// application's code page for 8-bit texts. Strings with placeholders are
// expanded against this block into `expanded`.
static const CVOKObject* NamedValue(CVOKInfoBlock& block, const CString& name, mUINT& codePage, CVOKString& expanded,
                                    BOOL& failed) {
  failed = FALSE;
  const CVOKObject* value = block.GetDataItem(name);
  if (value == nullptr) {
    if (!VOKIsSameName(name, u"CodePage")) return nullptr;
    codePage.SetValue(GetAppCodePage());
    return &codePage;
  }
  if (IsWide(value) && VOKIsExpandableText(value)) {
    if (!ExpandNamed(block, name, *static_cast<const CVOKString*>(value), expanded)) {
      failed = TRUE;
      return nullptr;
    }
    return &expanded;
  }
  return value;
}

// The value the block computes under the name, expanded when it is text with
// placeholders. Null when the block computes nothing of that name; `failed`
// tells a computation or expansion that failed (errors on the block).
static const CVOKObject* ComputedNamedValue(CVOKInfoBlock& block, const CString& name, CVOKPtrAutoDeleteObject& holder,
                                            CVOKString& expanded, BOOL& failed) {
  failed = FALSE;
  const INT errorsBefore = block.GetErrorCount();
  if (!block.GetComputedValue(name, holder)) {
    failed = block.GetErrorCount() != errorsBefore ? TRUE : FALSE;
    return nullptr;
  }
  const CVOKObject* value = holder.GetPtr();
  if (value == nullptr) return nullptr;
  if (IsWide(value) && VOKIsExpandableText(value)) {
    if (!ExpandNamed(block, name, *static_cast<const CVOKString*>(value), expanded)) {
      failed = TRUE;
      return nullptr;
    }
    return &expanded;
  }
  return value;
}

BOOL VOKGetDataItemValueExpanded(CVOKInfoBlock& block, const CString& name, CVOKPtrAutoDeleteObject& holder) {
  holder.Clear();
  CVOKString expanded;
  BOOL failed = FALSE;
  const CVOKObject* value = ComputedNamedValue(block, name, holder, expanded, failed);
  if (failed) return block.ErrorPropagate();
  if (value == nullptr) {
    mUINT codePage;
    value = NamedValue(block, name, codePage, expanded, failed);
    if (failed) return block.ErrorPropagate();
    if (value == nullptr) return FALSE;
  }
  // A data item comes as a reference into the block: an expanded form goes
  // into a copy of its own, never into the stored item.
  const BOOL stored = holder.GetPtr() != nullptr && !holder.GetOwnsFlag();
  if (const auto* resources = DYNAMIC_DOWNCAST(CVOKArrayStringResource, value)) {
    if (stored) holder.Clear();
    CVOKArrayString texts;
    for (INT i = 0; i < resources->GetCount(); ++i) {
      const CVOKString element = resources->GetAt(i);
      CVOKString out(element);
      if (VOKIsExpandableText(&element) && !ExpandAgainst(block, element, out)) return block.ErrorPropagate();
      texts.Add(out);
    }
    return holder.Assign(&texts) ? TRUE : block.ErrorFail();
  }
  if (value == holder.GetPtr()) return TRUE;
  if (stored) holder.Clear();
  return holder.Assign(value) ? TRUE : block.ErrorFail();
}

// Reading named values into objects of the caller's kind, converting
// between wide text, 8-bit text and string arrays with the block's code
// page (infoblock/block/infoblock_named_values.cpp).
BOOL CVOKInfoBlock::ReadNamedValue(const CString& name, CVOKObject* target) {
  if (target == nullptr) return ErrorFail();
  CVOKString expanded;
  BOOL failed = FALSE;
  CVOKPtrAutoDeleteObject computed;
  if (const CVOKObject* value = ComputedNamedValue(*this, name, computed, expanded, failed)) {
    return VOKAssignFromTextLines(*this, value, target);
  }
  if (failed) return ErrorPropagate();
  mUINT codePage;
  const CVOKObject* value = NamedValue(*this, name, codePage, expanded, failed);
  if (value == nullptr) return ErrorPropagate();
  return VOKAssignFromTextLines(*this, value, target);
}

BOOL VOKIsDataItemValueEqual(CVOKInfoBlock& block, const CString& name, const CVOKObject* value) {
  if (value == nullptr) return FALSE;
  mUINT codePage;
  CVOKString expanded;
  BOOL failed = FALSE;
  CVOKPtrAutoDeleteObject computed;
  const CVOKObject* named = ComputedNamedValue(block, name, computed, expanded, failed);
  if (named == nullptr && !failed) named = NamedValue(block, name, codePage, expanded, failed);
  if (named == nullptr) return FALSE;
  if (value->IsKindOf(named->GetRuntimeClass())) return AreObjectsEqual(named, value);
  if (!value->IsKindOf(RUNTIME_CLASS(CVOKString))) return FALSE;
  std::unique_ptr<CObject> made(named->GetRuntimeClass()->CreateObject());
  auto* loaded = DYNAMIC_DOWNCAST(CVOKObject, made.get());
  if (loaded == nullptr || !loaded->LoadFromText(*static_cast<const CVOKString*>(value))) return FALSE;
  return AreObjectsEqual(named, loaded);
}

BOOL VOKAssignFromTextLines(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target) {
  if (source == nullptr || target == nullptr) return block.ErrorFail();
  if (IsEightBit(target)) return VOKConvertTo8BitText(block, source, target);
  if (target->IsKindOf(RUNTIME_CLASS(CVOKString))) return VOKConvertToWideText(block, source, target);
  if (target->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) return VOKAssignStringArrayFromText(block, source, target);
  return target->SetFrom(source) ? TRUE : block.ErrorFail();
}

// The code page for texts with characters above 127: the named value
// "CodePage"; 0 fails with 16000128.
static BOOL BlockCodePage(CVOKInfoBlock& block, UINT& codePage) {
  mUINT value;
  if (!block.ReadNamedValue(CString(u"CodePage"), &value)) return block.ErrorPropagate();
  if (value.GetValue() == 0) return block.ErrorFailNullObject();
  codePage = value.GetValue();
  return TRUE;
}

BOOL VOKConvertToWideText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target) {
  if (source == nullptr || target == nullptr || !target->IsKindOf(RUNTIME_CLASS(CVOKString))) return block.ErrorFail();
  source = HeldText(source);
  if (IsEightBit(source)) {
    const auto& text = *static_cast<const CVOKStringASCII*>(source);
    UINT codePage = kLatin1CodePage;
    if (text.HasHighCharacters() && !BlockCodePage(block, codePage)) return block.ErrorPropagate();
    auto* wide = static_cast<CVOKString*>(target);
    if (text.GetLength() == 0) {
      wide->Clear();
      return TRUE;
    }
    return wide->SetFromMultiByte(text.GetString(), codePage) ? TRUE : block.ErrorFail();
  }
  return target->SetFrom(source) ? TRUE : block.ErrorFail();
}

BOOL VOKConvertTo8BitText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target) {
  if (source == nullptr || target == nullptr || !target->IsKindOf(RUNTIME_CLASS(CVOKStringASCII))) {
    return block.ErrorFail();
  }
  source = HeldText(source);
  if (IsWide(source)) {
    const CString& text = static_cast<const CVOKString*>(source)->GetCString();
    UINT codePage = kLatin1CodePage;
    if (HasHighCharacters(text) && !BlockCodePage(block, codePage)) return block.ErrorPropagate();
    auto* narrow = static_cast<CVOKStringASCII*>(target);
    if (text.IsEmpty()) {
      narrow->Clear();
      return TRUE;
    }
    return narrow->SetFromUnicode(text.GetString(), codePage) ? TRUE : block.ErrorFail();
  }
  return target->SetFrom(source) ? TRUE : block.ErrorFail();
}

BOOL VOKAssignStringArrayFromText(CVOKInfoBlock& block, const CVOKObject* source, CVOKObject* target) {
  if (source == nullptr || target == nullptr || !target->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) {
    return block.ErrorFail();
  }
  auto* array = static_cast<CVOKArrayString*>(target);
  source = HeldText(source);
  if (IsEightBit(source)) {
    CVOKString wide;
    if (!VOKConvertToWideText(block, source, &wide)) return block.ErrorPropagate();
    array->Clear();
    array->Add(wide);
    return TRUE;
  }
  if (source->IsKindOf(RUNTIME_CLASS(CVOKArrayStringUnicodeOrASCII))) {
    const auto* either = static_cast<const CVOKArrayStringUnicodeOrASCII*>(source);
    CVOKArrayString converted;
    for (INT i = 0; i < either->GetCount(); ++i) {
      const CVOKObject* element = either->GetElementValue(i);
      if (element == nullptr) return block.ErrorFail();
      CVOKString wide;
      if (!VOKConvertToWideText(block, element, &wide)) return block.ErrorPropagate();
      converted.Add(wide);
    }
    array->Clear();
    for (INT i = 0; i < converted.GetCount(); ++i) array->Add(converted.GetAt(i));
    return TRUE;
  }
  return array->SetFrom(source) ? TRUE : block.ErrorFail();
}

// The "Interface" item assigned to the target (the target's SetFrom must
// accept it), else 16000115.
BOOL CVOKInfoBlock::GetInterface(CVOKObject* target) {
  const CVOKObject* value = GetDataItem(u"Interface");
  if (value == nullptr || target == nullptr || !target->SetFrom(value)) return ErrorFail();
  return TRUE;
}

BOOL VOKGetInterfacePtr(CVOKInfoBlock& block, CVOKPtrIUnknown*& out) {
  out = DYNAMIC_DOWNCAST(CVOKPtrIUnknown, block.GetDataItem(u"Interface"));
  if (out == nullptr) return block.ErrorFail();
  return TRUE;
}
