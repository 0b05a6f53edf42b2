// Policies: named, enabled sets of mail-message rules, one kind per kind of
// target object, and the collections that hold the policies of one kind. A
// policy owns its rules set as a member sub-block; the mailbox and
// public-folder kinds also own their exclusions. Each policy is kept in a file
// of its own under its collection's server, and the Exchange collections bind
// their external configuration files to the Exchange server above them before
// they save, so a collection not placed under such a server refuses to save.
#include "product/policies/policy.h"

#include "product/policies/content_conditions.h"

#include <memory>

#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "directory/exchange/exchange_blocks.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "mapi/messages/mapi_message_block.h"
#include "system/files/pst_files.h"

// Runs a policy's rules on one message and works out the texts and the icon that describe the
// policy. A message enters through RunProcess, goes to the member m_rules, and errors travel back
// the same way. GetComputedValue picks a summary method by name, and each hands its result back
// through a holder that either owns a new object or borrows a member. The constructor of each kind
// builds the common policy first, then adds its target class and text. Collections are tied to one
// policy class in their constructors, and the Exchange ones bind their external files at the first
// save that finds them unbound.
IMPLEMENT_DYNCREATE(CZPQJPolicy, CZPVOKPolicy)
IMPLEMENT_DYNCREATE(CZPQJPolicyPST, CZPQJPolicy)
IMPLEMENT_DYNCREATE(CZPQJPolicyExchangeMailbox, CZPQJPolicy)
IMPLEMENT_DYNCREATE(CZPQJPolicyExchangePublicFolder, CZPQJPolicy)
IMPLEMENT_DYNCREATE(CZPQJPolicies, CZPVOKPolicies)
IMPLEMENT_DYNCREATE(CZPQJPoliciesPST, CZPQJPolicies)
IMPLEMENT_DYNCREATE(CZPQJPoliciesMailbox, CZPQJPolicies)
IMPLEMENT_DYNCREATE(CZPQJPoliciesPublicFolders, CZPQJPolicies)

// --- The policy ----------------------------------------------------------------------------------

CZPQJPolicy::CZPQJPolicy(DWORD classId) : CZPVOKPolicy(classId, 0) {
  AddDataItem(&m_precedence, u"Precedence", kItemSaved);
  SetDataItemMode(&m_precedence, 0);
  // Both summary items are left out of the saved configuration. m_summaryType gets no text here,
  // and GetSummaryType relies on that: it works out an answer only while the item is empty.
  AddDataItem(&m_summaryActions, u"SummaryActions", kItemNotSaved);
  AddDataItem(&m_summaryType, u"SummaryType", kItemNotSaved);
  SetDataItemMode(&m_summaryActions, 1);
  SetDataItemMode(&m_summaryType, 1);
  m_summaryActions.SetResourceID(kTextSummaryActions);
  AddSubBlock(&m_rules, 1);
  // "Enabled" belongs to a base class, so it is looked up by name and skipped if absent;
  // "ConfigID" below is handled alike.
  if (CVOKObject* enabled = CVOKInfoBlock::GetDataItem(u"Enabled")) SetDataItemMode(enabled, 0);
  // The input is a single message, matching what CZPQJObjectWithPolicies::RunItem passes to Run,
  // not the mailbox, file or folder that holds it.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  SetUserConfigured(TRUE);
  const mBOOL yes(TRUE);
  SetDataItemValue(u"Configured", &yes);
  if (CVOKObject* configId = CVOKInfoBlock::GetDataItem(u"ConfigID")) SetUniqueKeyDataItem(configId, kItemNotSaved);
}

// Members are destroyed before the base destructor runs, so the rules are unlinked here; otherwise
// the base would still list a dead block.
CZPQJPolicy::~CZPQJPolicy() { RemoveSubBlock(&m_rules); }

BOOL CZPQJPolicy::RunProcess(CVOKObject* object) {
  // The rules record their own errors. Taking them over here lets RunItem, which looks only at the
  // policy, pass them on.
  if (!m_rules.Run(object, FALSE)) return ErrorFailFrom(&m_rules);
  return TRUE;
}

// The holder receives a folder-messages process, not another policy, so a caller must not cast the
// result to CZPQJPolicy.
BOOL CZPQJPolicy::CreateInstance(CVOKPtrAutoDeleteObject& holder) {
  return holder.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZPVOKMapiFolderMessages)));
}

DWORD CZPQJPolicy::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case 4: return kTextDescriptionShort;
    case 5: return kTextDeleteConfirm;
    case 16: return m_configFolderText;
    default: return CZPVOKPolicy::GetTextResourceID(textKind);
  }
}

// The return value says whether the test could be made, and answer holds its outcome. An unknown
// class ID, or one that is not a condition, returns FALSE with answer FALSE, so callers must check
// the return value first.
BOOL CZPQJPolicy::EvaluateRegisteredCondition(DWORD classId, BOOL& answer) {
  answer = FALSE;
  const CRuntimeClass* runtimeClass = ClassRegistryGetClass(classId);
  if (runtimeClass == nullptr || !runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CVOKCondition))) return ErrorFail();
  std::unique_ptr<CObject> made(runtimeClass->CreateObject());
  auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, made.get());
  if (condition == nullptr) return ErrorFail();
  // The condition lives only for this call, so its errors are taken over before it is deleted.
  if (!condition->EvaluateObject(this, &answer)) return ErrorFailFrom(condition);
  return TRUE;
}

// Order matters: a disabled policy shows as disabled whatever its rules do, and a test that fails
// gives the unknown icon instead of passing for "no processing".
int CZPQJPolicy::GetImageIndex(BOOL selected) const {
  (void)selected;
  auto* self = const_cast<CZPQJPolicy*>(this);
  if (!self->IsEnabled()) return kIconDisabled;
  BOOL processing = FALSE;
  if (!self->EvaluateRegisteredCondition(kDoesAnyProcessingClassID, processing)) return kIconUnknown;
  return processing ? kIconProcessing : kIconNoProcessing;
}

BOOL CZPQJPolicy::GetSummaryActions(CVOKPtrAutoDeleteObject& holder) {
  CVOKArrayPtr collected;
  VOKCollectUserConfiguredEnabled(*this, collected, TRUE);
  auto texts = std::make_unique<CVOKArrayString>();
  for (INT i = 0; i < collected.GetCount(); ++i) {
    auto* block = static_cast<CVOKObject*>(collected.GetAt(i));
    if (block == nullptr) return ErrorFail();
    auto* action = DYNAMIC_DOWNCAST(CVOKAction, block);
    // Rules and the rules set are left out so that the list names what they do, not the containers
    // themselves. A null entry fails the whole list, while a block of another class is just
    // skipped.
    if (action == nullptr || action->IsKindOf(RUNTIME_CLASS(CZPQJRuleMessage)) ||
        action->IsKindOf(RUNTIME_CLASS(CZPQJRulesMessage))) {
      continue;
    }
    CVOKString text;
    if (!action->GetKindText(4, text)) return ErrorFailFrom(action);
    // Empty texts leave no gap: three actions with the texts "A", "" and "B" give two entries, so
    // positions here do not match those in collected.
    if (!text.GetCString().IsEmpty()) texts->Add(text.GetCString());
  }
  holder.HoldObject(texts.release(), TRUE);
  return TRUE;
}

BOOL CZPQJPolicy::GetSummaryType(CVOKPtrAutoDeleteObject& holder) {
  if (!m_summaryType.GetCString().IsEmpty()) {
    // The member is lent, not given away, so this result must not be used after the policy is
    // gone.
    holder.HoldObject(&m_summaryType, FALSE);
    return TRUE;
  }
  // The report-only test is not registered: it is made here.
  BOOL reportOnly = FALSE;
  CZCQJPolicyReportsOnly reportsOnly;
  if (!reportsOnly.EvaluateObject(this, &reportOnly)) return ErrorFailFrom(&reportsOnly);
  holder.HoldObject(new CVOKStringResource(reportOnly ? kTextReportOnly : kTextProcessing), TRUE);
  return TRUE;
}

BOOL CZPQJPolicy::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (IsSameName(name, u"SummaryActionsArray")) return GetSummaryActions(holder);
  if (IsSameName(name, u"SummaryType")) return GetSummaryType(holder);
  if (IsSameName(name, u"SummaryStatus")) {
    // The status text follows the check made before a run, while GetImageIndex asks IsEnabled;
    // keep both in mind when changing what counts as on.
    holder.HoldObject(new CVOKStringResource(ConditionsCheckBeforeRun() ? kTextStatusOn : kTextStatusOff), TRUE);
    return TRUE;
  }
  return CZPVOKPolicy::GetComputedValue(name, holder);
}

// --- The kinds ---------------------------------------------------------------------------------

CZPQJPolicyPST::CZPQJPolicyPST() : CZPQJPolicy(kClassID) {
  // This is the object the policy is applied to; the input class set by the common constructor
  // stays the message.
  SetObjectClass(RUNTIME_CLASS(CZIBVOKPSTFile));
  SetConfigurationFolderText(25000295);
}

CZPQJPolicyExchangeMailbox::CZPQJPolicyExchangeMailbox() : CZPQJPolicy(kClassID) {
  SetObjectClass(RUNTIME_CLASS(CZIBVOKExchangeMailbox));
  AddSubBlock(&m_exclusions, 1);
  SetConfigurationFolderText(25000296);
}

// The exclusions must be unlinked here, because they are already destroyed when ~CZPQJPolicy
// starts.
CZPQJPolicyExchangeMailbox::~CZPQJPolicyExchangeMailbox() { RemoveSubBlock(&m_exclusions); }

CZPQJPolicyExchangePublicFolder::CZPQJPolicyExchangePublicFolder() : CZPQJPolicy(kClassID) {
  SetObjectClass(RUNTIME_CLASS(CZIBVOKMapiPublicFolder));
  AddSubBlock(&m_exclusions, 1);
  SetConfigurationFolderText(25000299);
}

CZPQJPolicyExchangePublicFolder::~CZPQJPolicyExchangePublicFolder() { RemoveSubBlock(&m_exclusions); }

// --- The collections ---------------------------------------------------------------------------

CZPQJPolicies::CZPQJPolicies(DWORD classId) : CZPVOKPolicies(classId) { SetImageIndex(kImageIndex, kImageIndex); }

void CZPQJPolicies::SetPolicyClass(const CRuntimeClass* policyClass) {
  SetSubBlockClassMode2(policyClass);
  SetImageIndex(kImageIndex, kImageIndex);
  const mBOOL yes(TRUE);
  SetDataItemValue(u"Configured", &yes);
}

CZPQJPoliciesPST::CZPQJPoliciesPST() : CZPQJPolicies(kClassID) { SetPolicyClass(RUNTIME_CLASS(CZPQJPolicyPST)); }

DWORD CZPQJPoliciesPST::GetTextResourceID(DWORD textKind) const {
  return textKind == 1 ? kDisplayNameText : CZPQJPolicies::GetTextResourceID(textKind);
}

BOOL CZPQJPoliciesExchange::SaveConfig(BOOL cache) {
  CZIBVOKExternalConfigFiles& external = GetExternalConfigFiles();
  // Being a sub-block is the sign that the external files are bound, so later saves skip the
  // binding.
  if (!IsSubBlock(&external)) {
    const CRuntimeClass* serverClass = ClassRegistryGetClass(kExchangeServerClassID);
    if (serverClass == nullptr || FindAncestorOfClass(serverClass) == nullptr) return ErrorFail();
    const CRuntimeClass* namedServerClass = ClassRegistryFindClass(CString(kExchangeServerName));
    if (namedServerClass == nullptr) return ErrorFail();
    VOKBindExternalConfigFiles(this, &external, CVOKPtrRuntimeClass(namedServerClass));
    // Success is judged by the link itself, so a binding that did not take hold stops the save
    // before the base writes.
    if (!IsSubBlock(&external)) return ErrorFail();
  }
  return CZPQJPolicies::SaveConfig(cache);
}

CZPQJPoliciesMailbox::CZPQJPoliciesMailbox() : CZPQJPoliciesExchange(kClassID) {
  SetPolicyClass(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox));
}

DWORD CZPQJPoliciesMailbox::GetTextResourceID(DWORD textKind) const {
  return textKind == 1 ? kDisplayNameText : CZPQJPoliciesExchange::GetTextResourceID(textKind);
}

CZPQJPoliciesPublicFolders::CZPQJPoliciesPublicFolders() : CZPQJPoliciesExchange(kClassID) {
  // The same class is given to SetKindClasses by CZPQJExchangePublicFolderWithPolicies; the two
  // must agree for the process to find these policies.
  SetPolicyClass(RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder));
}

DWORD CZPQJPoliciesPublicFolders::GetTextResourceID(DWORD textKind) const {
  return textKind == 1 ? kDisplayNameText : CZPQJPoliciesExchange::GetTextResourceID(textKind);
}
