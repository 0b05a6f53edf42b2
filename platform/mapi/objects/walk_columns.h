// The columns a contents-table walk reads from a message file, in the form
// the store's walk cache keeps them: the message's header values (subject,
// senders, display lists, dates, class, flags, size, importance and the
// like; never the body or the whole header block) as one byte string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/mapi/mime/mime_message.h"
#include "platform/win32/types.h"

namespace platform {

// TRUE when the walk cache answers the property of the tag's ID: a value the
// cached columns lack is one the message lacks.
bool IsWalkColumn(ULONG tag);
// The cached columns of a message: each walk column it has, in its own
// type.
std::vector<MimeProperty> WalkColumnsOf(const MimeMessage& message);

// The columns as bytes, and back. Decoding refuses (FALSE) bytes of another
// layout, a type that is not a column's, or a length past the end; what
// decodes encodes to the same bytes.
std::string EncodeWalkColumns(const std::vector<MimeProperty>& columns);
bool DecodeWalkColumns(std::string_view bytes, std::vector<MimeProperty>* columns);
// TRUE when the bytes decode (without making the columns).
bool WalkColumnsReadable(std::string_view bytes);
// The column of the tag's ID in bytes that decode, read alone; FALSE when
// the row has none (or the bytes do not decode).
bool FindWalkColumn(std::string_view bytes, ULONG tag, MimeProperty* column);

}  // namespace platform
