// The guide steps that choose directory objects by checking them in a tree:
// containers, groups and users to include, and containers and groups whose
// contents are left out; and the same for the storage groups, mailbox
// stores and mailboxes of the guide's Exchange server, the storage groups
// and stores to include in a check-box list. The choices go into the
// guide's data items.
#pragma once

#include "dialog/wizard/window_step.h"
#include "windows/window_class.h"

class CZWGVOKSelectObjectADContainersInclude : public CVOKWindowClass<CVOKWindowStep, 17000181> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectADContainersInclude)

 public:
  explicit CZWGVOKSelectObjectADContainersInclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectADContainersExclude : public CVOKWindowClass<CVOKWindowStep, 17000182> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectADContainersExclude)

 public:
  explicit CZWGVOKSelectObjectADContainersExclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectADGroupsInclude : public CVOKWindowClass<CVOKWindowStep, 17000183> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectADGroupsInclude)

 public:
  explicit CZWGVOKSelectObjectADGroupsInclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectADGroupsExclude : public CVOKWindowClass<CVOKWindowStep, 17000184> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectADGroupsExclude)

 public:
  explicit CZWGVOKSelectObjectADGroupsExclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectADUsersInclude : public CVOKWindowClass<CVOKWindowStep, 17000185> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectADUsersInclude)

 public:
  explicit CZWGVOKSelectObjectADUsersInclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeServerExclude : public CVOKWindowClass<CVOKWindowStep, 17000186> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeServerExclude)

 public:
  explicit CZWGVOKSelectObjectExchangeServerExclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeStorageGroupsInclude : public CVOKWindowClass<CVOKWindowStep, 17000187> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeStorageGroupsInclude)

 public:
  explicit CZWGVOKSelectObjectExchangeStorageGroupsInclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeStorageGroupsExclude : public CVOKWindowClass<CVOKWindowStep, 17000188> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeStorageGroupsExclude)

 public:
  explicit CZWGVOKSelectObjectExchangeStorageGroupsExclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeMailboxStoresInclude : public CVOKWindowClass<CVOKWindowStep, 17000189> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxStoresInclude)

 public:
  explicit CZWGVOKSelectObjectExchangeMailboxStoresInclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeMailboxStoresExclude : public CVOKWindowClass<CVOKWindowStep, 17000190> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxStoresExclude)

 public:
  explicit CZWGVOKSelectObjectExchangeMailboxStoresExclude(DWORD unused = 0);
};
class CZWGVOKSelectObjectExchangeMailboxesInclude : public CVOKWindowClass<CVOKWindowStep, 17000191> {
  DECLARE_DYNCREATE(CZWGVOKSelectObjectExchangeMailboxesInclude)

 public:
  explicit CZWGVOKSelectObjectExchangeMailboxesInclude(DWORD unused = 0);
};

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
