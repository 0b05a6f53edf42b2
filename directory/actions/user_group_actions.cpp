// User accounts and groups in the directory: create a user from a prepared user
// block, set its password, enable or disable it, add an object to a group, and
// read the groups that are members of a group, directly or at any depth (each
// group once, so a cycle of groups ends). A password goes from the password
// block to the server and nowhere else: it is never kept, logged or copied, and
// the text that held it is overwritten before it is released.
#include "directory/actions/user_group_actions.h"

#include "config/secret_items.h"
#include "core/strings/distinguished_name.h"
#include "core/strings/literal.h"
#include "directory/actions/action_helpers_internal.h"
#include "directory/actions/locate_actions.h"
#include "directory/actions/object_actions.h"
#include "directory/lists/ad_associated.h"
#include "directory/search/search_parms.h"
#include "infoblock/block/names.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/adsi/adsi.h"
#include "system/access/account_current_actions.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// Overwrites a text that held a password before it is released.
void UgActWipeText(CVOKString& text) {
  // The loop below runs to this length and not to the first null character, so a text with a null
  // inside it is still overwritten to its end.
  const int length = text.GetLength();
  // The volatile pointer keeps the compiler from dropping the writes as useless, which it could
  // otherwise do because nothing reads the characters again before the text is cleared.
  volatile char16_t* wipe = const_cast<char16_t*>(text.GetCString().GetString());
  for (int i = 0; i < length && wipe != nullptr; ++i) wipe[i] = u'\0';
  // Clearing comes last: after it the text may no longer own the buffer the loop writes to.
  text.Clear();
}

// The prop of the cache when it holds a non-empty value, else null.
CZIBVOKADProp* UgActSetProp(CZIBVOKADProps& cache, const char16_t* name) {
  CZIBVOKADProp* prop = cache.FindProp(name, FALSE);
  // A missing prop, a prop without a value and a prop with an empty value all count as not set, so
  // callers test a single null.
  if (prop == nullptr || prop->GetValue() == nullptr || prop->GetValue()->IsEmpty()) return nullptr;
  return prop;
}

// Copies the prop (name and value) into the list.
BOOL UgActCopyProp(CZIBVOKADProps& list, CZIBVOKADProp& prop) {
  // The entry is found by its LDAP name, so a name already in the list gets the new value.
  CZIBVOKADProp* copy = list.GetOrAddProp(prop.GetLDAPName().GetCString());
  return copy != nullptr && copy->SetValue(prop.GetValue()) ? TRUE : FALSE;
}

// ReadSubGroups fills the list this returns and CollectNested walks it, so both must get it from
// here to work on the same block. Null when the group yields no block of that class.
CZIBVOKADGroupsAssociated* UgActSubGroupList(CZIBVOKADGroup& group) {
  return DYNAMIC_DOWNCAST(CZIBVOKADGroupsAssociated,
                          group.GetOrCreateSubBlockOfClass(RUNTIME_CLASS(CZIBVOKADGroupsAssociated), FALSE));
}

// Compares by distinguished name and not by block pointer, because a group reached through two
// parents can be held in two blocks. Null entries are passed over. The scan is linear and runs
// once per candidate in CollectNested.
BOOL UgActListHoldsDN(const CZIBVOKADGroupsAssociated& list, const CString& dn) {
  for (INT i = 0; i < list.GetCount(); ++i) {
    const CZIBVOKADObjectAssociated* entry = list.GetEntry(i);
    if (entry != nullptr && VOKIsSameName(entry->m_dn.GetCString(), dn)) return TRUE;
  }
  return FALSE;
}

}  // namespace

// --- Enable and password ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADUserEnable, CVOKAction)

CZAVOKADUserEnable::CZAVOKADUserEnable(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_enable, CVOKString(u"Enable"), 1);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser));
}

// Works on the user's live IADsUser interface. Setting the property changes the interface's local
// property cache, and the server sees it with the SetInfo at the end.
BOOL CZAVOKADUserEnable::Execute(CVOKObject* input) {
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, input);
  if (user == nullptr) return ErrorFail();
  // An interface that is already open is used as it is; a closed one is opened by a temporary
  // action, whose errors are passed on.
  if (!user->IsInterfaceOpen() &&
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADUserOpen)), user, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  // The holder keeps the interface; the typed pointer taken from it is borrowed and must not be
  // released here.
  CVOKPtrIUnknown* holder = user->GetADInterface();
  auto* ads = holder != nullptr ? ADHeldInterface<IADsUser>(*holder) : nullptr;
  if (ads == nullptr) return ErrorFail();
  // The property states the opposite of the item: Enable TRUE writes VARIANT_FALSE and Enable
  // FALSE writes VARIANT_TRUE. The named constants matter because a true VARIANT_BOOL is -1, while
  // a BOOL TRUE is 1.
  const HRESULT result = ads->put_AccountDisabled(m_enable.GetValue() ? VARIANT_FALSE : VARIANT_TRUE);
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  // Without this commit the changed state would stay in the local property cache and be lost with
  // the interface.
  CZAVOKADObjectSetInfo commit;
  if (!commit.Run(user, FALSE)) return ErrorFailFrom(&commit);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADUserPasswordSet, CVOKAction)

CZAVOKADUserPasswordSet::CZAVOKADUserPasswordSet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPassword),
                                                  RUNTIME_CLASS(CZIBVOKADUser));
}

// The user is opened and its interface checked before the password is revealed, so the clear text
// exists just around the server call. SetPassword acts on the server at once, which is why no
// SetInfo follows as it does in CZAVOKADUserEnable.
BOOL CZAVOKADUserPasswordSet::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* user = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADUser, pair->GetDestination()) : nullptr;
  if (user == nullptr) return ErrorFail();
  if (!user->IsInterfaceOpen() &&
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADUserOpen)), user, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  CVOKPtrIUnknown* holder = user->GetADInterface();
  auto* ads = holder != nullptr ? ADHeldInterface<IADsUser>(*holder) : nullptr;
  if (ads == nullptr) return ErrorFail();
  auto* passwordBlock = DYNAMIC_DOWNCAST(CZIBVOKPassword, pair->GetSource());
  // The stored text is tested here before it is revealed, and the revealed text is tested again
  // below, since a non-empty stored reference may still open to an empty password.
  if (passwordBlock == nullptr || passwordBlock->GetPassword().GetLength() == 0) return ErrorFail();
  // A stored reference is opened here, for this one call only.
  CVOKString password;
  // The reveal gets this action to report on, so a failure returns FALSE without a further error.
  if (!VOKRevealSecretText(this, passwordBlock->GetPassword(), password)) return FALSE;
  if (password.GetLength() == 0) return ErrorFail();
  const HRESULT result = ads->SetPassword(password.GetString());
  // The wipe stands between the call and the test of its result, so the clear text is overwritten
  // whether the server took the password or refused it.
  UgActWipeText(password);
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return TRUE;
}

// --- Creating a user --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADUserCreatePropsInitialize, CVOKAction)

CZAVOKADUserCreatePropsInitialize::CZAVOKADUserCreatePropsInitialize(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser),
                                                  RUNTIME_CLASS(CZIBVOKADProps));
}

// Besides filling the list, this changes the source user: an empty object class becomes "user",
// and a generated userPrincipalName is stored in its cache. The common name is worked out for that
// generated value and is not itself copied to the list.
BOOL CZAVOKADUserCreatePropsInitialize::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* user = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADUser, pair->GetSource()) : nullptr;
  auto* list = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADProps, pair->GetDestination()) : nullptr;
  if (user == nullptr || list == nullptr) return ErrorFail();
  // CZAVOKADUserCreate hands this same block to the object create next, so the class has to be on
  // it by then. A class that is already set is kept.
  if (user->GetObjectClassItem().GetLength() == 0) user->GetObjectClassItem() = CString(u"user");
  CZIBVOKADProps& cache = user->GetPropCache();

  CString displayName;
  // The text is read even though the prop is copied whole, because it may have to stand in for the
  // common name below.
  if (CZIBVOKADProp* prop = UgActSetProp(cache, u"displayName")) {
    if (!ADReadPropText(*this, *prop, displayName)) return FALSE;
    if (!UgActCopyProp(*list, *prop)) return ErrorFail();
  }
  CString commonName;
  if (CZIBVOKADProp* prop = UgActSetProp(cache, u"cn")) {
    if (!ADReadPropText(*this, *prop, commonName)) return FALSE;
  } else {
    // With neither "cn" nor a display name there is nothing to build a name from, so the action
    // fails.
    if (displayName.IsEmpty()) return ErrorFail();
    commonName = displayName;
  }
  // Also catches a "cn" that is set but reads as empty text; the display name is not tried in that
  // case.
  if (commonName.IsEmpty()) return ErrorFail();
  CZIBVOKADProp* account = UgActSetProp(cache, u"sAMAccountName");
  if (account == nullptr || !UgActCopyProp(*list, *account)) return ErrorFail();
  // These two are optional: one that is not set is left out of the list and is no error.
  for (const char16_t* name : {u"givenName", u"sn"}) {
    CZIBVOKADProp* prop = UgActSetProp(cache, name);
    if (prop != nullptr && !UgActCopyProp(*list, *prop)) return ErrorFail();
  }
  // Looked up directly and not through UgActSetProp, because an empty prop is useful here: the
  // generated value is stored in it. A null result is therefore an error, not a sign of "not set".
  CZIBVOKADProp* principal = cache.FindProp(u"userPrincipalName", TRUE);
  if (principal == nullptr) return ErrorFail();
  // A principal name that is already set is kept, and the directory root is then not looked up at
  // all.
  if (principal->GetValue() == nullptr || principal->GetValue()->IsEmpty()) {
    // The domain's DNS name: the directory root's display name.
    CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(kADRootLookup)), FALSE);
    if (found == nullptr) return ErrorPropagate();
    auto* root = DYNAMIC_DOWNCAST(CVOKInfoBlock, found);
    CVOKString domain;
    if (root == nullptr || !root->ReadNamedValue(u"DisplayName", &domain)) {
      // When the root was found but its name could not be read, the root holds the reason, so the
      // error is taken from it.
      return root != nullptr ? ErrorFailFrom(root) : ErrorFail();
    }
    if (domain.GetLength() == 0) return ErrorFail();
    // Common name "tester" and domain "corp.local" are joined by "@" with nothing else changed; a
    // space in the common name stays in the result. The account name plays no part.
    const CVOKString value(commonName + u"@" + domain.GetCString());
    // The value goes into the user's own prop first and is copied to the list from there, so a
    // second run on the same block finds it set.
    if (!principal->SetValue(&value)) return ErrorFail();
  }
  if (!UgActCopyProp(*list, *principal)) return ErrorFail();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADUserCreate, CVOKAction)

CZAVOKADUserCreate::CZAVOKADUserCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser),
                                                  RUNTIME_CLASS(CZIBVOKADContainer));
}

// Runs four actions in a fixed order, and the first failure stops the rest. Nothing here undoes
// the steps that came before it. The destination is passed on without a check of its class here.
BOOL CZAVOKADUserCreate::Execute(CVOKObject* input) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  auto* user = DYNAMIC_DOWNCAST(CZIBVOKADUser, source);
  if (user == nullptr) return ErrorFail();
  // Lives for this call alone: it is the destination of the first step, which fills it, and the
  // source of the third, which writes it to the new object.
  CZIBVOKADProps props;
  // The object must exist before the properties can be written to it, and the final SetInfo sends
  // them to the server.
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADUserCreatePropsInitialize)), user, &props,
                        nullptr) ||
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectCreate)), user, destination, nullptr) ||
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectPropsWrite)), &props, user, nullptr) ||
      !VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectSetInfo)), user, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

// --- Groups ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKADGroupMemberAdd, CVOKAction)

CZAVOKADGroupMemberAdd::CZAVOKADGroupMemberAdd(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject),
                                                  RUNTIME_CLASS(CZIBVOKADGroup));
}

// The group must be open because the call is made on its interface; the member is located so that
// its distinguished name can be read, and is then passed as a path.
BOOL CZAVOKADGroupMemberAdd::Execute(CVOKObject* input) {
  CVOKInfoBlock* source = nullptr;
  CVOKInfoBlock* destination = nullptr;
  if (!VOKGetSourceAndDestination(*this, input, source, destination)) return ErrorPropagate();
  CZIBVOKADObject* member = ADObjectFrom(source);
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, destination);
  if (member == nullptr || group == nullptr) return ErrorFail();
  if (!ADOpenIfClosedTemp(*this, *group)) return FALSE;
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADObjectLocate)), member, nullptr, nullptr)) {
    return ErrorPropagate();
  }
  // Refuses to add a group to itself when both sides are the same block; two blocks for one group
  // are not caught by this pointer test. The group's interface is tested again because the locate
  // ran after it was opened.
  if (static_cast<CZIBVOKADObject*>(group) == member || !group->IsInterfaceOpen()) return ErrorFail();
  CString dn;
  if (!ADReadBlockText(*this, *member, u"distinguishedName", dn)) return FALSE;
  if (dn.IsEmpty()) return ErrorFail();
  ADDNNormaliseForPath(dn);
  CVOKPtrIUnknown* holder = group->GetADInterface();
  auto* ads = holder != nullptr ? ADHeldInterface<IADsGroup>(*holder) : nullptr;
  if (ads == nullptr) return ErrorFail();
  const CString path = CString(u"LDAP://") + dn;
  const HRESULT result = ads->Add(path.GetString());
  // This code has the failure bit of an HRESULT set, so it has to be picked out before the general
  // failure test.
  if (result == kAlreadyMember) return TRUE;
  if (ADCallFailed(result)) return ErrorFailADs(*this, result);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADGroupGetSubGroups, CVOKAction)

CZAVOKADGroupGetSubGroups::CZAVOKADGroupGetSubGroups(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADGroup));
}

// The work sits in ReadSubGroups so that CollectNested can call it directly. The nested class
// overrides Execute with a source and destination input, so a call to Execute from there would
// expect the wrong block.
BOOL CZAVOKADGroupGetSubGroups::Execute(CVOKObject* input) { return ReadSubGroups(input); }

// Does not read the group's member list. It searches the directory for groups whose memberOf names
// this group, and the results land in the group's own sub-group list.
BOOL CZAVOKADGroupGetSubGroups::ReadSubGroups(CVOKObject* input) {
  auto* group = DYNAMIC_DOWNCAST(CZIBVOKADGroup, input);
  if (group == nullptr) return ErrorFail();
  CZIBVOKADGroupsAssociated* list = UgActSubGroupList(*group);
  if (list == nullptr) return ErrorFail();
  // A filled list counts as read and is not refreshed. An empty one cannot be told from an unread
  // one, so a group without sub-groups is searched again on the next call.
  if (list->GetCount() > 0) return TRUE;
  CZIBVOKADSearchParms parms;
  CString dn;
  if (!ADReadBlockText(*this, *group, u"distinguishedName", dn)) return FALSE;
  if (dn.IsEmpty()) return ErrorFail();
  CVOKObject* found = VOKFindByLookup(this, CVOKLookup(CString(kADRootLookup)), FALSE);
  if (found == nullptr) return ErrorPropagate();
  CZIBVOKADObject* root = ADObjectFrom(found);
  if (root == nullptr) return ErrorFail();
  if (parms.AddRoot(root) == nullptr) return ErrorFailFrom(&parms);
  // Active Directory computes this attribute on request and returns it only when it is asked for
  // by name.
  parms.GetExtraPropsWanted().Add(u"primaryGroupToken");
  const CVOKString groupClass(u"group");
  const CVOKStringLiteral groupDN(dn);
  // memberOf holds direct membership, so these criteria find one level. Deeper levels come from
  // the recursion in CollectNested.
  if (parms.AddCriterion(u"objectClass", &groupClass) == nullptr ||
      parms.AddCriterion(u"memberOf", &groupDN) == nullptr) {
    return ErrorFail();
  }
  // Member groups anywhere in the domain, not only directly under its root.
  parms.SetIncludeSubcontainers(TRUE);
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADSearch)), &parms, list, nullptr)) {
    return ErrorPropagate();
  }
  return TRUE;
}

// Example: A contains B, and B contains A. Starting at A, B is added and followed; below B, A is
// not in the list yet, so it is added and followed; below A, B is found in the list and the walk
// ends with B, A. The start group can thus appear in its own result.
BOOL CZAVOKADGroupGetSubGroups::CollectNested(CZIBVOKADGroup* group, CZIBVOKADGroupsAssociated* list) {
  if (group == nullptr || list == nullptr) return ErrorFail();
  {
    // The inner braces end this scope right after the read, so it does not stay in force while the
    // sub-groups are walked.
    CVOKReadSuppressScope fromValues(group);
    if (!ReadSubGroups(group)) return ErrorPropagate();
  }
  CZIBVOKADGroupsAssociated* subGroups = UgActSubGroupList(*group);
  if (subGroups == nullptr) return ErrorFail();
  for (INT i = 0; i < subGroups->GetCount(); ++i) {
    const CZIBVOKADObjectAssociated* entry = subGroups->GetEntry(i);
    // Skips a group already in the list together with everything below it, since that branch was
    // followed when the group was added.
    if (entry == nullptr || UgActListHoldsDN(*list, entry->m_dn.GetCString())) continue;
    auto* subGroup = DYNAMIC_DOWNCAST(CZIBVOKADGroup, subGroups->GetInfoBlockAt(i));
    if (subGroup == nullptr) return ErrorFail();
    // The group must be in the list before the recursive call. Added afterwards, it would not be
    // found when a cycle leads back to it, and the recursion would not end.
    if (list->AddAssociated(subGroup) == nullptr) return ErrorFail();
    if (!CollectNested(subGroup, list)) return ErrorPropagate();
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKADGroupGetSubGroupsNested, CZAVOKADGroupGetSubGroups)

CZAVOKADGroupGetSubGroupsNested::CZAVOKADGroupGetSubGroupsNested(DWORD classId) : CZAVOKADGroupGetSubGroups(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADGroup),
                                                  RUNTIME_CLASS(CZIBVOKADGroupsAssociated));
}

// The destination list is not emptied first, so groups it already holds are treated as visited and
// are neither added nor followed again.
BOOL CZAVOKADGroupGetSubGroupsNested::Execute(CVOKObject* input) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  auto* group = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADGroup, pair->GetSource()) : nullptr;
  auto* list = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKADGroupsAssociated, pair->GetDestination()) : nullptr;
  if (group == nullptr || list == nullptr) return ErrorFail();
  return CollectNested(group, list);
}
