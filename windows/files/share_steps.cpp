// The guide steps that enter a share and a server computer: the step that
// creates a new share on its server or takes an existing one, and the step
// that names a computer. Product server wizards derive their pages from them.
//
// This file defines what share_steps.h declares. The dialog templates of its
// windows are in the resource scripts of windows/files/resources/.
#include "windows/files/share_steps.h"

#include "dialog/wizard/guide.h"
#include "directory/objects/ad_object.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/rules/block_rules.h"
#include "system/shares/share_blocks.h"
#include "windows/files/share_windows.h"

IMPLEMENT_DYNCREATE(CZWGVOKShareCreate, CVOKWindowStep)
IMPLEMENT_DYNCREATE(CZWGVOKComputer, CVOKWindowStep)

namespace {

CVOKLookup StepShownItem(const char16_t* path) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(u"InfoBlock.") + CString(path));
  return lookup;
}

CVOKLookup StepOwnItem(const char16_t* name) {
  CVOKLookup lookup;
  lookup.AddPathText(CString(name));
  return lookup;
}

}  // namespace

// --- The share step ------------------------------------------------------------------------

CZWGVOKShareCreate::CZWGVOKShareCreate() : CZWGVOKShareCreate(0, RUNTIME_CLASS(CZIBVOKShare), 0, CString()) {}

CZWGVOKShareCreate::CZWGVOKShareCreate(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId,
                                       const CString& pageFile)
    : CVOKWindowStep(classId, infoBlockClass, kTemplate, titleTextId) {
  // The step keeps the choice in a configuration of its own, read when it
  // opens and written when it is left.
  SetConfigID(1);
  SetItemTextResourceFile(kPageText, pageFile);
  const CVOKLookup own(GetRuntimeClass());
  AddReadConfigLookup(own, FALSE, FALSE);
  AddWriteConfigLookup(own, FALSE, FALSE);
  AddDataItem(&m_shareType, u"ShareType", 1);
  AddItem(kNewRadio, StepOwnItem(u"ShareType"), static_cast<INT>(kTypeNew));
  AddItem(kExistingRadio, StepOwnItem(u"ShareType"), static_cast<INT>(kTypeExisting));
  AddItemButton(kNewButton, CVOKLookup(CString(u"InfoBlock")), 1023, 0, 0, FALSE);
  AddItemButton(kExistingButton, CVOKLookup(CString(u"InfoBlock")), 1023, 0, 0, FALSE);
  GetDependsOn().Add(kNewButton, kNewRadio, 0);
  GetDependsOn().Add(kExistingButton, kExistingRadio, 0);
}

BOOL CZWGVOKShareCreate::OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* /*chosen*/) {
  if (button == nullptr || GetShownBlock() == nullptr) return ErrorFail();
  const DWORD id = button->GetID();
  if (id != kNewButton && id != kExistingButton) return TRUE;
  CZWIBVOKShareCreate create;
  CZWIBVOKShareExisting existing;
  CVOKWindow& window = id == kNewButton ? static_cast<CVOKWindow&>(create) : static_cast<CVOKWindow&>(existing);
  window.SetResourceTextID(id == kNewButton ? m_createTextId.GetValue() : m_existingTextId.GetValue());
  window.SetParentLink(this);
  const BOOL shown = window.ShowWindowDialog(GetShownBlock(), dialog);
  window.SetParentLink(nullptr);
  if (!shown) return ErrorFailFrom(&window);
  return TRUE;
}

BOOL CZWGVOKShareCreate::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (block == nullptr) return ErrorFail();
  CVOKPtrRuntimeClass actionClass;
  CVOKInfoBlock* server = nullptr;
  if (m_shareType.GetValue() == kTypeExisting) {
    actionClass.Attach(RUNTIME_CLASS(CZAVOKShareAccessCheck));
  } else {
    server =
        DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(block, CVOKLookup(CString(u"Parent!Class=Server")), FALSE));
    if (server == nullptr || server == block) return ErrorFail();
    actionClass.Attach(RUNTIME_CLASS(CZAVOKShareCreate));
  }
  CVOKObject* action = nullptr;
  const BOOL ran = VOKRunTempAction(*this, actionClass, block, server, &action);
  auto* create = DYNAMIC_DOWNCAST(CZAVOKShareCreate, action);
  if (create != nullptr && !create->GetMade().IsEmpty()) {
    if (ran) {
      m_made.push_back(create->GetMade());
    } else {
      // A run that failed part way leaves nothing of what it made.
      const CZAVOKShareCreate::Made made = create->GetMade();
      CZAVOKShareCreate remover;
      if (!remover.RemoveMade(made)) AppendErrorsFrom(&remover);
    }
  }
  if (!ran) return ErrorPropagate();
  return CVOKWindowStep::WriteListedConfigs(block, parent);
}

BOOL CZWGVOKShareCreate::RemoveMade() {
  CZAVOKShareCreate remover;
  while (!m_made.empty()) {
    if (!remover.RemoveMade(m_made.back())) return ErrorFailFrom(&remover);
    m_made.pop_back();
  }
  return TRUE;
}

// --- The computer step ---------------------------------------------------------------------

CZWGVOKComputer::CZWGVOKComputer() : CZWGVOKComputer(0, RUNTIME_CLASS(CZIBVOKADServer), 0, CString()) {}

CZWGVOKComputer::CZWGVOKComputer(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId,
                                 const CString& pageFile)
    : CVOKWindowStep(classId, infoBlockClass, kTemplate, titleTextId) {
  AddItem(kNameEdit, StepShownItem(u"DisplayName"), kVOKNoSelectionIndex);
  SetItemTextResourceFile(kPageText, pageFile);
  // Next only once a name is typed.
  GetDependsOn().Add(CVOKWindowGuide::kNext, kNameEdit, 5);
}
