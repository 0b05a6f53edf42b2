// The message stores of a logged-on session: opening the session's store
// table, listing the stores over it, and reading them once into the
// session's stores list.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "mapi/tables/mapi_table_block.h"

class CZIBVOKMapiSession;

// Source the session, destination a table block: the session's store table
// (wide text, or 8-bit text when the library refuses wide text) into the
// table's "Interface".
class CZAVOKMapiSessionStoresTableOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiSessionStoresTableOpen)

 public:
  static constexpr DWORD kClassID = 11000109;
  explicit CZAVOKMapiSessionStoresTableOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Lists the stores of a logged-on session: the session's store table is
// opened and walked, one store block filled per row and handed to the
// per-row step. The input is the session.
class CZPVOKMapiSessionStores : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZPVOKMapiSessionStores)

 public:
  static constexpr DWORD kClassID = 12000008;
  explicit CZPVOKMapiSessionStores(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;

 protected:
  // The session being listed (null outside a walk).
  CZIBVOKMapiSession* GetWalkedSession() const { return m_session; }

 private:
  CZIBVOKMapiSession* m_session = nullptr;
};

// Fills the session's stores list from its store table, a hundred rows at a
// time, one store block per row; a list that holds stores already is not
// read again.
class CZAVOKMapiSessionStoresGet : public CZPVOKMapiSessionStores {
  DECLARE_DYNCREATE(CZAVOKMapiSessionStoresGet)

 public:
  static constexpr DWORD kClassID = 12000051;
  explicit CZAVOKMapiSessionStoresGet(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
  // Adds the store to the session's stores list.
  BOOL RunItem(CVOKInfoBlock* item) override;
};
