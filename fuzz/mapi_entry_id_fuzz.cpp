// Any bytes as a mail entry ID and as a stored property value of each type:
// an entry ID that reads is made again byte for byte from its parts, and a
// value that reads keeps its bytes when it is stored again; every buffer the
// reading takes is given back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_text.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/mapi_object.h"
#include "platform/mapi/objects/mapi_props.h"

namespace {

void CheckEntryId(std::string_view bytes) {
  platform::EntryIdParts parts;
  if (!platform::ParseEntryId(bytes.data(), static_cast<ULONG>(bytes.size()), &parts)) return;
  std::string again;
  switch (parts.kind) {
    case platform::EntryKind::kStore:
      if (parts.store_kind == platform::StoreKind::kMailbox) {
        again = platform::MakeMailboxStoreEntryId(parts.server, parts.mailbox);
      } else if (parts.store_kind == platform::StoreKind::kPublicFolders) {
        again = platform::MakePublicFoldersStoreEntryId(parts.organisation);
      } else {
        again = platform::MakeArchiveStoreEntryId(parts.path);
      }
      break;
    case platform::EntryKind::kFolder: again = platform::MakeFolderEntryId(parts.store, parts.folder); break;
    case platform::EntryKind::kMessage:
      again = platform::MakeMessageEntryId(parts.store, parts.folder, parts.unique_name);
      break;
  }
  if (again != bytes) FuzzFail("an entry ID read differs from the one its parts make", "ParseEntryId");
}

void CheckValue(ULONG type, std::string_view bytes) {
  LPVOID chain = nullptr;
  if (FAILED(MAPIAllocateBuffer(1, &chain))) return;
  SPropValue value{};
  if (SUCCEEDED(platform::DecodePropValue(PROP_TAG(type, 0x8000), bytes, chain, &value))) {
    std::string stored;
    if (FAILED(platform::EncodePropValue(value, &stored))) {
      FuzzFail("a value read cannot be stored", "EncodePropValue");
    } else if (type != PT_UNICODE && type != PT_MV_UNICODE && stored != bytes) {
      // Text is stored as UTF-8 and may come back repaired; other types are
      // kept byte for byte.
      FuzzFail("a value read is stored with other bytes", "DecodePropValue");
    }
  }
  MAPIFreeBuffer(chain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ULONG before = platform::MapiLiveBuffers();
  CheckEntryId(bytes);
  for (ULONG type : {PT_I2, PT_LONG, PT_R4, PT_DOUBLE, PT_CURRENCY, PT_APPTIME, PT_BOOLEAN, PT_I8, PT_STRING8,
                     PT_UNICODE, PT_SYSTIME, PT_CLSID, PT_BINARY, PT_MV_LONG, PT_MV_STRING8, PT_MV_UNICODE,
                     PT_MV_BINARY, PT_MV_CLSID, PT_MV_SYSTIME}) {
    CheckValue(type, bytes);
  }
  if (platform::MapiLiveBuffers() != before) FuzzFail("a buffer was not given back", "DecodePropValue");
  return 0;
}
