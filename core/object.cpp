// The root of every value: the virtual operations through which any value is
// shown, written to and read from its persisted text, assigned with coercion,
// compared, ordered and reset. Each class overrides what differs, and every
// other operation answers the harmless default. Operations never throw and
// never log; they answer TRUE/FALSE, a number or null.
#include "core/object.h"

#include "core/strings/literal.h"

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/containers/ptr.h"
#include "core/seams.h"
#include "core/strings/ascii.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/utility.h"
#include "core/values.h"

IMPLEMENT_DYNCREATE(CVOKObject, CObject)
IMPLEMENT_DYNCREATE(CVOKBase, CVOKObject)

BOOL CVOKObject::Clear() { return FALSE; }

BOOL CVOKObject::IsNumber() const { return FALSE; }

BOOL CVOKObject::IsSigned() const { return FALSE; }

BOOL CVOKObject::IsEmpty() const { return TRUE; }

BOOL CVOKObject::GetValueINT(mValueBase<INT>*) const { return FALSE; }

BOOL CVOKObject::GetValueDWORD(mValueBase<DWORD>*) const { return FALSE; }

BOOL CVOKObject::GetDisplayTextArray(CVOKArrayString*, const CString&) const { return FALSE; }

BOOL CVOKObject::GetDisplayText(CVOKString&, const CString&) const { return FALSE; }

int CVOKObject::GetFixedTextLength() const { return 0; }

// The root's text form serves the 8-bit string: "_ASCII" and its bytes in
// hexadecimal. Every other class without a form of its own has none.
BOOL CVOKObject::SaveToText(CVOKString& out) const {
  if (const CVOKStringASCII* ascii = DYNAMIC_DOWNCAST(CVOKStringASCII, this)) return ascii->WritePersistedText(out);
  return FALSE;
}

BOOL CVOKObject::LoadFromText(const CVOKString& text) {
  if (CVOKStringASCII* ascii = DYNAMIC_DOWNCAST(CVOKStringASCII, this)) return ascii->ReadPersistedText(text);
  return FALSE;
}

// The root rule of assignment with coercion. A missing source is refused
// without touching the value; assigning a value from itself changes nothing.
BOOL CVOKObject::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  Clear();
  const VOKUpperLayerClasses& upper = UpperLayerClasses();
  if (upper.lookupResultSet != nullptr && source->IsKindOf(upper.lookupResultSet)) {
    return upper.assignFromLookupResultSet != nullptr ? upper.assignFromLookupResultSet(this, source) : FALSE;
  }
  if (source->IsKindOf(RUNTIME_CLASS(mNULL))) return TRUE;
  if (source->IsKindOf(RUNTIME_CLASS(CVOKString))) return LoadFromText(*static_cast<const CVOKString*>(source));
  return FALSE;
}

BOOL CVOKObject::Subtract(const CVOKObject*, CVOKObject*) const { return FALSE; }

BOOL CVOKObject::Add(const CVOKObject*, CVOKObject*) const { return FALSE; }

BOOL CVOKObject::CopyValuesTo(CVOKObject*) const { return FALSE; }

BOOL CVOKObject::PercentOf(const CVOKObject*, CVOKObject*) const { return FALSE; }

BOOL CVOKObject::IsLessThan(const CVOKObject*) const { return FALSE; }

BOOL CVOKObject::IsGreaterThan(const CVOKObject*) const { return FALSE; }

BOOL CVOKObject::Compare(const CVOKObject* other, int& outcome) const {
  if (!IsValidPointer(other)) return FALSE;
  const CVOKObject* first = this;
  const CVOKObject* second = other;
  const CVOKObject* key1 = GetUniqueKey();
  const CVOKObject* key2 = other->GetUniqueKey();
  if (key1 != nullptr && key2 != nullptr && !key1->IsEmpty() && !key2->IsEmpty()) {
    first = key1;
    second = key2;
  }
  outcome = AreObjectsEqual(first, second) ? 1 : 0;
  return TRUE;
}

CVOKObject* CVOKObject::GetObject() { return this; }

int CVOKObject::GetImageIndex(BOOL) const { return -1; }

const CVOKObject* CVOKObject::GetUniqueKey() const { return nullptr; }

BOOL CVOKObject::AddToParentChain(CVOKArrayPtr*, const CVOKObject*) { return FALSE; }

BOOL CVOKObject::FormatText(CVOKString& out, const CString& format) const {
  if (IsSameName(format, u"XML")) return SaveToText(out);
  return GetDisplayText(out, format);
}

BOOL CVOKObject::GetDisplayText(CVOKString& out) const { return FormatText(out, CString()); }

namespace {

template <class T>
bool ValuesEqual(const CVOKObject* a, const CVOKObject* b) {
  return static_cast<const T*>(a)->GetValue() == static_cast<const T*>(b)->GetValue();
}

template <class T>
bool ValueGreater(const CVOKObject* a, const CVOKObject* b) {
  return static_cast<const T*>(a)->GetValue() > static_cast<const T*>(b)->GetValue();
}

}  // namespace

BOOL IsOfSameClass(const CVOKObject* first, const CVOKObject* second) {
  if (!IsValidPointer(first) || !IsValidPointer(second)) return FALSE;
  return second->IsKindOf(first->GetRuntimeClass());
}

BOOL AreObjectsEqual(const CVOKObject* first, const CVOKObject* second) {
  // A literal text (a name found outside) and a plain text compare by their
  // text, whichever comes first.
  const auto plainOrLiteral = [](const CVOKObject* value) {
    return IsValidPointer(value) && (value->GetRuntimeClass() == RUNTIME_CLASS(CVOKString) ||
                                     value->GetRuntimeClass() == RUNTIME_CLASS(CVOKStringLiteral));
  };
  if (plainOrLiteral(first) && plainOrLiteral(second)) {
    return IsEqualTextNoCase(static_cast<const CVOKString*>(first)->GetCString(),
                             static_cast<const CVOKString*>(second)->GetCString());
  }
  if (!IsOfSameClass(first, second)) return FALSE;
  auto is = [first](const CRuntimeClass* c) { return first->IsKindOf(c) != FALSE; };
  if (is(RUNTIME_CLASS(CVOKString))) {
    return IsEqualTextNoCase(static_cast<const CVOKString*>(first)->GetCString(),
                             static_cast<const CVOKString*>(second)->GetCString());
  }
  if (is(RUNTIME_CLASS(CVOKPtr))) return IsSameHeldPointer(first, second);
  if (is(RUNTIME_CLASS(mBOOL))) return ValuesEqual<mBOOL>(first, second);
  if (is(RUNTIME_CLASS(mDWORD))) return ValuesEqual<mDWORD>(first, second);
  // Floats compare as floats: a value that is not a number is never equal.
  if (is(RUNTIME_CLASS(mFLOAT))) return ValuesEqual<mFLOAT>(first, second);
  if (is(RUNTIME_CLASS(mINT))) return ValuesEqual<mINT>(first, second);
  if (is(RUNTIME_CLASS(mLONG))) return ValuesEqual<mLONG>(first, second);
  if (is(RUNTIME_CLASS(mUINT))) return ValuesEqual<mUINT>(first, second);
  if (is(RUNTIME_CLASS(mULONG))) return ValuesEqual<mULONG>(first, second);
  if (is(RUNTIME_CLASS(mHRESULT))) return ValuesEqual<mHRESULT>(first, second);
  if (is(RUNTIME_CLASS(CVOKGUID))) {
    return static_cast<const CVOKGUID*>(first)->IsEqual(*static_cast<const CVOKGUID*>(second));
  }
  // Byte blocks (also SIDs and UTF-8 texts) are equal when their bytes are.
  if (is(RUNTIME_CLASS(CVOKBinary))) {
    return static_cast<const CVOKBinary*>(first)->IsEqualData(*static_cast<const CVOKBinary*>(second));
  }
  if (is(RUNTIME_CLASS(mVERSION))) {
    return static_cast<const mVERSION*>(first)->IsEqual(*static_cast<const mVERSION*>(second));
  }
  if (is(RUNTIME_CLASS(CVOKTime))) {
    return static_cast<const CVOKTime*>(first)->IsEqual(*static_cast<const CVOKTime*>(second));
  }
  return FALSE;
}

BOOL IsObjectGreater(const CVOKObject* first, const CVOKObject* second) {
  if (!IsOfSameClass(first, second)) return FALSE;
  if (first->IsKindOf(RUNTIME_CLASS(mDWORD))) return ValueGreater<mDWORD>(first, second);
  if (first->IsKindOf(RUNTIME_CLASS(mINT))) return ValueGreater<mINT>(first, second);
  if (first->IsKindOf(RUNTIME_CLASS(mLONG))) return ValueGreater<mLONG>(first, second);
  if (first->IsKindOf(RUNTIME_CLASS(mFLOAT))) return ValueGreater<mFLOAT>(first, second);
  if (first->IsKindOf(RUNTIME_CLASS(CVOKTime))) {
    return static_cast<const CVOKTime*>(first)->IsAfter(*static_cast<const CVOKTime*>(second));
  }
  return FALSE;
}

BOOL IsInfoBlock(const CObject* object) {
  const CRuntimeClass* infoBlock = UpperLayerClasses().infoBlock;
  return (object != nullptr && infoBlock != nullptr && object->IsKindOf(infoBlock)) ? TRUE : FALSE;
}
