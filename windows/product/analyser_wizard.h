// The analyser's wizard: the kind of objects, the Exchange server, the
// objects to include and exclude, a summary, and the analysis run on its
// last page. The pages that do not fit the chosen kind are skipped.
#pragma once

#include "dialog/wizard/guide.h"
#include "dialog/wizard/window_step.h"

class CZIGQJAnalyzer : public CVOKWindowGuide {
  DECLARE_DYNCREATE(CZIGQJAnalyzer)

 public:
  static constexpr DWORD kClassID = 27000011;
  static constexpr DWORD kTitleTextID = 25000007;
  static constexpr DWORD kWelcomeTextID = 25000469;
  static constexpr DWORD kConditionsTextID = 25000466;
  static constexpr DWORD kExceptionsTextID = 25000467;
  static constexpr DWORD kSummaryTextID = 25000468;
  static constexpr DWORD kSummaryTitleTextID = 25000362;
  static constexpr DWORD kProcessTextID = 25000022;
  static constexpr const char16_t* kWelcomeFile = u"QK Wizard Analyser Welcome.dat";

  CZIGQJAnalyzer();

  // For an analyser: the run page, then the guide's reading (16000115 for
  // any other block).
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The window's own writing.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  // A page of the class on the block the path names from the analyser,
  // shown while "ObjectType" is the value.
  CVOKWindowStep* AddKindStep(const char16_t* name, const CRuntimeClass* stepClass, const CVOKLookup& target,
                              DWORD objectType, DWORD textId);
};

// The kind of objects to analyse.
class CZWGQJAnalyzerObject : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJAnalyzerObject)

 public:
  static constexpr DWORD kClassID = 27000002;
  static constexpr DWORD kTemplate = 2015;
  static constexpr DWORD kTitleTextID = 25000008;
  static constexpr DWORD kPSTFilesRadio = 10009;
  static constexpr DWORD kMailboxesRadio = 10007;
  static constexpr DWORD kPublicFoldersRadio = 10008;

  CZWGQJAnalyzerObject();

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The Exchange server whose mailboxes or public folders are analysed.
class CZWGQJAnalyzerServer : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGQJAnalyzerServer)

 public:
  static constexpr DWORD kClassID = 27000003;
  static constexpr DWORD kTemplate = 2017;
  static constexpr DWORD kTitleTextID = 25000009;
  static constexpr DWORD kNameEdit = 2012;

  CZWGQJAnalyzerServer();

  // The server named must be found in the directory; otherwise the page
  // stays with the search's errors and nothing is written.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
