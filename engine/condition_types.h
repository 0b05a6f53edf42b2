// The condition types: conditions that hold the settings of one kind of test
// and the matching rule that applies them to a value. Concrete conditions
// fetch the value from the object under evaluation and hand it to the
// matching operation; the types themselves keep the base's Evaluate. Text
// against a word list (CZCVOKTypeWords), a size (CZCVOKTypeSize) and a date
// (CZCVOKTypeDate); the amount type is CZCVOKTypeAmount of the info-block
// library. Matching never fails and keeps no state.
#pragma once

#include "core/strings/array_string.h"
#include "core/time/time.h"
#include <initializer_list>

#include "core/values.h"
#include "infoblock/rules/framework_conditions.h"

class CZCVOKTypeWords : public CZCVOKTypeStrings {
  DECLARE_DYNCREATE(CZCVOKTypeWords)

 public:
  static constexpr DWORD kClassID = 14000005;
  // "MatchStringType": the test of one word against the text; 5 to 8 are the
  // negations of 0 to 3; 4 and 9 look at no word.
  enum : DWORD {
    kContains = 0,
    kIs = 1,
    kBeginsWith = 2,
    kEndsWith = 3,
    kIsEmpty = 4,
    kNotContains = 5,
    kIsNot = 6,
    kNotBeginsWith = 7,
    kNotEndsWith = 8,
    kIsNotEmpty = 9,
  };
  static constexpr DWORD kConfigVersion = 9;

  explicit CZCVOKTypeWords(DWORD classId = kClassID);

  // The text, trimmed at both ends, against "WordList" by the match kind.
  // Every word is tested; the words that match are appended to `matched`
  // when given. Only the contain tests (0 and 5) combine the words by
  // "MatchType"; the others take any word. The condition is not changed.
  BOOL MatchText(CVOKString text, CVOKArrayString* matched = nullptr);
  // Several texts: "MatchType" 0 any text, 1 every text; an empty array is
  // FALSE.
  BOOL MatchTexts(const CVOKArrayString& texts);

  // MatchStringType 4 or 9, or a word in "WordList".
  BOOL IsConfigured() const override;
  // Text kind 18 by the match kind and the number of words (see the text
  // members); other kinds as for any condition.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // Brings a condition stored by an older version to version 9: version 8
  // with "MatchType" 2 meant wildcards; version 7 kept "ExactMatch".
  BOOL OnConfigReadEnd() override;

  // Description texts the concrete kinds set. For kinds 0 and 5: `single`
  // for one word, `general` for several words with "MatchType" 0 and `all`
  // with "MatchType" 1. Kinds 1, 2, 3, 6, 7 and 8: `single` (when set) for
  // one word, else `general`. Kinds 4 and 9: `general`.
  struct WordTexts {
    DWORD notConfigured = 0;
    DWORD general[10] = {};
    DWORD single[10] = {};
    DWORD all[10] = {};
  };
  WordTexts& GetWordTexts() { return m_texts; }
  const WordTexts& GetWordTexts() const { return m_texts; }

  DWORD GetMatchStringType() const { return m_matchStringType.GetValue(); }
  void SetMatchStringType(DWORD type) { m_matchStringType.SetValue(type); }
  BOOL GetMatchCase() const { return m_matchCase.GetValue(); }
  void SetMatchCase(BOOL matchCase) { m_matchCase.SetValue(matchCase); }
  BOOL GetWildcards() const { return m_wildcards.GetValue(); }
  void SetWildcards(BOOL wildcards) { m_wildcards.SetValue(wildcards); }
  BOOL GetExactMatch() const { return m_exactMatch.GetValue(); }
  void SetExactMatch(BOOL exact) { m_exactMatch.SetValue(exact); }

 private:
  mBOOL m_matchCase;
  mDWORD m_matchStringType;
  mBOOL m_wildcards{TRUE};
  mBOOL m_exactMatch;
  CVOKString m_wildcardMark;
  WordTexts m_texts;
};

// Sets a words condition's texts from resource IDs in this order (missing
// ones are 0): contains (single, general, all); is, begins with, ends with
// (single, general each); is empty, is not empty (general); does not contain
// (single, general, all); is not, does not begin with, does not end with
// (single, general each).
void VOKFillWordTexts(CZCVOKTypeWords::WordTexts& texts, std::initializer_list<DWORD> ids);

class CZCVOKTypeSize : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKTypeSize)

 public:
  static constexpr DWORD kClassID = 14000002;
  explicit CZCVOKTypeSize(DWORD classId = kClassID);

  // The limit ("MoreThan" for "LimitType" 0, else "LessThan") in bytes:
  // megabytes for "UnitsType" 1, kilobytes otherwise, in 64 bits.
  ULONGLONG GetLimitBytes() const;
  // "LimitType" 0: the size is greater than the limit; otherwise less than
  // it. A size equal to the limit never matches.
  virtual BOOL MatchValue(mSIZE size);

  DWORD GetLimitType() const { return m_limitType.GetValue(); }
  void SetLimitType(DWORD type) { m_limitType.SetValue(type); }
  DWORD GetMoreThan() const { return m_moreThan.GetValue(); }
  void SetMoreThan(DWORD limit) { m_moreThan.SetValue(limit); }
  DWORD GetLessThan() const { return m_lessThan.GetValue(); }
  void SetLessThan(DWORD limit) { m_lessThan.SetValue(limit); }
  DWORD GetUnitsType() const { return m_unitsType.GetValue(); }
  void SetUnitsType(DWORD units) { m_unitsType.SetValue(units); }
  DWORD GetWindowTextID() const { return m_windowTextId; }
  void SetWindowTextID(DWORD textId) { m_windowTextId = textId; }

 private:
  mDWORD m_limitType;
  mDWORD m_moreThan{1};
  mDWORD m_lessThan{1};
  mDWORD m_unitsType{1};
  DWORD m_windowTextId = 0;
};

class CZCVOKTypeDate : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKTypeDate)

 public:
  static constexpr DWORD kClassID = 14000001;
  // "Type".
  enum : DWORD { kOlderThan = 0, kBefore = 1, kAfter = 2, kInRange = 3, kWithinLast = 4 };
  // Units of "UnitsType" and "UnitsTypeWithin".
  enum : DWORD { kHours = 0, kDays = 1, kMonths = 2, kYears = 3 };

  // The dates start around the clock's current time.
  explicit CZCVOKTypeDate(DWORD classId = kClassID);

  // FALSE for a time that is not valid; otherwise the test "Type" names
  // (the period tests against the clock's current local time, the date
  // tests by calendar date only).
  virtual BOOL MatchValue(const CVOKTime& time);
  // Text kind 1, and 18 while not configured: the not-configured text; kind
  // 18 by "Type" and the period; other kinds as for any condition.
  DWORD GetTextResourceID(DWORD textKind) const override;

  // Description texts the concrete kinds set; index by unit (0 to 3).
  struct DateTexts {
    DWORD notConfigured = 0;
    DWORD olderSingular[4] = {};
    DWORD olderPlural[4] = {};
    DWORD withinSingular[4] = {};
    DWORD withinPlural[4] = {};
    DWORD before = 0;
    DWORD after = 0;
    DWORD range = 0;
    DWORD optionLabels[6] = {};
    DWORD window = 0;
  };
  DateTexts& GetDateTexts() { return m_texts; }
  const DateTexts& GetDateTexts() const { return m_texts; }

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  void SetPeriod(DWORD units, DWORD amount) {
    m_unitsType.SetValue(units);
    m_unitsAmount.SetValue(amount);
  }
  void SetWithin(DWORD units, DWORD amount) {
    m_unitsTypeWithin.SetValue(units);
    m_unitsAmountWithin.SetValue(amount);
  }
  CVOKTime& GetBeforeDate() { return m_beforeDate; }
  CVOKTime& GetAfterDate() { return m_afterDate; }
  CVOKTime& GetRangeStart() { return m_rangeStart; }
  CVOKTime& GetRangeEnd() { return m_rangeEnd; }

 private:
  mDWORD m_type;
  mDWORD m_unitsType;
  mDWORD m_unitsAmount{1};
  mDWORD m_unitsTypeWithin;
  mDWORD m_unitsAmountWithin{1};
  CVOKTime m_beforeDate;
  CVOKTime m_afterDate;
  CVOKTime m_rangeStart;
  CVOKTime m_rangeEnd;
  DateTexts m_texts;
};

// TRUE when the block's standard "Configured" item is set.
BOOL VOKIsConfiguredItem(const CVOKInfoBlock& block);
// The description text of a list of selected objects by its size: none,
// one, two to nine, ten or more.
DWORD VOKTextByCount(INT count, DWORD none, DWORD one, DWORD few, DWORD many);

// The moment `amount` units before the time (hours, days, calendar months
// with the last-day rule, years); FALSE for a unit outside 0 to 3.
BOOL VOKTimeGoBack(CVOKTime& time, DWORD units, DWORD amount);
