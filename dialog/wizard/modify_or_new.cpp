// A guide step that, when it is left forward, opens the editor of its block or
// makes a new sub-block of it through the sub-block's editor. Leaving fails
// when the editor is cancelled or fails, so the guide does not go on without
// the block.
#include "dialog/wizard/modify_or_new.h"

#include "infoblock/block/block_display.h"

IMPLEMENT_DYNCREATE(CZWGVOKModifyOrNewInfoBlock, CVOKWindowStep)

CZWGVOKModifyOrNewInfoBlock::CZWGVOKModifyOrNewInfoBlock(DWORD classId, const CRuntimeClass* infoBlockClass,
                                                         DWORD templateId, DWORD titleTextId)
    : CVOKWindowStep(classId, infoBlockClass, templateId, titleTextId) {
  AddDataItem(&m_resultNew, u"ResultNewInfoBlock", 0);
  SetEnabledDataItem(&m_enabled, 0);
}

BOOL CZWGVOKModifyOrNewInfoBlock::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  if (m_enabled.GetValue()) {
    if (block == nullptr) return ErrorFail();
    CZZVOKInfoBlockDisplaySettings settings;
    settings.SetDlgParent(parent);
    // The step keeps its editor window; the display only borrows it.
    if (m_editorWindow.GetPtr() != nullptr) settings.GetWindowHolder().HoldObject(m_editorWindow.GetPtr(), FALSE);
    const BOOL edited = (m_mode.GetValue() == kModeNew && m_resultNew.GetTyped() == nullptr)
                            ? block->AddDynamicSubBlock(&settings, m_resultNew)
                            : VOKDisplayForEdit(*block, &settings);
    // The editor shows the block (or its copy) only while it runs: the
    // next leaving of the step must not meet the copy deleted since.
    if (auto* editor = DYNAMIC_DOWNCAST(CVOKWindow, m_editorWindow.GetPtr())) editor->SetShownBlock(nullptr);
    if (!edited) return block->GetErrorCount() > 0 ? ErrorFailFrom(block) : ErrorFail();
  }
  return CVOKWindow::WriteListedConfigs(block, parent);
}
