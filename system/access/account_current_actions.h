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
  // The 72 symbols of a generated password: capitals (draws 0 to 25), small
  // letters (26 to 51), ten signs (52 to 61) and digits (62 to 71).
  static constexpr char16_t kPasswordSymbols[] =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!@#$%^&*()0123456789";
  static constexpr int kGeneratedLength = 16;
  // A draw from 0 to the bound inclusive.
  using DrawFunction = DWORD (*)(DWORD bound);

  explicit CZIBVOKPassword(DWORD classId = kClassID);
  ~CZIBVOKPassword() override;

  CVOKString& GetPassword() { return m_password; }

  // "PasswordRandom": the password text; an empty one is first filled with a
  // generated password (GeneratePassword), so asking again gives the same
  // text. Other names as any block.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // A password of 16 symbols: the first drawn from the letters and signs
  // only (never a digit), the others from all 72. One without a capital, a
  // small letter, a sign and a digit is thrown away and drawn again. The
  // draws come from the system's strong random source unless a draw is given.
  static CString GeneratePassword(DrawFunction draw = nullptr);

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
