// The console nodes of the Exchange organisation that the framework ships:
// the storage groups of a server, one storage group, one mailbox store.
#pragma once

#include "windows/console/mmc_node_window.h"

// The storage groups of the Exchange server above the node: one scope child
// per storage group at any depth below the server.
class CZWMMCVOKExchangeStorageGroups : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCVOKExchangeStorageGroups)

 public:
  static constexpr DWORD kClassID = 17000122;
  static constexpr DWORD kCaptionTextID = 15000446;
  static constexpr INT kImage = 16;
  explicit CZWMMCVOKExchangeStorageGroups(DWORD classId = kClassID, DWORD childWindowClassId = 17000086,
                                          DWORD captionId = kCaptionTextID);
};

// One storage group: its mailbox stores as scope children.
class CZWMMCVOKExchangeStorageGroup : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCVOKExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 17000086;
  explicit CZWMMCVOKExchangeStorageGroup(DWORD classId = kClassID);
};

// One mailbox store: its mailboxes of every level as rows, by name.
class CZWMMCVOKExchangeMailboxStore : public CVOKWindowMMCNode {
  DECLARE_DYNCREATE(CZWMMCVOKExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 17000087;
  static constexpr DWORD kMailboxNodeClassID = 17000112;
  static constexpr DWORD kNameHeading = 15000444;
  explicit CZWMMCVOKExchangeMailboxStore(DWORD classId = kClassID);
};
