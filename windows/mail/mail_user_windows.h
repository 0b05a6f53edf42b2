// The windows of mail users: the window that asks for an e-mail address.
#pragma once

#include "dialog/window/window_block.h"

// Asks for one e-mail address ("EmailAddressAdd").
class CZWIBVOKMailUserAdd : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKMailUserAdd)

 public:
  static constexpr DWORD kClassID = 17000039;
  static constexpr DWORD kTemplate = 18501;
  static constexpr DWORD kTitleTextID = 15000207;
  static constexpr DWORD kAddressEdit = 18067;
  // The refusal of an address without exactly one "@".
  static constexpr DWORD kAddressError = 15001491;

  CZWIBVOKMailUserAdd();

  const CVOKString& GetEmailAddressAdd() const { return m_address; }

  // The address must hold "@" exactly once.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKString m_address;
};

// One e-mail address.
class CZWIBVOKEmailAddress : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKEmailAddress)

 public:
  static constexpr DWORD kClassID = 17000313;
  static constexpr DWORD kTemplate = 18611;
  static constexpr DWORD kTitleTextID = 15001749;
  static constexpr DWORD kAddressEdit = 18612;
  static constexpr DWORD kDirectoryButton = 23751;
  CZWIBVOKEmailAddress();

  // The directory button has nothing to pick from here: it fails with the
  // general failure; other buttons do nothing.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  explicit CZWIBVOKEmailAddress(DWORD classId);
};

// One e-mail address, which the directory button takes from a user of the
// directory.
class CZWIBVOKEmailAddressADUsersOnly : public CZWIBVOKEmailAddress {
  DECLARE_DYNCREATE(CZWIBVOKEmailAddressADUsersOnly)

 public:
  static constexpr DWORD kClassID = 15001750;
  // The window that picks one user.
  static constexpr DWORD kUserWindowClassID = 17000261;
  CZWIBVOKEmailAddressADUsersOnly();

  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;
};

// The addresses of a mail user.
class CZWIBVOKMailUserModify : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKMailUserModify)

 public:
  static constexpr DWORD kClassID = 17000040;
  static constexpr DWORD kTemplate = 18502;
  static constexpr DWORD kTitleTextID = 15000208;
  static constexpr DWORD kAddressList = 18068;
  static constexpr DWORD kAddButton = 23073;
  static constexpr DWORD kRemoveButton = 23075;
  CZWIBVOKMailUserModify();
};
