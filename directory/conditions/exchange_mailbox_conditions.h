// The mailbox conditions and exceptions against the directory: specific
// mailboxes, mailboxes homed on selected servers, storage groups or mailbox
// stores (the rule engine's classes, whose tests this library installs as
// the engine's MailboxConditionHooks), and mailboxes under selected
// directory objects.
//
// Each test works three ways: on one mailbox (Evaluate), as part of a
// directory search (EvaluateValue: the store test, when the directory's
// global options enumerate mailboxes by search), and as the list of the
// mailboxes it selects (EvaluateAssociated: the selected stores' mailboxes,
// fetched again on every call). The selected servers, storage groups and
// stores are copied once into the condition's temporary area
// ("TempExchangeServers", "TempExchangeStorageGroups",
// "TempExchangeMailboxStores") and kept there until it is emptied.
#pragma once

#include "directory/conditions/ad_conditions.h"
#include "engine/exceptions.h"
#include "engine/object_conditions.h"
#include "infoblock/block/infoblock.h"

// An object under the selected directory objects; a mailbox counts as under
// them when its home mailbox store is (a mailbox without a home store is
// under none). Other directory objects are tested as they are.
class CZCVOKExchangeObjectIsChildOfExchangeObjects : public CZCVOKADObjectIsChildOfADObjects {
  DECLARE_DYNCREATE(CZCVOKExchangeObjectIsChildOfExchangeObjects)

 public:
  static constexpr DWORD kClassID = 14000119;
  explicit CZCVOKExchangeObjectIsChildOfExchangeObjects(DWORD classId = kClassID);
  CZCVOKExchangeObjectIsChildOfExchangeObjects(DWORD classId, const CVOKLookup& parentLookup);

  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The factory's exception has an empty parent lookup.
class CZEVOKExchangeObjectIsChildOfExchangeObjects
    : public CVOKExceptionWithCondition<CZCVOKExchangeObjectIsChildOfExchangeObjects> {
  DECLARE_DYNCREATE(CZEVOKExchangeObjectIsChildOfExchangeObjects)

 public:
  static constexpr DWORD kClassID = 14000120;
  CZEVOKExchangeObjectIsChildOfExchangeObjects();
  explicit CZEVOKExchangeObjectIsChildOfExchangeObjects(const CVOKLookup& parentLookup);
};

// The block in the condition's temporary area that holds the selected
// Exchange servers of a server condition: "Type" 0 the server above the
// condition, 1 the servers of "ExchangeServersSelected". Null for another
// type, another condition or a step that fails.
CVOKInfoBlock* ExchangeMailboxSelectedServers(CVOKMailboxListCondition& condition);

// Installs the mailbox conditions' tests in the rule engine.
void InstallExchangeMailboxConditionHooks();
