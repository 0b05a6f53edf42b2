// Property values between the mail library and the framework: the property
// record, one value filled from a framework value (owning the memory its record
// points into, so the record stays valid as long as the value), the holder of a
// property list the library allocated and its reading into framework values,
// arrays of values and tag lists, and the framework class of each property type
// (none for a type the framework has no class for, which callers refuse).
#include "mapi/values/mapi_prop_value.h"

#include <cstddef>
#include <cstring>

#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/time/time.h"
#include "core/values.h"
#include "mapi/objects/mapi_props_block.h"
#include "mapi/runtime/mapi_library.h"
#include "platform/ole/taskmem.h"
#include "system/access/mail_properties.h"

// The byte-block lists of the framework and of the library share one layout.
static_assert(sizeof(VOKBinaryEntry) == sizeof(SBinary) && offsetof(VOKBinaryEntry, lpb) == offsetof(SBinary, lpb));

// Maps the type half of a tag to the class that holds such a value. A null result means there is
// no class, so callers must check before using it. PT_MV_BINARY gives null although FillFromValue
// can build such a record, because MapiPropToValue has no case for it either.
const CRuntimeClass* MapiPropTypeClass(ULONG type) {
  switch (type) {
    case PT_LONG: return RUNTIME_CLASS(mLONG);
    case PT_ERROR: return RUNTIME_CLASS(mHRESULT);
    case PT_BOOLEAN: return RUNTIME_CLASS(mBOOL);
    case PT_STRING8: return RUNTIME_CLASS(CVOKStringASCII);
    case PT_UNICODE: return RUNTIME_CLASS(CVOKString);
    case PT_SYSTIME: return RUNTIME_CLASS(CVOKTime);
    case PT_BINARY: return RUNTIME_CLASS(CVOKBinary);
    case PT_MV_LONG: return RUNTIME_CLASS(CVOKArrayLONG);
    case PT_MV_STRING8: return RUNTIME_CLASS(CVOKArrayStringASCII);
    case PT_MV_UNICODE: return RUNTIME_CLASS(CVOKArrayString);
    default: return nullptr;
  }
}

// --- 8-bit text arrays with pointers ---------------------------------------------

IMPLEMENT_DYNCREATE(CVOKArrayLPSTR, CVOKArrayStringASCII)

BOOL CVOKArrayLPSTR::Clear() {
  // The pointers lead into the elements' text, so they are dropped before the elements go.
  m_pointers.clear();
  return CVOKArrayStringASCII::Clear();
}

BOOL CVOKArrayLPSTR::SetFrom(const CVOKObject* source) {
  m_pointers.clear();
  return CVOKArrayStringASCII::SetFrom(source);
}

// Collects the address of each element's text into one array, the form a multi-valued record
// needs. The addresses hold only while the elements stay unchanged, so this must be called again
// after any change and before GetPointers is used.
INT CVOKArrayLPSTR::BuildPointers() {
  m_pointers.clear();
  for (INT i = 0; i < GetCount(); ++i) m_pointers.push_back(const_cast<char*>(ElementAt(i).GetString()));
  return GetCount();
}

// --- One property value -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiSPropValue, CVOKObject)

CVOKMapiSPropValue::CVOKMapiSPropValue() = default;

CVOKMapiSPropValue::CVOKMapiSPropValue(ULONG propTag) { m_prop.ulPropTag = propTag; }

// Resets the tag to 0 as well as the value. SetFrom, in contrast, keeps the tag unless the source
// brings its own.
BOOL CVOKMapiSPropValue::Clear() {
  m_prop = SPropValue{};
  m_owned.Clear();
  return TRUE;
}

BOOL CVOKMapiSPropValue::SetFromValue(const CVOKObject* source) { return SetFrom(source); }

// Another property value or a property block brings its own tag, which replaces this one; any
// other source is converted to the type of the tag already set. A null source returns FALSE and
// leaves the record without a value but with its tag.
BOOL CVOKMapiSPropValue::SetFrom(const CVOKObject* source) {
  // This must come first: clearing m_owned below would destroy the very value to be copied.
  if (source == this) return TRUE;
  m_owned.Clear();
  m_prop.Value = {};
  if (source == nullptr) return FALSE;
  if (const auto* other = DYNAMIC_DOWNCAST(CVOKMapiSPropValue, source)) {
    m_prop.ulPropTag = other->GetPropTag();
    const CVOKObject* value = other->m_owned.GetPtr();
    return value != nullptr ? FillFromValue(value) : TRUE;
  }
  if (const auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, source)) {
    m_prop.ulPropTag = prop->GetPropTag();
    // A property without a value passes null on, and FillFromValue then refuses it, though the tag
    // has been taken over by that point.
    return FillFromValue(const_cast<CZIBVOKMapiProp*>(prop)->GetValueHolder().GetPtr());
  }
  return FillFromValue(source);
}

// Fills the record by the type in the current tag, so the tag must be set first. Text, bytes and
// lists are copied into m_owned and the record points into that copy; numbers, flags and times sit
// in the record itself. The source must not be the object m_owned holds, since that is released at
// the start.
BOOL CVOKMapiSPropValue::FillFromValue(const CVOKObject* source) {
  m_owned.Clear();
  m_prop.Value = {};
  if (source == nullptr) return FALSE;
  // Text that may be wide or 8-bit is unwrapped first and passed in again as its plain class, so
  // the cases below only meet concrete text. The tag still decides: wide text under an 8-bit tag
  // is refused.
  if (const auto* either = DYNAMIC_DOWNCAST(CVOKStringUnicodeOrASCII, source)) {
    if (either->IsWide()) return FillFromValue(&either->GetWide());
    return FillFromValue(&either->GetASCII());
  }
  switch (PROP_TYPE(m_prop.ulPropTag)) {
    case PT_LONG: {
      // Going through an INT lets in numeric classes other than mLONG, such as mDWORD; a source
      // that cannot give an INT fails.
      mINT value;
      if (!source->GetValueINT(&value)) return FALSE;
      m_prop.Value.l = value.GetValue();
      return TRUE;
    }
    case PT_BOOLEAN: {
      const auto* flag = DYNAMIC_DOWNCAST(mBOOL, source);
      if (flag == nullptr) return FALSE;
      m_prop.Value.b = flag->GetValue() ? 1 : 0;
      return TRUE;
    }
    case PT_STRING8: {
      // A byte block becomes 8-bit text of its bytes, so the record's text
      // always ends in a zero.
      auto* text = new CVOKStringASCII();
      // The holder takes the new text before it is filled, so clearing the holder is all the
      // clean-up the refusal below needs.
      m_owned.HoldObject(text, TRUE);
      if (const auto* ascii = DYNAMIC_DOWNCAST(CVOKStringASCII, source)) {
        text->SetText(ascii->GetString());
      } else if (const auto* bytes = DYNAMIC_DOWNCAST(CVOKBinary, source)) {
        text->SetBytes(bytes->GetData(), static_cast<SIZE_T>(bytes->GetSize()));
      } else {
        m_owned.Clear();
        return FALSE;
      }
      // Taken only once the text is complete, as setting it may move its buffer. The pointer is
      // good until m_owned changes.
      m_prop.Value.lpszA = const_cast<char*>(text->GetString());
      return TRUE;
    }
    case PT_UNICODE: {
      // The source is copied first and the copy's class checked afterwards; anything that did not
      // arrive as a CVOKString is dropped again.
      m_owned.SetFrom(source);
      const auto* text = DYNAMIC_DOWNCAST(CVOKString, m_owned.GetPtr());
      if (text == nullptr) {
        m_owned.Clear();
        return FALSE;
      }
      m_prop.Value.lpszW = const_cast<char16_t*>(text->GetString());
      return TRUE;
    }
    case PT_SYSTIME: {
      const auto* time = DYNAMIC_DOWNCAST(CVOKTime, source);
      if (time == nullptr) return FALSE;
      // The record carries UTC, while MapiPropToValue turns it back into local time, so the two
      // conversions must stay each other's inverse.
      FILETIME utc{};
      if (!time->ToUtcFileTimeAtInstant(&utc)) return FALSE;
      m_prop.Value.ft = utc;
      return TRUE;
    }
    case PT_BINARY: {
      m_owned.SetFrom(source);
      auto* bytes = DYNAMIC_DOWNCAST(CVOKBinary, m_owned.GetPtr());
      if (bytes == nullptr) {
        m_owned.Clear();
        return FALSE;
      }
      m_prop.Value.bin.cb = static_cast<ULONG>(bytes->GetSize());
      // Points at the copy's bytes, so the caller's block may go away once this returns.
      m_prop.Value.bin.lpb = bytes->GetData();
      return TRUE;
    }
    case PT_MV_LONG: {
      auto* list = new CVOKArrayLONG();
      m_owned.HoldObject(list, TRUE);
      // Leaving the switch with break, here and in the other list cases, leads to the shared
      // clean-up at the end, which frees the list and zeroes the value.
      if (!list->SetFrom(source)) break;
      m_prop.Value.MVl.cValues = static_cast<ULONG>(list->GetCount());
      // An empty list has no element 0 to take the address of, so the record gets a count of 0 and
      // a null pointer.
      m_prop.Value.MVl.lpl = list->GetCount() > 0 ? &list->ElementAt(0) : nullptr;
      return TRUE;
    }
    case PT_MV_STRING8: {
      auto* list = new CVOKArrayLPSTR();
      m_owned.HoldObject(list, TRUE);
      if (!list->SetFrom(source)) break;
      // The pointers have to be built before GetPointers is read on the next line. The list keeps
      // both the texts and the pointer array alive.
      m_prop.Value.MVszA.cValues = static_cast<ULONG>(list->BuildPointers());
      m_prop.Value.MVszA.lppszA = list->GetPointers();
      return TRUE;
    }
    case PT_MV_UNICODE: {
      auto* list = new CVOKArrayLPWSTR();
      m_owned.HoldObject(list, TRUE);
      if (!list->SetFrom(source)) break;
      const INT count = list->BuildPointers();
      m_prop.Value.MVszW.cValues = static_cast<ULONG>(count);
      // The list stores its pointers as void*, and the record wants them as text pointers, hence
      // the casts. As with numbers, an empty list gives null.
      m_prop.Value.MVszW.lppszW =
          count > 0 ? reinterpret_cast<char16_t**>(const_cast<void**>(&list->GetPointers().ElementAt(0))) : nullptr;
      return TRUE;
    }
    case PT_MV_BINARY: {
      auto* list = new CVOKArraySBinary();
      m_owned.HoldObject(list, TRUE);
      if (!list->SetFrom(source)) break;
      ULONG count = 0;
      const VOKBinaryEntry* entries = list->GetEntries(count);
      m_prop.Value.MVbin.cValues = count;
      // This cast relies on the two entry types having the same layout, which the static_assert at
      // the top enforces at compile time.
      m_prop.Value.MVbin.lpbin = reinterpret_cast<SBinary*>(const_cast<VOKBinaryEntry*>(entries));
      return TRUE;
    }
    default: return FALSE;
  }
  // Reached only when a list refused its source, since the other paths return directly.
  m_owned.Clear();
  m_prop.Value = {};
  return FALSE;
}

// Turns wide text, single or in a list, into 8-bit text of the given code page and changes the
// tag's type to match. Other types, including text that is already 8-bit, succeed unchanged. Code
// page 0 is refused for every type.
BOOL CVOKMapiSPropValue::ConvertToCodePage(UINT codePage) {
  if (codePage == 0) return FALSE;
  const ULONG type = PROP_TYPE(m_prop.ulPropTag);
  if (type == PT_UNICODE) {
    const auto* wide = DYNAMIC_DOWNCAST(CVOKString, m_owned.GetPtr());
    // The tag says wide text but none is held, as after construction with a tag alone, so there is
    // nothing to convert.
    if (wide == nullptr) return FALSE;
    CVOKStringASCII narrow;
    if (!narrow.SetFromUnicode(wide->GetString(), codePage)) return FALSE;
    // The tag changes before the refill because FillFromValue picks its case from it: 0x0037001F
    // becomes 0x0037001E, same ID. The conversion has succeeded by now, so a failed one leaves
    // both tag and text as they were.
    m_prop.ulPropTag = CHANGE_PROP_TYPE(m_prop.ulPropTag, PT_STRING8);
    return FillFromValue(&narrow);
  }
  if (type == PT_MV_UNICODE) {
    const auto* wide = DYNAMIC_DOWNCAST(CVOKArrayString, m_owned.GetPtr());
    if (wide == nullptr) return FALSE;
    CVOKArrayStringASCII narrow;
    for (INT i = 0; i < wide->GetCount(); ++i) {
      CVOKStringASCII text;
      // All entries are converted into a separate list first. If one fails, this value still holds
      // its complete wide list.
      if (!text.SetFromUnicode(wide->GetAt(i).GetString(), codePage)) return FALSE;
      narrow.Add(text);
    }
    m_prop.ulPropTag = CHANGE_PROP_TYPE(m_prop.ulPropTag, PT_MV_STRING8);
    return FillFromValue(&narrow);
  }
  return TRUE;
}

// --- Reading a record ------------------------------------------------------------------------

BOOL MapiPropToValue(const SPropValue* record, CVOKPtrAutoDeleteObject& target) {
  // Emptying the target first means that every failure below leaves it empty, never with an older
  // value. The record must therefore not point into memory the target owns.
  target.Clear();
  if (record == nullptr) return FALSE;
  const SPropValue& prop = *record;
  CVOKObject* value = nullptr;
  switch (PROP_TYPE(prop.ulPropTag)) {
    case PT_LONG: value = new mLONG(prop.Value.l); break;
    case PT_ERROR: value = new mHRESULT(prop.Value.err); break;
    // Any non-zero flag becomes TRUE, so the framework value does not depend on which number was
    // stored.
    case PT_BOOLEAN: value = new mBOOL(prop.Value.b != 0 ? TRUE : FALSE); break;
    case PT_STRING8: {
      if (prop.Value.lpszA == nullptr) return FALSE;
      auto* text = new CVOKStringASCII();
      text->SetText(prop.Value.lpszA);
      value = text;
      break;
    }
    case PT_UNICODE:
      if (prop.Value.lpszW == nullptr) return FALSE;
      // Text read from mail is outside text: never expanded as placeholders.
      value = new CVOKStringLiteral(CString(static_cast<LPCWSTR>(prop.Value.lpszW)));
      break;
    case PT_SYSTIME: {
      auto* time = new CVOKTime();
      if (!time->SetFromFileTimeLocal(prop.Value.ft, 0)) {
        // The target does not own the object until the end of the function, so a failure has to
        // delete it here.
        delete time;
        return FALSE;
      }
      value = time;
      break;
    }
    case PT_BINARY: {
      // A null pointer is accepted when the size is 0, which gives an empty block; only a size
      // without bytes is an error.
      if (prop.Value.bin.cb > 0 && prop.Value.bin.lpb == nullptr) return FALSE;
      auto* bytes = new CVOKBinary();
      bytes->SetData(prop.Value.bin.lpb, static_cast<INT_PTR>(prop.Value.bin.cb));
      value = bytes;
      break;
    }
    case PT_MV_LONG: {
      // A null list fails whatever the count says, including 0. Byte blocks are treated
      // differently.
      if (prop.Value.MVl.lpl == nullptr) return FALSE;
      auto* list = new CVOKArrayLONG();
      for (ULONG i = 0; i < prop.Value.MVl.cValues; ++i) list->AppendElement(prop.Value.MVl.lpl[i]);
      value = list;
      break;
    }
    case PT_MV_STRING8: {
      if (prop.Value.MVszA.lppszA == nullptr) return FALSE;
      auto* list = new CVOKArrayStringASCII();
      for (ULONG i = 0; i < prop.Value.MVszA.cValues; ++i) {
        // One null entry fails the whole record instead of being skipped, so a list that is
        // returned always has as many entries as the record claims.
        if (prop.Value.MVszA.lppszA[i] == nullptr) {
          delete list;
          return FALSE;
        }
        CVOKStringASCII text;
        text.SetText(prop.Value.MVszA.lppszA[i]);
        list->Add(text);
      }
      value = list;
      break;
    }
    case PT_MV_UNICODE: {
      if (prop.Value.MVszW.lppszW == nullptr) return FALSE;
      auto* list = new CVOKArrayString();
      for (ULONG i = 0; i < prop.Value.MVszW.cValues; ++i) {
        if (prop.Value.MVszW.lppszW[i] == nullptr) {
          delete list;
          return FALSE;
        }
        list->Add(CVOKString(static_cast<LPCWSTR>(prop.Value.MVszW.lppszW[i])));
      }
      value = list;
      break;
    }
    default: return FALSE;
  }
  // The single point where the target takes ownership. Each case that gets here has set value, as
  // the others return early.
  target.HoldObject(value, TRUE);
  return TRUE;
}

// --- A list the library allocated ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiPtrSPropValue, CVOKObject)

CVOKMapiPtrSPropValue::~CVOKMapiPtrSPropValue() { Clear(); }

// Safe to repeat, since the pointer is null after the first call. The flag goes back to TRUE so
// that a borrowed list does not stop the next one from being freed.
BOOL CVOKMapiPtrSPropValue::Clear() {
  if (m_freeOnClear && m_list != nullptr) CallMAPIFreeBuffer(m_list);
  m_list = nullptr;
  m_freeOnClear = TRUE;
  return TRUE;
}

void CVOKMapiPtrSPropValue::Attach(SPropValue* list, BOOL freeOnClear) {
  // The old list must go while its own flag still applies. Clear also resets the flag, so the new
  // one is stored after it. Attaching the list already held would free it when the flag is TRUE.
  Clear();
  m_list = list;
  m_freeOnClear = freeOnClear;
}

// For calls that return a list through an out parameter. What was held is freed first, and since
// Clear sets the flag to TRUE, the list written here will be freed by this holder.
SPropValue** CVOKMapiPtrSPropValue::GetAddress() {
  Clear();
  return &m_list;
}

// The holder stores no count, so the caller must keep the index below the number of records the
// library reported.
BOOL CVOKMapiPtrSPropValue::GetValueAt(ULONG index, CVOKPtrAutoDeleteObject& target) const {
  if (m_list == nullptr) {
    target.Clear();
    return FALSE;
  }
  return MapiPropToValue(&m_list[index], target);
}

// --- Arrays of property values --------------------------------------------------------------

IMPLEMENT_DYNCREATE(CVOKMapiArraySPropValue, CVOKObject)

BOOL CVOKMapiArraySPropValue::RemoveAt(INT index) {
  if (!IsIndex(index)) return FALSE;
  DeleteAt(index);
  // The record list is a flat copy whose pointers may lead into the removed value, so it is
  // dropped and rebuilt by the next GetMapiList.
  m_list.clear();
  return TRUE;
}

BOOL CVOKMapiArraySPropValue::Clear() {
  m_list.clear();
  return CVOKArrayOwned<CVOKMapiSPropValue>::Clear();
}

BOOL CVOKMapiArraySPropValue::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  // The array is emptied before the source is checked, so a refused source leaves it empty and not
  // with its former contents.
  Clear();
  const auto* props = DYNAMIC_DOWNCAST(CZIBVOKMapiProps, source);
  if (props == nullptr) return FALSE;
  const INT count = props->GetSubBlockCount();
  if (!SetSize(count)) return FALSE;
  for (INT i = 0; i < count; ++i) {
    const auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, props->GetSubBlockAt(i));
    // A failure part way leaves the array at full size with only the earlier entries filled, so
    // after FALSE its contents should not be used.
    if (prop == nullptr || !GetObject(i)->SetFrom(prop)) return FALSE;
  }
  return TRUE;
}

BOOL CVOKMapiArraySPropValue::ConvertToCodePage(UINT codePage) {
  for (INT i = 0; i < GetCount(); ++i) {
    // Stops at the first failure without undoing anything: if entry 2 fails, entries 0 and 1 are
    // already 8-bit.
    if (!GetObject(i)->ConvertToCodePage(codePage)) return FALSE;
  }
  return TRUE;
}

// Lines the records up in one block, as the library expects a property list. The copies are
// shallow: their pointers lead into the values of this array, which must stay unchanged while the
// list is in use. The block itself lasts until the next call, RemoveAt or Clear; an empty array
// gives null and a count of 0.
SPropValue* CVOKMapiArraySPropValue::GetMapiList(ULONG& count) {
  m_list.clear();
  for (INT i = 0; i < GetCount(); ++i) m_list.push_back(GetObject(i)->GetProp());
  count = static_cast<ULONG>(m_list.size());
  return m_list.empty() ? nullptr : m_list.data();
}

// --- Tag lists -------------------------------------------------------------------------------------

CVOKMapiPtrSPropTagArray::~CVOKMapiPtrSPropTagArray() { Clear(); }

void CVOKMapiPtrSPropTagArray::Clear() {
  // Pairs with the CoTaskMemAlloc in SetFrom; memory from another allocator must not end up in
  // m_block.
  if (m_block != nullptr) CoTaskMemFree(m_block);
  m_block = nullptr;
  m_size = 0;
}

// Returns the number of tags stored. A result of 0, for an empty list or failed allocation, means
// the previous block is still in place.
INT CVOKMapiPtrSPropTagArray::SetFrom(const CVOKArrayDWORD& tags) {
  const INT count = tags.GetCount();
  if (count <= 0) return 0;
  // One extra slot holds the count in front of the tags: three tags take 4 * (3 + 1) = 16 bytes.
  const SIZE_T size = sizeof(ULONG) * (static_cast<SIZE_T>(count) + 1);
  auto* block = static_cast<ULONG*>(CoTaskMemAlloc(size));
  if (block == nullptr) return 0;
  std::memset(block, 0, size);
  block[0] = static_cast<ULONG>(count);
  for (INT i = 0; i < count; ++i) block[i + 1] = tags.GetAt(i);
  // The old block is released only now that the new one is complete.
  Clear();
  m_block = block;
  m_size = size;
  return count;
}

// Despite the name, this replaces the whole list with the one tag, because SetFrom swaps the
// block.
INT CVOKMapiPtrSPropTagArray::AddTag(ULONG tag) { return SetFrom(CVOKArrayDWORD(tag)); }
