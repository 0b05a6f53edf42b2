// A mail logon: the session block with its profile and address book, the
// profile a session logs on with, and one message service of a profile.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/objects/mapi_object_block.h"
#include "mapi/stores/mapi_store_block.h"

// The profile a session logs on with: its name ("DisplayName", saved), the
// message-service administration of the profile ("Interface"), and, never
// saved, the password an archive service is given, and what the last logon
// reached ("ProfileType": 1 mailbox, 2 named profile, 3 archive file;
// "ProfileData").
class CZIBVOKMapiProfile : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiProfile)

 public:
  static constexpr DWORD kClassID = 13000116;
  explicit CZIBVOKMapiProfile(DWORD classId = kClassID);
  ~CZIBVOKMapiProfile() override;

  CVOKString& GetDisplayName() { return m_displayName; }
  CVOKMapiPtrIMsgServiceAdmin& GetServiceAdmin() { return m_interface; }
  CVOKString& GetPassword() { return m_password; }
  mDWORD& GetProfileType() { return m_profileType; }
  CVOKString& GetProfileData() { return m_profileData; }

 private:
  CVOKString m_displayName;
  CVOKMapiPtrIMsgServiceAdmin m_interface;
  CVOKString m_password;
  mDWORD m_profileType;
  CVOKString m_profileData;
};

// One message service of a profile: its display name, its name in the
// service information file, and its UID once it exists.
class CZIBVOKMapiProfileMsgService : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiProfileMsgService)

 public:
  static constexpr DWORD kClassID = 13000202;
  explicit CZIBVOKMapiProfileMsgService(DWORD classId = kClassID);

  CVOKString& GetDisplayName() { return m_displayName; }
  CVOKString& GetName() { return m_name; }
  CVOKBinary& GetUID() { return m_uid; }

 private:
  CVOKString m_displayName;
  CVOKString m_name;
  CVOKBinary m_uid;
};

class CZIBVOKMapiAddressBook : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiAddressBook)

 public:
  static constexpr DWORD kClassID = 13000157;
  explicit CZIBVOKMapiAddressBook(DWORD classId = kClassID);

 private:
  CVOKMapiPtrIAddrBook m_addressBookInterface;
};

// A logon. Its profile is the only part saved with it; a copy of a session
// shares the other's session interface. Below it, not saved, the list of its
// stores (filled by the stores action when a lookup first steps into it) and
// the public-folder store (opened by its action the same way).
class CZIBVOKMapiSession : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiSession)

 public:
  static constexpr DWORD kClassID = 13000040;
  explicit CZIBVOKMapiSession(DWORD classId = kClassID);
  ~CZIBVOKMapiSession() override;

  CVOKMapiPtrIMAPISession& GetSessionInterface() { return m_sessionInterface; }
  CZIBVOKMapiProfile& GetProfile() { return m_profile; }
  CZIBVOKMapiAddressBook& GetAddressBook() { return m_addressBook; }
  CZIBVOKMapiStores& GetStores() { return m_stores; }
  CZIBVOKMapiStorePublicFolders& GetPublicFoldersStore() { return m_publicFolders; }
  BOOL IsLoggedOn() const { return m_sessionInterface.GetTyped() != nullptr ? TRUE : FALSE; }

  // The session's default store: its store list is read first when it holds
  // no store yet, and with open the store is opened when it is not. FALSE
  // with the errors on the session (16000128 when no store is the default);
  // *store may already point at the default store when only the open failed.
  BOOL GetDefaultStore(CZIBVOKMapiStore*& store, BOOL open);
  // The object the session was logged on for: the nearest parent that is an
  // archive file, else a public folder, else a directory user; null when
  // none. Always TRUE.
  BOOL GetLogonOwner(CVOKInfoBlock*& owner) const;

 private:
  CVOKMapiPtrIMAPISession m_sessionInterface;
  CZIBVOKMapiAddressBook m_addressBook;
  CZIBVOKMapiProfile m_profile;
  CZIBVOKMapiStores m_stores;
  CZIBVOKMapiStorePublicFolders m_publicFolders;
};
