// Messages and attachments of a store as IMessage and IAttach objects over
// the MIME model (mime_message.h) and a store backend (store_backend.h);
// OpenStoreMessage (store_message.h) makes them.
//
// A message object reads the message's bytes and side properties when it is
// opened and keeps every change in memory until SaveChanges, which writes
// the whole new message (replacing the old file, or as a new message of the
// folder) and the side properties; a change that leaves the bytes as they
// were only sets the Maildir flags. A new message's first SaveChanges adds
// the Date, From (the address of the mailbox whose store holds it) and a
// random Message-ID it lacks. Properties MIME holds are written into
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

#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"

namespace platform {

// The RTF text of a compressed RTF stream (the whole stream read from its
// position); with MAPI_MODIFY, RTF written to the answered stream is
// compressed into the compressed stream when the answered stream is
// committed (with STORE_UNCOMPRESSED_RTF, stored uncompressed). With
// MAPI_CREATE the RTF starts empty. MAPI_E_NOT_FOUND for an empty stream
// read without MAPI_CREATE, MAPI_E_CORRUPT_DATA for one that is not
// compressed RTF.
HRESULT WrapCompressedRtf(IStream* compressed, ULONG flags, IStream** rtf);

}  // namespace platform
