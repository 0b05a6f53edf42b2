// Opening mail objects: by their kind, through a session by entry ID (a given
// session or the application's own), inside their store by an entry ID read
// from a store property, and inside the container that holds them; and the
// conditions on whether a mail object is valid, whether two are the same entry
// and whether its store takes wide text. An entry that is not there fails with
// 16000128.
#include "mapiactions/open/mapi_open_actions.h"

#include <memory>

#include "core/binary/binary.h"
#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"

namespace {

// Reported here for three cases: the library succeeds but hands back no entry, the entry lacks the
// interface the holder needs, or a property value read from the store cannot be turned into an
// entry ID.
constexpr DWORD kOpenErrorMissing = 16000128;
constexpr ULONG kStoreSupportsWideText = 0x00040000;

// The class the registry knows under the ID, as the kind test wants it.
BOOL IsOfOpenKind(const CVOKObject* object, DWORD classId) {
  // An ID the registry does not know gives null, and the object then counts as not of that kind,
  // so Execute simply goes on to its next kind test.
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  return object != nullptr && runtimeClass != nullptr && object->IsKindOf(runtimeClass) ? TRUE : FALSE;
}

// The nearest store above the block; null when there is none.
CVOKInfoBlock* NearestStoreBlock(const CVOKInfoBlock* block) {
  const CRuntimeClass* storeClass = ClassRegistryGetClass(vok_mail_class::kStore);
  return storeClass != nullptr && block != nullptr ? block->FindAncestorOfClass(storeClass) : nullptr;
}

// The entry ID as the library takes it; FALSE for an empty one or one too
// long to pass.
BOOL EntryIdCallArgs(CVOKBinary& entryId, ULONG& size, LPENTRYID& bytes) {
  const INT_PTR length = entryId.GetSize();
  // The length is signed and can be wider than the ULONG the library takes. Without the upper
  // bound a length of 0x100000001 would be cut to 1 by the cast below, and the library would read
  // a truncated ID.
  if (length <= 0 || static_cast<unsigned long long>(length) > 0xFFFFFFFFull) return FALSE;
  size = static_cast<ULONG>(length);
  // The pointer comes from the binary itself and nothing is allocated for the caller to free, so
  // the binary must stay alive and unchanged until the library call has returned.
  bytes = reinterpret_cast<LPENTRYID>(entryId.GetData());
  return TRUE;
}

// Runs the action of the class as a temporary sub-action; the action ran
// (or null when the class is not registered) is handed back.
BOOL RunOpenSubAction(CVOKInfoBlock& caller, DWORD actionId, CVOKObject* input, CVOKInfoBlock* destination,
                      CVOKObject** ran) {
  // Cleared before the registry lookup, so that a caller looking at the action after a failure
  // finds null and not an old pointer.
  if (ran != nullptr) *ran = nullptr;
  const CRuntimeClass* actionClass = ClassRegistryGetClass(actionId);
  if (actionClass == nullptr) return caller.ErrorFail();
  return VOKRunTempAction(caller, CVOKPtrRuntimeClass(actionClass), input, destination, ran);
}

// The "ResultNotFound" of an action that ran; FALSE when it has none.
BOOL SubActionNotFound(CVOKObject* action) {
  auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, action);
  if (block == nullptr) return FALSE;
  mBOOL value;
  // An action without such an item is taken as not having reported an absence. The caller then
  // sees an ordinary failure.
  return block->ReadNamedValue(CString(u"ResultNotFound"), &value) ? value.GetValue() : FALSE;
}

// Stores what the library opened into the object's holder; the reference
// handed in is consumed. FALSE with 16000128 when the holder stays empty
// (an entry of another kind than the object's).
BOOL KeepOpenedEntry(CVOKAction& action, CVOKPtrIUnknown& holder, IUnknown* opened) {
  if (opened == nullptr) return action.ErrorFailCode(kOpenErrorMissing, VOK_CODETYPE_FRAMEWORK);
  // Callers pass the raw pointer from OpenEntry and must not release it after this call, whether
  // it succeeds or fails. A second Release would take away a reference the holder counts on.
  holder.QueryInterfaceFrom(opened, TRUE);
  if (holder.GetPtr() == nullptr) return action.ErrorFailCode(kOpenErrorMissing, VOK_CODETYPE_FRAMEWORK);
  return TRUE;
}

}  // namespace

// --- By kind ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectOpen, CVOKAction)

CZAVOKMapiObjectOpen::CZAVOKMapiObjectOpen(DWORD classId) : CVOKAction(classId) {
  // Registering the member under this name is what lets SubActionNotFound read the flag from
  // outside by name, without knowing the action's class.
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
}

// Picks the open action from the object's kind, runs it on the object and translates a failure. A
// folder that cannot be opened still gives TRUE, so for folders the return value alone does not
// prove that the interface is open. The other kinds pass the failure on.
BOOL CZAVOKMapiObjectOpen::Execute(CVOKObject* object) {
  m_resultNotFound.SetValue(FALSE);
  if (object == nullptr) return ErrorFail();
  using namespace vok_mail_class;
  DWORD actionId = 0;
  bool absenceIsAnswer = false;
  bool copyNotFound = true;
  if (IsOfOpenKind(object, kMessage)) {
    actionId = CZAVOKMapiMessageOpen::kClassID;
  } else if (IsOfOpenKind(object, kFolder)) {
    actionId = kFolderOpen;
    absenceIsAnswer = true;
  } else if (IsOfOpenKind(object, kAttachment)) {
    actionId = kAttachmentOpen;
  } else if (IsOfOpenKind(object, kStore)) {
    actionId = kStoreOpen;
  } else if (IsOfOpenKind(object, kMailUser)) {
    actionId = kMailUserOpen;
    // For a mail user the sub-action's flag is not taken over: "ResultNotFound" stays FALSE even
    // when the open fails, and the caller has only the errors to go by.
    copyNotFound = false;
  } else {
    return ErrorFail();
  }
  CVOKObject* ran = nullptr;
  if (RunOpenSubAction(*this, actionId, object, nullptr, &ran)) return TRUE;
  // The sub-action is null when its class is not registered; the flag then keeps the FALSE set at
  // the start.
  if (copyNotFound && ran != nullptr) m_resultNotFound.SetValue(SubActionNotFound(ran));
  // Every failure of the folder open takes this path, whatever its cause. The flag was copied just
  // before and holds only what the sub-action itself reported.
  if (absenceIsAnswer) {
    // A folder that cannot be opened is an answer: the caller reads
    // "ResultNotFound".
    ClearErrors();
    return TRUE;
  }
  return ErrorPropagate();
}

// --- Through a session ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectOpenInSession, CVOKAction)

CZAVOKMapiObjectOpenInSession::CZAVOKMapiObjectOpenInSession(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiSession),
                                                  RUNTIME_CLASS(CZIBVOKMapiObject));
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
}

// Reads the target's "EntryID", has the session open that entry and puts the result into the
// target's interface holder. The derived application-session action reuses this with a pair it
// builds itself, so the flag and errors land on whichever action is running.
BOOL CZAVOKMapiObjectOpenInSession::Execute(CVOKObject* object) {
  m_resultNotFound.SetValue(FALSE);
  CZIBVOKMapiSession* session = nullptr;
  CZIBVOKMapiObject* target = nullptr;
  if (!MapiTakePair(*this, object, session, target)) return FALSE;
  // An open target is kept as it is: its entry ID is not read, and the session need not even have
  // an interface.
  if (target->IsInterfaceOpen()) return TRUE;
  auto* opened = static_cast<IMAPISession*>(session->GetSessionInterface().GetTyped());
  if (opened == nullptr) return ErrorFail();
  CVOKBinary entryId;
  if (!target->ReadNamedValue(CString(u"EntryID"), &entryId)) return ErrorFailFrom(target);
  ULONG size = 0;
  LPENTRYID bytes = nullptr;
  if (!EntryIdCallArgs(entryId, size, bytes)) return ErrorFail();
  // Fetched before the library call, so that no entry is opened that would have nowhere to be
  // kept.
  CVOKMapiPtrIUnknown* holder = target->GetMapiInterface();
  if (holder == nullptr) return ErrorFail();
  ULONG type = 0;
  LPUNKNOWN entry = nullptr;
  // With no interface ID the library returns the entry's standard interface, and KeepOpenedEntry
  // then asks it for the one the holder wants. Best access grants the highest rights available, so
  // a success may still be read-only and a later write can be refused.
  const HRESULT result = opened->OpenEntry(size, bytes, nullptr, MAPI_BEST_ACCESS, &type, &entry);
  if (IsFailedMapiResult(result)) {
    if (entry != nullptr) entry->Release();
    // Only this one code counts as an absence. A refused access, for example, leaves the flag
    // FALSE; both cases still return failure with the library's error.
    m_resultNotFound.SetValue(result == MAPI_E_NOT_FOUND ? TRUE : FALSE);
    return ErrorFailMapiLastError(result, &session->GetSessionInterface());
  }
  return KeepOpenedEntry(*this, *holder, entry);
}

// --- Through the application's session -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectOpenInSessionApp, CZAVOKMapiObjectOpenInSession)

CZAVOKMapiObjectOpenInSessionApp::CZAVOKMapiObjectOpenInSessionApp(DWORD classId)
    : CZAVOKMapiObjectOpenInSession(classId) {
  // The base constructor has just declared a session and object pair. This action is given the
  // object alone, so its own declaration has to come after the base's.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
}

BOOL CZAVOKMapiObjectOpenInSessionApp::Execute(CVOKObject* object) {
  m_resultNotFound.SetValue(FALSE);
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (target == nullptr) return ErrorFail();
  CZIBVOKMapiSession* session = nullptr;
  {
    // The shared session is made once (the application-wide objects find or
    // make it under their own lock) and filled under the object lock of its
    // parent; no lock is held here while the lookup runs.
    CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(u"Application.AppWideObjects.MailSession")), FALSE);
    session = DYNAMIC_DOWNCAST(CZIBVOKMapiSession, found);
    // A session that exists but is not logged on is treated like a missing one. The errors left by
    // the lookup are dropped, and the caller sees one plain failure.
    if (session == nullptr || !session->IsLoggedOn()) {
      ClearErrors();
      return ErrorFail();
    }
  }
  CZIBVOKSourceAndDestination pair;
  pair.SetParentLink(this);
  pair.SetSource(session);
  pair.SetDestination(target);
  // The qualified name is needed: an unqualified call would be dispatched to this override again
  // and never end. The result is kept in a variable so that the parent link is removed after
  // success and failure alike.
  const BOOL opened = CZAVOKMapiObjectOpenInSession::Execute(&pair);
  pair.SetParentLink(nullptr);
  return opened;
}

// --- Inside the store -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiObjectOpenInStore, CVOKAction)

CZAVOKMapiObjectOpenInStore::CZAVOKMapiObjectOpenInStore(DWORD classId, const CZIBVOKMapiProp* entryIdProperty)
    : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
  // Whether this property carries a tag, a CDO tag or a name later decides in Execute where the
  // entry ID comes from.
  if (entryIdProperty != nullptr) m_entryIdProperty.CopyFrom(entryIdProperty, TRUE, TRUE);
}

// Works in three steps: open the store above the target if it is closed, obtain the entry ID, then
// open that entry in the store. TRUE can come with "ResultNotFound" set and the target still
// closed, when the store has no such entry ID to give, so callers must look at the flag too.
BOOL CZAVOKMapiObjectOpenInStore::Execute(CVOKObject* object) {
  m_resultNotFound.SetValue(FALSE);
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (target == nullptr) return ErrorFail();
  if (target->IsInterfaceOpen()) return TRUE;
  CVOKInfoBlock* store = NearestStoreBlock(target);
  if (store == nullptr) return ErrorFail();
  if (!store->IsInterfaceOpen()) {
    const CRuntimeClass* openClass = ClassRegistryGetClass(vok_mail_class::kStoreOpen);
    // The smart pointer frees the action on each way out, and only after ErrorFailFrom has taken
    // the errors from it.
    std::unique_ptr<CObject> made(openClass != nullptr ? openClass->CreateObject() : nullptr);
    auto* open = DYNAMIC_DOWNCAST(CVOKAction, made.get());
    if (open == nullptr) return ErrorFail();
    open->SetParentLink(this);
    const BOOL ran = open->Run(store, FALSE);
    open->SetParentLink(nullptr);
    if (!ran) return ErrorFailFrom(open);
  }
  CVOKMapiPtrIUnknown* holder = target->GetMapiInterface();
  if (holder == nullptr) return ErrorFail();

  CVOKBinary entryId;
  // Filled only when the entry ID is read from a property. It is declared out here because the
  // check for an empty entry ID further down needs it.
  mHRESULT propError;
  mDWORD tag;
  mDWORD cdoTag;
  CVOKString named;
  m_entryIdProperty.ReadNamedValue(CString(u"PropTag"), &tag);
  m_entryIdProperty.ReadNamedValue(CString(u"CDOPropTag"), &cdoTag);
  m_entryIdProperty.ReadNamedValue(CString(u"NamedProp"), &named);
  // One identification is enough: a zero tag and zero CDO tag with a name set still lead to the
  // property read. Only with all three unset is the target's own "UniqueKey" used, and an empty
  // key is then caught by EntryIdCallArgs below.
  if (tag.GetValue() == 0 && cdoTag.GetValue() == 0 && named.IsEmpty()) {
    target->ReadNamedValue(CString(u"UniqueKey"), &entryId);
  } else {
    CZIBVOKMapiProp property;
    // The read goes into a copy because the read action skips a block that already owns a value.
    // Reading into the member would make a second run, for a target in another store, reuse the
    // first store's entry ID.
    property.CopyFrom(&m_entryIdProperty, TRUE, TRUE);
    CVOKObject* ran = nullptr;
    if (!RunOpenSubAction(*this, vok_mail_class::kObjectPropRead, store, &property, &ran)) return ErrorPropagate();
    mBOOL missing;
    auto* read = DYNAMIC_DOWNCAST(CVOKInfoBlock, ran);
    if (read != nullptr && read->ReadNamedValue(CString(u"ResultPropertyDoesNotExist"), &missing) &&
        missing.GetValue()) {
      m_resultNotFound.SetValue(TRUE);
      return TRUE;
    }
    const CVOKObject* value = property.GetValueHolder().GetPtr();
    if (value == nullptr) return ErrorFail();
    if (!entryId.SetFrom(value)) return ErrorFailCode(kOpenErrorMissing, VOK_CODETYPE_FRAMEWORK);
    // Stored before the entry is opened, so the target keeps this key even when OpenEntry fails
    // afterwards.
    target->SetDataItemValue(CString(u"UniqueKey"), &entryId);
    // The value read belongs to this store: the action's own property stays
    // without one, so a later run reads the entry ID of its own store.
    property.ReadNamedValue(CString(u"PropError"), &propError);
  }
  ULONG size = 0;
  LPENTRYID bytes = nullptr;
  if (!EntryIdCallArgs(entryId, size, bytes)) {
    // An empty entry ID together with a stored property error means the store could not supply it,
    // which is answered as not found. Without such an error the empty ID is a failure.
    if (propError.GetValue() != 0) {
      m_resultNotFound.SetValue(TRUE);
      return TRUE;
    }
    return ErrorFail();
  }
  CVOKMapiPtrIMsgStore storeHolder;
  if (!store->GetInterface(&storeHolder) || storeHolder.GetTyped() == nullptr) return ErrorFail();
  ULONG type = 0;
  LPUNKNOWN entry = nullptr;
  const HRESULT result =
      static_cast<IMsgStore*>(storeHolder.GetTyped())->OpenEntry(size, bytes, nullptr, MAPI_BEST_ACCESS, &type, &entry);
  if (IsFailedMapiResult(result)) {
    if (entry != nullptr) entry->Release();
    // Unlike the opens through a session or a container, the flag is not set from the library's
    // code here; it speaks only for the property that supplies the entry ID.
    return ErrorFailMapiLastError(result, &storeHolder);
  }
  return KeepOpenedEntry(*this, *holder, entry);
}

// --- Inside the container -----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CZAVOKMapiObjectOpenInContainer, CVOKAction)

CZAVOKMapiObjectOpenInContainer::CZAVOKMapiObjectOpenInContainer(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
  AddDataItem(&m_resultNotFound, CVOKString(u"ResultNotFound"), 0);
}

BOOL CZAVOKMapiObjectOpenInContainer::Execute(CVOKObject* object) {
  m_resultNotFound.SetValue(FALSE);
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (target == nullptr) return ErrorFail();
  if (target->IsInterfaceOpen()) return TRUE;
  auto* container =
      static_cast<CZIBVOKMapiContainer*>(target->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiContainer)));
  if (container == nullptr) return ErrorFail();
  CVOKMapiPtrIMAPIContainer containerHolder;
  if (!container->GetInterface(&containerHolder)) return ErrorFailFrom(container);
  // A successful GetInterface with an empty pointer means the container is not open yet, so it is
  // opened first through the open by kind.
  if (containerHolder.GetTyped() == nullptr) {
    CZAVOKMapiObjectOpen open;
    open.SetParentLink(this);
    const BOOL ran = open.Run(container, FALSE);
    open.SetParentLink(nullptr);
    if (!ran) return ErrorFailFrom(&open);
    // The interface is fetched and tested again because the open by kind returns TRUE even for a
    // folder it could not open. Without the test a null container would be called below.
    if (!container->GetInterface(&containerHolder)) return ErrorFailFrom(container);
    if (containerHolder.GetTyped() == nullptr) return ErrorFail();
  }
  CVOKBinary entryId;
  if (!target->ReadNamedValue(CString(u"EntryID"), &entryId)) return ErrorFailFrom(target);
  ULONG size = 0;
  LPENTRYID bytes = nullptr;
  CVOKMapiPtrIUnknown* holder = target->GetMapiInterface();
  if (!EntryIdCallArgs(entryId, size, bytes) || holder == nullptr) return ErrorFail();
  // The container is asked directly for the interface the holder keeps, where the session and
  // store opens pass none and rely on the later query.
  const GUID interfaceId = holder->GetInterfaceID();
  ULONG type = 0;
  LPUNKNOWN entry = nullptr;
  const HRESULT result = static_cast<IMAPIContainer*>(containerHolder.GetTyped())
                             ->OpenEntry(size, bytes, &interfaceId, MAPI_BEST_ACCESS, &type, &entry);
  if (IsFailedMapiResult(result)) {
    if (entry != nullptr) entry->Release();
    m_resultNotFound.SetValue(result == MAPI_E_NOT_FOUND ? TRUE : FALSE);
    return ErrorFailMapiLastError(result, &containerHolder);
  }
  return KeepOpenedEntry(*this, *holder, entry);
}

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageOpen, CZAVOKMapiObjectOpenInContainer)

CZAVOKMapiMessageOpen::CZAVOKMapiMessageOpen(DWORD classId) : CZAVOKMapiObjectOpenInContainer(classId) {
  // Falls back to the general mail object when the message class is not registered, so the input
  // is declared in either case.
  const CRuntimeClass* messageClass = ClassRegistryGetClass(vok_mail_class::kMessage);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(),
                                   messageClass != nullptr ? messageClass : RUNTIME_CLASS(CZIBVOKMapiObject));
}

// --- Conditions ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectIsValid, CVOKCondition)

CZCVOKMapiObjectIsValid::CZCVOKMapiObjectIsValid(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
}

// The return value tells whether the question could be answered, and the answer itself is in
// result. Valid means only that the unique key is not empty: nothing is opened, so the entry may
// no longer exist in its store.
BOOL CZCVOKMapiObjectIsValid::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (target == nullptr) return ErrorFail();
  const CVOKObject* key = target->GetUniqueKey();
  if (key == nullptr) return ErrorFail();
  result = key->IsEmpty() ? FALSE : TRUE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectsAreTheSame, CVOKCondition)

CZCVOKMapiObjectsAreTheSame::CZCVOKMapiObjectsAreTheSame(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject),
                                                  RUNTIME_CLASS(CZIBVOKMapiObject));
}

// The store compares the two IDs, not this code, because MAPI allows different bytes to name the
// same entry. The store above the source is asked for both, and it must already be open, as
// nothing is opened here.
BOOL CZCVOKMapiObjectsAreTheSame::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CVOKInfoBlock, pair->GetSource());
  auto* destination = DYNAMIC_DOWNCAST(CVOKInfoBlock, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return ErrorFail();
  auto* first = DYNAMIC_DOWNCAST(CVOKBinary, source->GetDataItem(CString(u"EntryID")));
  auto* second = DYNAMIC_DOWNCAST(CVOKBinary, destination->GetDataItem(CString(u"EntryID")));
  ULONG firstSize = 0;
  ULONG secondSize = 0;
  LPENTRYID firstBytes = nullptr;
  LPENTRYID secondBytes = nullptr;
  if (first == nullptr || second == nullptr || !EntryIdCallArgs(*first, firstSize, firstBytes) ||
      !EntryIdCallArgs(*second, secondSize, secondBytes)) {
    return ErrorFail();
  }
  CVOKInfoBlock* store = NearestStoreBlock(source);
  if (store == nullptr) return ErrorFail();
  CVOKMapiPtrIMsgStore storeHolder;
  if (!store->GetInterface(&storeHolder) || storeHolder.GetTyped() == nullptr) {
    ClearErrors();
    return ErrorFail();
  }
  ULONG same = 0;
  const HRESULT answer = static_cast<IMsgStore*>(storeHolder.GetTyped())
                             ->CompareEntryIDs(firstSize, firstBytes, secondSize, secondBytes, 0, &same);
  if (IsFailedMapiResult(answer)) return ErrorFailMapiLastError(answer, &storeHolder);
  result = same == 1 ? TRUE : FALSE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKMapiObjectStoreSupportsUnicode, CVOKCondition)

CZCVOKMapiObjectStoreSupportsUnicode::CZCVOKMapiObjectStoreSupportsUnicode(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiObject));
}

BOOL CZCVOKMapiObjectStoreSupportsUnicode::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiObject, object);
  if (target == nullptr) return ErrorFail();
  mLONG mask;
  if (!target->ReadNamedValue(MapiValueName(0x340D0003), &mask)) return ErrorFailFrom(target);
  // The signed value is made unsigned before the bit test, and other bits do not matter: a mask of
  // 0x00040001 gives TRUE, 0x00020001 gives FALSE.
  result = (static_cast<ULONG>(mask.GetValue()) & kStoreSupportsWideText) != 0 ? TRUE : FALSE;
  return TRUE;
}
