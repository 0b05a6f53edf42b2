// The list of the interval logs of an assignment: a configuration root of
// its own whose entries are interval logs.
#pragma once

#include "infoblock/block/infoblock.h"

// A plain info block: its record names CVOKInfoBlock as its base, so kind
// tests for event-log files do not match it.
class CZIBVOKAssignmentIntervalLogs : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLogs)

 public:
  static constexpr DWORD kClassID = 13000355;
  // Declares the interval-log class as its sub-block class in mode 2.
  CZIBVOKAssignmentIntervalLogs();
  // The prefix of the files of the logs: the entry's class ID and the
  // ConfigID of the assignment above, 8 decimal digits each. No entry, no
  // assignment above or its ConfigID 0 fails (16000115).
  BOOL ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry) override;
};
