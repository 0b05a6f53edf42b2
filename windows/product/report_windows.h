// The analyser's rule copy window and the window of a rule's attachment
// report.
#pragma once

#include "windows/engine/block_windows.h"

// The copy window of the analyser's rules: the framework copy window with
// the analyser's title and its two notes.
class CZWQJAnalyzeRuleCopy : public CZWIBVOKCopy {
  DECLARE_DYNCREATE(CZWQJAnalyzeRuleCopy)

 public:
  static constexpr DWORD kClassID = 27000014;
  static constexpr DWORD kTitleTextID = 25000017;
  static constexpr DWORD kFirstNoteTextID = 25000018;
  static constexpr DWORD kSecondNoteTextID = 25000019;

  CZWQJAnalyzeRuleCopy();
};

// The options of a rule's attachment report (CZAQJReport): the report
// folder, whether details are collected and in which form with which
// columns, and the HTML summary.
class CZWAQJReport : public CVOKWindow {
  DECLARE_DYNCREATE(CZWAQJReport)

 public:
  static constexpr DWORD kClassID = 27000004;
  static constexpr DWORD kTemplate = 2012;
  static constexpr DWORD kTitleTextID = 25000010;
  static constexpr DWORD kFolderEdit = 2013;
  static constexpr DWORD kFolderButton = 10006;
  static constexpr DWORD kDetailsCheck = 10070;
  static constexpr DWORD kCSVDetailsCheck = 10150;
  static constexpr DWORD kCSVColumnsList = 2065;
  static constexpr DWORD kCSVColumnsLabel = 10147;
  static constexpr DWORD kHTMDetailsCheck = 10149;
  static constexpr DWORD kHTMColumnsList = 2066;
  static constexpr DWORD kHTMColumnsLabel = 10148;
  static constexpr DWORD kHTMSummaryCheck = 10056;
  static constexpr DWORD kColumnHeading = 15000438;
  // Details asked for in neither form; CSV or HTML details without an
  // enabled column.
  static constexpr DWORD kNoDetailsFormCode = 25000452;
  static constexpr DWORD kNoCSVColumnCode = 25000453;
  static constexpr DWORD kNoHTMColumnCode = 25000457;

  CZWAQJReport();

  // Needs a report action (16000115); an empty report folder is proposed
  // as the default folder of the policy's kind.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Needs a report action (16000115). With details: a form must be chosen
  // and each chosen form needs an enabled column (the codes above, on the
  // window). Then the report folder is made, with the folders above it.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
