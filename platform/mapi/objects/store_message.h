// Messages as the store and folder objects hand them out: the folder knows
// where a message lives, the message layer makes the IMessage over it.
//
// OpenStoreMessage is the message layer's (objects/mapi_message.cpp):
// the folders call it for IMAPIFolder::CreateMessage and for OpenEntry of a
// message's entry ID.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/store/store_backend.h"

namespace platform {

struct StoreMessageSite {
  std::shared_ptr<StoreBackend> store;
  FolderId folder = kNoFolder;
  // The message's unique name; empty for a new message, which gets its name
  // when it is first saved.
  std::string unique_name;
  // The entry IDs of the store and the folder (PR_STORE_ENTRYID,
  // PR_PARENT_ENTRYID); a message's own is MakeMessageEntryId (mapi_entryid.h)
  // of the store's GUID, the folder and the unique name.
  std::string store_entry_id;
  std::string folder_entry_id;
};

// An IMessage over the message at the site (MAPI_MODIFY: changes may be
// saved; a new message is always writable). MAPI_E_NOT_FOUND for a message
// the store does not have, MAPI_E_CORRUPT_DATA for bytes that are no message.
HRESULT OpenStoreMessage(const StoreMessageSite& site, ULONG flags, LPMESSAGE* message);

}  // namespace platform
