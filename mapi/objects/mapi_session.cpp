/*
 * Sets up the blocks of a mail logon: the profile and its message services, the address book and
 * the session. The constructors do the wiring: they register the named data items, pass the typed
 * interface members to the mail-object base, and hang the profile and the address book below the
 * session. The profile and session destructors release their interfaces in the body, before the
 * members are destroyed.
 */
#include "mapi/objects/mapi_session.h"

// --- Profiles ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiProfile, CVOKInfoBlock)

CZIBVOKMapiProfile::CZIBVOKMapiProfile(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
  // Not saved, so a profile that is read back has only its display name and needs its password set
  // again.
  AddDataItem(&m_password, CVOKString(u"Password"), kItemNotSaved);
  AddDataItem(&m_profileType, CVOKString(u"ProfileType"), kItemNotSaved);
  AddDataItem(&m_profileData, CVOKString(u"ProfileData"), kItemNotSaved);
}

CZIBVOKMapiProfile::~CZIBVOKMapiProfile() { m_interface.Clear(); }

IMPLEMENT_DYNCREATE(CZIBVOKMapiProfileMsgService, CVOKInfoBlock)

CZIBVOKMapiProfileMsgService::CZIBVOKMapiProfileMsgService(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemNotSaved);
  AddDataItem(&m_name, CVOKString(u"Name"), kItemNotSaved);
  AddDataItem(&m_uid, CVOKString(u"UID"), kItemNotSaved);
}

// --- The address book --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiAddressBook, CZIBVOKMapiObject)

CZIBVOKMapiAddressBook::CZIBVOKMapiAddressBook(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_addressBookInterface);
}

// --- Sessions -------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiSession, CZIBVOKMapiObject)

CZIBVOKMapiSession::CZIBVOKMapiSession(DWORD classId) : CZIBVOKMapiObject(classId) {
  ReplaceInterface(&m_sessionInterface);
  // Both blocks are members of the session, so they live exactly as long as it does.
  AddSubBlock(&m_profile, 1);
  AddSubBlock(&m_addressBook, 0);
}

CZIBVOKMapiSession::~CZIBVOKMapiSession() {
  // The objects below go before the session they were opened in.
  ClearInterface();
}
