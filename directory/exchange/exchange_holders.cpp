// The owning holders of the two Exchange management interfaces: a directory
// user's mailbox interface and the store-management interface. Each starts
// empty, releases what it holds when cleared or destroyed, and after a failed
// query is empty with the failing result kept.
#include "directory/exchange/exchange_holders.h"

IMPLEMENT_DYNCREATE(CVOKExchangePtrIExchangeManageStore, CVOKPtrIUnknown)
CVOKExchangePtrIExchangeManageStore::CVOKExchangePtrIExchangeManageStore() : CVOKPtrIUnknown(kIIDExchangeManageStore) {}

IMPLEMENT_DYNCREATE(CVOKExchangePtrMailboxStore, CVOKPtrIUnknown)
CVOKExchangePtrMailboxStore::CVOKExchangePtrMailboxStore() : CVOKPtrIUnknown(kIIDExchangeMailboxStore) {}
