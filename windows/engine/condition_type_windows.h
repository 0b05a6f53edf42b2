// The editor windows of the condition types: the word list of a words
// condition, the limit of a size condition and the test of a date condition.
// The concrete conditions' windows derive from them or use them as they are.
#pragma once

#include "dialog/window/window_block.h"

class CVOKArrayDWORD;

// Edits a words condition: the words (typed into an edit and added to the
// list), the match kind, case and wildcards, and any or all words.
class CZWCVOKTypeWords : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKTypeWords)

 public:
  static constexpr DWORD kClassID = 17000251;
  static constexpr DWORD kTemplate = 18000;
  static constexpr DWORD kWordList = 18032;
  static constexpr DWORD kWordEdit = 18033;
  static constexpr DWORD kAddButton = 23011;
  static constexpr DWORD kRemoveButton = 23012;
  static constexpr DWORD kMatchCaseCheck = 23010;
  static constexpr DWORD kWildcardsCheck = 23009;
  static constexpr DWORD kAnyRadio = 23007;
  static constexpr DWORD kAllRadio = 23008;
  static constexpr DWORD kMatchKindCombo = 18442;
  static constexpr DWORD kWordListLabel = 23006;
  static constexpr DWORD kWordEditLabel = 23005;
  // The first text of the match kinds; kind v is labelled kMatchKindText + v.
  static constexpr DWORD kMatchKindText = 15000909;

  explicit CZWCVOKTypeWords(DWORD classId = kClassID, const CRuntimeClass* edited = nullptr,
                            DWORD templateId = kTemplate, DWORD titleTextId = 0);

  // The condition must be a words condition. The match kinds are offered
  // afresh: the five plain tests, and the five negated ones unless the
  // condition belongs to an exception. A window without a title takes the
  // condition's.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

  // A depends-on record of the control on the list control, with the values
  // in its first (allowed) or second (disallowed) list.
  void AddDependsOnFirst(DWORD controlId, DWORD listId, CVOKArrayDWORD values);
  void AddDependsOnSecond(DWORD controlId, DWORD listId, CVOKArrayDWORD values);

 private:
  CVOKString m_editWordAdd;
};

// Edits a size condition: more than or less than a number of kilobytes or
// megabytes.
class CZWCVOKTypeSize : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKTypeSize)

 public:
  static constexpr DWORD kClassID = 17000252;
  static constexpr DWORD kTemplate = 18001;
  static constexpr DWORD kMoreThanRadio = 23013;
  static constexpr DWORD kMoreThanEdit = 18002;
  static constexpr DWORD kLessThanRadio = 23014;
  static constexpr DWORD kLessThanEdit = 18003;
  static constexpr DWORD kKilobytesRadio = 23015;
  static constexpr DWORD kMegabytesRadio = 23016;
  static constexpr DWORD kMoreThanUnits = 18020;
  static constexpr DWORD kLessThanUnits = 18021;

  explicit CZWCVOKTypeSize(DWORD classId = kClassID, const CRuntimeClass* edited = nullptr,
                           DWORD templateId = kTemplate, DWORD titleTextId = 0);

  // Takes the condition's window text when it has one.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// Edits a date condition: older than a period, before or after a date,
// within a range of dates, or within the last period.
class CZWCVOKTypeDate : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKTypeDate)

 public:
  static constexpr DWORD kClassID = 17000248;
  static constexpr DWORD kTemplate = 18004;
  static constexpr DWORD kOlderRadio = 23574;
  static constexpr DWORD kBeforeRadio = 23569;
  static constexpr DWORD kAfterRadio = 23570;
  static constexpr DWORD kRangeRadio = 23571;
  static constexpr DWORD kWithinRadio = 23594;
  static constexpr DWORD kUnitsCombo = 18005;
  static constexpr DWORD kUnitsEdit = 18006;
  static constexpr DWORD kUnitsLabel = 18474;
  static constexpr DWORD kWithinUnitsCombo = 18498;
  static constexpr DWORD kWithinUnitsEdit = 18499;
  static constexpr DWORD kWithinUnitsLabel = 18497;
  static constexpr DWORD kBeforeDate = 18007;
  static constexpr DWORD kBeforeTime = 18477;
  static constexpr DWORD kAfterDate = 18008;
  static constexpr DWORD kAfterTime = 18478;
  static constexpr DWORD kRangeStartDate = 18009;
  static constexpr DWORD kRangeStartTime = 18479;
  static constexpr DWORD kRangeEndDate = 18010;
  static constexpr DWORD kRangeEndTime = 18480;
  static constexpr DWORD kRangeStartLabel = 23572;
  static constexpr DWORD kRangeEndLabel = 23573;
  static constexpr DWORD kHeadingLabel = 23568;
  // The texts of the units hours, days, months and years.
  static constexpr DWORD kUnitTexts[4] = {15000122, 15000123, 15000124, 15000125};
  // The refusal of a range that does not end after it starts.
  static constexpr DWORD kRangeError = 16000030;

  explicit CZWCVOKTypeDate(DWORD classId = kClassID, const CRuntimeClass* edited = nullptr,
                           DWORD templateId = kTemplate, DWORD titleTextId = 0);

  // Labels the options with the condition's texts and takes its window
  // text when it has one.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // A range whose end date is not after its start date is refused and
  // nothing is written.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
