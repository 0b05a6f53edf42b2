// Small info blocks that carry plain records: a language of the resource
// texts and a notification. The description of a temporary sub-block that an
// action creates for its run is in infoblock/rules/action_subblock_temp.h.
#pragma once

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKLanguage : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKLanguage)

 public:
  static constexpr DWORD kClassID = 13000068;
  CZIBVOKLanguage();

  // "NamePrimary", then " (" + "NameSecondary" + ")" when that is not empty.
  virtual CVOKString GetDisplayText();
  using CVOKInfoBlock::GetDisplayText;

  CVOKString& GetNamePrimary() { return m_namePrimary; }
  CVOKString& GetNameSecondary() { return m_nameSecondary; }

 private:
  CVOKString m_namePrimary;
  CVOKString m_nameSecondary;
  mDWORD m_lcid;
  mDWORD m_codePagePrimary;
  mDWORD m_codePageSecondary;
};
