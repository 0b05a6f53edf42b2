// The conditions that decide which messages and attachments a mail rule
// touches: a message's size, importance, sensitivity, categories, number of
// attachments, read state and direction; an attachment's size and extension.
// Each answers for one message (or attachment) block and reads what it tests
// through the block's named values or the property-read action, so values
// read once stay in the block's property cache for the next condition.
//
// Every kind answers text kind 1 with its title and kind 18 with its
// summary once configured (the title before); kind 17 with a section index
// above 0 is the condition base's.
#pragma once

#include "core/strings/array_string.h"
#include "core/values.h"
#include "engine/condition_types.h"
#include "engine/file_conditions.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/framework_conditions.h"

// "Size" of the message (PR_MESSAGE_SIZE) against the size type's limit.
class CZCVOKMapiMessageSize : public CZCVOKTypeSize {
  DECLARE_DYNCREATE(CZCVOKMapiMessageSize)

 public:
  static constexpr DWORD kClassID = 14000015;
  explicit CZCVOKMapiMessageSize(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// "Size" of the attachment (PR_ATTACH_SIZE) against the size type's limit.
class CZCVOKMapiAttachmentSize : public CZCVOKTypeSize {
  DECLARE_DYNCREATE(CZCVOKMapiAttachmentSize)

 public:
  static constexpr DWORD kClassID = 14000040;
  explicit CZCVOKMapiAttachmentSize(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// PR_IMPORTANCE equals "Importance" (0 low, 1 normal, 2 high); a message
// without the property is normal. Any other configured value fails
// (16000128).
class CZCVOKMapiMessageImportance : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageImportance)

 public:
  static constexpr DWORD kClassID = 14000012;
  explicit CZCVOKMapiMessageImportance(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetImportance() const { return m_importance.GetValue(); }
  void SetImportance(DWORD importance) { m_importance.SetValue(importance); }

 private:
  mDWORD m_importance{1};
};

// PR_SENSITIVITY equals "Sensitivity" (0 none, 1 personal, 2 private, 3
// confidential); a message without the property has none. Any other
// configured value fails (16000128).
class CZCVOKMapiMessageSensitivity : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageSensitivity)

 public:
  static constexpr DWORD kClassID = 14000013;
  explicit CZCVOKMapiMessageSensitivity(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetSensitivity() const { return m_sensitivity.GetValue(); }
  void SetSensitivity(DWORD sensitivity) { m_sensitivity.SetValue(sensitivity); }

 private:
  mDWORD m_sensitivity;
};

// The message's categories (the named property "Keywords") against
// "WordList", ignoring case: "MatchType" 0 any listed category, 1 every
// listed category. No categories, or no listed ones, is FALSE.
class CZCVOKMapiMessageCategory : public CZCVOKTypeStrings {
  DECLARE_DYNCREATE(CZCVOKMapiMessageCategory)

 public:
  static constexpr DWORD kClassID = 14000014;
  explicit CZCVOKMapiMessageCategory(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// More attachments than "NumberOfAttachments" (the number the constructor
// is given) in the message's "Attachments" list.
class CZCVOKMapiMessageAttsTotal : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageAttsTotal)

 public:
  static constexpr DWORD kClassID = 14000016;
  static constexpr DWORD kDefaultAttachments = 3;
  explicit CZCVOKMapiMessageAttsTotal(DWORD attachments);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetNumberOfAttachments() const { return m_numberOfAttachments.GetValue(); }
  void SetNumberOfAttachments(DWORD number) { m_numberOfAttachments.SetValue(number); }

 private:
  mDWORD m_numberOfAttachments;
};

// No attachment in the message's "Attachments" list.
class CZCVOKMapiMessageAttsNone : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageAttsNone)

 public:
  static constexpr DWORD kClassID = 14000085;
  explicit CZCVOKMapiMessageAttsNone(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// "Type" 0: the message has been read (MSGFLAG_READ); any other "Type": it
// has not. A message without PR_MESSAGE_FLAGS is unread.
class CZCVOKMapiMessageReadOrUnread : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageReadOrUnread)

 public:
  static constexpr DWORD kClassID = 14000144;
  explicit CZCVOKMapiMessageReadOrUnread(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }

 private:
  mDWORD m_type;
};

// The message's direction ("Type" 0 incoming, 1 outgoing), decided by the
// cheapest means first: the folder it lies in (Sent Items outgoing, the
// Inbox incoming while "InboxIncoming"), the from-me flag, and in a mailbox
// whether its sender address is one of the mailbox's own addresses.
class CZCVOKMapiMessageInOrOut : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageInOrOut)

 public:
  static constexpr DWORD kClassID = 14000018;
  explicit CZCVOKMapiMessageInOrOut(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  BOOL GetInboxIncoming() const { return m_inboxIncoming.GetValue(); }
  void SetInboxIncoming(BOOL incoming) { m_inboxIncoming.SetValue(incoming); }

 private:
  // Whether the message is outgoing; FALSE with the errors kept when that
  // cannot be told.
  BOOL IsOutgoing(CVOKInfoBlock& message, BOOL& outgoing);

  mDWORD m_type;
  mBOOL m_inboxIncoming{TRUE};
};

// The file-extension test on the attachment's file block.
class CZCVOKMapiAttachmentExtensions : public CZCVOKFileExtension {
  DECLARE_DYNCREATE(CZCVOKMapiAttachmentExtensions)

 public:
  static constexpr DWORD kClassID = 14000044;
  explicit CZCVOKMapiAttachmentExtensions(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};
