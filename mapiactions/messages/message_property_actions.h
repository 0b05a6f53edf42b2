// The actions that change one aspect of a message and save it: mark it
// read, flag it for follow-up, set its expiry time, importance, sensitivity
// or subject, and add a category.
#pragma once

#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKMapiMessage;

// Sets the message's read flag (no save: the store keeps the flag at once).
// Configured from the start.
class CZAVOKMapiMessageMarkAsRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageMarkAsRead)

 public:
  static constexpr DWORD kClassID = 11000011;
  explicit CZAVOKMapiMessageMarkAsRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Its name and short description; its summary is the action base's.
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// Flags the message with "FlagText" (and, with "FlagDateTimeSet", a
// reminder at "FlagDateTime"); a message flagged already stays as it is
// unless "FlagExistingOverwrite".
class CZAVOKMapiMessageFlag : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageFlag)

 public:
  static constexpr DWORD kClassID = 11000215;
  explicit CZAVOKMapiMessageFlag(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  CVOKString& GetFlagText() { return m_flagText; }
  mBOOL& GetFlagDateTimeSet() { return m_flagDateTimeSet; }
  CVOKTime& GetFlagDateTime() { return m_flagDateTime; }
  mBOOL& GetFlagExistingOverwrite() { return m_flagExistingOverwrite; }

 private:
  CVOKString m_flagText;
  mBOOL m_flagDateTimeSet;
  CVOKTime m_flagDateTime;
  mBOOL m_flagExistingOverwrite;
};

// Sets the message's expiry time: "Type" 0 now plus "UnitsAmount" units of
// "UnitsType" (0 hours, 1 days, 2 months, 3 years), 1 the fixed
// "DateTime". A valid expiry time stays unless "ExistingOverwrite".
class CZAVOKMapiMessageExpirySet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageExpirySet)

 public:
  static constexpr DWORD kClassID = 11000217;
  explicit CZAVOKMapiMessageExpirySet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  mDWORD& GetType() { return m_type; }
  mDWORD& GetUnitsType() { return m_unitsType; }
  mDWORD& GetUnitsAmount() { return m_unitsAmount; }
  CVOKTime& GetDateTime() { return m_dateTime; }
  mBOOL& GetExistingOverwrite() { return m_existingOverwrite; }

 private:
  mDWORD m_type;
  mDWORD m_unitsType{2};
  mDWORD m_unitsAmount{1};
  CVOKTime m_dateTime;
  mBOOL m_existingOverwrite;
};

// Sets the message's importance: 0 low, 1 normal, 2 high.
class CZAVOKMapiMessageImportanceSet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageImportanceSet)

 public:
  static constexpr DWORD kClassID = 11000013;
  explicit CZAVOKMapiMessageImportanceSet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  mDWORD& GetImportance() { return m_importance; }

 private:
  mDWORD m_importance{2};
};

// Sets the message's sensitivity: 0 normal, 1 personal, 2 private, 3
// confidential.
class CZAVOKMapiMessageSensitivitySet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSensitivitySet)

 public:
  static constexpr DWORD kClassID = 11000014;
  explicit CZAVOKMapiMessageSensitivitySet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  mDWORD& GetSensitivity() { return m_sensitivity; }

 private:
  mDWORD m_sensitivity{2};
};

// Changes the subject by "Text": "Type" 0 appends it, 1 puts it in front
// (neither twice, letter case ignored), 2 replaces the subject.
class CZAVOKMapiMessageSubjectModify : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageSubjectModify)

 public:
  static constexpr DWORD kClassID = 11000216;
  explicit CZAVOKMapiMessageSubjectModify(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  CVOKString& GetText() { return m_text; }
  mDWORD& GetType() { return m_type; }

 private:
  CVOKString m_text;
  mDWORD m_type;
};

// Adds "Category" to the message's categories (once, letter case ignored).
// Configured exactly when "Category" is not empty.
class CZAVOKMapiMessageCategoryAssign : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageCategoryAssign)

 public:
  static constexpr DWORD kClassID = 11000012;
  explicit CZAVOKMapiMessageCategoryAssign(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  BOOL IsConfigured() const override;

  CVOKString& GetCategory() { return m_category; }

 private:
  CVOKString m_category;
};
