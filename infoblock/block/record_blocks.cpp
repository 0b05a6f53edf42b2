// Small info blocks that carry plain records: a language of the resource texts
// (its display text is its name as the resources give it) and a notification.
#include "infoblock/block/record_blocks.h"

IMPLEMENT_DYNCREATE(CZIBVOKLanguage, CVOKInfoBlock)

CZIBVOKLanguage::CZIBVOKLanguage() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_namePrimary, CVOKString(u"NamePrimary"), kItemSaved);
  AddDataItem(&m_nameSecondary, CVOKString(u"NameSecondary"), kItemSaved);
  AddDataItem(&m_lcid, CVOKString(u"LCID"), kItemSaved);
  AddDataItem(&m_codePagePrimary, CVOKString(u"CodePagePrimary"), kItemSaved);
  AddDataItem(&m_codePageSecondary, CVOKString(u"CodePageSecondary"), kItemSaved);
}

CVOKString CZIBVOKLanguage::GetDisplayText() {
  CString text = m_namePrimary.GetCString();
  if (!m_nameSecondary.GetCString().IsEmpty()) {
    text += u" (";
    text += m_nameSecondary.GetCString();
    text += u")";
  }
  return CVOKString(text);
}
