// The owning holders of the two interfaces of the Exchange management
// objects: the mailbox interface of a directory user (mailboxes are created
// and deleted through it) and the store-management interface (a store's
// mailbox table is read through it). Each is made empty by its factory and
// releases what it holds when cleared or destroyed; a failed query leaves it
// empty with the failing result kept.
#pragma once

#include "core/containers/ptr_iunknown.h"

// The interface IDs the holders stand for.
inline constexpr GUID kIIDExchangeMailboxStore = {
    0x25150F41, 0x5734, 0x11D2, {0xA5, 0x93, 0x00, 0xC0, 0x4F, 0x99, 0x0D, 0x8A}};
inline constexpr GUID kIIDExchangeManageStore = {
    0x559D10B0, 0xA772, 0x11CD, {0x9B, 0xC8, 0x00, 0xAA, 0x00, 0x2F, 0xC4, 0x5A}};

class CVOKExchangePtrIExchangeManageStore : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKExchangePtrIExchangeManageStore)

 public:
  CVOKExchangePtrIExchangeManageStore();
};

class CVOKExchangePtrMailboxStore : public CVOKPtrIUnknown {
  DECLARE_DYNCREATE(CVOKExchangePtrMailboxStore)

 public:
  CVOKExchangePtrMailboxStore();
};
