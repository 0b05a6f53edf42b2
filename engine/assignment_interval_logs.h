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
};
