// The library's entry IDs, stable for good: four flag bytes (zero), the
// library's provider UID, a version byte (1) and a kind byte, then
// - a store:   the store's kind byte and its place as UTF-8 text (a mailbox:
//              server, a line feed, mailbox; public folders: organisation;
//              an archive: the file's Windows path);
// - a folder:  the store's GUID and the folder's id (4 bytes, little-endian);
// - a message: the store's GUID, the folder's id and the message's unique
//              name (ASCII).
// Entry IDs come back from outside (saved settings, other processes): the
// reader checks every length and answers false for anything else.
#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/mapi_types.h"
#include "platform/mapi/store/store_backend.h"

namespace platform {

enum class EntryKind : BYTE {
  kStore = 1,
  kFolder = 2,
  kMessage = 3,
};

struct EntryIdParts {
  EntryKind kind = EntryKind::kStore;
  // kStore: where the store is.
  StoreKind store_kind = StoreKind::kMailbox;
  std::u16string server;
  std::u16string mailbox;
  std::u16string organisation;
  std::u16string path;
  // kFolder, kMessage:
  GUID store = GUID_NULL;
  FolderId folder = kNoFolder;
  std::string unique_name;  // kMessage
};

// The provider UID at bytes 4 to 19 of every entry ID the library makes.
const MAPIUID& MapiProviderUid();

std::string MakeMailboxStoreEntryId(std::u16string_view server, std::u16string_view mailbox);
std::string MakePublicFoldersStoreEntryId(std::u16string_view organisation);
std::string MakeArchiveStoreEntryId(std::u16string_view path);
std::string MakeFolderEntryId(const GUID& store, FolderId folder);
std::string MakeMessageEntryId(const GUID& store, FolderId folder, std::string_view unique_name);

// False when the bytes are no entry ID of this library.
bool ParseEntryId(const void* bytes, ULONG size, EntryIdParts* parts);

// The entry ID as a binary value's bytes (pointing into `id`).
inline SBinary EntryIdBinary(const std::string& id) {
  return SBinary{static_cast<ULONG>(id.size()), reinterpret_cast<LPBYTE>(const_cast<char*>(id.data()))};
}

}  // namespace platform
