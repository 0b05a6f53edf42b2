// The Exchange organisation as a tree of directory container blocks under the
// application-wide Exchange root: organisations and routing groups,
// administrative groups, servers, storage groups, mailbox stores and the
// records of the mailboxes homed on each store. Every node owns one unnamed
// child list reached by its class name and filled by its action on first use; a
// list holding items of its declared class counts as complete.
#include "directory/exchange/exchange_blocks.h"

#include <string>

#include "core/strings/literal.h"
#include "directory/exchange/exchange_discovery.h"
#include "directory/names/ad_names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/block/names.h"

namespace {

// Exact first, then ignoring case.
BOOL ExBlkIsName(const CString& name, const char16_t* wanted) {
  return name.Compare(wanted) == 0 || VOKIsSameName(name, wanted) ? TRUE : FALSE;
}

// The child list of the class as an unnamed sub-block of the parent (not
// stored with it), recorded with the action that fills it.
template <class List>
List* ExBlkAddChildList(CVOKInfoBlock& parent, const CRuntimeClass* listClass, const CRuntimeClass* getter) {
  // The list is created here but not filled. Its class is checked before the cast below, so a
  // block of another class yields null, and the node's constructor then stores null as its list
  // pointer.
  CVOKInfoBlock* made = parent.CreateSubBlock(listClass, 0, CString(), -1);
  if (made == nullptr || !made->IsKindOf(listClass)) return nullptr;
  // Ties the filling action's class to this particular child. A null getter skips the step and
  // leaves a list without a recorded action.
  if (getter != nullptr) parent.SetMemberSubBlockClass(made, getter);
  return static_cast<List*>(made);
}

// The text of the server's distinguished name from the marker on: the
// distinguished name from the last "CN=" that starts at or before the
// marker's position less 4. FALSE when either is absent.
BOOL ExBlkDNAboveMarker(const CString& dn, const char16_t* marker, CString& out) {
  // With "CN=S1,CN=Servers,CN=First,CN=Administrative Groups,CN=Org" and the marker
  // ",CN=Administrative Groups", the marker is found at 25. The backward search starts at 21 and
  // stops at the "CN=" at 17, so the result is "CN=First,CN=Administrative Groups,CN=Org".
  const CVOKString text(dn);
  const int at = text.Find(CVOKString(marker), TRUE, 0);
  // Four characters are the shortest possible component, "CN=" plus one character, so a marker
  // nearer the start than that has no complete "CN=" component in front of it.
  if (at < 0 || at - 4 < 0) return FALSE;
  const int found = text.FindLast(CVOKString(u"CN="), at - 4, TRUE);
  if (found < 0) return FALSE;
  // The position was found in a copy of the same text, so it is valid in the original. The output
  // is written only on success, and a caller's value survives a FALSE return.
  out = dn.Mid(found);
  return TRUE;
}

void ExBlkHoldText(CVOKPtrAutoDeleteObject& holder, const CString& text) {
  // Whatever the holder had is dropped first. The new literal is then handed over to the holder
  // and is not deleted here.
  holder.Clear();
  holder.HoldObject(new CVOKStringLiteral(text), TRUE);
}

}  // namespace

// --- Child lists ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKExchangeOrganizations, CZIBVOKADObjects)
CZIBVOKExchangeOrganizations::CZIBVOKExchangeOrganizations(DWORD classId) : CZIBVOKADObjects(classId) {
  // The class declared here decides whether the list counts as already filled, so it must match
  // the blocks that the list's filling action adds.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeOrganization), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeAdminGroups, CZIBVOKADObjects)
CZIBVOKExchangeAdminGroups::CZIBVOKExchangeAdminGroups(DWORD classId) : CZIBVOKADObjects(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeAdminGroup), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeServers, CZIBVOKADObjects)
CZIBVOKExchangeServers::CZIBVOKExchangeServers(DWORD classId) : CZIBVOKADObjects(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeServer), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeStorageGroups, CZIBVOKADObjects)
CZIBVOKExchangeStorageGroups::CZIBVOKExchangeStorageGroups(DWORD classId) : CZIBVOKADObjects(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeStorageGroup), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxStores, CZIBVOKADObjects)
CZIBVOKExchangeMailboxStores::CZIBVOKExchangeMailboxStores(DWORD classId) : CZIBVOKADObjects(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeRoutingGroups, CZIBVOKADObjects)
CZIBVOKExchangeRoutingGroups::CZIBVOKExchangeRoutingGroups(DWORD classId) : CZIBVOKADObjects(classId) {
  // The second argument is 0 here, unlike the five container lists above, which pass 1. Keep the
  // difference when copying one of these constructors.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeRoutingGroup), 0);
}

// --- Mailboxes -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailbox, CZIBVOKADUser)

CZIBVOKExchangeMailbox::CZIBVOKExchangeMailbox(DWORD classId) : CZIBVOKADUser(classId) {
  SetImageIndex(kImageIndex, -1);
  // Each home store value is registered twice under one name, as a saved data item of the block
  // and as an LDAP routed name. The two spellings have to stay equal, or the routed name no longer
  // refers to the item.
  AddDataItem(&m_homeMDBLegacy, CVOKString(u"homeMDBLegacy"), kItemSaved);
  AddDataItem(&m_homeMDB, CVOKString(u"homeMDB"), kItemSaved);
  AddLDAPRoutedName(CString(u"homeMDBLegacy"));
  AddLDAPRoutedName(CString(u"homeMDB"));
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxes, CVOKInfoBlock)

CZIBVOKExchangeMailboxes::CZIBVOKExchangeMailboxes(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox), 0);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxUserCurrent, CZIBVOKExchangeMailbox)

CZIBVOKExchangeMailboxUserCurrent::CZIBVOKExchangeMailboxUserCurrent(DWORD classId) : CZIBVOKExchangeMailbox(classId) {}

BOOL CZIBVOKExchangeMailboxUserCurrent::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // The helper reports separately whether it knows the name and whether it could answer. A known
  // name that fails returns its FALSE directly, and only an unknown name goes on to the ordinary
  // mailbox values.
  BOOL handled = FALSE;
  const BOOL answered = VOKCurrentUserComputedValue(*this, kAccountCurrentClassID, name, holder, handled);
  return handled ? answered : CZIBVOKExchangeMailbox::GetComputedValue(name, holder);
}

// --- Mailbox records -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxAssociated, CZIBVOKADObjectAssociated)

void CZIBVOKExchangeMailboxAssociated::GetValueNames(CVOKArrayString& names) const {
  // Every name listed here needs a matching branch in GetValue, and its field must be emptied in
  // Clear. The record's own name comes before the inherited ones.
  names.Add(u"homeMDBLegacy");
  CZIBVOKADObjectAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKExchangeMailboxAssociated::GetValue(const CString& name) const {
  // Returns the record's own field and not a copy, so the pointer lasts only as long as the record
  // and a write through it changes the record.
  if (ExBlkIsName(name, u"homeMDBLegacy")) return const_cast<CVOKString*>(&m_homeMDBLegacy);
  return CZIBVOKADObjectAssociated::GetValue(name);
}

// SetFrom also relies on this to empty the record after a source it cannot use, so a new field has
// to be cleared here too.
BOOL CZIBVOKExchangeMailboxAssociated::Clear() {
  m_homeMDBLegacy.Clear();
  return CZIBVOKADObjectAssociated::Clear();
}

// The data goes from this record into the block, the reverse of SetFrom. A null block or one of
// another class is refused before anything is written.
BOOL CZIBVOKExchangeMailboxAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, block);
  if (mailbox == nullptr) return FALSE;
  mailbox->GetHomeMDBLegacy() = m_homeMDBLegacy.GetCString();
  return CZIBVOKADObjectAssociated::SetFromInfoBlock(block);
}

// Accepts a mailbox block or another mailbox record. The legacy store name is read into a local
// first and assigned only after the base copy has succeeded, so a clearing done by the base cannot
// wipe it. Copying from itself succeeds without touching the fields.
BOOL CZIBVOKExchangeMailboxAssociated::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  CString legacy;
  BOOL known = FALSE;
  // The casts only remove const for the downcast and the non-const getter; the source is not
  // changed.
  if (const auto* mailbox = DYNAMIC_DOWNCAST(CZIBVOKExchangeMailbox, const_cast<CVOKObject*>(source))) {
    legacy = const_cast<CZIBVOKExchangeMailbox*>(mailbox)->GetHomeMDBLegacy().GetCString();
    known = TRUE;
  } else if (source != nullptr && source->IsKindOf(RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated))) {
    legacy = static_cast<const CZIBVOKExchangeMailboxAssociated*>(source)->m_homeMDBLegacy.GetCString();
    known = TRUE;
  }
  if (!CZIBVOKADObjectAssociated::SetFrom(source)) return FALSE;
  // The base may have accepted a source that is no mailbox and filled the inherited fields.
  // Emptying the record keeps a failed copy from leaving values without a home store name.
  if (!known) {
    Clear();
    return FALSE;
  }
  m_homeMDBLegacy = legacy;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxesAssociated, CZIBVOKADUsersAssociated)

CZIBVOKExchangeMailboxesAssociated::CZIBVOKExchangeMailboxesAssociated(DWORD classId)
    : CZIBVOKADUsersAssociated(classId) {
  // Pairs the block class with the record class that stands for it in this list. GetMailboxEntry
  // expects records of the second class.
  SetClasses(RUNTIME_CLASS(CZIBVOKExchangeMailbox), RUNTIME_CLASS(CZIBVOKExchangeMailboxAssociated));
}

// Returns null when the entry is not a mailbox record, so callers must test the result.
CZIBVOKExchangeMailboxAssociated* CZIBVOKExchangeMailboxesAssociated::GetMailboxEntry(INT index) const {
  return DYNAMIC_DOWNCAST(CZIBVOKExchangeMailboxAssociated, GetAt(index));
}

// --- The tree's containers ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKExchangeRoot, CZIBVOKADContainer)

CZIBVOKExchangeRoot::CZIBVOKExchangeRoot(DWORD classId) : CZIBVOKADContainer(classId) {
  // This name may contain placeholders written as <%lookup%>. They stay in the field unresolved,
  // and GetDNExpanded fills them in on each request.
  m_distinguishedName = CString(kDistinguishedName);
  m_organizations = ExBlkAddChildList<CZIBVOKExchangeOrganizations>(*this, RUNTIME_CLASS(CZIBVOKExchangeOrganizations),
                                                                    RUNTIME_CLASS(CZAVOKExchangeRootOrganizationsGet));
  m_routingGroups = ExBlkAddChildList<CZIBVOKExchangeRoutingGroups>(*this, RUNTIME_CLASS(CZIBVOKExchangeRoutingGroups),
                                                                    RUNTIME_CLASS(CZAVOKExchangeRootRoutingGroupsGet));
}

// Replaces each <%lookup%> by its value as seen from this block. For "CN=X,<%Name%>,DC=y", open is
// 5 and close is 11, so the lookup is the 4 characters "Name" and copying resumes at 13. The
// output is emptied at the start and set only when every placeholder is resolved.
BOOL CZIBVOKExchangeRoot::GetDNExpanded(CString& out) {
  out.Empty();
  const std::u16string_view text = m_distinguishedName.GetCString().view();
  std::u16string result;
  size_t done = 0;
  for (size_t open = text.find(u"<%"); open != std::u16string_view::npos; open = text.find(u"<%", done)) {
    const size_t close = text.find(u"%>", open + 2);
    // An opening mark without its closing mark fails the whole expansion; the raw text is never
    // passed on as a name.
    if (close == std::u16string_view::npos) return ErrorFail();
    result += text.substr(done, open - done);
    CVOKString value;
    if (!VOKGetValueByLookup(this, CVOKLookup(CString(text.substr(open + 2, close - open - 2))), &value, FALSE)) {
      return ErrorPropagate();
    }
    // An empty value would leave a gap in the distinguished name, so it counts as a failure even
    // though the lookup itself succeeded.
    if (value.IsEmpty()) return ErrorFailNullObject();
    result += value.GetCString().view();
    // The search goes on in the original text behind the closing mark. Inserted values are not
    // scanned, so a placeholder inside a value stays as it is and cannot cause a loop.
    done = close + 2;
  }
  result += text.substr(done);
  out = CString(std::move(result));
  return TRUE;
}

BOOL CZIBVOKExchangeRoot::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // The expanded name is used only while the root has no GUID and its name still holds a
  // placeholder. In other cases the base class builds the string.
  if (ExBlkIsName(name, u"ADsOpenObjectString") && m_objectGUID.IsEmpty() &&
      ADDNHasPlaceholder(m_distinguishedName.GetCString())) {
    CString dn;
    // A failed expansion returns before the holder is touched, so its earlier content remains.
    if (!GetDNExpanded(dn)) return FALSE;
    holder.Clear();
    holder.HoldObject(new CVOKStringLiteral(ADPathFromDN(dn)), TRUE);
    return TRUE;
  }
  return CZIBVOKADContainer::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeOrganization, CZIBVOKADContainer)

CZIBVOKExchangeOrganization::CZIBVOKExchangeOrganization(DWORD classId) : CZIBVOKADContainer(classId) {
  m_objectClass = u"msExchOrganizationContainer";
  SetImageIndex(23, -1);
  m_adminGroups = ExBlkAddChildList<CZIBVOKExchangeAdminGroups>(
      *this, RUNTIME_CLASS(CZIBVOKExchangeAdminGroups), RUNTIME_CLASS(CZAVOKExchangeOrganizationAdminGroupsGet));
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeAdminGroup, CZIBVOKADContainer)

CZIBVOKExchangeAdminGroup::CZIBVOKExchangeAdminGroup(DWORD classId) : CZIBVOKADContainer(classId) {
  m_objectClass = u"msExchAdminGroup";
  SetImageIndex(32, -1);
  // The same lookup is set on servers, storage groups and mailbox stores. Organisations and
  // routing groups keep what the base class gives them.
  m_lookupLocateUnder = CVOKLookup(CString(kExchangeRootLookup));
  m_servers = ExBlkAddChildList<CZIBVOKExchangeServers>(*this, RUNTIME_CLASS(CZIBVOKExchangeServers),
                                                        RUNTIME_CLASS(CZAVOKExchangeAdminGroupServersGet));
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeServer, CZIBVOKADServer)

CZIBVOKExchangeServer::CZIBVOKExchangeServer(DWORD classId) : CZIBVOKADServer(classId) {
  m_objectClass = u"msExchExchangeServer";
  SetImageIndex(2, -1);
  m_lookupLocateUnder = CVOKLookup(CString(kExchangeRootLookup));
  m_storageGroups = ExBlkAddChildList<CZIBVOKExchangeStorageGroups>(
      *this, RUNTIME_CLASS(CZIBVOKExchangeStorageGroups), RUNTIME_CLASS(CZAVOKExchangeServerStorageGroupsGet));
}

// Derives three values from the server's own distinguished name, without visiting the blocks above
// it. Any other name goes to the base class.
BOOL CZIBVOKExchangeServer::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL adminGroup = ExBlkIsName(name, u"ExchangeAdminGroupDN");
  const BOOL organisation = ExBlkIsName(name, u"ExchangeOrganizationDN");
  const BOOL organisationName = ExBlkIsName(name, u"ExchangeOrganizationCN");
  if (!adminGroup && !organisation && !organisationName) return CZIBVOKADServer::GetComputedValue(name, holder);
  CVOKString text;
  if (!ReadNamedValue(CString(u"distinguishedName"), &text)) return ErrorPropagate();
  // Without a distinguished name there is nothing to cut from. This is reported as a plain
  // failure, while a missing marker below is reported as a null object.
  if (text.IsEmpty()) return ErrorFail();
  const CString dn = text.GetCString();
  // The leading comma makes the marker match only at the start of a component, and places the
  // found position right behind the component wanted.
  constexpr char16_t kOrganisationMarker[] = u",CN=Microsoft Exchange,CN=Services";
  CString answer;
  if (adminGroup || organisation) {
    if (!ExBlkDNAboveMarker(dn, adminGroup ? u",CN=Administrative Groups" : kOrganisationMarker, answer)) {
      return ErrorFailNullObject();
    }
  } else {
    // Gives the bare name. In "CN=S1,CN=Org,CN=Microsoft Exchange,CN=Services" the marker is at
    // 12, the last ",CN=" before it is at 5, and the text from 9 up to the marker is "Org". The
    // component needs a comma before it, so one that opens the name is not found.
    const int at = text.Find(CVOKString(kOrganisationMarker), TRUE, 0);
    if (at < 0) return ErrorFailNullObject();
    const int last = CVOKString(dn.Left(at)).FindLast(CVOKString(u",CN="), -1, TRUE);
    if (last < 0) return ErrorFailNullObject();
    answer = dn.Left(at).Mid(last + 4);
  }
  ExBlkHoldText(holder, answer);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeStorageGroup, CZIBVOKADContainer)

CZIBVOKExchangeStorageGroup::CZIBVOKExchangeStorageGroup(DWORD classId) : CZIBVOKADContainer(classId) {
  m_objectClass = u"msExchStorageGroup";
  SetImageIndex(16, -1);
  m_lookupLocateUnder = CVOKLookup(CString(kExchangeRootLookup));
  m_mailboxStores = ExBlkAddChildList<CZIBVOKExchangeMailboxStores>(
      *this, RUNTIME_CLASS(CZIBVOKExchangeMailboxStores), RUNTIME_CLASS(CZAVOKExchangeStorageGroupMailboxStoresGet));
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeMailboxStore, CZIBVOKADContainer)

CZIBVOKExchangeMailboxStore::CZIBVOKExchangeMailboxStore(DWORD classId)
    : CZIBVOKADContainer(classId), m_storageGroupAndMailboxStore(kTextStorageGroupAndMailboxStore) {
  m_objectClass = u"msExchPrivateMDB";
  SetImageIndex(20, -1);
  m_lookupLocateUnder = CVOKLookup(CString(kExchangeRootLookup));
  AddDataItem(&m_storageGroupAndMailboxStore, CVOKString(u"StorageGroupAndMailboxStore"), kItemSaved);
  // Unlike the other nodes' lists, this one holds mailbox records and not child blocks, so its
  // entries are read through GetMailboxEntry.
  m_mailboxes = ExBlkAddChildList<CZIBVOKExchangeMailboxesAssociated>(
      *this, RUNTIME_CLASS(CZIBVOKExchangeMailboxesAssociated), RUNTIME_CLASS(CZAVOKExchangeMailboxStoreMailboxesGet));
}

BOOL CZIBVOKExchangeMailboxStore::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (ExBlkIsName(name, u"StorageGroupAndMailboxStore")) {
    holder.Clear();
    // A new resource string is made for each request, because the holder takes over what it is
    // given and must not receive the block's own member.
    holder.HoldObject(new CVOKStringResource(kTextStorageGroupAndMailboxStore), TRUE);
    return TRUE;
  }
  return CZIBVOKADContainer::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeRoutingGroup, CZIBVOKADContainer)

CZIBVOKExchangeRoutingGroup::CZIBVOKExchangeRoutingGroup(DWORD classId) : CZIBVOKADContainer(classId) {
  // Routing groups are leaves here: no child list is added, so nothing is fetched below them.
  m_objectClass = u"msExchRoutingGroup";
  SetImageIndex(35, -1);
}

IMPLEMENT_DYNCREATE(CZIBVOKExchangeContainerSystemObjects, CZIBVOKADContainer)

CZIBVOKExchangeContainerSystemObjects::CZIBVOKExchangeContainerSystemObjects(DWORD classId)
    : CZIBVOKADContainer(classId) {
  // Only the object class is set; the image, the place to search and the children stay as the base
  // class leaves them.
  m_objectClass = u"msExchSystemObjectsContainer";
}
