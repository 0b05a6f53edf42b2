// The guide steps that choose directory objects by checking them in a tree:
// containers, groups and users to include, and containers and groups whose
// contents are left out; and the same for the storage groups, mailbox
// stores and mailboxes of the guide's Exchange server, the storage groups
// and stores to include in a check-box list. The choices go into the
// guide's data items.
#pragma once

#include "dialog/wizard/window_step.h"

#define VOK_SELECT_OBJECT_STEP(name, classId)  \
  class name : public CVOKWindowStep {         \
    DECLARE_DYNCREATE(name)                    \
                                               \
   public:                                     \
    static constexpr DWORD kClassID = classId; \
    explicit name(DWORD unused = 0);           \
  };

VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectADContainersInclude, 17000181)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectADContainersExclude, 17000182)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectADGroupsInclude, 17000183)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectADGroupsExclude, 17000184)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectADUsersInclude, 17000185)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeServerExclude, 17000186)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeStorageGroupsInclude, 17000187)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeStorageGroupsExclude, 17000188)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeMailboxStoresInclude, 17000189)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeMailboxStoresExclude, 17000190)
VOK_SELECT_OBJECT_STEP(CZWGVOKSelectObjectExchangeMailboxesInclude, 17000191)

#undef VOK_SELECT_OBJECT_STEP

// The controls the selection steps bind.
struct VOKSelectObjectControls {
  static constexpr DWORD kTree = 18389;
  static constexpr DWORD kList = 18390;
  static constexpr DWORD kIncludeSubObjects = 23496;
  static constexpr DWORD kExcludeSubObjects = 23497;
  static constexpr DWORD kTreeTemplate = 18385;
  static constexpr DWORD kTreeChecksTemplate = 18386;
  static constexpr DWORD kListTemplate = 18388;
};
