// Framework classes of other layers declared beside the file classes: the
// processes over sub-blocks and policies. Their running belongs to the rule
// engine and the product layer; here they are declared with their items and
// sub-blocks. (The conditions and exceptions over several objects are the
// rule engine's: engine/multiple_objects.h.)
#pragma once

#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/associated/associated.h"
#include "infoblock/lookup/lookup_value.h"
#include "config/xml/external_config.h"

// A process over the sub-blocks its lookup finds.
class CZPVOKInfoBlockSubBlocks : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKInfoBlockSubBlocks)

 public:
  static constexpr DWORD kClassID = 12000038;
  explicit CZPVOKInfoBlockSubBlocks(DWORD classId = kClassID);

  // Puts every sub-block of the block's declared sub-block class through the
  // per-item step. The block is what the lookup reaches from the process
  // when the lookup has steps (even when that is nothing), else the object
  // handed to the run; no block is the general failure.
  BOOL RunProcess(CVOKObject* object) override;

  CVOKLookup& GetLookup() { return m_lookup; }

 private:
  CVOKLookup m_lookup;
};

// A process over an object with the policies selected for it
// ("PoliciesSelected").
class CZPVOKObjectWithPolicies : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKObjectWithPolicies)

 public:
  static constexpr DWORD kClassID = 12000100;
  explicit CZPVOKObjectWithPolicies(DWORD classId = kClassID);

  CVOKInfoBlocksAssociated& GetPoliciesSelected() { return m_policiesSelected; }

  // Creates in the target one sub-block per selected policy, each loaded
  // from its record, and reads the configuration of each that has not read
  // it yet. A process switched off ("Enabled" FALSE) succeeds at once. The
  // target must then hold at least one sub-block, every one a policy
  // (16000115); a failed read fails with that policy's errors.
  virtual BOOL LoadPolicies(CVOKInfoBlock* target);

  // Analysis: the policies' rules test every message, attachment and
  // hyperlink as in a real run, but no action that changes mail or writes
  // files runs (a report still does), and no output folder is prepared.
  // Each rule counts as processed what would have been processed, so its
  // records say what a real run would do. The rules below the process ask
  // it; the analyser's objects always run this way.
  void SetAnalysis(BOOL analysis) { m_analysis = analysis; }
  BOOL IsAnalysis() const { return m_analysis; }

 private:
  CVOKInfoBlocksAssociated m_policiesSelected;
  CVOKPtrRuntimeClass m_objectClass;
  BOOL m_analysis = FALSE;
};

// The base of the product's policies: a process with a class ID and the text
// ID of its display name, and no data items of its own.
class CZPVOKPolicy : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKPolicy)

 public:
  static constexpr DWORD kClassID = 12000090;
  static constexpr DWORD kTextKindPolicy = 23;
  static constexpr DWORD kTextPolicy = 15001783;
  explicit CZPVOKPolicy(DWORD classId = kClassID, DWORD displayNameTextId = 0);

  // Kind 23 answers 15001783; kind 1 answers 0 (a policy has no class
  // display-name text); others as an action.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // The cached server name when one is kept; else the block's own answer,
  // kept on success.
  BOOL GetConfigFileServerName(CVOKString& out) override;

  // The class of the objects the policy applies to.
  void SetObjectClass(const CRuntimeClass* objectClass) { m_objectClass = CVOKPtrRuntimeClass(objectClass); }
  const CRuntimeClass* GetObjectClass() const { return m_objectClass.GetClass(); }

 private:
  CVOKPtrRuntimeClass m_objectClass;
  CVOKString m_serverName;
};

// The framework's usage data: a block without data items of its own whose
// configuration folder is the application's "FolderPathUsageData".
class CZIBVOKUsageData : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKUsageData)

 public:
  static constexpr DWORD kClassID = 13000471;
  explicit CZIBVOKUsageData(DWORD classId = kClassID);

  // The application's "FolderPathUsageData". No application or an empty
  // folder fails (16000115); a failed read fails with the application's
  // errors.
  BOOL GetConfigFolderPath(CVOKString& out) override;
};

// A collection of policies: its sub-blocks are policies, and it owns the
// external configuration files member that keeps them as files of a server
// when a kind binds it. Running it does nothing.
class CZPVOKPolicies : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKPolicies)

 public:
  static constexpr DWORD kClassID = 12000091;
  explicit CZPVOKPolicies(DWORD classId = kClassID);
  ~CZPVOKPolicies() override;

  // Does nothing; TRUE.
  BOOL RunProcess(CVOKObject* object) override;

  CZIBVOKExternalConfigFiles& GetExternalConfigFiles() { return m_externalConfigFiles; }

 private:
  CZIBVOKExternalConfigFiles m_externalConfigFiles;
};

// The process over the policies of a policy collection: each policy through
// the per-item step, in the collection's order.
class CZPVOKZPPolicies : public CZPVOKInfoBlockSubBlocks {
  DECLARE_DYNCREATE(CZPVOKZPPolicies)

 public:
  static constexpr DWORD kClassID = 12000092;
  explicit CZPVOKZPPolicies(DWORD classId = kClassID);
};
