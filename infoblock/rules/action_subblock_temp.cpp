// The description of a temporary sub-block an action creates for the time of
// its run (where, its name and class), and the list of them. The descriptions
// are part of the action's configuration; the sub-blocks themselves never are.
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
