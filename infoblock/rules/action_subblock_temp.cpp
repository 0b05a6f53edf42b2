#include "infoblock/rules/action_subblock_temp.h"

IMPLEMENT_DYNCREATE(CZIBVOKActionSubBlockTemp, CVOKInfoBlock)

CZIBVOKActionSubBlockTemp::CZIBVOKActionSubBlockTemp() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_lookupParent, CVOKString(u"LookupParent"), kItemNotSaved);
  AddDataItem(&m_subBlockName, CVOKString(u"SubBlockName"), kItemNotSaved);
  AddDataItem(&m_subBlockClass, CVOKString(u"SubBlockClass"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKActionSubBlockTempArray, CVOKInfoBlock)

CZIBVOKActionSubBlockTempArray::CZIBVOKActionSubBlockTempArray() : CVOKInfoBlock(kClassID) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKActionSubBlockTemp), 1);
}
