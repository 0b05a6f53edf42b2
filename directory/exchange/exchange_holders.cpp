#include "directory/exchange/exchange_holders.h"

IMPLEMENT_DYNCREATE(CVOKExchangePtrIExchangeManageStore, CVOKPtrIUnknown)
CVOKExchangePtrIExchangeManageStore::CVOKExchangePtrIExchangeManageStore() : CVOKPtrIUnknown(kIIDExchangeManageStore) {}

IMPLEMENT_DYNCREATE(CVOKExchangePtrMailboxStore, CVOKPtrIUnknown)
CVOKExchangePtrMailboxStore::CVOKExchangePtrMailboxStore() : CVOKPtrIUnknown(kIIDExchangeMailboxStore) {}
