// The resources compiled from automation_templates.rc.
#pragma once

#include "platform/ui/resources.h"

// Pairs a function returning a module handle with the numbers used alongside it: the WORD values
// 500 and 501, and ten consecutive int values from 1001 to 1010.
HMODULE AutomationTestResources();

namespace automation_test {

constexpr WORD kEverything = 500;
constexpr WORD kOther = 501;

constexpr int kCheck = 1001;
constexpr int kDaily = 1002;
constexpr int kWeekly = 1003;
constexpr int kEdit = 1004;
constexpr int kCombo = 1005;
constexpr int kList = 1006;
constexpr int kListView = 1007;
constexpr int kTree = 1008;
constexpr int kTab = 1009;
constexpr int kTrackbar = 1010;

}  // namespace automation_test
