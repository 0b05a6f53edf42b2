// The two sub-rules of a mail-message rule: one tests and handles the
// attachments of a message that passed the rule's message tests, the other
// the hyperlinks in its body. Each is given one attachment or one hyperlink
// at a time by its message rule and counts into that rule's
// "ProcessingData". Their members are made from the class registry by class
// ID at construction, in their fixed order and switched off; a member whose
// class is not built in this program is left out.
#pragma once

#include <span>
#include <vector>

#include "infoblock/rules/action.h"
#include "product/rules/rule_run.h"

// What the members of a sub-rule are, in their registration order.
enum class VOKSubRuleMemberKind { kCondition, kException, kAction };

// The common half of the two sub-rules: the members and their tests.
// Its kinds' run-time records name CVOKAction as their base.
class CZPQJRuleMessagePart : public CVOKAction {
 public:
  // The member of the class ID; null when it is not one or its class is
  // not built.
  CVOKInfoBlock* GetMember(DWORD classId) const;

  // The conditions, in their test order, on the object: TRUE in `passed`
  // when every enabled one holds (a switched-off one counts as holding).
  // FALSE with the errors kept when an evaluation fails.
  BOOL TestConditions(CVOKObject* object, BOOL& passed);
  // The exceptions, in their test order: FALSE in `passed` when one keeps
  // the object out. With `wholeMessage` only the exceptions meant for the
  // whole message ("ApplyToEntireMessage") are asked.
  BOOL TestExceptions(CVOKObject* object, BOOL wholeMessage, BOOL& passed);
  // The message rule that made the sub-rule hands over what it shares with
  // its sub-rules.
  void SetMessageRule(const VOKMessageRuleRun* run) { m_run = run; }

 public:
  struct Member {
    DWORD classId;
    VOKSubRuleMemberKind kind;
  };

 protected:
  // `registration` gives the members in the order they are added;
  // `conditions` and `exceptions` the class IDs in their test order.
  CZPQJRuleMessagePart(DWORD classId, std::span<const Member> registration, std::span<const DWORD> conditions,
                       std::span<const DWORD> exceptions);

  // What the message rule this sub-rule belongs to shares with it; null
  // when there is none.
  const VOKMessageRuleRun* GetRuleRun() const { return m_run; }
  // Runs the member action of the class ID on the object when its gate is
  // open; a member not built counts as switched off.
  BOOL RunMemberAction(DWORD classId, CVOKObject* object);

 private:
  std::vector<CVOKInfoBlock*> m_members;  // owned as sub-blocks
  std::vector<DWORD> m_memberIds;
  std::span<const DWORD> m_conditions;
  std::span<const DWORD> m_exceptions;
  const VOKMessageRuleRun* m_run = nullptr;  // kept by the rule that owns the sub-rule
};

// The attachment sub-rule: size, name-words and extension tests; report,
// save, move and delete actions.
class CZPQJRuleAttachment : public CZPQJRuleMessagePart {
  DECLARE_DYNCREATE(CZPQJRuleAttachment)

 public:
  static constexpr DWORD kClassID = 22000012;
  static constexpr DWORD kSizeConditionID = 14000040;
  static constexpr DWORD kSizeExceptionID = 14000041;
  static constexpr DWORD kWordsConditionID = 14000042;
  static constexpr DWORD kWordsExceptionID = 14000043;
  static constexpr DWORD kExtensionConditionID = 14000044;
  static constexpr DWORD kExtensionExceptionID = 14000045;
  static constexpr DWORD kReportID = 25000260;
  static constexpr DWORD kSaveID = 21000018;
  static constexpr DWORD kMoveID = 21000017;
  static constexpr DWORD kDeleteID = 12000056;
  // Stored framework save and move actions load as the product's kinds.
  static constexpr DWORD kStoredSaveID = 11000017;
  static constexpr DWORD kStoredMoveID = 11000018;

  explicit CZPQJRuleAttachment(DWORD classId = kClassID);

  // One attachment: counted as examined; when it passes the tests, counted
  // as passed (with its size and its extension), the actions run in the
  // order report, save, move, delete, and counted as processed when all of
  // them succeeded.
  BOOL Execute(CVOKObject* object) override;
};

// The hyperlink sub-rule: own-hyperlink, protocol, extension and words
// tests; redirect, reattach and delete actions.
class CZPQJRuleHyperlink : public CZPQJRuleMessagePart {
  DECLARE_DYNCREATE(CZPQJRuleHyperlink)

 public:
  static constexpr DWORD kClassID = 22000040;
  static constexpr DWORD kWordsConditionID = 14000115;
  static constexpr DWORD kWordsExceptionID = 14000116;
  static constexpr DWORD kExtensionConditionID = 14000138;
  static constexpr DWORD kExtensionExceptionID = 14000141;
  static constexpr DWORD kProtocolConditionID = 14000146;
  static constexpr DWORD kProtocolExceptionID = 14000145;
  static constexpr DWORD kOwnConditionID = 14000147;
  static constexpr DWORD kOwnExceptionID = 14000148;
  static constexpr DWORD kRedirectID = 11000175;
  static constexpr DWORD kReattachID = 11000174;
  static constexpr DWORD kDeleteID = 11000214;

  explicit CZPQJRuleHyperlink(DWORD classId = kClassID);

  // One hyperlink: when it passes the tests, counted as passed, the
  // redirect, the reattach (only for one of the system's own hyperlinks)
  // and the delete run, and it is counted as processed when all succeeded.
  BOOL Execute(CVOKObject* object) override;

  // Whether the sub-rule deals only with the system's own hyperlinks, so
  // that a body without the system's own text need not be read for links:
  // its own-hyperlink condition is on, or its reattach is on and its
  // redirect and delete are off.
  BOOL NeedsOwnTextCheck() const;
};
