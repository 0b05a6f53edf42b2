// Small info blocks that carry plain records: a language of the resource
// texts, a notification, and the description of a temporary sub-block that
// an action creates for the time of its run, with its list.
#pragma once

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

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

// Where an action creates a sub-block for its run, its name and class.
class CZIBVOKActionSubBlockTemp : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKActionSubBlockTemp)

 public:
  static constexpr DWORD kClassID = 13000230;
  CZIBVOKActionSubBlockTemp();

  CVOKLookup& GetLookupParent() { return m_lookupParent; }
  CVOKString& GetSubBlockName() { return m_subBlockName; }
  CVOKPtrRuntimeClass& GetSubBlockClassHolder() { return m_subBlockClass; }

 private:
  CVOKLookup m_lookupParent;
  CVOKString m_subBlockName;
  CVOKPtrRuntimeClass m_subBlockClass;
};

class CZIBVOKActionSubBlockTempArray : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKActionSubBlockTempArray)

 public:
  static constexpr DWORD kClassID = 13000231;
  CZIBVOKActionSubBlockTempArray();
};
