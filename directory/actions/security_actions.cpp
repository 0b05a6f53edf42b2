// The security descriptor of a directory object ("nTSecurityDescriptor"):
// binding the descriptor and its discretionary list into the object's holders,
// and granting or denying an account a set of rights on the object by one new
// access-control entry, written back with the descriptor.
#include "directory/actions/security_actions.h"

#include "core/binary/variant.h"
#include "directory/actions/action_helpers_internal.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/adsi/adsi.h"
#include "platform/com/create.h"
#include "platform/security/sid.h"
#include "platform/win32/memory.h"
#include "system/access/account_blocks.h"

namespace {

constexpr char16_t kSecActSecurityDescriptorName[] = u"nTSecurityDescriptor";

// Looks the item up by name and narrows it to an interface holder. The result is null when the
// item has another class, so callers test it before touching the holder.
CVOKPtrIUnknown* SecActHolderItem(CZIBVOKADObject& object, const char16_t* name) {
  return DYNAMIC_DOWNCAST(CVOKPtrIUnknown, object.GetDataItem(name));
}

}  // namespace

// --- The entry block ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKSecurityAccessControlEntry, CVOKInfoBlock)

CZIBVOKSecurityAccessControlEntry::CZIBVOKSecurityAccessControlEntry(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_permissions, CVOKString(u"Permissions"), kItemSaved);
  AddDataItem(&m_granted, CVOKString(u"Granted"), kItemSaved);
  AddDataItem(&m_inherited, CVOKString(u"Inherited"), kItemSaved);
  // This class keeps the pointer but never deletes it, as the defaulted destructor shows.
  // CreateAce still tests it for null before reading the SID.
  m_trustee = CreateSubBlock(RUNTIME_CLASS(CZIBVOKAccount), 0, CString(), -1);
}

CZIBVOKSecurityAccessControlEntry::~CZIBVOKSecurityAccessControlEntry() = default;

IMPLEMENT_DYNCREATE(CZIBVOKSecurityAccessControlEntries, CVOKInfoBlock)

CZIBVOKSecurityAccessControlEntries::CZIBVOKSecurityAccessControlEntries(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKSecurityAccessControlEntry), 1);
}

// Creates an empty COM entry first, then resolves the trustee's SID to text, and only then sets
// the four properties. The holder is cleared at the start but not after a later failure, so it may
// hold a half-filled entry; use it only when the result is TRUE.
BOOL CZIBVOKSecurityAccessControlEntry::CreateAce(CVOKADPtrIADsAccessControlEntry& holder) {
  holder.Clear();
  void* created = nullptr;
  const HRESULT result =
      CoCreateInstance(CLSID_AccessControlEntry, nullptr, CLSCTX_INPROC_SERVER, IID_IADsAccessControlEntry, &created);
  if (ADCallFailed(result)) {
    if (created != nullptr) static_cast<IUnknown*>(created)->Release();
    ErrorAdd(static_cast<DWORD>(result), 1);
    return ErrorFailContext(0);
  }
  if (created == nullptr) return ErrorFailNullObject();
  // TRUE goes with a pointer whose reference this method owns, which is why no Release follows.
  // Where a variant still owns the pointer, the calls in this code pass FALSE.
  holder.QueryInterfaceFrom(static_cast<IUnknown*>(created), TRUE);
  auto* entry = ADHeldInterface<IADsAccessControlEntry>(holder);
  if (entry == nullptr) return ErrorFail();
  // Granted starts as FALSE, so a block whose flags were never set produces a deny entry. For
  // example, Granted FALSE with Inherited TRUE gives type 1 and flags 2.
  const LONG aceType = m_granted.GetValue() ? ADS_ACETYPE_ACCESS_ALLOWED : ADS_ACETYPE_ACCESS_DENIED;
  const LONG aceFlags = m_inherited.GetValue() ? ADS_ACEFLAG_INHERIT_ACE : 0;
  if (m_trustee == nullptr) return ErrorFail();
  CVOKSID sid;
  if (!m_trustee->ReadNamedValue(u"objectSID", &sid)) return ErrorFailFrom(m_trustee);
  // A successful read can still leave the SID empty, and an entry without a trustee must not be
  // built.
  if (sid.IsEmpty()) return ErrorFail();
  LPWSTR text = nullptr;
  // The conversion allocates the text with LocalAlloc, so both the failure path and the normal
  // path release it with LocalFree. The normal path copies it into a CString first, because
  // put_Trustee runs after the buffer is gone.
  if (!ConvertSidToStringSidW(const_cast<BYTE*>(sid.GetData()), &text) || text == nullptr || text[0] == u'\0') {
    if (text != nullptr) LocalFree(text);
    return ErrorFail();
  }
  const CString trustee(text);
  LocalFree(text);
  // The first failing step ends the entry.
  HRESULT step = entry->put_AccessMask(m_permissions.GetValue());
  // Each setter runs only if the one before it succeeded, so step still holds the first failing
  // code when it is recorded.
  if (!ADCallFailed(step)) step = entry->put_AceType(aceType);
  if (!ADCallFailed(step)) step = entry->put_AceFlags(aceFlags);
  if (!ADCallFailed(step)) step = entry->put_Trustee(trustee.GetString());
  if (ADCallFailed(step)) return ErrorFailADs(*this, step);
  return TRUE;
}

// --- Binding the descriptor and its list ----------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectOpenSecurity, CZAVOKADObjectOpen)

CZAVOKADObjectOpenSecurity::CZAVOKADObjectOpenSecurity(DWORD classId) : CZAVOKADObjectOpen(classId) {}

BOOL CZAVOKADObjectOpenSecurity::Execute(CVOKObject* object) { return OpenSecurity(object); }

// Opens the object, reads the descriptor attribute and stores its interface in the object's
// holder. Errors land on this action, so the derived list action can return FALSE without
// recording anything more.
BOOL CZAVOKADObjectOpenSecurity::OpenSecurity(CVOKObject* input) {
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  CVOKPtrIUnknown* security = SecActHolderItem(*object, u"InterfaceSecurity");
  if (security == nullptr) return ErrorFail();
  // A descriptor already held is not fetched again, so later changes in the directory do not show
  // through this holder.
  if (security->GetTyped() != nullptr) return TRUE;
  if (!OpenObject(object)) return FALSE;
  CVOKADPtrIADs holder;
  if (!object->GetInterface(&holder)) return ErrorFailFrom(object);
  IADs* ads = ADHeldInterface<IADs>(holder);
  if (ads == nullptr) return ErrorFail();
  CVOKVariant value;
  const HRESULT result = ads->Get(kSecActSecurityDescriptorName, &value.GetVariant());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  // The variant is a union: pdispVal is meaningful only when the type is VT_DISPATCH, so the type
  // is tested before the pointer is used.
  if (value.GetVariant().vt != VT_DISPATCH) return ErrorFailNullObject();
  if (!security->QueryInterfaceFrom(value.GetVariant().pdispVal, FALSE)) return ErrorFailFrom(object);
  if (security->GetTyped() == nullptr) return ErrorFail();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADObjectOpenAccessControlList, CZAVOKADObjectOpenSecurity)

CZAVOKADObjectOpenAccessControlList::CZAVOKADObjectOpenAccessControlList(DWORD classId)
    : CZAVOKADObjectOpenSecurity(classId) {}

BOOL CZAVOKADObjectOpenAccessControlList::Execute(CVOKObject* input) {
  CZIBVOKADObject* object = ADObjectFrom(input);
  if (object == nullptr) return ErrorFail();
  CVOKPtrIUnknown* list = SecActHolderItem(*object, u"InterfaceAccessControlList");
  CVOKPtrIUnknown* security = SecActHolderItem(*object, u"InterfaceSecurity");
  if (list == nullptr || security == nullptr) return ErrorFail();
  if (list->GetTyped() != nullptr) return TRUE;
  // The descriptor holder is filled by this call, so it must come before the holder is read below.
  if (!OpenSecurity(object)) return FALSE;
  auto* descriptor = ADHeldInterface<IADsSecurityDescriptor>(*security);
  if (descriptor == nullptr) return ErrorFail();
  IDispatch* acl = nullptr;
  const HRESULT result = descriptor->get_DiscretionaryAcl(&acl);
  if (ADCallFailed(result)) {
    // The getter's output pointer is released here because no holder has taken it over yet.
    if (acl != nullptr) acl->Release();
    return ErrorFailADs(*this, result);
  }
  if (!list->QueryInterfaceFrom(acl, TRUE)) return ErrorFailNullObject();
  if (list->GetTyped() == nullptr) return ErrorFail();
  return TRUE;
}

// --- Adding an entry --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADObjectSecurityAdd, CZAVOKADObjectSetInfo)

CZAVOKADObjectSecurityAdd::CZAVOKADObjectSecurityAdd(DWORD classId) : CZAVOKADObjectSetInfo(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKSecurityAccessControlEntry),
                                                  RUNTIME_CLASS(CZIBVOKADObject));
}

// Reads the descriptor afresh, adds the entry to its discretionary list and writes the result
// back. It neither reads nor rebinds InterfaceSecurity and InterfaceAccessControlList, so
// interfaces bound there earlier are not replaced by this run.
BOOL CZAVOKADObjectSecurityAdd::Execute(CVOKObject* input) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  auto* entryBlock = DYNAMIC_DOWNCAST(CZIBVOKSecurityAccessControlEntry, source);
  CZIBVOKADObject* object = ADObjectFrom(destination);
  if (entryBlock == nullptr || object == nullptr) return ErrorFail();
  // The object must be open before its interface is fetched, and the commit at the end does not
  // open it either.
  if (!ADOpenIfClosedTemp(*this, *object)) return FALSE;
  CVOKADPtrIADs holder;
  object->GetInterface(&holder);
  IADs* ads = ADHeldInterface<IADs>(holder);
  if (ads == nullptr) return ErrorFail();
  CVOKADPtrIADsAccessControlEntry entry;
  // The entry is built before the descriptor is read, so an unusable trustee ends the run with the
  // list untouched.
  if (!entryBlock->CreateAce(entry)) return ErrorFailFrom(entryBlock);

  CVOKVariant value;
  HRESULT result = ads->Get(kSecActSecurityDescriptorName, &value.GetVariant());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  if (value.GetVariant().vt != VT_DISPATCH) return ErrorFailNullObject();
  CVOKADPtrIADsSecurityDescriptor descriptorHolder;
  // The holder and the variant refer to the same COM object. Changes made through the descriptor
  // interface are therefore contained in the variant that Put receives below.
  if (!descriptorHolder.QueryInterfaceFrom(value.GetVariant().pdispVal, FALSE)) return ErrorFailFrom(object);
  auto* descriptor = ADHeldInterface<IADsSecurityDescriptor>(descriptorHolder);
  if (descriptor == nullptr) return ErrorFail();

  IDispatch* aclDispatch = nullptr;
  result = descriptor->get_DiscretionaryAcl(&aclDispatch);
  if (ADCallFailed(result)) {
    if (aclDispatch != nullptr) aclDispatch->Release();
    return ErrorFailADs(*this, result);
  }
  CVOKADPtrIADsAccessControlList listHolder;
  if (!listHolder.QueryInterfaceFrom(aclDispatch, TRUE)) return ErrorFailNullObject();
  auto* acl = ADHeldInterface<IADsAccessControlList>(listHolder);
  if (acl == nullptr) return ErrorFail();

  // Revision 4 is the one that permits object-specific entries, which directory lists can contain.
  result = acl->put_AclRevision(ACL_REVISION_DS);
  // The order matters: the entry goes into the list, the list into the descriptor, and the
  // descriptor into the object's property cache. A failure skips the remaining steps and keeps its
  // code in result.
  if (!ADCallFailed(result)) result = acl->AddAce(ADHeldInterface<IADsAccessControlEntry>(entry));
  if (!ADCallFailed(result)) result = descriptor->put_DiscretionaryAcl(acl);
  if (!ADCallFailed(result)) result = ads->Put(kSecActSecurityDescriptorName, value.GetVariant());
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  // Put changed only the local cache; SetInfo sends it to the directory, together with any other
  // changes pending on the same object.
  return CommitObject(object);
}
