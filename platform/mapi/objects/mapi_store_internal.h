// The stores a session opens, and what its stores and folders share.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/store/store_backend.h"

namespace platform {

// An open store as its objects see it.
struct StoreContext {
  std::shared_ptr<StoreBackend> backend;
  GUID guid = GUID_NULL;
  std::string entry_id;
  std::u16string display_name;
  const BYTE* provider = nullptr;  // PR_MDB_PROVIDER, 16 bytes
  bool is_default = false;
};

// Opens the backend of a store entry ID's place. A mailbox or public-folder
// tree is made when it is not there, as a mail server makes a mailbox at its
// first logon; an archive file only with `create_archive` (an archive a
// profile's service names), so that an entry ID from elsewhere cannot make a
// file at a path of its choosing.
HRESULT OpenStoreBackend(const EntryIdParts& parts, bool create_archive, std::shared_ptr<StoreBackend>* backend);
HRESULT NewMsgStore(std::shared_ptr<StoreContext> store, LPMDB* out);
// OpenEntry inside a store: a folder or message entry ID of the store, or
// none for the top folder.
HRESULT OpenStoreEntry(const std::shared_ptr<StoreContext>& store, ULONG cbEntryID, LPENTRYID lpEntryID,
                       LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk);
HRESULT CompareMapiEntryIds(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG* result);

}  // namespace platform
