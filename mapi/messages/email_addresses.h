// E-mail addresses as blocks, and the lists of directory objects or plain
// e-mail addresses that sender and recipient conditions compare mail users
// against.
#pragma once

#include "core/strings/string.h"
#include "directory/lists/ad_associated.h"
#include "infoblock/block/infoblock.h"

// One e-mail address: "EmailAddress" (saved), also answered as
// "DisplayName" (not saved).
class CZIBVOKEmailAddress : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKEmailAddress)

 public:
  static constexpr DWORD kClassID = 13000462;
  explicit CZIBVOKEmailAddress(DWORD classId = kClassID);

  CVOKString& GetEmailAddress() { return m_emailAddress; }

 private:
  CVOKString m_emailAddress;
};

class CZIBVOKEmailAddresses : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKEmailAddresses)

 public:
  static constexpr DWORD kClassID = 13000463;
  explicit CZIBVOKEmailAddresses(DWORD classId = kClassID);
};

// A record that names a directory object (user, group, contact) or stands
// for a plain e-mail address: its class text is then "emailAddress" and its
// key holds the address.
class CZIBVOKADObjectAssociatedOrEmailAddress : public CZIBVOKADObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKADObjectAssociatedOrEmailAddress)

 public:
  static constexpr DWORD kClassID = 13000414;
  CZIBVOKADObjectAssociatedOrEmailAddress() = default;

  // Whether the record stands for a plain address (class text
  // "emailAddress", ignoring case).
  BOOL IsEmailAddress() const;
  // 51 for a plain address, else a directory record's.
  int GetImageIndex(BOOL selected) const override;
};

class CZIBVOKADObjectsAssociatedOrEmailAddresses : public CZIBVOKADObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKADObjectsAssociatedOrEmailAddresses)

 public:
  static constexpr DWORD kClassID = 13000413;
  explicit CZIBVOKADObjectsAssociatedOrEmailAddresses(DWORD classId = kClassID);
};
