// The framework's windows that serve any info block: the window that offers
// the kinds of a new condition, the copy window that asks for the name of a
// copy, and the rename window.
#pragma once

#include "dialog/window/window_block.h"
#include "infoblock/rules/framework_conditions.h"

// Offers the condition kinds a block names in its
// "SubBlocksDynamicAvailableClasses"; the kind chosen becomes the window's
// info-block class when it is applied.
class CZWIBVOKConditionsAdd : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKConditionsAdd)

 public:
  static constexpr DWORD kClassID = 17000247;
  static constexpr DWORD kTemplate = 18472;
  static constexpr DWORD kTitleTextID = 15001291;
  static constexpr DWORD kKindList = 18409;
  static constexpr DWORD kHeadingLabel = 15001289;
  static constexpr DWORD kHintLabel = 15001290;

  explicit CZWIBVOKConditionsAdd(DWORD classId = kClassID, const CRuntimeClass* edited = nullptr,
                                 DWORD templateId = kTemplate, DWORD titleTextId = kTitleTextID);

  CZIBVOKConditions& GetConditionsAvailable() { return m_available; }

  // One disabled sample condition of each kind the block offers.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The first kind chosen (enabled) becomes the window's info-block class;
  // none chosen, now or before: the general failure.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CZIBVOKConditions m_available;
  CVOKPtrRuntimeClass m_chosen;
};

// Asks for the name of a copy of any block: it proposes text 15001785
// filled from the block, else the block's own name.
class CZWIBVOKCopy : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKCopy)

 public:
  static constexpr DWORD kClassID = 17000338;
  static constexpr DWORD kTemplate = 18057;
  static constexpr DWORD kTitleTextID = 15001784;
  static constexpr DWORD kNameProposalText = 15001785;
  static constexpr DWORD kOriginalName = 18058;
  static constexpr DWORD kCopyName = 18059;
  static constexpr DWORD kFirstNote = 23057;
  static constexpr DWORD kSecondNote = 23058;

  // The two notes show their texts when the numbers are not 0.
  explicit CZWIBVOKCopy(DWORD classId = kClassID, DWORD titleTextId = kTitleTextID, DWORD firstNoteTextId = 0,
                        DWORD secondNoteTextId = 0);

  const CVOKString& GetDisplayNameCopy() const { return m_displayNameCopy; }

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKString m_displayNameCopy;
};

// Renames any block: the current name is shown, and the name entered
// becomes the block's "DisplayName".
class CZWIBVOKRename : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKRename)

 public:
  static constexpr DWORD kClassID = 17000053;
  static constexpr DWORD kTemplate = 18054;
  static constexpr DWORD kTitleTextID = 15000252;
  static constexpr DWORD kCurrentName = 18055;
  static constexpr DWORD kNewName = 18056;

  explicit CZWIBVOKRename(DWORD classId = kClassID, DWORD titleTextId = kTitleTextID);
};
