// One mail message as the mail objects see it: a MIME message read and written
// with GMime, presented as property values, recipient rows and attachments. The
// properties come from the headers, the parts and the Maildir flags of the
// file; a message written back keeps the headers and parts it did not change.
#include "platform/mapi/mime/mime_message.h"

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
#include "platform/mapi/mime/mime_model.h"

namespace platform {
namespace mime_model {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Line ends are taken off the back only; a leading '\r' or '\n' stays. The result is a view into
  // the caller's text.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::u16string FromUtf8(const char* text) { return text != nullptr ? DecodeUtf8(text) : std::u16string(); }

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, out, false);
  return out;
}

// Turns "\r\n", a lone '\r' and a lone '\n' each into one "\r\n", so text that already has CRLF
// comes out unchanged.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u"\r\n";
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (text[i] == u'\n') {
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string WithLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // The '\n' of a pair is skipped here, so "\r\n" gives one '\n' rather than two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Zero stands for no date: it is the answer for a null date and for one before the start of the
// tick count.
LONGLONG TicksFromDateTime(GDateTime* date) {
  if (date == nullptr) return 0;
  const LONGLONG seconds = g_date_time_to_unix(date) + kUnixEpochSeconds;
  if (seconds < 0) return 0;
  return seconds * kTicksPerSecond;
}

// The caller owns the result and must unref it; it is null for zero or negative ticks. The
// division drops fractions of a second, so a time written to a header reads back as whole seconds.
GDateTime* DateTimeFromTicks(LONGLONG ticks) {
  if (ticks <= 0) return nullptr;
  return g_date_time_new_from_unix_utc(ticks / kTicksPerSecond - kUnixEpochSeconds);
}

LONGLONG TicksFromHeaderDate(const char* text) {
  if (text == nullptr) return 0;
  GDateTime* date = g_mime_utils_header_decode_date(text);
  const LONGLONG ticks = TicksFromDateTime(date);
  if (date != nullptr) g_date_time_unref(date);
  return ticks;
}

std::string HeaderDateFromTicks(LONGLONG ticks) {
  GDateTime* date = DateTimeFromTicks(ticks);
  if (date == nullptr) return {};
  std::string text = TakeGText(g_mime_utils_header_format_date(date));
  g_date_time_unref(date);
  return text;
}

// The text stays owned by the header, so it must not be freed, nor used after that header is
// changed or removed. Null means the header is missing.
const char* HeaderValue(GMimeObject* object, const char* name) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  if (headers == nullptr) return nullptr;
  GMimeHeader* header = g_mime_header_list_get_header(headers, name);
  return header != nullptr ? g_mime_header_get_value(header) : nullptr;
}

bool IsType(GMimeObject* object, const char* type, const char* subtype) {
  GMimeContentType* contentType = g_mime_object_get_content_type(object);
  return contentType != nullptr && g_mime_content_type_is_type(contentType, type, subtype);
}

void PutText(MimeProperty& value, ULONG id, std::u16string text) {
  value.tag = Tag(id, kTypeUnicode);
  value.text = std::move(text);
}

// The tag's type tells a reader which field holds the value. The other fields are not cleared, so
// callers that reuse a MimeProperty reset it first, as GetAttachmentProperty does.
void PutLong(MimeProperty& value, ULONG id, LONGLONG number) {
  value.tag = Tag(id, kTypeLong);
  value.number = number;
}

void PutTime(MimeProperty& value, ULONG id, LONGLONG ticks) {
  value.tag = Tag(id, kTypeSystime);
  value.number = ticks;
}

void PutBinary(MimeProperty& value, ULONG id, std::string bytes) {
  value.tag = Tag(id, kTypeBinary);
  value.bytes = std::move(bytes);
}

// A subject's prefix: one to three characters other than blanks and colons,
// a colon and the blank after it ("RE: ", "FW: ").
size_t SubjectPrefixLength(std::u16string_view subject) {
  for (size_t i = 1; i <= 3 && i < subject.size(); ++i) {
    const char16_t c = subject[i - 1];
    if (c == u' ' || c == u':' || c == u'\t') return 0;
    // The length includes the colon and one blank if present: "RE: hi" gives 4 and "RE:hi" gives
    // 3. "Hello" gives 0, as no colon comes within its first four characters.
    if (subject[i] == u':') return i + 1 < subject.size() && subject[i + 1] == u' ' ? i + 2 : i + 1;
  }
  return 0;
}

// A text value, given as wide or 8-bit text.
bool TextOf(const MimeProperty& value, std::string& utf8) {
  if (TypeOf(value.tag) == kTypeUnicode) {
    utf8 = ToUtf8(value.text);
    return true;
  }
  if (TypeOf(value.tag) == kTypeString8) {
    utf8 = ToUtf8(DecodeUtf8(value.bytes));
    return true;
  }
  return false;
}

// Booleans count as numbers, but times do not, although PutTime stores them in the same field. On
// failure the output is left as it was.
bool NumberOf(const MimeProperty& value, LONGLONG& number) {
  const ULONG type = TypeOf(value.tag);
  if (type != kTypeLong && type != kTypeI2 && type != kTypeI8 && type != kTypeBoolean) return false;
  number = value.number;
  return true;
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The extension keeps its dot: "a.tar.gz" gives ".gz". A name whose only dot comes first, such
  // as ".profile", has none, and neither does one where a path separator follows the last dot.
  if (dot == std::string::npos || dot == 0 || name.find_first_of("/\\", dot) != std::string::npos) return {};
  return name.substr(dot);
}

}  // namespace mime_model

MimeMessage::MimeMessage(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// Destroying the unique_ptr needs the complete State type, so the destructor is defined here,
// where mime_model.h has been included.
MimeMessage::~MimeMessage() = default;

std::vector<LONG> MimeMessage::AttachmentNumbers() const {
  std::vector<LONG> numbers;
  for (const State::Attachment& attachment : m_state->attachments) numbers.push_back(attachment.number);
  return numbers;
}

bool MimeMessage::HasAttachment(LONG number) const { return m_state->FindAttachment(number) != nullptr; }

// Works from the live MIME part rather than from stored properties. Only the id in the tag picks
// the value; the type that was asked for is ignored and the answer carries its own. False means no
// such attachment or no such value.
bool MimeMessage::GetAttachmentProperty(LONG number, ULONG tag, MimeProperty& value) const {
  value = MimeProperty();
  const State::Attachment* attachment = m_state->FindAttachment(number);
  if (attachment == nullptr) return false;
  GMimeObject* part = attachment->part;
  const bool embedded = GMIME_IS_MESSAGE_PART(part);
  switch (IdOf(tag)) {
    case kAttachNum: PutLong(value, kAttachNum, number); return true;
    case kAttachMethod: PutLong(value, kAttachMethod, embedded ? kAttachEmbeddedMsg : kAttachByValue); return true;
    case kAttachLongFilename:
    case kAttachFilename: {
      const std::string name = FileNameOf(part);
      if (name.empty()) return false;
      PutText(value, IdOf(tag), DecodeUtf8(name));
      return true;
    }
    case kAttachExtension: {
      const std::string extension = ExtensionOf(FileNameOf(part));
      if (extension.empty()) return false;
      PutText(value, kAttachExtension, DecodeUtf8(extension));
      return true;
    }
    case kDisplayName: {
      std::string name = FileNameOf(part);
      // An embedded message without a file name shows its own subject. Unlike the file name
      // properties, this one succeeds even when the name is empty.
      if (name.empty() && embedded) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(part));
        std::string subject;
        if (SubjectOf(inner, subject)) name = subject;
      }
      PutText(value, kDisplayName, DecodeUtf8(name));
      return true;
    }
    case kAttachMimeTag: {
      GMimeContentType* type = g_mime_object_get_content_type(part);
      if (type == nullptr) return false;
      PutText(value, kAttachMimeTag, DecodeUtf8(TakeGText(g_mime_content_type_get_mime_type(type))));
      return true;
    }
    case kAttachContentId: {
      const char* id = g_mime_object_get_content_id(part);
      if (id == nullptr) return false;
      PutText(value, kAttachContentId, DecodeUtf8(id));
      return true;
    }
    case kAttachSize:
      // The size is capped at the largest signed 32-bit number because the property is a long. It
      // takes the part's content bytes to measure, so asking for it is no cheaper than asking for
      // the data.
      PutLong(value, kAttachSize, static_cast<LONGLONG>(std::min<size_t>(PartBytes(part).size(), 0x7FFFFFFF)));
      return true;
    case kAttachData: PutBinary(value, kAttachData, PartBytes(part)); return true;
    case kRenderingPosition: PutLong(value, kRenderingPosition, -1); return true;
    case kCreationTime:
    case kLastModificationTime: {
      const LONGLONG ticks = TicksFromHeaderDate(g_mime_object_get_content_disposition_parameter(
          part, IdOf(tag) == kCreationTime ? "creation-date" : "modification-date"));
      // Zero means the disposition has no such date or none that can be used, so the property is
      // reported as absent.
      if (ticks == 0) return false;
      PutTime(value, IdOf(tag), ticks);
      return true;
    }
    default: return false;
  }
}

std::vector<ULONG> MimeMessage::AttachmentPropertyTags(LONG number) const {
  static const ULONG kCandidates[] = {
      Tag(kAttachNum, kTypeLong),
      Tag(kAttachMethod, kTypeLong),
      Tag(kAttachLongFilename, kTypeUnicode),
      Tag(kAttachFilename, kTypeUnicode),
      Tag(kAttachExtension, kTypeUnicode),
      Tag(kDisplayName, kTypeUnicode),
      Tag(kAttachMimeTag, kTypeUnicode),
      Tag(kAttachContentId, kTypeUnicode),
      Tag(kAttachSize, kTypeLong),
      Tag(kAttachData, kTypeBinary),
      Tag(kRenderingPosition, kTypeLong),
      Tag(kCreationTime, kTypeSystime),
      Tag(kLastModificationTime, kTypeSystime),
  };
  std::vector<ULONG> tags;
  if (!HasAttachment(number)) return tags;
  MimeProperty value;
  for (const ULONG tag : kCandidates) {
    // The data is listed without being fetched, which spares a copy of the whole content. The
    // other tags are listed only if reading them succeeds, so the list agrees with
    // GetAttachmentProperty.
    if (IdOf(tag) == kAttachData || GetAttachmentProperty(number, tag, value)) tags.push_back(tag);
  }
  return tags;
}

// kDone does not mean that something was stored: values that follow from the part itself are
// accepted and dropped. kNotHeld is for properties that have no place in the MIME part, and
// kBadValue also covers an unknown attachment number.
MimeSetResult MimeMessage::SetAttachmentProperty(LONG number, const MimeProperty& value) {
  State& s = *m_state;
  const State::Attachment* attachment = s.FindAttachment(number);
  if (attachment == nullptr) return MimeSetResult::kBadValue;
  GMimeObject* part = attachment->part;
  std::string text;
  switch (IdOf(value.tag)) {
    case kAttachLongFilename:
    case kAttachFilename:
    case kDisplayName: {
      if (!TextOf(value, text)) return MimeSetResult::kBadValue;
      // The short name only fills in a missing long one; a display name is
      // the file name's.
      if (IdOf(value.tag) != kAttachLongFilename && !FileNameOf(part).empty()) return MimeSetResult::kDone;
      SetFileName(part, text);
      s.PartChanged(part);
      return MimeSetResult::kDone;
    }
    case kAttachMimeTag: {
      if (!TextOf(value, text)) return MimeSetResult::kBadValue;
      if (!GMIME_IS_PART(part)) return MimeSetResult::kBadValue;
      GMimeContentType* type = g_mime_content_type_parse(nullptr, text.c_str());
      if (type == nullptr) return MimeSetResult::kBadValue;
      // The new content type replaces the old one with its parameters, which can include the name,
      // so the file name is read first and put back afterwards.
      const std::string name = FileNameOf(part);
      g_mime_object_set_content_type(part, type);
      // The part holds its own reference to the type, so the one from parsing is released here.
      g_object_unref(type);
      if (!name.empty()) SetFileName(part, name);
      s.PartChanged(part);
      return MimeSetResult::kDone;
    }
    case kAttachContentId:
      if (!TextOf(value, text)) return MimeSetResult::kBadValue;
      g_mime_object_set_content_id(part, text.c_str());
      s.PartChanged(part);
      return MimeSetResult::kDone;
    case kAttachMethod: {
      LONGLONG method = 0;
      if (!NumberOf(value, method)) return MimeSetResult::kBadValue;
      // Nothing is stored, as the method is read from the kind of part. SetEmbeddedMessage is what
      // turns an attachment into an embedded message.
      return method == kAttachByValue || method == kAttachEmbeddedMsg ? MimeSetResult::kDone : MimeSetResult::kBadValue;
    }
    case kAttachData: {
      if (TypeOf(value.tag) != kTypeBinary) return MimeSetResult::kBadValue;
      if (GMIME_IS_MESSAGE_PART(part)) {
        std::unique_ptr<MimeMessage> inner = Parse(value.bytes);
        if (inner == nullptr) return MimeSetResult::kBadValue;
        // This replaces and releases the old part, so `part` must not be used after the call.
        return SetEmbeddedMessage(number, *inner) ? MimeSetResult::kDone : MimeSetResult::kBadValue;
      }
      // This flag hides the outer string of the same name. Text starts with the default encoding
      // and other content goes straight to base64.
      const bool text = IsType(part, "text", "*");
      SetPartBytes(GMIME_PART(part), value.bytes,
                   text ? GMIME_CONTENT_ENCODING_DEFAULT : GMIME_CONTENT_ENCODING_BASE64);
      if (text && g_mime_part_get_content_encoding(GMIME_PART(part)) != GMIME_CONTENT_ENCODING_BASE64 &&
          value.bytes.find('\r') != std::string::npos) {
        // Only base64 keeps a text's own line ends.
        g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_BASE64);
      }
      s.PartChanged(part);
      // The new content may hold a line that looks like an enclosing boundary, so the multiparts
      // around the part are checked once the bytes are in place.
      s.MakeBoundariesUsableAround(part);
      return MimeSetResult::kDone;
    }
    case kAttachNum:
    case kAttachSize:
    case kRenderingPosition: return MimeSetResult::kDone;
    default: return MimeSetResult::kNotHeld;
  }
}

LONG MimeMessage::CreateAttachment() {
  State& s = *m_state;
  GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
  g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
  SetPartBytes(part, "", GMIME_CONTENT_ENCODING_BASE64);
  s.AddAttachmentPart(GMIME_OBJECT(part));
  // Numbers come from a counter and are not positions in the list, so deleting an attachment does
  // not renumber the others, and this method does not hand out a deleted one's number again.
  const LONG number = s.nextNumber++;
  s.attachments.push_back({number, GMIME_OBJECT(part)});  // the reference made with the part
  s.Changed();
  return number;
}

bool MimeMessage::DeleteAttachment(LONG number) {
  State& s = *m_state;
  for (auto it = s.attachments.begin(); it != s.attachments.end(); ++it) {
    if (it->number != number) continue;
    GMimeObject* part = it->part;
    // The root has no parent multipart to be taken out of, so an empty text part takes its place
    // as the message's body.
    if (part == s.Root()) {
      GRef<GMimeObject> empty(MakeTextPart(u""));
      g_mime_message_set_mime_part(s.message, empty.get());
    } else {
      s.Remove(part);
    }
    // The list's reference goes last, which keeps the part alive while it is being removed from
    // the tree. Erasing then makes the iterator invalid, so the loop must end here.
    g_object_unref(part);
    s.attachments.erase(it);
    s.Changed();
    return true;
  }
  return false;
}

// The result is a separate message parsed from the part's bytes. Changes to it do not reach this
// message until it is handed to SetEmbeddedMessage.
std::unique_ptr<MimeMessage> MimeMessage::OpenEmbeddedMessage(LONG number) const {
  const State::Attachment* attachment = m_state->FindAttachment(number);
  if (attachment == nullptr || !GMIME_IS_MESSAGE_PART(attachment->part)) return nullptr;
  return Parse(PartBytes(attachment->part));
}

// Takes a snapshot: the message is serialized and parsed again, so later changes to it have no
// effect here. Any kind of attachment can be the target, including the plain one CreateAttachment
// makes, and it keeps its number and file name.
bool MimeMessage::SetEmbeddedMessage(LONG number, const MimeMessage& message) {
  State& s = *m_state;
  State::Attachment* attachment = nullptr;
  for (State::Attachment& candidate : s.attachments) {
    if (candidate.number == number) attachment = &candidate;
  }
  if (attachment == nullptr) return false;
  const std::string bytes = message.Serialize();
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GRef<GMimeMessage> inner(g_mime_parser_construct_message(parser.get(), nullptr));
  if (inner.get() == nullptr) return false;
  GMimeMessagePart* part = g_mime_message_part_new_with_message("rfc822", inner.get());
  g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
  const std::string name = FileNameOf(attachment->part);
  if (!name.empty()) SetFileName(GMIME_OBJECT(part), name);
  // The old part is still needed to find its place in the tree, so its reference is released after
  // the replacement.
  s.Replace(attachment->part, GMIME_OBJECT(part));
  g_object_unref(attachment->part);
  attachment->part = GMIME_OBJECT(part);  // the reference made with the part
  s.Changed();
  return true;
}

// Fills in the date, sender and message id where they are missing and leaves existing ones alone.
// With ticks of zero or less no date is written, and a sender address that fails IsMailboxAddress
// is not used.
void MimeMessage::AddMissingOrigin(LONGLONG nowTicks, std::u16string_view fromAddress, std::string_view host) {
  State& s = *m_state;
  GMimeObject* object = GMIME_OBJECT(s.message);
  if (HeaderValue(object, "Date") == nullptr) {
    const std::string date = HeaderDateFromTicks(nowTicks);
    if (!date.empty()) s.SetHeader("Date", date);
  }
  const std::string from = ToUtf8(fromAddress);
  InternetAddressMailbox* sender = State::FirstMailbox(s.Addresses(GMIME_ADDRESS_TYPE_FROM));
  const char* senderAddress = sender != nullptr ? internet_address_mailbox_get_addr(sender) : nullptr;
  // No sender, or a sender's name given without an address.
  if ((senderAddress == nullptr || *senderAddress == '\0') && IsMailboxAddress(from)) {
    s.SetMailboxField(GMIME_ADDRESS_TYPE_FROM, from, false);
    s.HeadersChanged();
  }
  if (g_mime_message_get_message_id(s.message) == nullptr) {
    unsigned char random[16] = {};
    // Sixteen bytes become 32 hex digits. If the block cannot be filled, each byte is drawn on its
    // own instead.
    if (!FillRandomBytes(random, sizeof random)) {
      for (unsigned char& byte : random) byte = static_cast<unsigned char>(StrongRandom(255));
    }
    std::string id = HexText(random, sizeof random, HexCase::kLower);
    // The host goes into the id only if it reads as a domain: letters, digits, hyphens and single
    // inner dots. "mail.example" is used as it is, while "my_host" or "host." gives "localhost".
    const bool domain =
        !host.empty() && host.front() != '.' && host.back() != '.' && host.find("..") == std::string_view::npos &&
        std::all_of(host.begin(), host.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
        });
    id += '@';
    id += domain ? host : std::string_view("localhost");
    g_mime_message_set_message_id(s.message, id.c_str());
    // The id was set directly on the GMime message, so the state has to be told that the headers
    // changed.
    s.HeadersChanged();
  }
}

std::string MimeMessage::MaildirFlags() const { return m_state->flags; }

bool MimeMessage::IsModified() const { return m_state->modified; }

// SetEmbeddedMessage also takes these bytes from the message it is given in order to embed it.
std::string MimeMessage::Serialize() const { return m_state->Serialize(); }

}  // namespace platform
