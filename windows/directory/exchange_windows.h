// The editor windows of the Exchange mailbox conditions and exceptions (the
// specific mailboxes, with a tree of the server's mailboxes to add from; the
// storage groups and mailbox stores of the server above the condition,
// ticked in a list) and the window that names an Exchange server.
#pragma once

#include "dialog/window/window_block.h"

// The mailboxes picked one by one.
class CZWCVOKExchangeMailboxSpecific : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKExchangeMailboxSpecific)

 public:
  static constexpr DWORD kClassID = 17000207;
  static constexpr DWORD kTemplate = 18421;
  static constexpr DWORD kTitleTextID = 15000771;
  static constexpr DWORD kList = 18409;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;

  CZWCVOKExchangeMailboxSpecific();
  // A condition without mailboxes runs Add at once; when it still has none,
  // the dialog ends as cancelled.
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // Add: the server's mailbox tree (the mailboxes selected left out); what
  // it picks joins the selection and the list.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKExchangeMailboxSpecific(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKExchangeMailboxSpecific : public CZWCVOKExchangeMailboxSpecific {
  DECLARE_DYNCREATE(CZWEVOKExchangeMailboxSpecific)

 public:
  static constexpr DWORD kClassID = 17000208;
  static constexpr DWORD kTitleTextID = 15000773;
  CZWEVOKExchangeMailboxSpecific();
};

// The storage groups of the server above the condition, ticked in a list.
class CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 17000205;
  static constexpr DWORD kTemplate = 18408;
  static constexpr DWORD kTitleTextID = 15000768;
  static constexpr DWORD kList = 18409;
  CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup();

 protected:
  CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup : public CZWCVOKExchangeMailboxBelongsToExchangeStorageGroup {
  DECLARE_DYNCREATE(CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 17000206;
  static constexpr DWORD kTitleTextID = 15000770;
  CZWEVOKExchangeMailboxBelongsToExchangeStorageGroup();
};

// The mailbox stores of every storage group of the server above the
// condition, each named with its storage group.
class CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 17000203;
  static constexpr DWORD kTemplate = 18408;
  static constexpr DWORD kTitleTextID = 15000765;
  static constexpr DWORD kList = 18409;
  CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore();

 protected:
  CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore : public CZWCVOKExchangeMailboxBelongsToExchangeMailboxStore {
  DECLARE_DYNCREATE(CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 17000204;
  static constexpr DWORD kTitleTextID = 15000767;
  CZWEVOKExchangeMailboxBelongsToExchangeMailboxStore();
};

// The tree of the storage groups, stores and mailboxes of the Exchange
// server above the shown list; only mailboxes can be picked.
class CZWVOKExchangeMailboxes : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKExchangeMailboxes)

 public:
  static constexpr DWORD kClassID = 17000215;
  static constexpr DWORD kTemplate = 18406;
  static constexpr DWORD kTitleTextID = 15000789;
  static constexpr DWORD kTree = 18407;
  static constexpr DWORD kText = 23506;
  CZWVOKExchangeMailboxes();

  // The mailboxes not to show (a lookup, resolved from the window).
  void SetExclusion(const CVOKLookup& lookup);
  // A copy of the server ("ExchangeServerTemp") under the window, then the
  // tree from its storage groups; 16000115 without a server above the
  // shown block.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKPtrAutoDeleteObject m_exclusion;
};

// An Exchange server, named by its display name and located in the
// directory when the window is applied.
class CZWIBVOKExchangeServer : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKExchangeServer)

 public:
  static constexpr DWORD kClassID = 17000111;
  static constexpr DWORD kTemplate = 18143;
  static constexpr DWORD kTitleTextID = 15000305;
  static constexpr DWORD kNameEdit = 18144;
  CZWIBVOKExchangeServer();
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};
