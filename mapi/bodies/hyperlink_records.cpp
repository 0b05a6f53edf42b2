// The records a body's hyperlink scan works with, and the hyperlink kinds of
// the program's own notice: the program's own hyperlink (which names the notice
// entry that holds it), the list of own hyperlinks, the working record of one
// hyperlink and the list of such records. The working records live only for one
// scan and are never saved.
#include "mapi/bodies/hyperlink_records.h"

#include "infoblock/block/names.h"

// --- Own hyperlinks --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlinkBrindlecove, CZIBVOKRTFHyperlink)

CZIBVOKRTFHyperlinkBrindlecove::CZIBVOKRTFHyperlinkBrindlecove(DWORD classId) : CZIBVOKRTFHyperlink(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlinksBrindlecove, CZIBVOKRTFHyperlinks)

CZIBVOKRTFHyperlinksBrindlecove::CZIBVOKRTFHyperlinksBrindlecove(DWORD classId) : CZIBVOKRTFHyperlinks(classId) {}

// --- Scan records ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlinkAssociated, CVOKInfoBlockAssociated)

void CZIBVOKRTFHyperlinkAssociated::GetValueNames(CVOKArrayString& names) const {
  for (const char16_t* name : {u"Type", u"Index", u"HyperlinkUnicode", u"HyperlinkRTF", u"HyperlinkRTFFormatted"}) {
    names.Add(name);
  }
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKRTFHyperlinkAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBVOKRTFHyperlinkAssociated*>(this);
  if (VOKIsSameName(name, u"Type")) return &self->m_type;
  if (VOKIsSameName(name, u"Index")) return &self->m_index;
  if (VOKIsSameName(name, u"HyperlinkUnicode")) return &self->m_hyperlinkUnicode;
  if (VOKIsSameName(name, u"HyperlinkRTF")) return &self->m_hyperlinkRTF;
  if (VOKIsSameName(name, u"HyperlinkRTFFormatted")) return &self->m_hyperlinkRTFFormatted;
  return CVOKInfoBlockAssociated::GetValue(name);
}

BOOL CZIBVOKRTFHyperlinkAssociated::Clear() {
  m_type.SetValue(0);
  m_index.SetValue(0);
  m_hyperlinkUnicode.Clear();
  m_hyperlinkRTFFormatted.Clear();
  m_hyperlinkRTF.Clear();
  return CVOKInfoBlockAssociated::Clear();
}

BOOL CZIBVOKRTFHyperlinkAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  auto* link = DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, block);
  if (link == nullptr) return FALSE;
  link->GetType().SetValue(m_type.GetValue());
  link->GetIndex().SetValue(m_index.GetValue());
  link->GetHyperlinkUnicode() = m_hyperlinkUnicode.GetCString();
  link->GetHyperlinkRTFFormatted() = m_hyperlinkRTFFormatted.GetCString();
  link->GetHyperlinkRTF() = m_hyperlinkRTF.GetCString();
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlinksAssociated, CVOKInfoBlocksAssociated)

CZIBVOKRTFHyperlinksAssociated::CZIBVOKRTFHyperlinksAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKRTFHyperlink), RUNTIME_CLASS(CZIBVOKRTFHyperlinkAssociated));
}

CZIBVOKRTFHyperlinkAssociated* CZIBVOKRTFHyperlinksAssociated::GetHyperlinkAt(INT index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlinkAssociated, GetAt(index));
}

// --- Making hyperlink and entry blocks ----------------------------------------------------------

CZIBVOKRTFHyperlink* VOKCreateHyperlinkSubBlock(CVOKInfoBlock& parent, const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, parent.CreateSubBlock(runtimeClass, 0, CString(), -1));
}

CZIBVOKRTFBrindlecoveSection* VOKCreateSectionSubBlock(CVOKInfoBlock& parent, const CRuntimeClass* runtimeClass) {
  if (runtimeClass == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSection, parent.CreateSubBlock(runtimeClass, 0, CString(), -1));
}
