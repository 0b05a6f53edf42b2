// The message stores of a logged-on session: opening the session's store
// table, and reading the stores once into the session's stores list.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"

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

// Fills the session's stores list from its store table, a hundred rows at a
// time, one store block per row; a list that holds stores already is not
// read again.
class CZAVOKMapiSessionStoresGet : public CVOKProcess {
  DECLARE_DYNCREATE(CZAVOKMapiSessionStoresGet)

 public:
  static constexpr DWORD kClassID = 12000051;
  explicit CZAVOKMapiSessionStoresGet(DWORD classId = kClassID);
  BOOL RunProcess(CVOKObject* object) override;
  // Adds the store to the session's stores list.
  BOOL RunItem(CVOKInfoBlock* item) override;

 private:
  CVOKInfoBlock* m_session = nullptr;
};
