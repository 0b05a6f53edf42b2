// The property actions of mail objects: resolving a named property to its tag,
// reading one property into a property block, writing a property block's value,
// opening a property as a stream, deleting a property, and saving an object's
// changes. Every other mail action reads and writes properties through them. A
// missing property keeps the error code its error value carries (else
// 16000032).
#include "mapiactions/messages/prop_actions.h"

#include <vector>

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/tables/mapi_table_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapi/values/mapi_prop_value.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/com/stream.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"

namespace {

// MapiOpenObjectIfClosed looks this id up in the class registry at run time; when no class answers
// to it, a closed object cannot be opened and the calling action fails.
constexpr DWORD kObjectOpenClassId = 11000188;
// The code kept for a missing property whose error value carries none.
constexpr DWORD kPropErrorUnknown = 16000032;
// Identifier 0x0FFF with type 0x0102 (binary), the entry identifier. The read action refuses to
// open a closed object for the sake of this one property.
constexpr ULONG kTagEntryId = 0x0FFF0102;

// A missing item and one of another type both read as 0, so callers take 0 to mean "not set".
DWORD PropDWORD(CZIBVOKMapiProp& prop, const char16_t* name) {
  const auto* value = DYNAMIC_DOWNCAST(mDWORD, prop.GetDataItem(CString(name)));
  return value != nullptr ? value->GetValue() : 0;
}

// Answers an empty text when the item is missing or is not a text, which callers take as "no name
// given".
CString PropText(CZIBVOKMapiProp& prop, const char16_t* name) {
  const auto* value = DYNAMIC_DOWNCAST(CVOKString, prop.GetDataItem(CString(name)));
  return value != nullptr ? value->GetCString() : CString();
}

// Stores the resolved tag in the block itself, so that a later action on the same block finds it
// settled and does not ask the store again.
void SetPropTag(CZIBVOKMapiProp& prop, DWORD tag) {
  const mDWORDID value(tag);
  prop.SetDataItemValue(CString(u"PropTag"), &value);
}

// The object's interface as the property interface.
BOOL PropInterfaceOf(CZIBVOKMapiObject* object, CVOKMapiPtrIMAPIProp& holder) {
  // Cleared first, so that a FALSE answer leaves no interface of an earlier object in the holder.
  holder.Clear();
  if (object == nullptr || object->GetMapiInterface() == nullptr) return FALSE;
  holder.SetFrom(object->GetMapiInterface());
  return holder.GetTyped() != nullptr ? TRUE : FALSE;
}

// The pointer is borrowed from the holder, which must stay in scope while it is used. It is not
// null once PropInterfaceOf has answered TRUE.
IMAPIProp* PropOf(const CVOKMapiPtrIMAPIProp& holder) { return static_cast<IMAPIProp*>(holder.GetTyped()); }

// Does nothing for a null buffer or when the library's free function is not there, so callers can
// pass whatever a call left behind, after success and failure alike.
void FreeMapiBuffer(void* buffer) {
  if (buffer != nullptr && MapiEntryPoints().freeBuffer != nullptr) MapiEntryPoints().freeBuffer(buffer);
}

// After a write, the object's cached copy of the property (and the data
// item that mirrors it) holds the value written, so the object answers what
// it now holds and a second action on it sees the first one's change.
void KeepWrittenValue(CZIBVOKMapiObject& object, CZIBVOKMapiProp& prop, DWORD tag, const CVOKObject* value) {
  // The entry is looked for by name, then by CDO tag, and by the resolved tag last.
  // ForgetDeletedValue keeps the same order, and the two must stay alike to reach the same entry.
  CZIBVOKMapiPropsAssociated& cache = object.GetPropCache();
  const CString named = PropText(prop, u"NamedProp");
  const DWORD cdoTag = PropDWORD(prop, u"CDOPropTag");
  CZIBVOKMapiPropAssociated* entry = nullptr;
  if (!named.IsEmpty()) entry = cache.FindByNamedProp(named, 0, FALSE);
  // Above 0xFFFF means that the identifier half is filled: 0x0037001F qualifies, while 0x0000001F
  // holds a type alone and could match nothing useful.
  if (entry == nullptr && cdoTag > 0xFFFF) entry = cache.FindByCDOTag(cdoTag, FALSE);
  if (entry == nullptr) entry = cache.FindByTag(tag, FALSE);
  // A property without a cache entry gets none here; the written value replaces what an existing
  // entry held.
  if (entry != nullptr) {
    entry->m_value.Clear();
    entry->m_value.SetFrom(value);
  }
  const CVOKMapStringToString& aliases = object.GetAliases();
  for (INT i = 0; i < aliases.GetCount(); ++i) {
    // An alias value carries its tag in hexadecimal after five leading characters. Just the
    // identifier halves are compared, so the 8-bit and wide forms of one text property match:
    // 0x0037001E and 0x0037001F both give 0x0037. The loop does not stop at a match, since several
    // aliases may name the same property.
    if (MapiHexValue(CString(aliases.GetValueAt(i)).Mid(5)) >> 16 == PROP_ID(tag)) {
      object.SetDataItemValue(aliases.GetKeyAt(i), value);
    }
  }
}

// Forgets the object's cached value of the property once the property is
// deleted, so that the next read asks the object.
void ForgetDeletedValue(CZIBVOKMapiObject& object, CZIBVOKMapiProp& prop, DWORD tag) {
  CZIBVOKMapiPropsAssociated& cache = object.GetPropCache();
  const CString named = PropText(prop, u"NamedProp");
  const DWORD cdoTag = PropDWORD(prop, u"CDOPropTag");
  CZIBVOKMapiPropAssociated* entry = nullptr;
  if (!named.IsEmpty()) entry = cache.FindByNamedProp(named, 0, FALSE);
  if (entry == nullptr && cdoTag > 0xFFFF) entry = cache.FindByCDOTag(cdoTag, FALSE);
  if (entry == nullptr) entry = cache.FindByTag(tag, FALSE);
  // The whole entry goes, not just its value, so nothing is left in the cache that could pass for
  // a value already read.
  if (entry != nullptr) cache.RemoveAssociated(entry);
}

}  // namespace

// Opens the object when needed, takes its property interface and settles
// the property's tag against it; FALSE with the errors on the action.
static BOOL SettleProp(CVOKAction& action, CZIBVOKMapiObject* mailObject, CZIBVOKMapiProp* prop,
                       CVOKMapiPtrIMAPIProp& holder, DWORD& tag) {
  // The object has to be open before the name is resolved, because the identifier of a named
  // property is asked from the object's own interface. The helper has already put its errors on
  // the action, hence the plain FALSE.
  if (!MapiOpenObjectIfClosed(action, mailObject)) return FALSE;
  if (!PropInterfaceOf(mailObject, holder)) return action.ErrorFail();
  CZAVOKMapiPropInitialize initialize;
  // The inner action collects its own errors; they are carried over to the caller's action, or the
  // reason would be lost with the local one.
  if (!initialize.RunWithSourceAndDestination(mailObject, prop)) return action.ErrorFailFrom(&initialize);
  tag = prop->GetPropTag();
  return tag != 0 ? TRUE : action.ErrorFail();
}

// Can be called before each use of an object: an open one answers TRUE at once, and a closed one
// is handed to the registered open action. Failures are left on the given action, so callers just
// return FALSE.
BOOL MapiOpenObjectIfClosed(CVOKAction& action, CZIBVOKMapiObject* object) {
  if (object == nullptr) return action.ErrorFail();
  // Both levels are tested, as the object may have no holder at all or a holder with no interface
  // in it.
  if (object->GetMapiInterface() != nullptr && object->GetMapiInterface()->GetTyped() != nullptr) return TRUE;
  const CRuntimeClass* openClass = ClassRegistryGetClass(kObjectOpenClassId);
  if (openClass == nullptr) return action.ErrorFail();
  CVOKPtrRuntimeClass holder;
  holder.Attach(openClass);
  return VOKRunTempAction(action, holder, object, nullptr, nullptr);
}

// The two function pointers are what differs between table actions: one opens the message, the
// other is the IMessage method that yields the table, such as GetAttachmentTable or
// GetRecipientTable, which share this signature.
BOOL MapiOpenMessageTable(CVOKAction& action, CVOKObject* object,
                          BOOL (*openMessage)(CVOKAction& action, CZIBVOKMapiMessage* message),
                          HRESULT (IMessage::*openTable)(ULONG flags, LPMAPITABLE* table)) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(action, object, source, destination)) return FALSE;
  auto* table = DYNAMIC_DOWNCAST(CZIBVOKMapiTable, destination);
  if (table == nullptr) return action.ErrorFail();
  // An open table ends the work before the source is looked at, so the message need not be there
  // or be open in that case.
  if (table->IsOpen()) return TRUE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, source);
  if (message == nullptr) return action.ErrorFail();
  if (!openMessage(action, message)) return FALSE;
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return action.ErrorFail();
  LPMAPITABLE opened = nullptr;
  HRESULT result = (mapiMessage->*openTable)(MAPI_UNICODE, &opened);
  // Wide text is asked for first; a provider that refuses it is asked again with flags 0, which
  // yields 8-bit text columns.
  if (IsMapiWideTextRefused(result)) result = (mapiMessage->*openTable)(0, &opened);
  if (IsFailedMapiResult(result)) {
    if (opened != nullptr) opened->Release();
    return action.ErrorFailMapiLastError(result, &message->GetMessageInterface());
  }
  return MapiStoreInterface(action, table->GetTableInterface(), opened);
}

// The property is the source and the object the destination, the reverse of reading. On a message
// or an attachment the change stays pending until the object is saved, so a call to MapiSaveObject
// has to follow the last write.
BOOL MapiWriteProp(CVOKAction& action, CZIBVOKMapiObject* object, CZIBVOKMapiProp& prop) {
  CZAVOKMapiObjectPropWrite write;
  if (!write.RunWithSourceAndDestination(&prop, object)) return action.ErrorFailFrom(&write);
  return TRUE;
}

// Does not open the object: one without an interface fails in the save action.
BOOL MapiSaveObject(CVOKAction& action, CZIBVOKMapiObject* object) {
  CZAVOKMapiObjectSaveChanges save;
  if (!save.Execute(object)) return action.ErrorFailFrom(&save);
  return TRUE;
}

// --- Resolving named properties -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiPropInitialize, CVOKAction)

CZAVOKMapiPropInitialize::CZAVOKMapiPropInitialize(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiProp));
}

// Resolves a block that names its property by CDO tag or by text into a real tag, by asking the
// object through GetIDsFromNames. The CDO tag wins when both are set; a block with neither fails.
BOOL CZAVOKMapiPropInitialize::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return FALSE;
  auto* prop = DYNAMIC_DOWNCAST(CZIBVOKMapiProp, destination);
  if (prop == nullptr) return ErrorFail();
  // A tag with an identifier is taken as settled, for instance 0x0037001F. Zero or a bare type
  // such as 0x0000001F goes on to be resolved.
  if (prop->GetPropTag() > 0xFFFF) return TRUE;
  CVOKMapiPtrIMAPIProp holder;
  if (!PropInterfaceOf(DYNAMIC_DOWNCAST(CZIBVOKMapiObject, source), holder)) return ErrorFail();

  const DWORD cdoTag = PropDWORD(*prop, u"CDOPropTag");
  const CString named = PropText(*prop, u"NamedProp");
  GUID set{};
  MAPINAMEID name{};
  std::u16string nameText;
  ULONG type = 0;
  if (cdoTag != 0) {
    // A CDO tag is split in two: the high half becomes the numeric name within its property set,
    // the low half the type. So 0x82050003 asks for name 0x8205 and expects type 0x0003, a long.
    set = MapiCDOPropertySet(cdoTag);
    name.ulKind = MNID_ID;
    name.Kind.lID = static_cast<LONG>(PROP_ID(cdoTag));
    type = PROP_TYPE(cdoTag);
    if (PROP_ID(cdoTag) == 0) return ErrorFail();
  } else if (!named.IsEmpty()) {
    set = PS_PUBLIC_STRINGS;
    // The name structure points into this string, which is therefore declared outside the branch
    // and must not change until GetIDsFromNames has returned.
    nameText.assign(named.GetString());
    name.ulKind = MNID_STRING;
    name.Kind.lpwstrName = nameText.data();
    type = PropDWORD(*prop, u"NamedPropType");
  } else {
    return ErrorFail();
  }
  name.lpguid = &set;
  LPMAPINAMEID names[1] = {&name};
  LPSPropTagArray tags = nullptr;
  // Flags 0 leave out MAPI_CREATE, so looking up an unknown name does not register it in the
  // store.
  const HRESULT result = PropOf(holder)->GetIDsFromNames(1, names, 0, &tags);
  if (IsFailedMapiResult(result)) {
    FreeMapiBuffer(tags);
    return ErrorFailMapiLastError(result, &holder);
  }
  if (tags == nullptr || tags->cValues == 0) {
    FreeMapiBuffer(tags);
    return ErrorFailNullObject();
  }
  // Copied out first, as the array is freed on the next line.
  const ULONG answered = tags->aulPropTag[0];
  FreeMapiBuffer(tags);
  // The store's type replaces the block's only when an identifier came with it. An unknown name is
  // answered with identifier 0 and the error type, which must not be taken for the property's
  // type.
  if (PROP_ID(answered) != 0 && PROP_TYPE(answered) != 0) type = PROP_TYPE(answered);
  if (type == 0) return ErrorFailNullObject();
  // A name the store does not know answers identifier 0: no tag is made up
  // from that answer (it would name another property); the name is not
  // found, and the property is left unresolved.
  if (PROP_ID(answered) == 0) return ErrorFailMapi(MAPI_E_NOT_FOUND);
  // Joins the two halves: identifier 0x8503 and type 0x000B (boolean) make the tag 0x8503000B.
  SetPropTag(*prop, static_cast<DWORD>((PROP_ID(answered) << 16) | type));
  return TRUE;
}

// --- Reading ------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectPropRead, CVOKAction)

BOOL CZAVOKMapiObjectPropRead::AnswerMissing(CZIBVOKMapiProp& prop, HRESULT code) {
  // A missing property counts as a successful read: the caller learns of it from this flag and
  // from the block's PropError, not from the return value.
  m_resultPropertyDoesNotExist.SetValue(TRUE);
  const mHRESULT error(code != 0 ? code : static_cast<HRESULT>(kPropErrorUnknown));
  prop.SetDataItemValue(CString(u"PropError"), &error);
  CVOKPtrAutoDeleteObject& value = prop.GetValueHolder();
  DWORD type = PROP_TYPE(prop.GetPropTag());
  // Without a tag, as after a name the store does not know, the expected type comes from what the
  // block was configured with.
  if (prop.GetPropTag() == 0) {
    const DWORD cdoTag = PropDWORD(prop, u"CDOPropTag");
    type = cdoTag != 0 ? PROP_TYPE(cdoTag) : PropDWORD(prop, u"NamedPropType");
  }
  // An emptied number could not be told from a real 0, so the holder is left without a value
  // instead.
  if (IsNumericMapiPropType(type)) {
    value.Clear();
    return TRUE;
  }
  // An object already held is emptied in place, so whoever else refers to it sees the empty value
  // too.
  if (value.GetPtr() != nullptr) {
    value.GetPtr()->Clear();
    return TRUE;
  }
  const CRuntimeClass* valueClass = MapiPropTypeClass(type);
  CObject* made = valueClass != nullptr ? valueClass->CreateObject() : nullptr;
  // The kind is checked before the cast; an object of another kind is deleted below, and the read
  // fails.
  auto* empty = made != nullptr && made->IsKindOf(RUNTIME_CLASS(CVOKObject)) ? static_cast<CVOKObject*>(made) : nullptr;
  if (empty == nullptr) {
    delete made;
    return ErrorFail();
  }
  value.HoldObject(empty, TRUE);
  return TRUE;
}

CZAVOKMapiObjectPropRead::CZAVOKMapiObjectPropRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiProp));
  AddDataItem(&m_resultPropertyDoesNotExist, CVOKString(u"ResultPropertyDoesNotExist"), kItemNotSaved);
}

BOOL CZAVOKMapiObjectPropRead::Execute(CVOKObject* object) {
  // Reset on each run, so that a reused action does not report the previous property's absence.
  m_resultPropertyDoesNotExist.SetValue(FALSE);
  CZIBVOKMapiObject* mailObject = nullptr;
  CZIBVOKMapiProp* prop = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, mailObject, prop)) return FALSE;
  if (mailObject->GetMapiInterface()->GetTyped() == nullptr) {
    if (prop->GetPropTag() == kTagEntryId) return ErrorFail();
    if (!MapiOpenObjectIfClosed(*this, mailObject)) return FALSE;
  }
  CZAVOKMapiPropInitialize initialize;
  CVOKPtrAutoDeleteObject& value = prop->GetValueHolder();
  // Resolving comes before the check for a value already present, so even a block that needs no
  // read ends up with its tag settled.
  if (!initialize.RunWithSourceAndDestination(mailObject, prop)) {
    // A named property whose name the store does not know is not on the
    // object: read as missing.
    if (!initialize.IsLastError(static_cast<DWORD>(MAPI_E_NOT_FOUND), VOK_CODETYPE_MAPI)) {
      return ErrorFailFrom(&initialize);
    }
    return AnswerMissing(*prop, static_cast<HRESULT>(MAPI_E_NOT_FOUND));
  }

  // A value the block owns, or one that is not empty, counts as already read and is kept. A value
  // that is not owned and still empty is a target to be filled, so the read goes on.
  if (value.GetPtr() != nullptr && (value.GetOwnsFlag() || !value.GetPtr()->IsEmpty())) return TRUE;

  CVOKMapiPtrIMAPIProp holder;
  const DWORD tag = prop->GetPropTag();
  if (!PropInterfaceOf(mailObject, holder) || tag == 0) return ErrorFail();
  CVOKMapiPtrSPropTagArray tags;
  tags.AddTag(tag);
  ULONG count = 0;
  CVOKMapiPtrSPropValue values;
  HRESULT result = PropOf(holder)->GetProps(reinterpret_cast<LPSPropTagArray>(tags.Get()), MAPI_UNICODE, &count,
                                            values.GetAddress());
  if (IsMapiWideTextRefused(result)) {
    result = PropOf(holder)->GetProps(reinterpret_cast<LPSPropTagArray>(tags.Get()), 0, &count, values.GetAddress());
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  if (count == 0 || values.Get() == nullptr) return ErrorFailNullObject();

  const SPropValue& answer = values.Get()[0];
  // GetProps can succeed as a whole and still put an error value in place of a single property;
  // that code, such as MAPI_E_NOT_FOUND, is what PropError will hold.
  if (PROP_TYPE(answer.ulPropTag) == PT_ERROR) return AnswerMissing(*prop, static_cast<HRESULT>(answer.Value.err));
  CVOKPtrAutoDeleteObject converted;
  if (!MapiPropToValue(&answer, converted)) return ErrorFail();
  // With a target already in the holder the result is put into that object, so the holder goes on
  // pointing at the same one.
  if (value.GetPtr() == nullptr) return value.Assign(converted.GetPtr()) ? TRUE : ErrorFail();
  return value.GetPtr()->SetFrom(converted.GetPtr()) ? TRUE : ErrorFail();
}

// --- Writing ------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectPropWrite, CVOKAction)

CZAVOKMapiObjectPropWrite::CZAVOKMapiObjectPropWrite(DWORD classId) : CVOKAction(classId) {
  // Source and destination are swapped compared with the read and delete actions: the property
  // block comes first, the mail object second.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiProp),
                                                  RUNTIME_CLASS(CZIBVOKMapiObject));
}

BOOL CZAVOKMapiObjectPropWrite::Execute(CVOKObject* object) {
  CZIBVOKMapiProp* prop = nullptr;
  CZIBVOKMapiObject* mailObject = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, prop, mailObject)) return FALSE;
  CVOKMapiPtrIMAPIProp holder;
  DWORD tag = 0;
  if (!SettleProp(*this, mailObject, prop, holder, tag)) return FALSE;

  // A configured text may name values as placeholders; mail text is
  // literal and stays as it is. A text still holding "<%" is refused.
  const CVOKObject* value = prop->GetValueHolder().GetPtr();
  // A block without a value is refused and does not remove the property; deleting is an action of
  // its own.
  if (value == nullptr) return ErrorFail();
  CVOKString expanded;
  if (VOKIsExpandableText(value)) {
    if (!VOKExpandText(*static_cast<const CVOKString*>(value), prop, expanded, FALSE, *prop)) {
      return ErrorFailFrom(prop);
    }
    if (expanded.GetCString().Find(u"<%") >= 0) return ErrorFail();
    // From here on the expanded text stands for the value, both in the record that is sent and in
    // the object's cache.
    value = &expanded;
  }
  CVOKMapiSPropValue record(tag);
  if (!record.SetFromValue(value)) return ErrorFail();
  LPSPropProblemArray problems = nullptr;
  HRESULT result = PropOf(holder)->SetProps(1, const_cast<SPropValue*>(&record.GetProp()), &problems);
  FreeMapiBuffer(problems);
  // Set back to null because the retry below frees the pointer again, and a call that fails may
  // leave it untouched.
  problems = nullptr;
  // The object refused wide text, so the record is converted to the object's own code page and
  // sent once more. Without a readable CodePage the write fails, with the errors taken from the
  // mail object that was asked.
  if (IsMapiWideTextRefused(result)) {
    mUINT codePage;
    if (!mailObject->ReadNamedValue(CString(u"CodePage"), &codePage)) return ErrorFailFrom(mailObject);
    if (!record.ConvertToCodePage(codePage.GetValue())) return ErrorFail();
    result = PropOf(holder)->SetProps(1, const_cast<SPropValue*>(&record.GetProp()), &problems);
    FreeMapiBuffer(problems);
  }
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  // Done after SetProps has succeeded, so a refused write leaves the cached value as it was.
  KeepWrittenValue(*mailObject, *prop, tag, value);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectPropDelete, CVOKAction)

CZAVOKMapiObjectPropDelete::CZAVOKMapiObjectPropDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiProp));
}

BOOL CZAVOKMapiObjectPropDelete::Execute(CVOKObject* object) {
  CZIBVOKMapiObject* mailObject = nullptr;
  CZIBVOKMapiProp* prop = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, mailObject, prop)) return FALSE;
  CVOKMapiPtrIMAPIProp holder;
  DWORD tag = 0;
  if (!SettleProp(*this, mailObject, prop, holder, tag)) return FALSE;
  // A tag array with a single entry. The null passed with it means that no list of per-property
  // problems is wanted.
  SPropTagArray tags{1, {tag}};
  const HRESULT result = PropOf(holder)->DeleteProps(&tags, nullptr);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  // The cache is touched once the deletion has gone through; after a failure the object still has
  // the property, and the cached value stays.
  ForgetDeletedValue(*mailObject, *prop, tag);
  return TRUE;
}

// --- Streams --------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectPropStreamOpen, CVOKAction)

CZAVOKMapiObjectPropStreamOpen::CZAVOKMapiObjectPropStreamOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiPropStream));
}

BOOL CZAVOKMapiObjectPropStreamOpen::Execute(CVOKObject* object) {
  m_notFound.SetValue(FALSE);
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, object, source, destination)) return FALSE;
  auto* streamProp = DYNAMIC_DOWNCAST(CZIBVOKMapiPropStream, destination);
  if (streamProp == nullptr) return ErrorFail();
  CZIBVOKStream& stream = streamProp->GetStream();
  // A stream that is already open is kept as it is, whatever access its type now asks for.
  if (stream.GetStreamHolder().GetTyped() != nullptr) return TRUE;
  auto* mailObject = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, source);
  if (mailObject == nullptr) return ErrorFail();
  if (!MapiOpenObjectIfClosed(*this, mailObject)) return FALSE;
  CVOKMapiPtrIMAPIProp holder;
  if (!PropInterfaceOf(mailObject, holder)) return ErrorFail();
  CZAVOKMapiPropInitialize initialize;
  if (!initialize.RunWithSourceAndDestination(mailObject, streamProp)) return ErrorFailFrom(&initialize);
  const DWORD tag = streamProp->GetPropTag();
  if (tag == 0) return ErrorFail();
  // Flags 0 open the stream for reading. Creating takes both flags, since MAPI requires
  // MAPI_MODIFY together with MAPI_CREATE.
  ULONG flags = 0;
  if (stream.GetType().GetValue() == CZIBVOKStream::kTypeWrite) flags = MAPI_MODIFY;
  if (stream.GetType().GetValue() == CZIBVOKStream::kTypeCreate) flags = MAPI_MODIFY | MAPI_CREATE;
  LPUNKNOWN opened = nullptr;
  const HRESULT result = PropOf(holder)->OpenProperty(tag, &IID_IStream, 0, flags, &opened);
  if (IsFailedMapiResult(result)) {
    if (opened != nullptr) opened->Release();
    // Lets the caller tell an absent property from other failures. Unlike the read action, the
    // action still fails in both cases.
    m_notFound.SetValue(result == MAPI_E_NOT_FOUND ? TRUE : FALSE);
    return ErrorFailMapiLastError(result, &holder);
  }
  return MapiStoreInterface(*this, stream.GetStreamHolder(), opened);
}

// --- Saving ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectSaveChanges, CVOKAction)

CZAVOKMapiObjectSaveChanges::CZAVOKMapiObjectSaveChanges(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
}

// Works on an open object alone and does not open a closed one, which could have no pending
// changes to save.
BOOL CZAVOKMapiObjectSaveChanges::Execute(CVOKObject* object) {
  auto* mailObject = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (mailObject == nullptr) return ErrorFail();
  CVOKMapiPtrIMAPIProp holder;
  if (!PropInterfaceOf(mailObject, holder)) return ErrorFail();
  // The flag keeps the interface usable for reading and writing after the save, so the block can
  // go on with the same object.
  const HRESULT result = PropOf(holder)->SaveChanges(KEEP_OPEN_READWRITE);
  if (IsFailedMapiResult(result)) return ErrorFailMapiLastError(result, &holder);
  return TRUE;
}

// Adds no behaviour to the object's save; it differs in its runtime class and in the class id
// passed to the base.
IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSaveChanges, CZAVOKMapiObjectSaveChanges)

CZAVOKMapiMessageSaveChanges::CZAVOKMapiMessageSaveChanges(DWORD classId) : CZAVOKMapiObjectSaveChanges(classId) {}

// As with messages, the work is inherited unchanged, including the rule that the object must
// already be open.
IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentSaveChanges, CZAVOKMapiObjectSaveChanges)

CZAVOKMapiAttachmentSaveChanges::CZAVOKMapiAttachmentSaveChanges(DWORD classId)
    : CZAVOKMapiObjectSaveChanges(classId) {}
