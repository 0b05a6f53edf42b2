// The list of the interval logs of an assignment: a configuration root of
// its own whose entries are interval logs.
#pragma once

#include "infoblock/infoblock.h"

// A plain info block: its record names CVOKInfoBlock as its base, so kind
// tests for event-log files do not match it.
class CZIBVOKAssignmentIntervalLogs : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKAssignmentIntervalLogs)

 public:
  static constexpr DWORD kClassID = 13000355;
  // The class ID of the entries (an interval log).
  static constexpr DWORD kEntryClassID = 13000354;
  // Declares the interval-log class, found through the class registry, as
  // its sub-block class in mode 2 (no class is declared while the registry
  // has none bound to that ID).
  CZIBVOKAssignmentIntervalLogs();
};
