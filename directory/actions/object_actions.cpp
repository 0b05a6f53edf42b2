// The actions on one directory object: bind, read one attribute, write one
// attribute or a list of them into the object's cache, commit, create, delete,
// and collect the object's e-mail addresses. Writes go to the cache and reach
// the directory only with the commit. A wrapped library result is judged by
// ADCallFailed and recorded by the directory result rule; a wrong input is
// 16000115, a bind without interface or an unconvertible value 16000128.
#include "directory/actions/object_actions.h"

#include <cstring>

#include "core/binary/variant.h"
#include "core/strings/distinguished_name.h"
#include "core/strings/literal.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/adsi/adsi_library.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/adsi/adsi.h"
#include "platform/com/com.h"
#include "platform/ole/variant.h"
#include "infoblock/block/block_values.h"

namespace {

// Texts read from the directory are literal: a string value becomes a
// literal string, a string array keeps its elements as they are (an array's
// elements are plain values of the array).
void ObjActMakeTextsLiteral(CVOKPtrAutoDeleteObject& holder) {
  CVOKObject* value = holder.GetPtr();
  // The class is compared exactly rather than with IsKindOf, so a value of a class derived from
  // the string class is left as it is, as are arrays, numbers and an empty holder.
  if (value == nullptr || value->GetRuntimeClass() != RUNTIME_CLASS(CVOKString)) return;
  // The literal takes the text before Assign replaces the object that the text comes from.
  const CVOKStringLiteral literal(static_cast<CVOKString*>(value)->GetCString());
  holder.Assign(&literal);
}

// The 16 bytes of an objectGUID as the GUID whose in-memory form they are.
BOOL ObjActGuidFromAttributeBytes(const CVOKObject* value, CVOKGUID& out) {
  // The fields are filled in memory order, so on a little-endian machine the first three come out
  // byte-swapped against the raw sequence: 33 22 11 00 55 44 77 66 gives Data1 0x00112233, Data2
  // 0x4455 and Data3 0x6677. The last eight bytes keep their order. Anything but a byte array of
  // exactly 16 elements is refused and leaves the output unchanged.
  if (value == nullptr || !value->IsKindOf(RUNTIME_CLASS(CVOKArrayBYTE))) return FALSE;
  const auto* bytes = static_cast<const CVOKArrayBYTE*>(value);
  if (bytes->GetCount() != 16) return FALSE;
  BYTE raw[16];
  for (INT i = 0; i < 16; ++i) raw[i] = bytes->ElementAt(i);
  GUID guid;
  std::memcpy(&guid.Data1, raw, 4);
  std::memcpy(&guid.Data2, raw + 4, 2);
  std::memcpy(&guid.Data3, raw + 6, 2);
  std::memcpy(guid.Data4, raw + 8, 8);
  out.SetValue(guid);
  return TRUE;
}

// The pointer is borrowed from the holder: callers do not release it and must keep the holder
// alive while they use it. They also test it for null before the first call.
IADs* ObjActHeldIADs(const CVOKADPtrIADs& holder) { return ADHeldInterface<IADs>(holder); }

}  // namespace

// --- Open -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectOpen, CVOKAction)

CZAVOKADObjectOpen::CZAVOKADObjectOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

BOOL CZAVOKADObjectOpen::Execute(CVOKObject* object) { return OpenObject(object); }

BOOL CZAVOKADObjectOpen::OpenObject(CVOKObject* input) {
  m_notFound.SetValue(FALSE);
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  // An object that is already bound is left alone, so opening twice is harmless and the first
  // interface stays in use.
  if (object->IsInterfaceOpen()) return TRUE;
  // Except for rootDSE, an object can be bound only when a directory root can be reached from this
  // action. The root is not used further here; the lookup just tests that it exists.
  if (!VOKIsSameName(object->GetDN().GetCString(), u"rootDSE")) {
    if (VOKFindByLookup(this, CVOKLookup(CString(kADRootLookup)), FALSE) == nullptr) return ErrorPropagate();
  }
  CString path;
  if (!ADReadBlockText(*this, *object, u"ADsOpenObjectString", path)) return FALSE;
  if (path.IsEmpty()) return ErrorFail();
  CVOKPtrIUnknown* holder = object->GetADInterface();
  if (holder == nullptr) return ErrorFail();
  // COM must be initialised on the calling thread before the bind. On a thread where that has been
  // done already, the call changes nothing the bind depends on, so its result is not examined.
  CoInitialize(nullptr);
  void* bound = nullptr;
  // The block's holder decides which interface is asked for, so the same code binds plain objects
  // and containers alike.
  const HRESULT result = CallADsGetObject(path.GetString(), holder->GetInterfaceID(), &bound);
  if (ADCallFailed(result)) {
    // A pointer handed out along with a failing result is released here, since it never reaches
    // the holder.
    if (bound != nullptr) static_cast<IUnknown*>(bound)->Release();
    ADSetDefaultDisplayName(*object);
    // Only kNoSuchObject counts as not found. Other failures, such as a refused logon, leave the
    // flag FALSE so that callers do not take the object for missing.
    m_notFound.SetValue(result == kNoSuchObject ? TRUE : FALSE);
    // Two errors are recorded, first the library's own result and then a general one saying that a
    // bind failed, with a separate code for Exchange objects.
    ErrorFailADs(*this, result);
    ErrorAdd(object->IsExchangeObject() ? VOK_ERROR_AD_BIND_EXCHANGE : VOK_ERROR_AD_BIND_FAILED, 0);
    return FALSE;
  }
  if (bound == nullptr) return ErrorFailNullObject();
  if (!holder->QueryInterfaceFrom(static_cast<IUnknown*>(bound), TRUE)) return ErrorFailNullObject();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADUserOpen, CZAVOKADObjectOpen)

CZAVOKADUserOpen::CZAVOKADUserOpen(DWORD classId) : CZAVOKADObjectOpen(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser));
}

BOOL CZAVOKADUserOpen::Execute(CVOKObject* object) {
  // The open itself is inherited unchanged; this class differs only in the input class it
  // registers.
  if (!CZAVOKADObjectOpen::Execute(object)) return ErrorPropagate();
  return TRUE;
}

// --- Reading one attribute ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectPropRead, CVOKAction)

CZAVOKADObjectPropRead::CZAVOKADObjectPropRead(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_resultPropertyDoesNotExist, CVOKString(u"ResultPropertyDoesNotExist"), 0);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKADProp));
}

// Reads the attribute named by the destination property into that property's value holder, binding
// the object first if needed. A property that already has a value is returned as it is, so a fresh
// read needs an empty property.
BOOL CZAVOKADObjectPropRead::Execute(CVOKObject* input) {
  m_resultPropertyDoesNotExist.SetValue(FALSE);
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* prop = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADProp, pair->GetDestination()) : nullptr;
  if (prop == nullptr) return ErrorFail();
  if (prop->HasValue()) return TRUE;
  CZIBVOKADObject* object = ADObjectFrom(pair->GetSource());
  if (object == nullptr) return ErrorFail();
  if (!ADOpenIfClosed(*this, *object)) return FALSE;
  CVOKADPtrIADs holder;
  if (!object->GetInterface(&holder) || ObjActHeldIADs(holder) == nullptr) return ErrorFail();
  const CString name = prop->GetLDAPName().GetCString();
  if (name.IsEmpty()) return ErrorFail();

  IADs* ads = ObjActHeldIADs(holder);
  CVOKVariant value;
  HRESULT result = ads->Get(name.GetString(), &value.GetVariant());
  // Get answers from the ADSI property cache, and some attributes are not loaded into it by
  // default. GetInfoEx asks the directory for this one by name, after which Get is tried a second
  // time.
  if (result == kPropertyNotFound) {
    CVOKVariant names;
    // The array builder takes non-const strings, hence the cast.
    LPWSTR list[1] = {const_cast<LPWSTR>(name.GetString())};
    const HRESULT built = CallADsBuildVarArrayStr(list, 1, &names.GetVariant());
    if (!ADCallFailed(built)) {
      const HRESULT loaded = ads->GetInfoEx(names.GetVariant(), 0);
      names.Clear();
      if (!ADCallFailed(loaded)) {
        // The variant is emptied before it is used as an output again, because Get writes over it
        // without freeing what it held.
        value.Clear();
        result = ads->Get(name.GetString(), &value.GetVariant());
      }
    }
    // An attribute without a value is a normal outcome: the action succeeds, the flag is set and
    // the property stays empty. Callers must look at the flag, not just at the return value. If
    // the extra load could not be made, result still holds the first answer and the read ends here
    // too.
    if (result == kPropertyNotFound) {
      m_resultPropertyDoesNotExist.SetValue(TRUE);
      return TRUE;
    }
  }
  if (ADCallFailed(result)) {
    // When the display name itself cannot be read, the object gets a default one, and the read
    // still fails with the library's result.
    if (VOKIsSameName(name, u"displayName")) ADSetDefaultDisplayName(*object);
    return ErrorFailADs(*this, result);
  }
  CVOKPtrAutoDeleteObject& stored = prop->GetValueHolder();
  stored.Clear();
  if (!value.GetValue(stored)) return ErrorFailNullObject();
  if (stored.GetPtr() == nullptr) return ErrorFail();
  // This runs before the conversions below, which put their own typed values in place of what is
  // stored here.
  ObjActMakeTextsLiteral(stored);

  // GUIDs and SIDs arrive as raw bytes and are replaced by typed values. If the conversion fails
  // the holder is emptied, because leftover bytes would make HasValue true and a later read would
  // return them as the result.
  if (VOKIsSameName(name, u"objectGUID")) {
    CVOKGUID guid;
    if (!ObjActGuidFromAttributeBytes(stored.GetPtr(), guid)) {
      stored.Clear();
      return ErrorFailNullObject();
    }
    stored.Assign(&guid);
  } else if (VOKIsSameName(name, u"objectSID")) {
    CVOKSID sid;
    if (!sid.SetFrom(stored.GetPtr())) {
      stored.Clear();
      return ErrorFailNullObject();
    }
    stored.Assign(&sid);
  } else if (VOKIsSameName(name, u"objectClass") && stored.GetPtr()->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) {
    // The directory lists the classes from the most general to the most specific, so the last one
    // is the object's actual class: top, person, organizationalPerson, user gives "user". The text
    // is copied before Assign replaces the array.
    const auto* classes = static_cast<const CVOKArrayString*>(stored.GetPtr());
    const CVOKStringLiteral last(classes->GetAt(classes->GetCount() - 1).GetCString());
    stored.Assign(&last);
  }
  return TRUE;
}

// --- Writing attributes ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectPropWrite, CVOKAction)

CZAVOKADObjectPropWrite::CZAVOKADObjectPropWrite(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADProp),
                                                  RUNTIME_CLASS(CZIBVOKADObject));
}

BOOL CZAVOKADObjectPropWrite::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* prop = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADProp, pair->GetSource()) : nullptr;
  CZIBVOKADObject* object = pair != nullptr ? ADObjectFrom(pair->GetDestination()) : nullptr;
  if (prop == nullptr || object == nullptr) return ErrorFail();
  if (!ADOpenIfClosedTemp(*this, *object)) return FALSE;
  // An empty value is refused, so this action cannot be used to clear an attribute.
  if (!prop->HasValue() || prop->GetLDAPName().GetLength() == 0) return ErrorFail();
  if (!ADOpenIfClosed(*this, *object)) return FALSE;
  CVOKADPtrIADs holder;
  if (!object->GetInterface(&holder)) return ErrorFailFrom(object);
  if (ObjActHeldIADs(holder) == nullptr) return ErrorFail();
  // Only text is written; a configured text has its placeholders expanded
  // first, text from outside is written as it stands.
  const CVOKObject* stored = prop->GetValue();
  // Arrays and other typed values fail here, before anything has been put into the cache.
  if (stored == nullptr || !stored->IsKindOf(RUNTIME_CLASS(CVOKString))) return ErrorFail();
  CString text;
  if (!ADReadPropText(*this, *prop, text)) return FALSE;
  const CVOKString value(text);
  CVOKVariant variant;
  if (!variant.SetString(&value)) return ErrorFail();
  const HRESULT result = ObjActHeldIADs(holder)->Put(prop->GetLDAPName().GetString(), variant.GetVariant());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADObjectPropsWrite, CVOKProcess)

CZAVOKADObjectPropsWrite::CZAVOKADObjectPropsWrite(DWORD classId) : CVOKProcess(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADProps),
                                                  RUNTIME_CLASS(CZIBVOKADObject));
  AddSubBlock(&m_write, 0);
}

// Properties are written in list order and the first failure stops the run. Those written before
// it stay in the object's cache and would go out with a later commit. If an attribute is listed
// twice, the later Put replaces the earlier value.
BOOL CZAVOKADObjectPropsWrite::RunProcess(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* props = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADProps, pair->GetSource()) : nullptr;
  if (props == nullptr || pair->GetDestination() == nullptr) return ErrorFail();
  for (INT i = 0; i < props->GetSubBlockCount(); ++i) {
    auto* prop = DYNAMIC_DOWNCAST(CZIBVOKADProp, props->GetSubBlockAt(i));
    if (prop == nullptr) return ErrorFail();
    if (!m_write.RunWithSourceAndDestination(prop, pair->GetDestination())) return ErrorFailFrom(&m_write);
  }
  return TRUE;
}

// --- Commit -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectSetInfo, CVOKAction)

CZAVOKADObjectSetInfo::CZAVOKADObjectSetInfo(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

BOOL CZAVOKADObjectSetInfo::Execute(CVOKObject* object) { return CommitObject(object); }

// A closed object is not opened here: the pending writes live in the interface's cache, so a
// freshly bound interface would have nothing to commit.
BOOL CZAVOKADObjectSetInfo::CommitObject(CVOKObject* input) {
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  CVOKADPtrIADs holder;
  if (!object->GetInterface(&holder) || ObjActHeldIADs(holder) == nullptr) return ErrorFail();
  // SetInfo sends the changed attributes to the directory. For an object made by the create
  // action, it is this call that brings it into being there.
  const HRESULT result = ObjActHeldIADs(holder)->SetInfo();
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return TRUE;
}

// --- Create and delete ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectCreate, CVOKAction)

CZAVOKADObjectCreate::CZAVOKADObjectCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKADContainer));
}

// Create only prepares the object in the local cache; it exists in the directory once its
// remaining attributes are written and it is committed. The input is the new object as source and
// its container as destination.
BOOL CZAVOKADObjectCreate::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  CZIBVOKADObject* object = pair != nullptr ? ADObjectFrom(pair->GetSource()) : nullptr;
  if (object == nullptr) return ErrorFail();
  CVOKPtrIUnknown* objectHolder = object->GetADInterface();
  if (objectHolder == nullptr) return ErrorFail();

  CString name;
  // A cn in the object's cache takes precedence. The display name is read only when the cache has
  // no cn property at all; a cn property with empty text fails below instead of falling back.
  if (CZIBVOKADProp* cn = object->GetPropCache().FindProp(u"cn", FALSE)) {
    if (!ADReadPropText(*this, *cn, name)) return FALSE;
  } else if (!ADReadBlockText(*this, *object, u"DisplayName", name)) {
    return FALSE;
  }
  if (name.IsEmpty()) return ErrorFail();
  const CString objectClass = object->GetObjectClassItem().GetCString();
  if (objectClass.IsEmpty()) return ErrorFail();
  // The name is a value, never syntax: "a,b" names one object "CN=a\,b".
  const CString relativeName = CString(u"CN=") + ADDNEscapeValue(name);

  auto* container = DYNAMIC_DOWNCAST(CZIBVOKADContainer, pair->GetDestination());
  if (container == nullptr) return ErrorFail();
  if (!ADOpenIfClosed(*this, *container)) return FALSE;
  CVOKADPtrIADsContainer containerHolder;
  if (!container->GetInterface(&containerHolder)) return ErrorFailFrom(container);
  auto* ads = ADHeldInterface<IADsContainer>(containerHolder);
  if (ads == nullptr) return ErrorFail();
  IDispatch* created = nullptr;
  const HRESULT result = ads->Create(objectClass.GetString(), relativeName.GetString(), &created);
  if (ADCallFailed(result)) {
    // As with the bind, an interface that comes with a failing result is released here.
    if (created != nullptr) created->Release();
    return ErrorFailADs(*this, result);
  }
  if (created == nullptr || !objectHolder->QueryInterfaceFrom(created, TRUE)) return ErrorFailNullObject();
  // The DN is set last, so a failed create leaves the object without a new one. Name "a,b" in
  // container "OU=x,DC=y" gives "CN=a\,b,OU=x,DC=y"; the escaped comma keeps the name a single
  // component.
  object->SetDN(relativeName + u"," + container->GetDN().GetCString());
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADObjectDelete, CVOKAction)

CZAVOKADObjectDelete::CZAVOKADObjectDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// An object is deleted through its parent: the parent container is bound from the DN and told the
// child's class and relative name.
BOOL CZAVOKADObjectDelete::Execute(CVOKObject* input) {
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  CString objectClass;
  CString cn;
  // Both values are read while the object's interface may still be open, that is, before it is
  // closed further down.
  if (!ADReadBlockText(*this, *object, u"LDAP=objectClass", objectClass) ||
      !ADReadBlockText(*this, *object, u"LDAP=cn", cn)) {
    return FALSE;
  }
  if (objectClass.IsEmpty() || cn.IsEmpty()) return ErrorFail();
  // The child is named by the object's own first name component, as a value:
  // unescaped from the DN (else the common name read), then escaped, it names
  // exactly this child and no other.
  const CString dn = object->GetDN().GetCString();
  const CString name = dn.IsEmpty() ? cn : ADDNFirstValueUnescaped(dn);
  if (name.IsEmpty()) return ErrorFail();
  const CString relativeName = CString(u"CN=") + ADDNEscapeValue(name);
  VOKInterfaceClose(*object, FALSE);
  CZIBVOKADContainer parent;
  // The parent's DN is the object's without its first component: "CN=a\,b,OU=x,DC=y" gives
  // "OU=x,DC=y". The parent block is local and lasts for this call only.
  parent.SetDN(ADDNAncestor(object->GetDN().GetCString(), 1));
  if (parent.GetDN().GetLength() == 0) return ErrorFail();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectOpen)), &parent, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  CVOKADPtrIADsContainer holder;
  if (!parent.GetInterface(&holder)) return ErrorFailFrom(&parent);
  auto* ads = ADHeldInterface<IADsContainer>(holder);
  if (ads == nullptr) return ErrorFail();
  // Unlike attribute writes, this takes effect at once and needs no commit. A container that still
  // has children is refused by the directory.
  const HRESULT result = ads->Delete(objectClass.GetString(), relativeName.GetString());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return TRUE;
}

// --- E-mail addresses -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectEmailAddressesGet, CVOKAction)

CZAVOKADObjectEmailAddressesGet::CZAVOKADObjectEmailAddressesGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

BOOL CZAVOKADObjectEmailAddressesGet::Execute(CVOKObject* input) {
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  auto* addresses = DYNAMIC_DOWNCAST(CVOKArrayString, object->GetDataItem(u"EmailAddresses"));
  if (addresses == nullptr) return ErrorFail();
  // A list with entries counts as collected. To collect again, the caller has to empty it first.
  if (addresses->GetCount() > 0) return TRUE;
  CVOKString target;
  CVOKArrayString proxies;
  CVOKString legacy;
  // All three reads must succeed before the first address is added, so a failure leaves the list
  // empty and a later run starts over.
  if (!object->ReadNamedValue(u"LDAP=targetAddress", &target) ||
      !object->ReadNamedValue(u"LDAP=proxyAddresses", &proxies) ||
      !object->ReadNamedValue(u"LDAP=legacyExchangeDN", &legacy)) {
    return ErrorFailFrom(object);
  }
  if (target.GetLength() > 0) addresses->Add(target.GetCString());
  // The legacy DN is stored without an address type, so one is put in front: "/o=Org/cn=mia"
  // becomes "ex:/o=Org/cn=mia".
  if (legacy.GetLength() > 0) addresses->Add(CString(u"ex:") + legacy.GetCString());
  // Proxy addresses are added as read, including a type prefix such as "smtp:". Duplicates are not
  // removed, so a target address that is also a proxy address appears twice.
  for (INT i = 0; i < proxies.GetCount(); ++i) addresses->Add(proxies.GetAt(i).GetCString());
  return TRUE;
}
