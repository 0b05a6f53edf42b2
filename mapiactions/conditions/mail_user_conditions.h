// The sender and recipient conditions and the base they share: a list of
// directory objects (users, groups, contacts) or plain e-mail addresses, and
// the matching of one mail user against it. A plain address is a pattern
// ("*" any text) matched, ignoring case, against the user's SMTP addresses;
// a directory object matches when one of its addresses equals one of the
// user's. Addresses read from mail are compared as text, never expanded.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action_condition.h"
#include "mapi/messages/email_addresses.h"
#include "mapi/messages/mapi_mail_user.h"

class CZCVOKTypeMailUsers : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKTypeMailUsers)

 public:
  static constexpr DWORD kClassID = 14000006;
  explicit CZCVOKTypeMailUsers(DWORD classId = kClassID);
  ~CZCVOKTypeMailUsers() override;

  // One mail user against one record (of the list's record class, else
  // 16000115). An open mail user has its proxy addresses read first. A
  // directory object is read once into the condition's temporary area.
  // TRUE when the comparison could be made, the outcome in `matched`.
  BOOL MatchesEntry(CZIBVOKMapiMailUser& user, CVOKInfoBlockAssociated* entry, BOOL& matched);
  // The user against the whole list: TRUE with `matched` and the first
  // matching record (null when none). An empty list fails (16000115).
  BOOL MatchMailUser(CZIBVOKMapiMailUser& user, BOOL& matched, CZIBVOKADObjectAssociatedOrEmailAddress** entry);

  CZIBVOKADObjectsAssociatedOrEmailAddresses& GetAddressList() { return m_addresses; }

 private:
  BOOL MatchesDirectoryObject(CZIBVOKMapiMailUser& user, CZIBVOKADObjectAssociatedOrEmailAddress& entry, BOOL& matched);

  CZIBVOKADObjectsAssociatedOrEmailAddresses m_addresses;
};

// The message's sender matches one of the listed users or addresses.
class CZCVOKMapiMessageSender : public CZCVOKTypeMailUsers {
  DECLARE_DYNCREATE(CZCVOKMapiMessageSender)

 public:
  static constexpr DWORD kClassID = 14000019;
  explicit CZCVOKMapiMessageSender(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The message's recipients of the included types (TO, and CC and BCC when
// asked) against the listed users or addresses: "MatchType" 0 any recipient
// matches any entry, 1 every entry matches some recipient, 2 every
// recipient matches some entry. A message without such recipients is FALSE.
class CZCVOKMapiMessageRecips : public CZCVOKTypeMailUsers {
  DECLARE_DYNCREATE(CZCVOKMapiMessageRecips)

 public:
  static constexpr DWORD kClassID = 14000020;
  enum : DWORD { kMatchAny = 0, kMatchEveryEntry = 1, kMatchEveryRecipient = 2 };
  explicit CZCVOKMapiMessageRecips(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetMatchType() const { return m_matchType.GetValue(); }
  void SetMatchType(DWORD type) { m_matchType.SetValue(type); }
  void SetIncluded(BOOL to, BOOL cc, BOOL bcc) {
    m_includeTo.SetValue(to);
    m_includeCc.SetValue(cc);
    m_includeBcc.SetValue(bcc);
  }

 private:
  mDWORD m_matchType;
  mBOOL m_includeTo{TRUE};
  mBOOL m_includeCc;
  mBOOL m_includeBcc;
};
