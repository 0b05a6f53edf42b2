// The conditions on a message's times: when it was received, sent and last
// modified, each against the date type's test. Times are the mailbox's
// local times, converted by the zone's rules at each instant, so a message
// of the other daylight-saving season is not an hour off.
#pragma once

#include <initializer_list>

#include "engine/condition_types.h"

// Fills a date condition's description texts in the date type's slot order
// (the not-configured text and title first, then the period texts of the
// older-than and within tests by unit, singular then plural, the before,
// after and range texts, the editor's option labels and the window text);
// slots past the numbers given keep what they hold.
void VOKMailFillDateTexts(CZCVOKTypeDate& condition, std::initializer_list<DWORD> texts);

// The message's delivery time (its "Received").
class CZCVOKMapiMessageReceived : public CZCVOKTypeDate {
  DECLARE_DYNCREATE(CZCVOKMapiMessageReceived)

 public:
  static constexpr DWORD kClassID = 14000017;
  explicit CZCVOKMapiMessageReceived(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The time the message was sent (PR_CLIENT_SUBMIT_TIME).
class CZCVOKMapiMessageSent : public CZCVOKTypeDate {
  DECLARE_DYNCREATE(CZCVOKMapiMessageSent)

 public:
  static constexpr DWORD kClassID = 14000243;
  explicit CZCVOKMapiMessageSent(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The time the message was last changed (PR_LAST_MODIFICATION_TIME); a time
// before 1982 answers FALSE.
class CZCVOKMapiMessageModified : public CZCVOKTypeDate {
  DECLARE_DYNCREATE(CZCVOKMapiMessageModified)

 public:
  static constexpr DWORD kClassID = 14000159;
  explicit CZCVOKMapiMessageModified(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
