// The password block accounts carry, and the two actions that fill the name
// and the SID of the account the service runs as.
#pragma once

#include "core/binary/binary.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/action.h"

// One password: the "Password" item. It is a secret item: the configuration
// writer stores a reference into the protected store, never the text; copies
// for requests and reports have it emptied. The text in memory is wiped when
// the block ends.
class CZIBVOKPassword : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKPassword)

 public:
  static constexpr DWORD kClassID = 13000195;
  explicit CZIBVOKPassword(DWORD classId = kClassID);
  ~CZIBVOKPassword() override;

  CVOKString& GetPassword() { return m_password; }

 private:
  CVOKString m_password;
};

// Fills an empty "AccountName" of the current account with the name of the
// user the process runs as (GetUserNameW); a name set already stays.
class CZAVOKAccountCurrentNameGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAccountCurrentNameGet)

 public:
  static constexpr DWORD kClassID = 11000148;
  explicit CZAVOKAccountCurrentNameGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills an empty "objectSID" of the current account with the SID of the
// process token's user; a SID set already stays.
class CZAVOKAccountCurrentSIDGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAccountCurrentSIDGet)

 public:
  static constexpr DWORD kClassID = 11000097;
  explicit CZAVOKAccountCurrentSIDGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
