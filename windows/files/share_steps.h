// The guide steps that enter a share and a server computer: the step that
// creates a new share on its server or takes an existing one, and the step
// that names a computer. Product server wizards derive their pages from them.
#pragma once

#include <vector>

#include "dialog/wizard/window_step.h"
#include "system/shares/share_blocks.h"

class CZWGVOKShareCreate : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKShareCreate)

 public:
  static constexpr DWORD kTemplate = 18267;
  static constexpr DWORD kPageText = 18269;
  static constexpr DWORD kNewRadio = 23433;
  static constexpr DWORD kExistingRadio = 23434;
  static constexpr DWORD kNewButton = 23446;
  static constexpr DWORD kExistingButton = 23447;
  static constexpr DWORD kTypeNew = 0;
  static constexpr DWORD kTypeExisting = 1;

  CZWGVOKShareCreate();
  CZWGVOKShareCreate(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId, const CString& pageFile);

  DWORD GetShareType() const { return m_shareType.GetValue(); }
  void SetShareType(DWORD type) { m_shareType.SetValue(type); }
  // The resource text IDs the new-share and existing-share windows get.
  void SetCreateWindowTextID(DWORD textId) { m_createTextId.SetValue(textId); }
  void SetExistingWindowTextID(DWORD textId) { m_existingTextId.SetValue(textId); }

  // An existing share must be reachable; a new one is created on the
  // nearest server above it. Only then is anything written.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The details buttons open the new-share or existing-share window.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

  // TRUE when leaving the page made a share or a folder since the last
  // forgetting.
  BOOL HasMade() const { return !m_made.empty(); }
  // Removes what leaving the page made, newest first (a guide that ends
  // without OK leaves nothing half-made); FALSE with the errors when a part
  // stays.
  BOOL RemoveMade();
  // Keeps what was made: the guide ended with OK.
  void ForgetMade() { m_made.clear(); }

 private:
  std::vector<CZAVOKShareCreate::Made> m_made;
  mDWORD m_shareType;
  mDWORD m_createTextId;
  mDWORD m_existingTextId;
};

class CZWGVOKComputer : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKComputer)

 public:
  static constexpr DWORD kTemplate = 18264;
  static constexpr DWORD kNameEdit = 18265;
  static constexpr DWORD kPageText = 18266;

  CZWGVOKComputer();
  CZWGVOKComputer(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId, const CString& pageFile);
};
