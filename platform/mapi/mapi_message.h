// Messages and attachments of a store as IMessage and IAttach objects over
// the MIME model (mime_message.h) and a store backend (store_backend.h).
//
// A message object reads the message's bytes and side properties when it is
// opened and keeps every change in memory until SaveChanges, which writes
// the whole new message (replacing the old file, or as a new message of the
// folder) and the side properties; a change that leaves the bytes as they
// were only sets the Maildir flags. Properties MIME holds are written into
// the message; the others (the message class, named properties, the
// system's own marks) are kept as side properties. The categories named
// property ("Keywords" of the public strings) is the Keywords header.
// GetProps answers a missing property as PT_ERROR with MAPI_E_NOT_FOUND and
// the call then answers MAPI_W_ERRORS_RETURNED.
//
// OpenProperty gives an IStream over a text or binary property (PR_BODY,
// PR_HTML, PR_RTF_COMPRESSED, PR_ATTACH_DATA_BIN, ...): with MAPI_MODIFY the
// stream's Commit writes the property into the object (text properties as
// UTF-16 bytes), with MAPI_CREATE it starts empty; and, on an attachment
// that holds a message, PR_ATTACH_DATA_OBJ as IID_IMessage gives that
// message to read.
//
// Attachments: CreateAttach adds an attachment at once (it is dropped again
// when its IAttach is released without SaveChanges); IAttach::SaveChanges
// puts its changes into the message; the message's SaveChanges writes them.
//
// Methods are named "IMessage::SaveChanges", "IAttach::SaveChanges" and so
// on in the fault-injection table.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"
#include "platform/mapi/store_backend.h"

namespace platform {

// Where a message lives and what its identity properties answer.
struct MessageSite {
  StoreBackend* store = nullptr;
  // Held (AddRef) while the message lives, so that the store stays open:
  // the store or folder object that made the message. May be null.
  IUnknown* owner = nullptr;
  FolderId folder = kNoFolder;
  // PR_ENTRYID (and PR_RECORD_KEY) of the message with this unique name.
  std::function<std::string(std::string_view unique_name)> entry_id;
  std::string folder_entry_id;   // PR_PARENT_ENTRYID
  std::string store_entry_id;    // PR_STORE_ENTRYID
  std::string store_record_key;  // PR_STORE_RECORD_KEY
  ULONG store_support_mask = 0;  // PR_STORE_SUPPORT_MASK
};

// Opens a message of the folder. MAPI_E_NOT_FOUND for a message that is not
// there, MAPI_E_CORRUPT_DATA for a file that is not a message. `flags`:
// MAPI_MODIFY or MAPI_BEST_ACCESS allow changes; without them SaveChanges
// answers MAPI_E_NO_ACCESS.
HRESULT OpenStoreMessage(const MessageSite& site, std::string_view unique_name, ULONG flags, IMessage** message);
// A new message of the folder; it is written by its first SaveChanges.
HRESULT CreateStoreMessage(const MessageSite& site, IMessage** message);

// The RTF text of a compressed RTF stream (the whole stream read from its
// position); with MAPI_MODIFY, RTF written to the answered stream is
// compressed into the compressed stream when the answered stream is
// committed (with STORE_UNCOMPRESSED_RTF, stored uncompressed). With
// MAPI_CREATE the RTF starts empty. MAPI_E_NOT_FOUND for an empty stream
// read without MAPI_CREATE, MAPI_E_CORRUPT_DATA for one that is not
// compressed RTF.
HRESULT WrapCompressedRtf(IStream* compressed, ULONG flags, IStream** rtf);

}  // namespace platform
