// Mail users: a sender, a recipient or an address-book entry, with its
// display name, entry ID and typed e-mail addresses ("SMTP:a@b.c",
// "EX:/o=..."); recipients add their recipient type. Also the lists of mail
// users and of recipients.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "mapi/objects/mapi_object_block.h"

// The class of the action that reads every proxy address of a mail user
// (the mail actions library provides it).
constexpr DWORD VOK_CLASS_MAPI_MAIL_USER_ADDRESSES_GET = 11000066;

// The type of an address given without one: "EX" for an X.500 address
// (starting with "/o", ignoring case), "SMTP" for one holding "@", else
// empty.
CString MapiAddressTypeOf(const CString& address);

class CZIBVOKMapiMailUser : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiMailUser)

 public:
  static constexpr DWORD kClassID = 13000004;
  explicit CZIBVOKMapiMailUser(DWORD classId = kClassID);
  ~CZIBVOKMapiMailUser() override;

  // The address names, after the address list is filled from the cached
  // properties: "EmailAddressesNoTypes", "EmailAddressSMTP",
  // "EmailAddressDefault", "MailTo"; "CodePage" (the nearest message's);
  // "DisplayName" of an entry without entry ID and name (the default
  // address without its type). Others as every mail object answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // With an empty address list: type ":" address from the cached
  // PR_EMAIL_ADDRESS and PR_ADDRTYPE (the type derived from the address
  // when empty). Nothing without a cached address. FALSE (16000128) when the
  // address cannot be taken.
  BOOL FillAddressesFromProperties();
  // Whether an "smtp:" address (either case) matches the pattern, ignoring
  // case; FALSE with 16000115 for a null pattern.
  BOOL MatchesSMTPPattern(const CVOKString* pattern, BOOL& matched);

  CVOKStringResource& GetDisplayName() { return m_displayName; }
  CVOKBinary& GetEntryID() { return m_entryId; }
  CVOKArrayString& GetEmailAddresses() { return m_emailAddresses; }

 private:
  // The first address of the list that starts with the prefix (exactly, or
  // ignoring case); empty when none.
  CString FindAddress(const char16_t* prefix, BOOL ignoreCase) const;
  BOOL FindSMTPAddress(CString& out);
  BOOL FindDefaultAddress(CString& out);

  CVOKStringResource m_displayName;
  CVOKBinary m_entryId;
  CVOKArrayString m_emailAddresses;
};

class CZIBVOKMapiMailUserRecipient : public CZIBVOKMapiMailUser {
  DECLARE_DYNCREATE(CZIBVOKMapiMailUserRecipient)

 public:
  static constexpr DWORD kClassID = 13000301;
  explicit CZIBVOKMapiMailUserRecipient(DWORD classId = kClassID);
  ~CZIBVOKMapiMailUserRecipient() override;

  mLONG& GetRecipientType() { return m_recipientType; }

 private:
  mLONG m_recipientType;
};

class CZIBVOKMapiArrayMailUser : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiArrayMailUser)

 public:
  static constexpr DWORD kClassID = 13000058;
  explicit CZIBVOKMapiArrayMailUser(DWORD classId = kClassID);

  // The sub-block at the index when it is a mail user, else null.
  CZIBVOKMapiMailUser* GetMailUserAt(INT index) const;
};

class CZIBVOKMapiMailUserRecipients : public CZIBVOKMapiArrayMailUser {
  DECLARE_DYNCREATE(CZIBVOKMapiMailUserRecipients)

 public:
  static constexpr DWORD kClassID = 13000302;
  explicit CZIBVOKMapiMailUserRecipients(DWORD classId = kClassID);

  // The sub-block at the index when it is a recipient, else null.
  CZIBVOKMapiMailUserRecipient* GetRecipientAt(INT index) const;
  // A new sub-block of the class (the declared class for null), answered
  // only when it is a recipient (anything else made is removed again).
  CZIBVOKMapiMailUserRecipient* AddRecipient(const CRuntimeClass* runtimeClass);
};
