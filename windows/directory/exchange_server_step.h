// The guide step that names an Exchange server: the name is typed into the
// server's display name and the server is located in the directory when
// the step is left.
#pragma once

#include "dialog/wizard/window_step.h"

class CZWGVOKServerExchange : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKServerExchange)

 public:
  static constexpr DWORD kTemplate = 18264;
  static constexpr DWORD kNameEdit = 18265;
  static constexpr DWORD kPageText = 23309;
  static constexpr DWORD kPageTextID = 23178;
  // The message of the working window shown while the server is located.
  static constexpr DWORD kLocatingTextID = 15001288;

  CZWGVOKServerExchange();
  CZWGVOKServerExchange(DWORD classId, const CRuntimeClass* infoBlockClass, DWORD titleTextId);

  // Locates the server by its name (as its common name) under a working
  // window; fails with the search's errors. Writes no configuration.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
