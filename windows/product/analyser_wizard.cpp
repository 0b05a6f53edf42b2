// The analyser's wizard: the kind of objects, the Exchange server, the objects
// to include and exclude, a summary, and the analysis run on its last page.
// The pages that do not fit the chosen kind are skipped.
//
// This file defines what analyser_wizard.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/analyser_wizard.h"

#include "core/strings/literal.h"
#include "directory/actions/locate_actions.h"
#include "directory/exchange/exchange_blocks.h"
#include "engine/info_block_conditions.h"
#include "product/analyser/analyser.h"
#include "windows/engine/assignment_guide.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZIGQJAnalyzer, CVOKWindowGuide)
IMPLEMENT_DYNCREATE(CZWGQJAnalyzerObject, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGQJAnalyzerServer, CVOKWindowStep)

namespace {

// From a page: the analyser the guide shows, then the blocks of the
// classes below it.
CVOKLookup AnalyserBlock(std::initializer_list<const CRuntimeClass*> classes) {
  CVOKLookup lookup(CString(u"Parent!Class=13000224.InfoBlock"));
  for (const CRuntimeClass* blockClass : classes) lookup.AddClassItem(blockClass);
  return lookup;
}

// "ObjectType" of the analyser equals one of the values.
CVOKPtrAutoDeleteObject ObjectTypeIs(std::initializer_list<DWORD> values) {
  auto* condition = new CZCVOKDataItemEquals();
  condition->GetDataItemLookup().AddPathText(CString(u"ObjectType"));
  for (DWORD value : values) {
    const mDWORD type(value);
    condition->AddValue(CVOKPtrAutoDeleteObject(&type));
  }
  CVOKPtrAutoDeleteObject holder;
  holder.HoldObject(condition, TRUE);
  return holder;
}

}  // namespace

// --- The guide -----------------------------------------------------------------------------------

CZIGQJAnalyzer::CZIGQJAnalyzer() : CVOKWindowGuide(TRUE, kClassID, RUNTIME_CLASS(CZPQJAnalyzer), kTitleTextID, TRUE) {
  SetConfigID(1);
  SetWelcomeFile(CString(kWelcomeFile));
  SetStepTextID(CString(u"Welcome"), kWelcomeTextID);
  AddStep(CString(u"Object"), RUNTIME_CLASS(CZWGQJAnalyzerObject), AnalyserBlock({}), -1);
  if (AddStep(CString(u"Server"), RUNTIME_CLASS(CZWGQJAnalyzerServer),
              AnalyserBlock({RUNTIME_CLASS(CZIBVOKExchangeServer)}), -1) != nullptr) {
    AddStepCondition(CString(u"Server"),
                     ObjectTypeIs({CZPQJAnalyzer::kObjectMailboxes, CZPQJAnalyzer::kObjectPublicFolders}),
                     CVOKLookup());
  }
  const CVOKLookup pst = AnalyserBlock({RUNTIME_CLASS(CZPQJAnalyzerAssignmentPSTFile)});
  const CVOKLookup mailboxes =
      AnalyserBlock({RUNTIME_CLASS(CZIBVOKExchangeServer), RUNTIME_CLASS(CZPQJAnalyzerAssignmentExchangeMailbox)});
  const CVOKLookup folders =
      AnalyserBlock({RUNTIME_CLASS(CZIBVOKExchangeServer), RUNTIME_CLASS(CZPQJAnalyzerAssignmentExchangePublicFolder)});
  const DWORD kPST = CZPQJAnalyzer::kObjectPSTFiles;
  const DWORD kMailboxes = CZPQJAnalyzer::kObjectMailboxes;
  const DWORD kFolders = CZPQJAnalyzer::kObjectPublicFolders;
  AddKindStep(u"StepPSTFileConditions", RUNTIME_CLASS(CZWGVOKAssignmentConditions), pst, kPST, kConditionsTextID);
  AddKindStep(u"StepPSTFileExceptions", RUNTIME_CLASS(CZWGVOKAssignmentExceptions), pst, kPST, kExceptionsTextID);
  AddKindStep(u"StepMailboxConditions", RUNTIME_CLASS(CZWGVOKAssignmentConditions), mailboxes, kMailboxes,
              kConditionsTextID);
  AddKindStep(u"StepMailboxExceptions", RUNTIME_CLASS(CZWGVOKAssignmentExceptions), mailboxes, kMailboxes,
              kExceptionsTextID);
  // The public folders' mailbox logon page, where its class is built.
  CVOKPtrRuntimeClass logon;
  if (const CRuntimeClass* logonClass = logon.SetFromClassID(CZIGVOKAssignment::kPublicFolderLogonStepClassID)) {
    CVOKLookup session = folders;
    session.AddPathText(CString(u"ADUserMailSession"));
    AddKindStep(u"StepPublicFolderMailboxLogon", logonClass, session, kFolders, 0);
  }
  AddKindStep(u"StepPublicFolderConditions", RUNTIME_CLASS(CZWGVOKAssignmentConditions), folders, kFolders,
              kConditionsTextID);
  AddKindStep(u"StepPublicFolderExceptions", RUNTIME_CLASS(CZWGVOKAssignmentExceptions), folders, kFolders,
              kExceptionsTextID);
  const struct {
    const char16_t* name;
    const CVOKLookup* target;
    DWORD objectType;
    const char16_t* file;
  } summaries[] = {
      {u"StepSummaryPST", &pst, kPST, u"QK Summary Analyser Assignment Info PSTFile.dat"},
      {u"StepSummaryMailbox", &mailboxes, kMailboxes, u"QK Summary Analyser Assignment Info Mailbox.dat"},
      {u"StepSummaryPublicFolder", &folders, kFolders, u"QK Summary Analyser Assignment Info PublicFolder.dat"},
  };
  for (const auto& summary : summaries) {
    auto* step = DYNAMIC_DOWNCAST(CZWGVOKAssignmentSummaryObjects,
                                  AddKindStep(summary.name, RUNTIME_CLASS(CZWGVOKAssignmentSummaryObjects),
                                              *summary.target, summary.objectType, kSummaryTextID));
    if (step == nullptr) continue;
    step->SetTitleTextID(kSummaryTitleTextID);
    step->GetSummaryText().SetCString(VOKResourcePagePlaceholder(CString(summary.file)));
  }
}

CVOKWindowStep* CZIGQJAnalyzer::AddKindStep(const char16_t* name, const CRuntimeClass* stepClass,
                                            const CVOKLookup& target, DWORD objectType, DWORD textId) {
  CVOKWindowStep* step = AddStep(CString(name), stepClass, target, -1);
  if (step == nullptr) return nullptr;
  AddStepCondition(CString(name), ObjectTypeIs({objectType}), CVOKLookup());
  SetStepTextID(CString(name), textId);
  return step;
}

BOOL CZIGQJAnalyzer::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* analyser = DYNAMIC_DOWNCAST(CZPQJAnalyzer, block);
  if (analyser == nullptr) return ErrorFail();
  if (FindStep(CString(u"Process")) == nullptr &&
      AddStepProcessRun(CString(u"Process"), analyser, kProcessTextID, CVOKLookup()) == nullptr) {
    return ErrorFail();
  }
  return CVOKWindowGuide::ReadListedConfigs(block, parent);
}

BOOL CZIGQJAnalyzer::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- The kind of objects -------------------------------------------------------------------------

CZWGQJAnalyzerObject::CZWGQJAnalyzerObject()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZPQJAnalyzer), kTemplate, kTitleTextID) {
  AddItem(kPSTFilesRadio, VOKEditedPath(u"ObjectType"), static_cast<INT>(CZPQJAnalyzer::kObjectPSTFiles));
  AddItem(kMailboxesRadio, VOKEditedPath(u"ObjectType"), static_cast<INT>(CZPQJAnalyzer::kObjectMailboxes));
  AddItem(kPublicFoldersRadio, VOKEditedPath(u"ObjectType"), static_cast<INT>(CZPQJAnalyzer::kObjectPublicFolders));
}

BOOL CZWGQJAnalyzerObject::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  return CVOKWindow::WriteListedConfigs(block, parent);
}

// --- The server ----------------------------------------------------------------------------------

CZWGQJAnalyzerServer::CZWGQJAnalyzerServer()
    : CVOKWindowStep(kClassID, RUNTIME_CLASS(CZIBVOKExchangeServer), kTemplate, kTitleTextID) {
  AddItemEdit(kNameEdit, VOKEditedPath(u"DisplayName"), 0);
  GetDependsOn().Add(CVOKWindowGuide::kNext, kNameEdit, 0);
}

BOOL CZWGQJAnalyzerServer::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKExchangeServer, block);
  if (server == nullptr) return ErrorFail();
  // The name typed is the server's common name in the directory.
  const auto* name = DYNAMIC_DOWNCAST(CVOKString, server->GetDataItem(u"DisplayName"));
  const CVOKStringLiteral cn(name != nullptr ? name->GetCString() : CString());
  if (server->GetPropCache().SetProp(CString(u"cn"), &cn) == nullptr) return ErrorFail();
  CZAVOKADObjectLocate locate;
  if (!locate.Run(server, FALSE)) {
    if (locate.GetErrorCount() > 0) return ErrorFailFrom(&locate);
    if (server->GetErrorCount() > 0) return ErrorFailFrom(server);
    return ErrorFail();
  }
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}
