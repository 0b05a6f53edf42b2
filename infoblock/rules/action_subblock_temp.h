// The description of a temporary sub-block that an action creates for the
// time of its run (where, its name and class), and the list of them.
#pragma once

#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/lookup/lookup_value.h"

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
