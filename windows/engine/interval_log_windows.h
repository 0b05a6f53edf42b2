// The read-only windows of an assignment's interval logs: the list of its
// logs, and one log with its objects and how far each was processed.
#pragma once

#include "dialog/window/window_block.h"

class CZWIBVOKAssignmentIntervalLogs : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKAssignmentIntervalLogs)

 public:
  static constexpr DWORD kClassID = 17000232;
  static constexpr DWORD kTemplate = 18447;
  static constexpr DWORD kTitleTextID = 15001196;
  static constexpr DWORD kLogList = 18448;
  static constexpr DWORD kOpenButton = 23547;
  static constexpr DWORD kDeleteButton = 23548;
  static constexpr DWORD kDeleteText = 15001224;

  CZWIBVOKAssignmentIntervalLogs();

  // The list of the logs; the block must declare the class of its logs.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// One log, never written back.
class CZWIBVOKAssignmentIntervalLog : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKAssignmentIntervalLog)

 public:
  static constexpr DWORD kClassID = 17000233;
  static constexpr DWORD kTemplate = 18445;
  static constexpr DWORD kTitleTextID = 15001209;
  static constexpr DWORD kObjectList = 18446;
  static constexpr DWORD kOpenButton = 23544;
  static constexpr DWORD kHeadingLabel = 23539;
  static constexpr DWORD kListLabel = 23545;
  // The headings of the columns: name, status, start and end.
  static constexpr DWORD kNameHeading = 15001220;
  static constexpr DWORD kStatusHeading = 15001223;
  static constexpr DWORD kStartHeading = 15001221;
  static constexpr DWORD kEndHeading = 15001222;

  CZWIBVOKAssignmentIntervalLog();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 protected:
  CZWIBVOKAssignmentIntervalLog(DWORD classId, const CRuntimeClass* edited, DWORD headingText, DWORD listText);
};

class CZWIBVOKAssignmentIntervalLogPSTFiles : public CZWIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZWIBVOKAssignmentIntervalLogPSTFiles)

 public:
  static constexpr DWORD kClassID = 17000234;
  CZWIBVOKAssignmentIntervalLogPSTFiles();
};

class CZWIBVOKAssignmentIntervalLogExchangeMailboxes : public CZWIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZWIBVOKAssignmentIntervalLogExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 17000235;
  CZWIBVOKAssignmentIntervalLogExchangeMailboxes();
};

class CZWIBVOKAssignmentIntervalLogExchangePublicFolders : public CZWIBVOKAssignmentIntervalLog {
  DECLARE_DYNCREATE(CZWIBVOKAssignmentIntervalLogExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 17000236;
  CZWIBVOKAssignmentIntervalLogExchangePublicFolders();
};
