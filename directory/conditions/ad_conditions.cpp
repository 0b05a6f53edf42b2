// The single-object directory conditions, the construction and texts of
// every directory condition kind, and the exceptions. The container, group
// and attribute-word tests and their search forms are in
// ad_membership_conditions.cpp.
#include "directory/conditions/ad_conditions.h"

#include "core/binary/binary.h"
#include "directory/actions/locate_actions.h"
#include "directory/actions/object_actions.h"
#include "directory/conditions/ad_condition_helpers_internal.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "service/install/install_settings.h"
#include "service/service_block.h"
#include "system/access/account_blocks.h"

namespace {

// GetTextResourceID overrides below answer these text kinds themselves; a kind they do not handle
// goes on to the base class, so a new kind needs its own test before that fallback.
constexpr DWORD kNameText = 1;
constexpr DWORD kDescriptionText = 18;

// Keeps the object's named-value reads off the directory for a scope.
class CDirectoryReadsOffScope {
 public:
  // The previous setting is read before the flag is raised and put back as it was, not simply set
  // to FALSE. An object whose reads were already off therefore stays off when an inner scope ends.
  explicit CDirectoryReadsOffScope(CZIBVOKADObject& object) : m_object(object), m_was(object.GetReadsDisabled()) {
    m_object.SetReadsDisabled(TRUE);
  }
  ~CDirectoryReadsOffScope() { m_object.SetReadsDisabled(m_was); }
  // A copy would restore the flag a second time when it ended, possibly while another scope still
  // needs the reads off.
  CDirectoryReadsOffScope(const CDirectoryReadsOffScope&) = delete;
  CDirectoryReadsOffScope& operator=(const CDirectoryReadsOffScope&) = delete;

 private:
  // Held by reference, so the object must outlive the scope.
  CZIBVOKADObject& m_object;
  BOOL m_was;
};

}  // namespace

// --- Directory available --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADIsAvailable, CVOKCondition)

CZCVOKADIsAvailable::CZCVOKADIsAvailable(DWORD classId) : CVOKCondition(classId) {}

// The return value and the result are separate answers: the return value says whether the test
// could be made, the result what it found. The root block is local, so nothing of the attempt is
// kept after the call.
BOOL CZCVOKADIsAvailable::Evaluate(CVOKObject* /*object*/, BOOL& result) {
  result = FALSE;
  CZIBVOKADRoot root;
  root.SetParentLink(this);
  if (VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKADRootInit)), &root, nullptr, nullptr)) {
    result = TRUE;
    return TRUE;
  }
  // Only the root's own "not available" state turns a failed run into an answer. Any other failure
  // returns FALSE without adding an error here. In the "not available" case the errors are
  // cleared, because returning TRUE with errors left behind would look like a failure to the
  // caller.
  if (!root.IsNotAvailable()) return FALSE;
  // The root object could not be opened: the directory is not there.
  ClearErrors();
  return TRUE;
}

// --- Valid object -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectIsValid, CVOKCondition)

CZCVOKADObjectIsValid::CZCVOKADObjectIsValid(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// Works only from identifiers the block already holds, and one is enough. An object that is not a
// directory object fails the test, while one with no identifier is a normal FALSE result.
BOOL CZCVOKADObjectIsValid::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  // The DN is looked at first and the GUID only when the DN is empty; the SID matters only when
  // both are empty.
  if (!ad->GetDN().IsEmpty() || !ad->GetObjectGUID().IsEmpty()) {
    result = TRUE;
    return TRUE;
  }
  // The SID the block holds; the directory is not asked for one.
  const auto* sid = DYNAMIC_DOWNCAST(CVOKSID, ad->GetDataItem(u"objectSID"));
  // The cast gives null both when there is no such data item and when the item is of another type.
  // Either case counts as having no SID and is not a failure.
  result = sid != nullptr && !sid->IsEmpty() ? TRUE : FALSE;
  return TRUE;
}

// --- Object class --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectClass, CVOKCondition)

CZCVOKADObjectClass::CZCVOKADObjectClass(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
  // The list is a member but is registered by address, so this condition keeps owning it and has
  // to take it out again in the destructor.
  AddSubBlock(&m_classes, 1);
}

// The destructor body runs before the members and the base class are destroyed. Removing the list
// here keeps the base from holding a pointer to a member that no longer exists. The other
// destructors in this file that call RemoveSubBlock do so for the same reason.
CZCVOKADObjectClass::~CZCVOKADObjectClass() { RemoveSubBlock(&m_classes); }

// Compares one class name with the enabled entries and stops at the first match. With "user"
// disabled and "group" enabled, an object of class "user" gives FALSE and one of class "Group"
// gives TRUE, because case is ignored. An empty list, or one with nothing enabled, gives FALSE
// without failing.
BOOL CZCVOKADObjectClass::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  CVOKString objectClass;
  if (!ad->ReadNamedValue(CString(u"LDAP=objectClass"), &objectClass)) return ErrorFailFrom(ad);
  // An object without a class cannot be judged, so this is a failure and not a FALSE result.
  if (objectClass.IsEmpty()) return ErrorFailNullObject();
  for (INT i = 0; i < m_classes.GetSubBlockCount(); ++i) {
    auto* entry = DYNAMIC_DOWNCAST(CZIBVOKADSchemaClass, m_classes.GetSubBlockAt(i));
    // The type is checked before the enabled state, so a foreign entry fails the test even if it
    // is disabled, unless an earlier entry has already matched.
    if (entry == nullptr) return ErrorFail();
    if (!entry->ConditionsCheckBeforeRun()) continue;
    if (IsEqualTextNoCase(entry->GetLDAPDisplayName().GetCString(), objectClass.GetCString())) {
      result = TRUE;
      return TRUE;
    }
  }
  return TRUE;
}

DWORD CZCVOKADObjectClass::GetTextResourceID(DWORD textKind) const {
  if (textKind != kDescriptionText) return CVOKCondition::GetTextResourceID(textKind);
  // Counts with the same enabled check as Evaluate, so the text describes the entries that take
  // part in the test and not the length of the list.
  INT enabled = 0;
  for (INT i = 0; i < m_classes.GetSubBlockCount(); ++i) {
    CVOKInfoBlock* entry = m_classes.GetSubBlockAt(i);
    if (entry != nullptr && entry->ConditionsCheckBeforeRun()) ++enabled;
  }
  return enabled == 1 ? 15001263 : 15001264;
}

// --- Object exists ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectExists, CVOKCondition)

CZCVOKADObjectExists::CZCVOKADObjectExists(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// Goes from the cheapest evidence to the strongest: a path, then a locate, then really opening the
// object. Only a successful open sets the result to TRUE. "Not found" at any stage ends with
// result FALSE and return TRUE.
BOOL CZCVOKADObjectExists::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  // Covers the whole method, so the path read, both locates and the open all run with the object's
  // named-value reads off. Every return below restores the former setting through the destructor.
  CDirectoryReadsOffScope readsOff(*ad);
  // A path that cannot be made counts as none: the locate below tells a
  // missing object from a failure.
  CVOKString path;
  // The path is cleared as well as the errors, so a failed read cannot leave a partial text that
  // the emptiness test below would take for a path.
  if (!ad->ReadNamedValue(CString(u"ADsOpenObjectString"), &path)) {
    path.Clear();
    ad->ClearErrors();
  }
  // Without a path the object must first be located, and here any failure other than "not found"
  // ends the test with the locate's errors.
  if (path.IsEmpty()) {
    CZAVOKADObjectLocate first;
    first.SetParentLink(this);
    if (!first.Run(ad, FALSE)) {
      if (first.GetResultNotFound()) return TRUE;
      return ErrorFailFrom(&first);
    }
  }
  CZAVOKADObjectLocate locate;
  locate.SetParentLink(this);
  // This locate ends the test only when it reports the object missing. If it fails for another
  // reason the open below still runs and decides the outcome.
  if (!locate.Run(ad, FALSE) && locate.GetResultNotFound()) return TRUE;
  CZAVOKADObjectOpen open;
  open.SetParentLink(this);
  if (open.Run(ad, FALSE)) {
    result = TRUE;
    return TRUE;
  }
  // A missing object is an answer, so the errors left on the object are cleared before returning
  // TRUE. Other failures are reported with the open action's errors.
  if (open.IsNotFound()) {
    ad->ClearErrors();
    return TRUE;
  }
  return ErrorFailFrom(&open);
}

// --- Child of directory objects -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectIsChildOfADObjects, CVOKCondition)

CZCVOKADObjectIsChildOfADObjects::CZCVOKADObjectIsChildOfADObjects(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
}

// Delegates to the plain constructor first, so the input class is set the same way whether or not
// a lookup is given.
CZCVOKADObjectIsChildOfADObjects::CZCVOKADObjectIsChildOfADObjects(DWORD classId, const CVOKLookup& parentLookup)
    : CZCVOKADObjectIsChildOfADObjects(classId) {
  m_parentLookup.Assign(parentLookup);
}

BOOL CZCVOKADObjectIsChildOfADObjects::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  return EvaluateChildOf(ad, result);
}

// The object's own DN is read before the lookup is examined, so an unreadable DN is the error
// reported even when the lookup is empty too. The parents are resolved anew on each call; nothing
// is cached between objects.
BOOL CZCVOKADObjectIsChildOfADObjects::EvaluateChildOf(CZIBVOKADObject* object, BOOL& result) {
  result = FALSE;
  if (object == nullptr) return ErrorFail();
  CString dn;
  if (!ADConditionReadDN(*this, *object, dn)) return FALSE;
  if (m_parentLookup.GetStepCount() == 0) return ErrorFail();
  CVOKObject* found = VOKFindByLookup(this, m_parentLookup, FALSE);
  auto* foundBlock = DYNAMIC_DOWNCAST(CVOKInfoBlock, found);
  if (foundBlock == nullptr) return ErrorFail();
  // The parents: the object found, or its directory sub-blocks.
  const auto testParent = [&](CZIBVOKADObject& parent) -> BOOL {
    // The return value only says whether the parent's DN could be read. The result is only ever
    // raised to TRUE here, never reset, so a later parent cannot undo a match.
    CString parentDn;
    if (!ADConditionReadDN(*this, parent, parentDn)) return FALSE;
    // For "CN=Ann,OU=Sales,DC=corp" (23 characters) and parent "OU=Sales,DC=corp" (16), the tail
    // from position 7 matches and position 6 is an unescaped comma, so the object counts. In
    // "CN=A\,OU=B,DC=x" the comma before "OU=B,DC=x" follows one backslash, an odd number, so it
    // does not count as below that parent.
    if (ADConditionDNIsAtOrBelow(dn, parentDn)) result = TRUE;
    return TRUE;
  };
  // A directory object that is found is itself the parent; its sub-blocks are then not considered.
  if (CZIBVOKADObject* single = ADObjectFrom(foundBlock)) return testParent(*single);
  // Stops at the first match, so a parent further on whose DN cannot be read does not fail a test
  // that is already decided. Sub-blocks that are not directory objects are skipped, and if none is
  // left the result stays FALSE.
  for (INT i = 0; i < foundBlock->GetSubBlockCount() && !result; ++i) {
    CZIBVOKADObject* parent = ADObjectFrom(foundBlock->GetSubBlockAt(i));
    if (parent == nullptr) continue;
    if (!testParent(*parent)) return FALSE;
  }
  return TRUE;
}

// --- Mailboxes -------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectHasMailbox, CVOKCondition)

CZCVOKADObjectHasMailbox::CZCVOKADObjectHasMailbox(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
  SetIntensive(TRUE);
}

BOOL CZCVOKADObjectHasMailbox::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CZIBVOKADObject* ad = ADObjectFrom(object);
  if (ad == nullptr) return ErrorFail();
  CVOKString store;
  // A failed read and an empty value are kept apart: the first fails the test, the second means
  // there is no mailbox.
  if (!ad->ReadNamedValue(CString(u"LDAP=homeMDB"), &store)) return ErrorFailFrom(ad);
  result = store.IsEmpty() ? FALSE : TRUE;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKAccountHasMailbox, CVOKCondition)

CZCVOKAccountHasMailbox::CZCVOKAccountHasMailbox(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKAccount));
  SetIntensive(TRUE);
}

// Turns the account into a directory object that carries only its SID and hands that to
// CZCVOKADObjectHasMailbox, so both kinds share one definition of having a mailbox.
BOOL CZCVOKAccountHasMailbox::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* account = DYNAMIC_DOWNCAST(CZIBVOKAccount, object);
  if (account == nullptr) return ErrorFail();
  CVOKSID sid;
  // A failed read and an empty SID are treated alike: the account's errors are dropped and this
  // condition reports a plain failure of its own. Without a SID there is nothing to find the
  // directory object by.
  if (!account->ReadNamedValue(CString(u"objectSID"), &sid) || sid.IsEmpty()) {
    account->ClearErrors();
    return ErrorFail();
  }
  // The directory object reached through the account's SID alone.
  CZIBVOKADObject user(CZIBVOKADObject::kClassID);
  user.SetParentLink(this);
  user.GetObjectSID() = sid;
  CZCVOKADObjectHasMailbox hasMailbox;
  hasMailbox.SetParentLink(this);
  // The inner condition collects its own errors, so they have to be taken over here or the caller
  // would see a failure without a cause.
  if (!hasMailbox.EvaluateObject(&user, &result)) return ErrorFailFrom(&hasMailbox);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKServiceInstallMailboxCreate, CZCVOKAccountHasMailbox)

CZCVOKServiceInstallMailboxCreate::CZCVOKServiceInstallMailboxCreate(DWORD classId) : CZCVOKAccountHasMailbox(classId) {
  // The base constructor has already set the account class as input. This call must come after it,
  // because Evaluate below expects a service.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKService));
}

// With "LogonType" 2, an account still to be created gives TRUE at once; an existing account gives
// TRUE without a mailbox and FALSE with one.
BOOL CZCVOKServiceInstallMailboxCreate::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, object);
  if (service == nullptr) return ErrorFail();
  CVOKInfoBlock* logon = service->GetMailLogonSettings();
  // Missing logon settings, a missing item and an item of another type all end as null, which
  // gives FALSE as the answer and not a failure.
  const auto* type = logon != nullptr ? DYNAMIC_DOWNCAST(mDWORD, logon->GetDataItem(u"LogonType")) : nullptr;
  if (type == nullptr || type->GetValue() != 2) return TRUE;
  CZIBVOKServiceInstallSettings* settings = service->GetInstallSettings();
  if (settings == nullptr) return ErrorFail();
  // Must come before the mailbox test, since that test fails for an account without a SID, which
  // an account not yet created may lack.
  if (settings->GetAccountCreate()) {
    result = TRUE;
    return TRUE;
  }
  BOOL hasMailbox = FALSE;
  // The qualified name is needed: a plain Evaluate call would come back to this override, which
  // would fail because an account is not a service. The answer goes into a variable of its own
  // because it has to be inverted.
  if (!CZCVOKAccountHasMailbox::Evaluate(settings->GetAccount(), hasMailbox)) return FALSE;
  result = hasMailbox ? FALSE : TRUE;
  return TRUE;
}

// --- Configuration-only kinds -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADUserSpecific, CVOKCondition)

CZCVOKADUserSpecific::CZCVOKADUserSpecific(DWORD classId) : CVOKCondition(classId) { AddSubBlock(&m_selected, 1); }

CZCVOKADUserSpecific::~CZCVOKADUserSpecific() { RemoveSubBlock(&m_selected); }

IMPLEMENT_DYNCREATE(CZCVOKADObjectPropValue, CVOKCondition)

CZCVOKADObjectPropValue::CZCVOKADObjectPropValue(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
  AddSubBlock(&m_prop, 1);
  AddSubBlock(&m_words, 1);
  CZCVOKTypeWords::WordTexts& texts = m_words.GetWordTexts();
  // This field is set apart from the list because the list below fills only the texts of the word
  // tests.
  texts.notConfigured = 0;
  // The texts are told apart only by their position in the list. The numbers do not run in order,
  // so sorting them would attach descriptions to the wrong tests.
  VOKFillWordTexts(
      texts, {15001267, 15001265, 15001266, 15001269, 15001268, 15001272, 15001271, 15001274, 15001273, 15001270,
              15001280, 15001277, 15001275, 15001276, 15001279, 15001278, 15001282, 15001281, 15001284, 15001283});
}

CZCVOKADObjectPropValue::~CZCVOKADObjectPropValue() {
  RemoveSubBlock(&m_words);
  RemoveSubBlock(&m_prop);
}

// --- Construction and texts of the selection and word kinds ------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKADObjectBelongsToADContainer, CVOKCondition)

CZCVOKADObjectBelongsToADContainer::CZCVOKADObjectBelongsToADContainer(DWORD classId)
    : CZCVOKADObjectBelongsToADContainer(classId, RUNTIME_CLASS(CZIBVOKADObject),
                                         {15001253, 15001254, 15001255, 15001256, 15001257}) {}

// Used by derived kinds to supply their own input class and texts while sharing the selection, the
// option and the tests. The braces fill VOKADSelectionTexts in the order name, none, one, few,
// many, so for the plain object kind 15001253 is the name and 15001254 the text for an empty
// selection.
CZCVOKADObjectBelongsToADContainer::CZCVOKADObjectBelongsToADContainer(DWORD classId, const CRuntimeClass* inputClass,
                                                                       const VOKADSelectionTexts& texts)
    : CVOKCondition(classId), m_texts(texts) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), inputClass);
  AddSubBlock(&m_selected, 1, CString(u"ADContainersSelected"));
  AddDataItem(&m_includeSubContainers, CVOKString(u"IncludeSubContainers"), kItemSaved);
}

CZCVOKADObjectBelongsToADContainer::~CZCVOKADObjectBelongsToADContainer() { RemoveSubBlock(&m_selected); }

// The description follows the current selection, so it can change whenever a container is added or
// removed. For the user kind an empty selection gives 15000731.
DWORD CZCVOKADObjectBelongsToADContainer::GetTextResourceID(DWORD textKind) const {
  if (textKind == kNameText) return m_texts.name;
  if (textKind == kDescriptionText) {
    return VOKTextByCount(m_selected.GetCount(), m_texts.none, m_texts.one, m_texts.few, m_texts.many);
  }
  return CVOKCondition::GetTextResourceID(textKind);
}

// Differs from its base only in class ID, input class and texts; the tests themselves are
// inherited.
IMPLEMENT_DYNCREATE(CZCVOKADUserBelongsToADContainer, CZCVOKADObjectBelongsToADContainer)

CZCVOKADUserBelongsToADContainer::CZCVOKADUserBelongsToADContainer(DWORD classId)
    : CZCVOKADObjectBelongsToADContainer(classId, RUNTIME_CLASS(CZIBVOKADUser),
                                         {15000751, 15000731, 15000732, 15000741, 15000779}) {}

IMPLEMENT_DYNCREATE(CZCVOKADObjectBelongsToADGroup, CVOKCondition)

CZCVOKADObjectBelongsToADGroup::CZCVOKADObjectBelongsToADGroup(DWORD classId)
    : CZCVOKADObjectBelongsToADGroup(classId, RUNTIME_CLASS(CZIBVOKADObject),
                                     {15001258, 15001259, 15001260, 15001261, 15001262}) {}

// Built like the container kind: derived kinds pass their input class and texts, and the five
// numbers have the same order.
CZCVOKADObjectBelongsToADGroup::CZCVOKADObjectBelongsToADGroup(DWORD classId, const CRuntimeClass* inputClass,
                                                               const VOKADSelectionTexts& texts)
    : CVOKCondition(classId), m_texts(texts) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), inputClass);
  AddSubBlock(&m_selected, 1, CString(u"ADGroupsSelected"));
  AddDataItem(&m_includeNestedGroups, CVOKString(u"IncludeNestedGroups"), kItemSaved);
}

CZCVOKADObjectBelongsToADGroup::~CZCVOKADObjectBelongsToADGroup() { RemoveSubBlock(&m_selected); }

BOOL CZCVOKADObjectBelongsToADGroup::IsConfigured() const { return m_selected.GetCount() > 0 ? TRUE : FALSE; }

DWORD CZCVOKADObjectBelongsToADGroup::GetTextResourceID(DWORD textKind) const {
  if (textKind == kNameText) return m_texts.name;
  if (textKind == kDescriptionText) {
    return VOKTextByCount(m_selected.GetCount(), m_texts.none, m_texts.one, m_texts.few, m_texts.many);
  }
  return CVOKCondition::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZCVOKADUserBelongsToADGroup, CZCVOKADObjectBelongsToADGroup)

CZCVOKADUserBelongsToADGroup::CZCVOKADUserBelongsToADGroup(DWORD classId)
    : CZCVOKADObjectBelongsToADGroup(classId, RUNTIME_CLASS(CZIBVOKADUser),
                                     {15000750, 15000729, 15000730, 15000742, 15000778}) {}

IMPLEMENT_DYNCREATE(CZCVOKADObjectPropValueWords, CZCVOKTypeWords)

CZCVOKADObjectPropValueWords::CZCVOKADObjectPropValueWords(DWORD classId) : CZCVOKTypeWords(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADObject));
  // Not saved with the condition, so a kind bound to one attribute has to set the name again in
  // its constructor, as the display-name and e-mail kinds do.
  AddDataItem(&m_propLDAPName, CVOKString(u"PropLDAPName"), kItemNotSaved);
}

// Replaces the whole set of texts, including the one for "not configured". Constructors run from
// base to derived, so when several in a chain call this, the most derived one wins.
void CZCVOKADObjectPropValueWords::SetKindTexts(DWORD nameText, const WordTexts& texts) {
  m_nameText = nameText;
  GetWordTexts() = texts;
}

DWORD CZCVOKADObjectPropValueWords::GetTextResourceID(DWORD textKind) const {
  // Zero means that no name was given, and the words type's own name is used.
  if (textKind == kNameText && m_nameText != 0) return m_nameText;
  return CZCVOKTypeWords::GetTextResourceID(textKind);
}

namespace {

// The descriptions of the display-name kinds.
CZCVOKTypeWords::WordTexts DisplayNameTexts(DWORD notConfigured) {
  // Both display-name kinds share these word-test texts; only the text for an unconfigured
  // condition differs and is passed in.
  CZCVOKTypeWords::WordTexts texts;
  texts.notConfigured = notConfigured;
  VOKFillWordTexts(
      texts, {15000812, 15000810, 15000811, 15000920, 15000919, 15000923, 15000922, 15000925, 15000924, 15000921,
              15000966, 15000963, 15000961, 15000962, 15000965, 15000964, 15000968, 15000967, 15000970, 15000969});
  return texts;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZCVOKADObjectWordsDisplayName, CZCVOKADObjectPropValueWords)

CZCVOKADObjectWordsDisplayName::CZCVOKADObjectWordsDisplayName(DWORD classId) : CZCVOKADObjectPropValueWords(classId) {
  SetPropLDAPName(CString(u"displayName"));
  SetKindTexts(15001292, DisplayNameTexts(15001293));
}

IMPLEMENT_DYNCREATE(CZCVOKADUserWordsDisplayName, CZCVOKADObjectWordsDisplayName)

CZCVOKADUserWordsDisplayName::CZCVOKADUserWordsDisplayName(DWORD classId) : CZCVOKADObjectWordsDisplayName(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser));
  // Overwrites what the base constructor set: the name 15001292 becomes 15000828 and the "not
  // configured" text 15001293 becomes 15000809. The attribute stays "displayName".
  SetKindTexts(15000828, DisplayNameTexts(15000809));
}

IMPLEMENT_DYNCREATE(CZCVOKADUserWordsEmailAddress, CZCVOKADObjectPropValueWords)

CZCVOKADUserWordsEmailAddress::CZCVOKADUserWordsEmailAddress(DWORD classId) : CZCVOKADObjectPropValueWords(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKADUser));
  SetPropLDAPName(CString(u"mail"));
  // This kind does not derive from the display-name kind, so it fills a complete set of its own
  // instead of calling DisplayNameTexts.
  WordTexts texts;
  texts.notConfigured = 15000813;
  VOKFillWordTexts(
      texts, {15000816, 15000814, 15000815, 15000926, 15000927, 15000928, 15000929, 15000930, 15000931, 15000932,
              15000980, 15000973, 15000971, 15000972, 15000974, 15000975, 15000976, 15000977, 15000978, 15000979});
  SetKindTexts(15000827, texts);
}

// --- Exceptions ---------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKADObjectExists, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKAccountHasMailbox, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKADObjectWordsDisplayName, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKADUserWordsDisplayName, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKADUserWordsEmailAddress, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKADUserSpecific, CVOKException)

IMPLEMENT_DYNCREATE(CZEVOKADObjectIsChildOfADObjects, CVOKException)

CZEVOKADObjectIsChildOfADObjects::CZEVOKADObjectIsChildOfADObjects()
    : CVOKExceptionWithCondition(kClassID, CZCVOKADObjectIsChildOfADObjects::kClassID) {}

// The lookup is passed on to the embedded condition, which is where the parents are resolved.
CZEVOKADObjectIsChildOfADObjects::CZEVOKADObjectIsChildOfADObjects(const CVOKLookup& parentLookup)
    : CVOKExceptionWithCondition(kClassID, CZCVOKADObjectIsChildOfADObjects::kClassID, parentLookup) {}

// CVOKException is named as the runtime base because the template class in between declares no
// runtime class. The user kind further down can name this class directly.
IMPLEMENT_DYNCREATE(CZEVOKADObjectBelongsToADContainer, CVOKException)

CZEVOKADObjectBelongsToADContainer::CZEVOKADObjectBelongsToADContainer()
    : CZEVOKADObjectBelongsToADContainer(kClassID, std::make_unique<CZCVOKADObjectBelongsToADContainer>()) {}

// Takes ownership of the condition and moves it into the base, which registers a plain pointer to
// it and releases that registration in its destructor before the condition is destroyed.
CZEVOKADObjectBelongsToADContainer::CZEVOKADObjectBelongsToADContainer(
    DWORD classId, std::unique_ptr<CZCVOKADObjectBelongsToADContainer> condition)
    : CVOKExceptionWithConditionKind(classId, std::move(condition)) {}

// Goes through the protected constructor so that the user condition is the one embedded. The
// public base constructor would embed the object kind, with its input class and texts.
IMPLEMENT_DYNCREATE(CZEVOKADUserBelongsToADContainer, CZEVOKADObjectBelongsToADContainer)

CZEVOKADUserBelongsToADContainer::CZEVOKADUserBelongsToADContainer()
    : CZEVOKADObjectBelongsToADContainer(kClassID, std::make_unique<CZCVOKADUserBelongsToADContainer>()) {}

IMPLEMENT_DYNCREATE(CZEVOKADObjectBelongsToADGroup, CVOKException)

CZEVOKADObjectBelongsToADGroup::CZEVOKADObjectBelongsToADGroup()
    : CZEVOKADObjectBelongsToADGroup(kClassID, std::make_unique<CZCVOKADObjectBelongsToADGroup>()) {}

CZEVOKADObjectBelongsToADGroup::CZEVOKADObjectBelongsToADGroup(
    DWORD classId, std::unique_ptr<CZCVOKADObjectBelongsToADGroup> condition)
    : CVOKExceptionWithConditionKind(classId, std::move(condition)) {}

// The call on the condition is virtual, so an exception with the user group condition gets the
// user texts without an override of its own. The exception's own texts are used only if no
// condition is set.
DWORD CZEVOKADObjectBelongsToADGroup::GetTextResourceID(DWORD textKind) const {
  const CVOKCondition* condition = GetCondition();
  return condition != nullptr ? condition->GetTextResourceID(textKind) : CVOKException::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZEVOKADUserBelongsToADGroup, CZEVOKADObjectBelongsToADGroup)

CZEVOKADUserBelongsToADGroup::CZEVOKADUserBelongsToADGroup()
    : CZEVOKADObjectBelongsToADGroup(kClassID, std::make_unique<CZCVOKADUserBelongsToADGroup>()) {}
