#include "system/access/mail_properties.h"

IMPLEMENT_DYNCREATE(CZIBVOKMapiProp, CVOKInfoBlock)

CZIBVOKMapiProp::CZIBVOKMapiProp(DWORD propTag) : CVOKInfoBlock(kClassID) { Declare(propTag); }

CZIBVOKMapiProp::CZIBVOKMapiProp(DWORD propTag, DWORD classId) : CVOKInfoBlock(classId) { Declare(propTag); }

void CZIBVOKMapiProp::Declare(DWORD propTag) {
  m_propTag.SetValue(propTag);
  AddDataItem(&m_value, CVOKString(u"Value"), kItemSaved);
  AddDataItem(&m_propTag, CVOKString(u"PropTag"), kItemSaved);
  SetUniqueKeyDataItem(&m_propTag, kItemNotSaved);
  AddDataItem(&m_cdoPropTag, CVOKString(u"CDOPropTag"), kItemSaved);
  AddDataItem(&m_namedPropType, CVOKString(u"NamedPropType"), kItemSaved);
  AddDataItem(&m_namedProp, CVOKString(u"NamedProp"), kItemSaved);
  AddDataItem(&m_propError, CVOKString(u"PropError"), kItemSaved);
}

BOOL CZIBVOKMapiProp::AssignAndClear(const CVOKObject* value) {
  SetFrom(value);
  return m_value.Clear();
}

IMPLEMENT_DYNCREATE(CZIBVOKMapiPropStream, CZIBVOKMapiProp)

CZIBVOKMapiPropStream::CZIBVOKMapiPropStream(DWORD classId) : CZIBVOKMapiProp(0, classId) { AddSubBlock(&m_stream, 0); }

IMPLEMENT_DYNCREATE(CZIBVOKMapiAttachmentFile, CZIBVOKFile)

CZIBVOKMapiAttachmentFile::CZIBVOKMapiAttachmentFile(DWORD classId) : CZIBVOKFile(classId) {
  RemoveDataItem(CString(u"Interface"));
  AddSubBlock(&m_streamProp, 0);
}

BOOL CZIBVOKMapiAttachmentFile::IsInterfaceOpen() const { return m_streamProp.GetStream().IsInterfaceOpen(); }

DWORD CZIBVOKMapiAttachmentFile::GetFileHandle() const { return m_streamProp.GetStream().GetType().GetValue(); }
