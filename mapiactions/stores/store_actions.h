// Opening the message stores of a session: a store by its entry ID in the
// session that holds it, the public-folder store of a session, and the
// condition that tells whether a store is the public-folder store.
#pragma once

#include "infoblock/rules/action.h"
#include "infoblock/rules/action_condition.h"

// Opens the store in the nearest session above it. In a mailbox session a
// plain store block that turns out to be the public-folder store is closed
// again and refused (16000128): that store is opened only through the
// session's own public-folder store block.
class CZAVOKMapiStoreOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiStoreOpen)

 public:
  static constexpr DWORD kClassID = 11000110;
  explicit CZAVOKMapiStoreOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source the session, destination the store: opens the store by its
// "EntryID" in the session (no dialog, writable, temporary, no mail).
class CZAVOKMapiStoreOpenInSession : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiStoreOpenInSession)

 public:
  static constexpr DWORD kClassID = 11000292;
  explicit CZAVOKMapiStoreOpenInSession(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Finds the session's public-folder store among its stores (by its
// provider), copies it into the session's public-folder store block and
// opens that; a block that already has an entry ID is only opened.
class CZAVOKMapiStoreOpenPublicFolders : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiStoreOpenPublicFolders)

 public:
  static constexpr DWORD kClassID = 11000213;
  explicit CZAVOKMapiStoreOpenPublicFolders(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source the session, destination a store: yes when the store's provider is
// the public-folder store's, or when its entry ID is that of the session's
// public-folder store.
class CZCVOKMapiStoreIsPublicFolders : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiStoreIsPublicFolders)

 public:
  static constexpr DWORD kClassID = 14000268;
  explicit CZCVOKMapiStoreIsPublicFolders(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
