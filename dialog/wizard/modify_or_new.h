// A guide step that, when it is left forward, opens the editor of its block
// or makes a new sub-block of it through the sub-block's editor.
#pragma once

#include "core/containers/ptr.h"
#include "dialog/wizard/window_step.h"

// The class ID, block class, template and title text come from the kinds
// built on it.
class CZWGVOKModifyOrNewInfoBlock : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKModifyOrNewInfoBlock)

 public:
  // "Mode" 1: make a new sub-block once; any other value: edit the block.
  static constexpr DWORD kModeNew = 1;
  explicit CZWGVOKModifyOrNewInfoBlock(DWORD classId = 0, const CRuntimeClass* infoBlockClass = nullptr,
                                       DWORD templateId = 0, DWORD titleTextId = 0);

  // A window the kind may give (owned): the editor opened for the block.
  CVOKPtrAutoDeleteObject& GetEditorWindow() { return m_editorWindow; }
  DWORD GetMode() const { return m_mode.GetValue(); }
  void SetMode(DWORD mode) { m_mode.SetValue(mode); }
  // "ResultNewInfoBlock": the sub-block made in mode 1; null until then.
  CVOKObject* GetResultNewInfoBlock() const { return m_resultNew.GetTyped(); }
  // "Enabled": FALSE opens no editor.
  BOOL IsStepEnabled() const { return m_enabled.GetValue(); }
  void SetStepEnabled(BOOL enabled) { m_enabled.SetValue(enabled ? TRUE : FALSE); }

  // When enabled: in mode 1 without a result yet the block makes a new
  // sub-block through its editor into "ResultNewInfoBlock", otherwise the
  // block's editor opens (on a copy taken back on OK); the dialog is the
  // editor's parent. A failed or cancelled editor fails the step with the
  // block's errors and writes nothing. Then the window's own writing.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKPtrAutoDeleteObject m_editorWindow;
  mDWORD m_mode;
  CVOKPtrObject m_resultNew;
  mBOOL m_enabled{TRUE};
};
