// Recipients, senders and mail users: a message's recipient table, the walk
// that reads its recipients into the message's recipient list, the sender
// read into the message's "Sender", a mail user opened in the address book
// with all its proxy addresses, a recipient resolved to an address-book
// entry, and a recipient added to a message being sent.
#pragma once

#include "infoblock/rules/action.h"
#include "mapi/tables/mapi_table_block.h"

// Source a message, destination a table block: the message's recipient
// table (wide text first). An open table is kept.
class CZAVOKMapiMessageRecipientsTableOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageRecipientsTableOpen)

 public:
  static constexpr DWORD kClassID = 11000119;
  explicit CZAVOKMapiMessageRecipientsTableOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Walks the recipient table of the input message, one mail user per row,
// each handed to the per-item step.
class CZPVOKMapiMessageRecipients : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZPVOKMapiMessageRecipients)

 public:
  static constexpr DWORD kClassID = 12000069;
  explicit CZPVOKMapiMessageRecipients(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
};

// Reads the recipients of the input message into its recipient list, once:
// a list that holds recipients already is not read again. Each recipient
// keeps the row's properties and its address (type ":" address).
class CZAVOKMapiMessageRecipientsGet : public CZPVOKMapiMessageRecipients {
  DECLARE_DYNCREATE(CZAVOKMapiMessageRecipientsGet)

 public:
  static constexpr DWORD kClassID = 12000053;
  explicit CZAVOKMapiMessageRecipientsGet(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
  BOOL RunItem(CVOKInfoBlock* item) override;

 private:
  CVOKInfoBlock* m_message = nullptr;
};

// Reads the sender of the input message into its "Sender": name, entry ID
// and address (its type derived from it when the store gives none). A
// sender with a name is taken as read.
class CZAVOKMapiMessageSenderRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSenderRead)

 public:
  static constexpr DWORD kClassID = 11000068;
  explicit CZAVOKMapiMessageSenderRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Opens the input mail user by its entry ID in the address book of its
// session (read only).
class CZAVOKMapiMailUserOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMailUserOpen)

 public:
  static constexpr DWORD kClassID = 11000067;
  explicit CZAVOKMapiMailUserOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Appends every proxy address of the input mail user to its
// "EmailAddresses" (opening it first); a user that holds more than one
// address already is taken as read.
class CZAVOKMapiMailUserAddressesGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMailUserAddressesGet)

 public:
  static constexpr DWORD kClassID = 11000066;
  explicit CZAVOKMapiMailUserAddressesGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Resolves the input recipient to a one-off address-book entry from its
// name and default address; a recipient with an entry ID is kept.
class CZAVOKMapiRecipientInitialize : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiRecipientInitialize)

 public:
  static constexpr DWORD kClassID = 11000221;
  explicit CZAVOKMapiRecipientInitialize(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a recipient (of a type above 0), destination an open message:
// resolves the recipient and adds it to the message's recipients.
class CZAVOKMapiMessageRecipientAdd : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageRecipientAdd)

 public:
  static constexpr DWORD kClassID = 11000222;
  explicit CZAVOKMapiMessageRecipientAdd(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
