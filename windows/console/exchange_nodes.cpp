// The console nodes of the Exchange organisation that the framework ships: the
// storage groups of a server, one storage group, one mailbox store, one
// mailbox.
//
// This file defines what exchange_nodes.h declares.
#include "windows/console/exchange_nodes.h"

#include "directory/exchange/exchange_blocks.h"

// Describes, purely in constructors, a chain of tree levels from an Exchange server down to its
// mailboxes. Each constructor names the info block class its node shows and, where there is a
// lower level, the class ID of the child node and the lookup that finds the child blocks. Storage
// groups and stores become scope children, while mailboxes become rows in the result pane.
IMPLEMENT_DYNCREATE(CZWMMCVOKExchangeStorageGroups, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCVOKExchangeStorageGroup, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCVOKExchangeMailboxStore, CVOKWindowMMCNode)
IMPLEMENT_DYNCREATE(CZWMMCVOKExchangeMailbox, CVOKWindowMMCNode)

CZWMMCVOKExchangeStorageGroups::CZWMMCVOKExchangeStorageGroups(DWORD classId, DWORD childWindowClassId, DWORD captionId)
    : CVOKWindowMMCNode(classId, RUNTIME_CLASS(CZIBVOKExchangeServer), nullptr, captionId) {
  // The child window's ID is a constructor argument, so another node class can take its place; the
  // default 17000086 is the ID of CZWMMCVOKExchangeStorageGroup.
  AddChildNodeClass(childWindowClassId, TRUE, CVOKLookup(CString(u"ExchangeServer.ExchangeStorageGroups")));
  SetFixedImage(kImage);
  SetNodeLookup(CVOKLookup(RUNTIME_CLASS(CZIBVOKExchangeServer)));
}

CZWMMCVOKExchangeStorageGroup::CZWMMCVOKExchangeStorageGroup(DWORD classId)
    : CVOKWindowMMCNode(classId, RUNTIME_CLASS(CZIBVOKExchangeStorageGroup), nullptr, kCaptionDisplayName) {
  AddChildNodeClass(CZWMMCVOKExchangeMailboxStore::kClassID, TRUE,
                    CVOKLookup(CString(u"ExchangeStorageGroup.ExchangeMailboxStores")));
}

CZWMMCVOKExchangeMailboxStore::CZWMMCVOKExchangeMailboxStore(DWORD classId)
    : CVOKWindowMMCNode(classId, RUNTIME_CLASS(CZIBVOKExchangeMailboxStore), nullptr, kCaptionDisplayName) {
  AddResultNodeClass(CZWMMCVOKExchangeMailbox::kClassID, TRUE,
                     CVOKLookup(CString(u"ExchangeMailboxStore.ExchangeMailboxes")));
  GetColumns().AddColumnDisplayName(kNameHeading);
}

CZWMMCVOKExchangeMailbox::CZWMMCVOKExchangeMailbox(DWORD classId)
    : CVOKWindowMMCNode(classId, RUNTIME_CLASS(CZIBVOKExchangeMailbox), nullptr, kCaptionDisplayName) {}
