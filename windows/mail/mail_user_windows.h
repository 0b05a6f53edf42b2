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
