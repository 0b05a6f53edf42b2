// E-mail addresses as blocks, and the lists of directory objects or plain
// e-mail addresses that sender and recipient conditions compare mail users
// against. An entry of such a list is an e-mail address when it holds no
// directory object, and shows the matching image.
#include "mapi/messages/email_addresses.h"

#include "directory/objects/ad_object.h"

IMPLEMENT_DYNCREATE(CZIBVOKEmailAddress, CVOKInfoBlock)

CZIBVOKEmailAddress::CZIBVOKEmailAddress(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_emailAddress, CVOKString(u"EmailAddress"), kItemSaved);
  ReplaceDataItem(&m_emailAddress, CVOKString(u"DisplayName"), kItemNotSaved);
}

IMPLEMENT_DYNCREATE(CZIBVOKEmailAddresses, CVOKInfoBlock)

CZIBVOKEmailAddresses::CZIBVOKEmailAddresses(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKEmailAddress), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKADObjectAssociatedOrEmailAddress, CZIBVOKADObjectAssociated)

BOOL CZIBVOKADObjectAssociatedOrEmailAddress::IsEmailAddress() const {
  return m_class.GetCString().CompareNoCase(CString(u"emailAddress")) == 0 ? TRUE : FALSE;
}

int CZIBVOKADObjectAssociatedOrEmailAddress::GetImageIndex(BOOL selected) const {
  if (IsEmailAddress()) return 51;
  return CZIBVOKADObjectAssociated::GetImageIndex(selected);
}

IMPLEMENT_DYNCREATE(CZIBVOKADObjectsAssociatedOrEmailAddresses, CZIBVOKADObjectsAssociated)

CZIBVOKADObjectsAssociatedOrEmailAddresses::CZIBVOKADObjectsAssociatedOrEmailAddresses(DWORD classId)
    : CZIBVOKADObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKADObject), RUNTIME_CLASS(CZIBVOKADObjectAssociatedOrEmailAddress));
}
