// Policies: named, enabled sets of mail-message rules held in a rules set,
// one kind per kind of target object (PST files, mailboxes, public folders),
// and the collections that hold the policies of one kind.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "product/policies/exclusions.h"
#include "product/rules/rule_message.h"
#include "system/framework_classes.h"

class CZPQJPolicy : public CZPVOKPolicy {
  DECLARE_DYNCREATE(CZPQJPolicy)

 public:
  static constexpr DWORD kClassID = 22000035;
  static constexpr DWORD kDefaultPrecedence = 500;
  static constexpr DWORD kTextSummaryActions = 25000183;
  static constexpr DWORD kTextDescriptionShort = 25000272;
  static constexpr DWORD kTextDeleteConfirm = 25000110;
  static constexpr DWORD kTextReportOnly = 25000176;
  static constexpr DWORD kTextProcessing = 25000177;
  static constexpr DWORD kTextStatusOn = 25000178;
  static constexpr DWORD kTextStatusOff = 25000074;
  // The condition the icon asks.
  static constexpr DWORD kDoesAnyProcessingClassID = 21000002;
  // Console icons.
  static constexpr int kIconDisabled = 7;
  static constexpr int kIconNoProcessing = 8;
  static constexpr int kIconProcessing = 9;
  static constexpr int kIconUnknown = 13;

  explicit CZPQJPolicy(DWORD classId = kClassID);
  ~CZPQJPolicy() override;

  CZPQJRulesMessage& GetRules() { return m_rules; }
  DWORD GetPrecedence() const { return m_precedence.GetValue(); }

  // Runs the rules set on the message; a failure is the rules set's.
  BOOL RunProcess(CVOKObject* object) override;
  // Makes the folder-messages process that walks a folder for the policy.
  BOOL CreateInstance(CVOKPtrAutoDeleteObject& holder) override;
  // 7 when switched off; else 9 when the policy does any processing, 8 when
  // it does none, 13 when that cannot be told.
  int GetImageIndex(BOOL selected) const override;
  // "SummaryActionsArray", "SummaryType", "SummaryStatus"; other names as
  // every block answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // Kinds 4, 5 and 23; kind 16 the kind's configuration folder text; kind 1
  // none; others as every policy.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // The columns of a list of policies, added only to a set without columns:
  // the name, the status, the type, the actions, who changed it last and
  // when, and the server of its file.
  void UpdateSummaryItems(CVOKInfoBlock* columns) override;

 protected:
  void SetConfigurationFolderText(DWORD textId) { m_configFolderText = textId; }

 private:
  BOOL GetSummaryActions(CVOKPtrAutoDeleteObject& holder);
  BOOL GetSummaryType(CVOKPtrAutoDeleteObject& holder);
  // Evaluates the registered condition on the policy.
  BOOL EvaluateRegisteredCondition(DWORD classId, BOOL& answer);

  mDWORD m_precedence{kDefaultPrecedence};
  CVOKStringResource m_summaryActions;
  CVOKStringResource m_summaryType;
  CZPQJRulesMessage m_rules;
  DWORD m_configFolderText = 0;
};

class CZPQJPolicyPST : public CZPQJPolicy {
  DECLARE_DYNCREATE(CZPQJPolicyPST)

 public:
  static constexpr DWORD kClassID = 22000015;
  CZPQJPolicyPST();
};

class CZPQJPolicyExchangeMailbox : public CZPQJPolicy {
  DECLARE_DYNCREATE(CZPQJPolicyExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 22000022;
  CZPQJPolicyExchangeMailbox();
  ~CZPQJPolicyExchangeMailbox() override;

  CZEQJPolicyExclusionsExchangeMailbox& GetExclusions() { return m_exclusions; }

 private:
  CZEQJPolicyExclusionsExchangeMailbox m_exclusions;
};

class CZPQJPolicyExchangePublicFolder : public CZPQJPolicy {
  DECLARE_DYNCREATE(CZPQJPolicyExchangePublicFolder)

 public:
  static constexpr DWORD kClassID = 22000026;
  CZPQJPolicyExchangePublicFolder();
  ~CZPQJPolicyExchangePublicFolder() override;

  CZEQJPolicyExclusionsExchangePublicFolder& GetExclusions() { return m_exclusions; }

 private:
  CZEQJPolicyExclusionsExchangePublicFolder m_exclusions;
};

// The product's collection of policies.
class CZPQJPolicies : public CZPVOKPolicies {
  DECLARE_DYNCREATE(CZPQJPolicies)

 public:
  static constexpr DWORD kClassID = 22000036;
  static constexpr int kImageIndex = 14;
  explicit CZPQJPolicies(DWORD classId = 0);

 protected:
  // Declares the policy class of the kind: its policies are files of their
  // own.
  void SetPolicyClass(const CRuntimeClass* policyClass);
};

class CZPQJPoliciesPST : public CZPQJPolicies {
  DECLARE_DYNCREATE(CZPQJPoliciesPST)

 public:
  static constexpr DWORD kClassID = 22000017;
  static constexpr DWORD kDisplayNameText = 25000055;
  CZPQJPoliciesPST();
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The policies of an Exchange server's mailboxes or public folders, kept as
// external configuration files of the server.
class CZPQJPoliciesExchange : public CZPQJPolicies {
 public:
  // The class of the server blocks and the persisted name of the server
  // class the files are kept for.
  static constexpr DWORD kExchangeServerClassID = 23000006;
  static constexpr const char16_t* kExchangeServerName = u"QKExchangeServer";

  // Binds the external configuration files member to the server above on
  // the first save (none above: 16000115), then saves as every block.
  BOOL SaveConfig(BOOL cache) override;

 protected:
  explicit CZPQJPoliciesExchange(DWORD classId) : CZPQJPolicies(classId) {}
};

class CZPQJPoliciesMailbox : public CZPQJPoliciesExchange {
  DECLARE_DYNCREATE(CZPQJPoliciesMailbox)

 public:
  static constexpr DWORD kClassID = 22000024;
  static constexpr DWORD kDisplayNameText = 25000134;
  CZPQJPoliciesMailbox();
  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZPQJPoliciesPublicFolders : public CZPQJPoliciesExchange {
  DECLARE_DYNCREATE(CZPQJPoliciesPublicFolders)

 public:
  static constexpr DWORD kClassID = 22000025;
  static constexpr DWORD kDisplayNameText = 25000144;
  CZPQJPoliciesPublicFolders();
  DWORD GetTextResourceID(DWORD textKind) const override;
};
