// Reading a message: its bytes parsed, its body and attachments found.
#include "platform/mapi/mime/mime_model.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/encoded_words.h"
#include "platform/mapi/mime/gmime_support.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/hex.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"

namespace platform {
namespace mime_model {

// Turns the bytes of a mail into a GMime tree and finds in it the body (plain, HTML and RTF
// versions) and the attachments. Parse repairs the bytes where GMime cannot read them, lays the
// message out on the bytes it did read, then has the body found first, because the attachment
// search leaves out the body parts and the parts the HTML shows through "cid:" addresses. The
// state's getters look the body up again on each use and convert between its versions; the
// compressed RTF is kept in a cache.
bool IsAttachmentLeaf(GMimeObject* object) {
  if (GMIME_IS_MESSAGE_PART(object)) return true;
  if (!GMIME_IS_PART(object)) return false;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  if (disposition != nullptr && g_mime_content_disposition_is_attachment(disposition)) return true;
  const char* name = g_mime_part_get_filename(GMIME_PART(object));
  return name != nullptr && *name != '\0';
}

// The attachment test comes first, so a text part with a file name, or one marked as an
// attachment, is not taken for the body.
bool IsBodyLeaf(GMimeObject* object) {
  if (!GMIME_IS_PART(object) || IsAttachmentLeaf(object)) return false;
  return IsType(object, "text", "plain") || IsType(object, "text", "html") || IsType(object, "text", "rtf") ||
         IsType(object, "application", "rtf");
}

// The caller must have checked IsBodyLeaf, since whatever is neither plain nor HTML is stored here
// as RTF. The first part of each kind wins; later ones of that kind are ignored.
void TakeBodyLeaf(GMimeObject* object, BodyParts& body) {
  if (IsType(object, "text", "plain")) {
    if (body.text == nullptr) body.text = object;
  } else if (IsType(object, "text", "html")) {
    if (body.html == nullptr) body.html = object;
  } else if (body.rtf == nullptr) {
    body.rtf = object;
  }
}

void CollectAlternatives(GMimeObject* object, BodyParts& body, int depth) {
  // The limit bounds the recursion, so a message nested very deeply cannot exhaust the stack;
  // parts below it are left out.
  if (depth > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) CollectAlternatives(g_mime_multipart_get_part(multipart, i), body, depth + 1);
  } else if (IsBodyLeaf(object)) {
    TakeBodyLeaf(object, body);
  }
}

// Walks the parts in order and stops at the first body: a single text leaf, or an alternative that
// holds at least one. The node is what stands for the whole body, the alternative itself or the
// leaf. An attached message is not entered, so its text is not mistaken for this message's body.
bool SearchBody(GMimeObject* object, BodyParts& body, int depth) {
  if (object == nullptr || depth > 64 || GMIME_IS_MESSAGE_PART(object)) return false;
  if (GMIME_IS_MULTIPART(object)) {
    if (IsType(object, "multipart", "alternative")) {
      // Collected apart and copied only on success, so an alternative without a usable part leaves
      // the caller's result as it was and the search goes on with the next sibling.
      BodyParts found;
      CollectAlternatives(object, found, depth);
      if (found.text != nullptr || found.html != nullptr || found.rtf != nullptr) {
        found.node = object;
        body = found;
        return true;
      }
      return false;
    }
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      if (SearchBody(g_mime_multipart_get_part(multipart, i), body, depth + 1)) return true;
    }
    return false;
  }
  if (IsBodyLeaf(object)) {
    body.node = object;
    TakeBodyLeaf(object, body);
    return true;
  }
  return false;
}

// Gathers the content ids that the HTML body names after "cid:", in any letter case. For
// src="cid:pic1" the id ends at the closing quote and "pic1" is kept. Without an HTML body the set
// is empty.
std::set<std::string> ContentIdsShown(const BodyParts& body) {
  std::set<std::string> shown;
  if (body.html == nullptr) return shown;
  const std::string html = PartText(body.html);
  for (size_t at = 0; at + 4 <= html.size(); ++at) {
    if (!EqualsNoCaseAsciiBytes(std::string_view(html).substr(at, 4), "cid:")) continue;
    // The id runs up to a quote, bracket, parenthesis or blank. A NUL ends it too, because strchr
    // also finds the terminator of its list.
    size_t end = at + 4;
    while (end < html.size() && std::strchr("\"'<>() \t\r\n", html[end]) == nullptr) ++end;
    // As a browser reads the address: a stray "%" stays as it is.
    std::string id = PercentDecodedLeniently(std::string_view(html).substr(at + 4, end - at - 4));
    if (!id.empty()) shown.insert(std::move(id));
    // The loop's own increment then lands on the character that ended the id.
    at = end - 1;
  }
  return shown;
}

// Appends the attachments in the order of the tree. Parts of the body, and parts the HTML shows by
// content id, are left out even when they have a file name. An attached message is listed as one
// item and not searched.
void CollectAttachments(GMimeObject* object, const BodyParts& body, const std::set<std::string>& shown,
                        std::vector<GMimeObject*>& found, int depth) {
  if (object == nullptr || depth > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      CollectAttachments(g_mime_multipart_get_part(multipart, i), body, shown, found, depth + 1);
    }
    return;
  }
  if (object == body.text || object == body.html || object == body.rtf) return;
  // An attached message gets no id here, so it is listed even if the HTML names it.
  const char* id = GMIME_IS_PART(object) ? g_mime_object_get_content_id(object) : nullptr;
  if (id != nullptr && shown.count(id) != 0) return;
  if (IsAttachmentLeaf(object)) found.push_back(object);
}

// Gives the multipart that directly holds the target and its place in it. The root has no parent
// and yields false, so callers handle it on their own; parent and index are set only on success.
bool FindParent(GMimeObject* root, GMimeObject* target, GMimeMultipart*& parent, int& index, int depth) {
  if (root == nullptr || depth > 64 || !GMIME_IS_MULTIPART(root)) return false;
  GMimeMultipart* multipart = GMIME_MULTIPART(root);
  const int count = g_mime_multipart_get_count(multipart);
  for (int i = 0; i < count; ++i) {
    GMimeObject* child = g_mime_multipart_get_part(multipart, i);
    if (child == target) {
      parent = multipart;
      index = i;
      return true;
    }
    if (FindParent(child, target, parent, index, depth + 1)) return true;
  }
  return false;
}

// Gives each raw header value that lacks it the line end it needs, since raw values are written
// out as they stand and the next header would otherwise run on in the same line. It goes down
// through attached messages as well as multiparts.
void RepairHeaders(GMimeObject* object, int depth) {
  if (object == nullptr || depth > 64) return;
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  const int count = headers != nullptr ? g_mime_header_list_get_count(headers) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    const char* raw = g_mime_header_get_raw_value(header);
    if (raw == nullptr) continue;
    const size_t length = std::strlen(raw);
    if (length == 0 || raw[length - 1] != '\n') g_mime_header_set_raw_value(header, (std::string(raw) + "\n").c_str());
  }
  if (GMIME_IS_MESSAGE(object)) {
    RepairHeaders(g_mime_message_get_mime_part(GMIME_MESSAGE(object)), depth + 1);
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    RepairHeaders(GMIME_OBJECT(g_mime_message_part_get_message(GMIME_MESSAGE_PART(object))), depth + 1);
  } else if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int parts = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < parts; ++i) RepairHeaders(g_mime_multipart_get_part(multipart, i), depth + 1);
  }
}

// For an attached message this is the whole inner message, headers included; for another part it
// is the content with its transfer encoding removed. A part without content gives an empty string.
std::string PartBytes(GMimeObject* object) {
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner == nullptr) return {};
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream.get());
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The array belongs to the stream, so it is copied before the stream is released.
    return std::string(reinterpret_cast<const char*>(array->data), array->len);
  }
  if (!GMIME_IS_PART(object)) return {};
  GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
  if (content == nullptr) return {};
  GRef<GMimeStream> stream(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, stream.get());
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
  return std::string(reinterpret_cast<const char*>(array->data), array->len);
}

// A text part comes back as UTF-8, converted from its declared charset; other parts, such as
// application/rtf, give their bytes unconverted.
std::string PartText(GMimeObject* object) {
  if (!GMIME_IS_TEXT_PART(object)) return PartBytes(object);
  return TakeGText(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
}

// The message GMime reads from the bytes (one reference for the caller), and
// where its header block ends; null when it reads none.
GMimeMessage* ParseMessageBytes(std::string_view bytes, gint64& headersEnd) {
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GMimeMessage* parsed = g_mime_parser_construct_message(parser.get(), nullptr);
  headersEnd = g_mime_parser_get_headers_end(parser.get());
  return parsed;
}

}  // namespace mime_model

std::unique_ptr<MimeMessage> MimeMessage::Parse(std::string_view bytes, const MimeFileInfo& info) {
  EnsureGMime();
  if (bytes.empty()) return nullptr;
  // Read as a lenient reader reads what a mail server serves: a first line
  // that begins with blanks loses them (the header block after it is read);
  // bytes that begin with no header at all are a message without headers
  // whose body they are. The message is laid out on the bytes so read, and
  // written back unchanged as the bytes of the file.
  const std::string_view file = bytes;
  std::string repaired;
  gint64 headersEnd = -1;
  // A NUL in the header block ends it for the parser but not for the
  // layout of the parts over the bytes, so that a changed message would be
  // written from two readings of one block: the block is parsed without
  // its NULs (the file's own bytes stay as they are).
  size_t blockEnd = std::min(bytes.find("\n\n"), bytes.find("\r\n\r\n"));
  // When neither kind of empty line is found, both searches give npos, and the whole text counts
  // as header block.
  if (blockEnd == std::string_view::npos) blockEnd = bytes.size();
  if (bytes.substr(0, blockEnd).find('\0') != std::string_view::npos) {
    for (const char c : bytes.substr(0, blockEnd)) {
      if (c != '\0') repaired += c;
    }
    repaired.append(bytes.substr(blockEnd));
    bytes = repaired;
  }
  GMimeMessage* parsed = ParseMessageBytes(bytes, headersEnd);
  // The count of leading spaces and tabs; for a text of blanks alone it is limited to the size.
  const size_t blanks = std::min(bytes.find_first_not_of(" \t"), bytes.size());
  if (parsed == nullptr && blanks > 0) {
    repaired.assign(bytes.substr(blanks));
    parsed = ParseMessageBytes(repaired, headersEnd);
  }
  if (parsed == nullptr) {
    // The empty line put in front closes the header block at once.
    repaired = "\n" + std::string(bytes);
    parsed = ParseMessageBytes(repaired, headersEnd);
  }
  if (parsed == nullptr) return nullptr;
  // From here on the view must be of the bytes that were parsed, because headersEnd and the layout
  // are offsets into them.
  if (!repaired.empty()) bytes = repaired;
  auto state = std::make_unique<State>();
  state->message = parsed;
  // Kept only when the parsed bytes differ from the file's, so that Serialize can return an
  // unchanged message exactly as it was read.
  if (!repaired.empty()) state->fileBytes.assign(file);
  RepairHeaders(GMIME_OBJECT(parsed), 0);
  state->originalSize = file.size();
  state->deliveryTime = info.deliveryTime;
  state->modificationTime = info.modificationTime;
  // Keeps capital letters, each once and in sorted order: "SaRS" becomes "RS".
  for (const char letter : info.maildirFlags) {
    if (letter >= 'A' && letter <= 'Z' && state->flags.find(letter) == std::string::npos) state->flags += letter;
  }
  std::sort(state->flags.begin(), state->flags.end());
  // An end that is unknown (-1) or beyond the bytes is replaced by their size, which treats them
  // all as headers.
  state->LayOut(bytes, headersEnd >= 0 && static_cast<size_t>(headersEnd) <= bytes.size()
                           ? static_cast<size_t>(headersEnd)
                           : bytes.size());
  // The first line decides the line ends used when writing: in "A: b\r\n" the "\n" is at 5 and the
  // "\r" at 4, so crlf is set.
  const size_t lineEnd = file.find('\n');
  state->crlf = lineEnd != std::string_view::npos && lineEnd > 0 && file[lineEnd - 1] == '\r';
  state->endsWithCrLf = file.size() >= 2 && file.substr(file.size() - 2) == "\r\n";
  std::vector<GMimeObject*> found;
  const BodyParts body = state->Body();
  CollectAttachments(state->Root(), body, ContentIdsShown(body), found, 0);
  for (GMimeObject* part : found) {
    // The attachment list holds a reference of its own, apart from the one the tree has.
    g_object_ref(part);
    state->attachments.push_back({state->nextNumber++, part});
  }
  return std::unique_ptr<MimeMessage>(new MimeMessage(std::move(state)));
}

std::unique_ptr<MimeMessage> MimeMessage::CreateEmpty() {
  EnsureGMime();
  auto state = std::make_unique<State>();
  // No part is set yet; InsertBody and AddAttachmentPart both handle a message without a root.
  state->message = g_mime_message_new(TRUE);
  state->modified = true;
  // A new message is made now: that is its creation time until it is stored.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The two 32-bit halves joined into one count of 100-nanosecond steps.
  state->deliveryTime = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return std::unique_ptr<MimeMessage>(new MimeMessage(std::move(state)));
}

// The message state's part of this concern.

std::string MimeMessage::State::BodyCharset() const {
  // HTML goes before plain text here. A message with only an RTF body gives an empty string, and a
  // text part that names no charset gives "us-ascii", the MIME default.
  const BodyParts body = Body();
  GMimeObject* part = body.html != nullptr ? body.html : body.text;
  if (part == nullptr) return {};
  const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
  return charset != nullptr ? charset : "us-ascii";
}

// The plain version is preferred as written; otherwise the visible text is drawn from the HTML, by
// way of RTF, or from the RTF itself.
std::u16string MimeMessage::State::BodyText() const {
  const BodyParts body = Body();
  if (body.text != nullptr) return WithCrLf(DecodeUtf8(PartText(body.text)));
  if (body.html != nullptr) {
    return RtfToVisibleText(EncapsulateHtmlInRtf(DecodeUtf8(PartText(body.html)))).text;
  }
  if (body.rtf != nullptr) return RtfToVisibleText(PartBytes(body.rtf)).text;
  return {};
}

// Prefers the richest source: real RTF, then HTML, then plain text, the last two wrapped in RTF.
// The reference returned is to the cache, so its content changes when the cache is filled again.
const std::string& MimeMessage::State::CompressedRtf() const {
  if (!rtfCached) {
    const BodyParts body = Body();
    rtfCache.clear();
    if (body.rtf != nullptr) {
      rtfCache = CompressRtf(PartBytes(body.rtf));
    } else if (body.html != nullptr) {
      rtfCache = CompressRtf(EncapsulateHtmlInRtf(DecodeUtf8(PartText(body.html))));
    } else if (body.text != nullptr) {
      rtfCache = CompressRtf(EncapsulateTextInRtf(BodyText()));
    }
    // A flag apart from the string, so that an empty result for a message without a body is
    // remembered too.
    rtfCached = true;
  }
  return rtfCache;
}

}  // namespace platform
