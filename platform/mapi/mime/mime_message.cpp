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
#include "platform/win32/random.h"
#include "platform/win32/clock.h"
#include "platform/win32/utf8.h"
#include "platform/win32/hex.h"

namespace platform {
namespace mime_model {

// Property types.
constexpr ULONG kTypeI2 = 0x0002;
constexpr ULONG kTypeLong = 0x0003;
constexpr ULONG kTypeBoolean = 0x000B;
constexpr ULONG kTypeI8 = 0x0014;
constexpr ULONG kTypeString8 = 0x001E;
constexpr ULONG kTypeUnicode = 0x001F;
constexpr ULONG kTypeSystime = 0x0040;
constexpr ULONG kTypeBinary = 0x0102;
constexpr ULONG kTypeMvUnicode = 0x101F;

constexpr ULONG Tag(ULONG id, ULONG type) { return id << 16 | type; }
constexpr ULONG IdOf(ULONG tag) { return tag >> 16; }
constexpr ULONG TypeOf(ULONG tag) { return tag & 0xFFFFu; }

// Property IDs of messages.
constexpr ULONG kImportance = 0x0017;
constexpr ULONG kExpiryTime = 0x0015;
constexpr ULONG kMessageClass = 0x001A;
constexpr ULONG kSensitivity = 0x0036;
constexpr ULONG kSubject = 0x0037;
constexpr ULONG kClientSubmitTime = 0x0039;
constexpr ULONG kSubjectPrefix = 0x003D;
constexpr ULONG kSentRepresentingName = 0x0042;
constexpr ULONG kSentRepresentingAddrType = 0x0064;
constexpr ULONG kSentRepresentingEmail = 0x0065;
constexpr ULONG kTransportHeaders = 0x007D;
constexpr ULONG kSenderName = 0x0C1A;
constexpr ULONG kSenderAddrType = 0x0C1E;
constexpr ULONG kSenderEmail = 0x0C1F;
constexpr ULONG kDisplayBcc = 0x0E02;
constexpr ULONG kDisplayCc = 0x0E03;
constexpr ULONG kDisplayTo = 0x0E04;
constexpr ULONG kDeliveryTime = 0x0E06;
constexpr ULONG kMessageFlags = 0x0E07;
constexpr ULONG kMessageSize = 0x0E08;
constexpr ULONG kHasAttach = 0x0E1B;
constexpr ULONG kNormalizedSubject = 0x0E1D;
constexpr ULONG kRtfInSync = 0x0E1F;
constexpr ULONG kBody = 0x1000;
constexpr ULONG kRtfCompressed = 0x1009;
constexpr ULONG kHtml = 0x1013;
constexpr ULONG kInternetMessageId = 0x1035;
constexpr ULONG kFlagStatus = 0x1090;
constexpr ULONG kCreationTime = 0x3007;
constexpr ULONG kLastModificationTime = 0x3008;
constexpr ULONG kInternetCodePage = 0x3FDE;

// Property IDs of attachments.
constexpr ULONG kAttachSize = 0x0E20;
constexpr ULONG kAttachNum = 0x0E21;
constexpr ULONG kDisplayName = 0x3001;
constexpr ULONG kAttachData = 0x3701;
constexpr ULONG kAttachExtension = 0x3703;
constexpr ULONG kAttachFilename = 0x3704;
constexpr ULONG kAttachMethod = 0x3705;
constexpr ULONG kAttachLongFilename = 0x3707;
constexpr ULONG kRenderingPosition = 0x370B;
constexpr ULONG kAttachMimeTag = 0x370E;
constexpr ULONG kAttachContentId = 0x3712;

constexpr LONG kMsgFlagRead = 0x1;
constexpr LONG kMsgFlagUnsent = 0x8;
constexpr LONG kMsgFlagHasAttach = 0x10;
constexpr LONG kAttachByValue = 1;
constexpr LONG kAttachEmbeddedMsg = 5;

// Seconds from 1601 to 1970.
constexpr LONGLONG kUnixEpochSeconds = 11644473600LL;
constexpr LONGLONG kTicksPerSecond = 10000000LL;

// GObject references held for the scope.
template <class T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* object) : m_object(object) {}
  ~GRef() { Reset(); }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  T* get() const { return m_object; }
  T* release() { return std::exchange(m_object, nullptr); }
  void Reset(T* object = nullptr) {
    if (m_object != nullptr) g_object_unref(m_object);
    m_object = object;
  }

 private:
  T* m_object = nullptr;
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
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

// "\r\n" for every line end, whatever the part used.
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

// "\n" for every line end: the form GMime keeps content in before it writes
// it with the message's own line ends.
std::string WithLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

LONGLONG TicksFromDateTime(GDateTime* date) {
  if (date == nullptr) return 0;
  const LONGLONG seconds = g_date_time_to_unix(date) + kUnixEpochSeconds;
  if (seconds < 0) return 0;
  return seconds * kTicksPerSecond;
}

// A new date (the caller unrefs it), null for ticks outside the years 1601 to
// 9999.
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

bool IsAttachmentLeaf(GMimeObject* object) {
  if (GMIME_IS_MESSAGE_PART(object)) return true;
  if (!GMIME_IS_PART(object)) return false;
  GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
  if (disposition != nullptr && g_mime_content_disposition_is_attachment(disposition)) return true;
  const char* name = g_mime_part_get_filename(GMIME_PART(object));
  return name != nullptr && *name != '\0';
}

// The parts that make the body, and the node that holds them (a leaf or a
// multipart/alternative).
struct BodyParts {
  GMimeObject* node = nullptr;
  GMimeObject* text = nullptr;
  GMimeObject* html = nullptr;
  GMimeObject* rtf = nullptr;
};

bool IsBodyLeaf(GMimeObject* object) {
  if (!GMIME_IS_PART(object) || IsAttachmentLeaf(object)) return false;
  return IsType(object, "text", "plain") || IsType(object, "text", "html") || IsType(object, "text", "rtf") ||
         IsType(object, "application", "rtf");
}

void TakeBodyLeaf(GMimeObject* object, BodyParts& body) {
  if (IsType(object, "text", "plain")) {
    if (body.text == nullptr) body.text = object;
  } else if (IsType(object, "text", "html")) {
    if (body.html == nullptr) body.html = object;
  } else if (body.rtf == nullptr) {
    body.rtf = object;
  }
}

// The body leaves inside an alternative (and the related or alternative
// multiparts nested in it).
void CollectAlternatives(GMimeObject* object, BodyParts& body, int depth) {
  if (depth > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) CollectAlternatives(g_mime_multipart_get_part(multipart, i), body, depth + 1);
  } else if (IsBodyLeaf(object)) {
    TakeBodyLeaf(object, body);
  }
}

bool SearchBody(GMimeObject* object, BodyParts& body, int depth) {
  if (object == nullptr || depth > 64 || GMIME_IS_MESSAGE_PART(object)) return false;
  if (GMIME_IS_MULTIPART(object)) {
    if (IsType(object, "multipart", "alternative")) {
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

std::string PartText(GMimeObject* object);

// The content IDs that the HTML body shows ("cid:" addresses, their
// %-escapes read).
std::set<std::string> ContentIdsShown(const BodyParts& body) {
  std::set<std::string> shown;
  if (body.html == nullptr) return shown;
  const std::string html = PartText(body.html);
  const auto hex = [](char c) { return HexDigitValue(static_cast<unsigned char>(c)); };
  for (size_t at = 0; at + 4 <= html.size(); ++at) {
    if (!EqualsNoCaseAsciiBytes(std::string_view(html).substr(at, 4), "cid:")) continue;
    std::string id;
    size_t end = at + 4;
    for (; end < html.size() && std::strchr("\"'<>() \t\r\n", html[end]) == nullptr; ++end) {
      if (html[end] == '%' && end + 2 < html.size() && hex(html[end + 1]) >= 0 && hex(html[end + 2]) >= 0) {
        id += static_cast<char>(hex(html[end + 1]) * 16 + hex(html[end + 2]));
        end += 2;
      } else {
        id += html[end];
      }
    }
    if (!id.empty()) shown.insert(id);
    at = end - 1;
  }
  return shown;
}

// The attachments: the attachment leaves outside the body, but those the
// HTML body shows (an inline picture is part of the body the reader sees).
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
  const char* id = GMIME_IS_PART(object) ? g_mime_object_get_content_id(object) : nullptr;
  if (id != nullptr && shown.count(id) != 0) return;
  if (IsAttachmentLeaf(object)) found.push_back(object);
}

// The multipart that holds the object below root, and its index there.
bool FindParent(GMimeObject* root, GMimeObject* target, GMimeMultipart*& parent, int& index, int depth = 0) {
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

// A header's raw value ends with its line end, which GMime writes as it is:
// a header cut short by a NUL byte (GMime keeps the value as a C string), or
// the last line of a file that ends inside the header, would run into the
// header written after it. Such a header gets its line end back.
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

std::string PartBytes(GMimeObject* object) {
  if (GMIME_IS_MESSAGE_PART(object)) {
    GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
    if (inner == nullptr) return {};
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, stream.get());
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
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

std::string PartText(GMimeObject* object) {
  if (!GMIME_IS_TEXT_PART(object)) return PartBytes(object);
  return TakeGText(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
}

void SetPartBytes(GMimePart* part, std::string_view bytes, GMimeContentEncoding encoding) {
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
  g_mime_part_set_content(part, content.get());
  if (encoding == GMIME_CONTENT_ENCODING_DEFAULT) {
    encoding = g_mime_part_get_best_content_encoding(part, GMIME_ENCODING_CONSTRAINT_7BIT);
  }
  g_mime_part_set_content_encoding(part, encoding);
}

// Header texts are written in a form the reader gives back exactly: plain
// ASCII as it is (folded at blanks), anything else (other characters, line
// ends, blanks at either end or in a row, a literal "=?") as quoted-printable
// encoded words of its UTF-8, which keep every byte. GMime's own encoder
// writes base64 words that its decoder cuts after the first.
bool NeedsEncodedWords(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  if (text.find("  ") != std::string_view::npos || text.find("=?") != std::string_view::npos) return true;
  return std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; });
}

std::string EncodedWords(std::string_view utf8) {
  constexpr size_t kMostPerWord = 60;
  std::string out;
  std::string word;
  const auto flush = [&] {
    if (!out.empty()) out += "\n ";
    out += "=?utf-8?q?" + word + "?=";
    word.clear();
  };
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, utf8.size() - i);
    std::string piece;
    for (size_t k = 0; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(utf8[i + k]);
      if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        piece += static_cast<char>(byte);
      } else if (byte == ' ') {
        piece += '_';
      } else {
        piece += '=';
        AppendHex(piece, &byte, 1);
      }
    }
    if (!word.empty() && word.size() + piece.size() > kMostPerWord) flush();
    word += piece;
    i += length;
  }
  if (!word.empty() || out.empty()) flush();
  return out;
}

// The message's subject (UTF-8), read from the header as written; false
// when it has none.
bool SubjectOf(GMimeMessage* message, std::string& subject) {
  GMimeHeaderList* headers = message != nullptr ? g_mime_object_get_header_list(GMIME_OBJECT(message)) : nullptr;
  GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, "Subject") : nullptr;
  if (header == nullptr) return false;
  const char* raw = g_mime_header_get_raw_value(header);
  if (raw == nullptr) {
    const char* value = g_mime_message_get_subject(message);
    if (value == nullptr) return false;
    subject = value;
    return true;
  }
  std::string_view text = raw;
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  subject = DecodeHeaderText(text).text;
  return true;
}

// The display names and addresses of a list of mailboxes as written
// ("phrase <address>" or an address, separated by commas; groups as
// "name: members;" give their members), its phrases read exactly: a quoted
// string as it stands, encoded words decoded with their blanks. False for
// what it does not read (comments, broken syntax), which GMime's reading
// then serves; `out` then holds the mailboxes read before it.
bool ReadMailboxList(std::string_view raw, std::vector<std::pair<std::string, std::string>>& out) {
  std::string text;
  for (const char c : raw) {
    if (c != '\r' && c != '\n') text += c;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  bool inGroup = false;
  size_t i = 0;
  while (true) {
    while (i < text.size() && (blank(text[i]) || text[i] == ',')) ++i;
    if (i >= text.size()) return !inGroup;
    if (text[i] == ';') {
      if (!inGroup) return false;
      inGroup = false;
      ++i;
      continue;
    }
    // The phrase: quoted strings, and atoms (encoded words among them).
    std::string name;
    std::string atoms;  // atoms in a row, not yet decoded
    bool spaced = false;
    size_t tokens = 0;
    bool quotedSeen = false;
    const auto flushAtoms = [&] {
      if (atoms.empty()) return;
      name += DecodeHeaderText(atoms).text;
      atoms.clear();
    };
    while (i < text.size() && std::strchr(",;:<", text[i]) == nullptr) {
      const char c = text[i];
      if (blank(c)) {
        spaced = true;
        ++i;
        continue;
      }
      if (c == '(' || c == ')' || c == '>' || c == '[' || c == ']' || c == '\\') return false;
      const bool space = spaced && tokens > 0;
      spaced = false;
      ++tokens;
      if (c == '"') {
        flushAtoms();
        if (space) name += ' ';
        ++i;
        while (i < text.size() && text[i] != '"') {
          if (text[i] == '\\' && i + 1 < text.size()) ++i;
          name += text[i++];
        }
        if (i >= text.size()) return false;
        ++i;
        quotedSeen = true;
        continue;
      }
      const size_t start = i;
      while (i < text.size() && !blank(text[i]) && std::strchr("\",;:<>()[]\\", text[i]) == nullptr) ++i;
      if (space) {
        if (atoms.empty())
          name += ' ';
        else
          atoms += ' ';
      }
      atoms += text.substr(start, i - start);
    }
    if (i < text.size() && text[i] == ':') {
      if (inGroup) return false;
      inGroup = true;  // the group's name is not a mailbox's
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string::npos) return false;
      flushAtoms();
      out.emplace_back(name, text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // A bare address.
    if (tokens == 0) continue;
    if (tokens != 1 || quotedSeen) return false;
    out.emplace_back(std::string(), atoms);
  }
}

// Plain ASCII folded at blanks so that no line grows past about 76
// characters; `used` is what the line holds before the text.
std::string Folded(std::string_view text, size_t used) {
  std::string out;
  size_t line = used;
  size_t at = 0;
  while (at < text.size()) {
    size_t blank = text.find(' ', at + 1);
    if (blank == std::string_view::npos) blank = text.size();
    const std::string_view piece = text.substr(at, blank - at);  // starts with its blank, but the first
    if (at > 0 && line + piece.size() > 76) {
      out += "\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
    at = blank;
  }
  return out;
}

// An unstructured header's value (the subject).
std::string HeaderText(std::string_view utf8, size_t used) {
  return NeedsEncodedWords(utf8) ? EncodedWords(utf8) : Folded(utf8, used);
}

// A display name as a phrase: atoms as they are, other ASCII as a quoted
// string, the rest as encoded words.
std::string PhraseText(std::string_view utf8) {
  if (NeedsEncodedWords(utf8)) return EncodedWords(utf8);
  const auto atom = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-/=?^_`{|}~ ", c) != nullptr;
  };
  if (std::all_of(utf8.begin(), utf8.end(), atom)) return std::string(utf8);
  std::string quoted = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// True when the text is one plain Internet mailbox address (local@domain)
// that the header syntax holds as it is and GMime reads back the same.
bool IsMailboxAddress(std::string_view address) {
  const size_t at = address.find('@');
  if (at == 0 || at == std::string_view::npos || at + 1 >= address.size() ||
      address.find('@', at + 1) != std::string_view::npos) {
    return false;
  }
  for (const char c : address) {
    if (c <= 0x20 || c == 0x7F || std::strchr("\"(),:;<>[\\]", c) != nullptr) return false;
  }
  const std::string text(address);
  InternetAddressList* list = internet_address_list_parse(nullptr, text.c_str());
  if (list == nullptr) return false;
  bool same = internet_address_list_length(list) == 1;
  if (same) {
    InternetAddress* parsed = internet_address_list_get_address(list, 0);
    same = INTERNET_ADDRESS_IS_MAILBOX(parsed) &&
           text == internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(parsed));
  }
  g_object_unref(list);
  return same;
}

// Sets the raw value a header is written with (a value without its line
// end; "\n" folds).
void SetRawHeader(GMimeObject* object, const char* name, const std::string& value) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, name) : nullptr;
  if (header != nullptr) g_mime_header_set_raw_value(header, (" " + value + "\n").c_str());
}

// A parameter as written: name="value", or, for a value a quoted string
// would not give back (other characters, line ends, a literal "=?"), the
// parameter encoding of its UTF-8 (name*=utf-8''...), which keeps every byte.
std::string ParameterText(const char* name, std::string_view value) {
  std::string out = name;
  if (!NeedsEncodedWords(value)) {
    out += "=\"";
    for (const char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }
  // In sections of at most about 60 characters (name*0*=, name*1*=, ...)
  // that keep every line short; the attribute characters stay.
  static constexpr PercentRules kAttributeChars{"!#$&+-.^_`|~"};
  std::vector<std::string> sections(1);
  for (const char c : value) {
    std::string piece;
    AppendPercentEncoded(piece, std::string_view(&c, 1), kAttributeChars);
    if (sections.back().size() + piece.size() > 60) sections.emplace_back();
    sections.back() += piece;
  }
  if (sections.size() == 1) return out + "*=utf-8''" + sections.front();
  std::string joined;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) joined += ";\n ";
    joined += out + "*" + std::to_string(i) + "*=" + (i == 0 ? "utf-8''" : "") + sections[i];
  }
  return joined;
}

// The parameters of the list as written, each after "; ".
std::string ParametersText(GMimeParamList* list) {
  std::string out;
  const int count = list != nullptr ? g_mime_param_list_length(list) : 0;
  for (int i = 0; i < count; ++i) {
    GMimeParam* param = g_mime_param_list_get_parameter_at(list, i);
    const char* name = g_mime_param_get_name(param);
    const char* value = g_mime_param_get_value(param);
    if (name == nullptr || value == nullptr) continue;
    out += ";\n ";
    out += ParameterText(name, value);
  }
  return out;
}

// Sets a part's file name (the disposition's and, on a leaf, the content
// type's). A name that a quoted string would not give back is written in
// the parameter encoding, GMime's writer quoting such a name as it stands.
void SetFileName(GMimeObject* part, const std::string& name) {
  if (GMIME_IS_PART(part)) {
    g_mime_part_set_filename(GMIME_PART(part), name.c_str());
  } else {
    g_mime_object_set_content_disposition_parameter(part, "filename", name.c_str());
  }
  if (!NeedsEncodedWords(name)) return;
  if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part)) {
    const char* kind = g_mime_content_disposition_get_disposition(disposition);
    SetRawHeader(part, "Content-Disposition",
                 std::string(kind != nullptr ? kind : "attachment") +
                     ParametersText(g_mime_content_disposition_get_parameters(disposition)));
  }
  if (GMimeContentType* type = g_mime_object_get_content_type(part); type != nullptr && GMIME_IS_PART(part)) {
    const char* media = g_mime_content_type_get_media_type(type);
    const char* subtype = g_mime_content_type_get_media_subtype(type);
    if (media != nullptr && subtype != nullptr) {
      SetRawHeader(part, "Content-Type",
                   std::string(media) + "/" + subtype + ParametersText(g_mime_content_type_get_parameters(type)));
    }
  }
}

GMimeObject* MakeTextPart(std::u16string_view text) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
  const std::string utf8 = WithLf(ToUtf8(text));
  g_mime_text_part_set_charset(part, "utf-8");
  SetPartBytes(GMIME_PART(part), utf8, GMIME_CONTENT_ENCODING_DEFAULT);
  return GMIME_OBJECT(part);
}

GMimeObject* MakeHtmlPart(std::string_view bytes, const std::string& charset) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype("html");
  g_mime_text_part_set_charset(part, charset.empty() ? "utf-8" : charset.c_str());
  SetPartBytes(GMIME_PART(part), WithLf(bytes), GMIME_CONTENT_ENCODING_DEFAULT);
  return GMIME_OBJECT(part);
}

// An RTF body keeps its bytes exactly: base64 is the one encoding that no
// line-end conversion touches.
GMimeObject* MakeRtfPart(std::string_view rtf) {
  GMimePart* part = g_mime_part_new_with_type("text", "rtf");
  SetPartBytes(part, rtf, GMIME_CONTENT_ENCODING_BASE64);
  return GMIME_OBJECT(part);
}

std::string FileNameOf(GMimeObject* object) {
  const char* name = nullptr;
  if (GMIME_IS_PART(object)) {
    name = g_mime_part_get_filename(GMIME_PART(object));
  } else {
    name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (name == nullptr) name = g_mime_object_get_content_type_parameter(object, "name");
  }
  return name != nullptr ? name : "";
}

// The lines of a text (line ends "\r\n").
std::vector<std::u16string> TextLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (size_t at = 0;;) {
    const size_t end = text.find(u"\r\n", at);
    lines.emplace_back(text.substr(at, end == std::u16string_view::npos ? std::u16string_view::npos : end - at));
    if (end == std::u16string_view::npos) return lines;
    at = end + 2;
  }
}

bool BlankLines(const std::vector<std::u16string>& lines, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (lines[i].find_first_not_of(u" \t") != std::u16string::npos) return false;
  }
  return true;
}

// Makes in `text` the change that turned `before` into `after`: the lines
// between their common first and last lines are replaced, found in `text`
// by the lines they replace, else by the lines around them; lines added at
// the top or the end (with only blank lines beyond) go to the top or the
// end of `text`. False, and `text` as it was, when the change has no place
// in it.
bool ChangeLinesAlike(const std::u16string& before, const std::u16string& after, std::u16string& text) {
  const std::vector<std::u16string> a = TextLines(before);
  const std::vector<std::u16string> b = TextLines(after);
  std::vector<std::u16string> t = TextLines(text);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    ++tail;
  }
  const size_t removedEnd = a.size() - tail;
  if (head == removedEnd && head == b.size() - tail) return true;  // no change
  size_t at = t.size() + 1;
  if (head < removedEnd) {
    // The lines replaced, where they stand in the text.
    const size_t count = removedEnd - head;
    for (size_t i = 0; i + count <= t.size() && at > t.size(); ++i) {
      if (std::equal(a.begin() + static_cast<std::ptrdiff_t>(head), a.begin() + static_cast<std::ptrdiff_t>(removedEnd),
                     t.begin() + static_cast<std::ptrdiff_t>(i))) {
        at = i;
      }
    }
    if (at > t.size()) return false;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(at), t.begin() + static_cast<std::ptrdiff_t>(at + count));
  } else if (BlankLines(a, 0, head)) {
    at = 0;
  } else if (BlankLines(a, removedEnd, a.size())) {
    at = t.size();
  } else {
    // Between the lines that stand before and after it in the text, the
    // place that most of them surround.
    size_t best = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
      size_t score = 0;
      while (score < head && score < i && t[i - 1 - score] == a[head - 1 - score]) ++score;
      size_t following = 0;
      while (following < tail && i + following < t.size() && t[i + following] == a[removedEnd + following]) {
        ++following;
      }
      if (score + following > best) {
        best = score + following;
        at = i;
      }
    }
    if (best == 0) return false;
  }
  t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(head),
           b.end() - static_cast<std::ptrdiff_t>(tail));
  text.clear();
  for (size_t i = 0; i < t.size(); ++i) {
    if (i > 0) text += u"\r\n";
    text += t[i];
  }
  return true;
}

struct CharsetPage {
  const char* name;
  UINT page;
};

// The names a message names its character set by; the first name of each
// page is the one written.
const CharsetPage kCharsetPages[] = {
    {"utf-8", 65001},       {"us-ascii", 20127},     {"ascii", 20127},       {"iso-8859-1", 28591},
    {"latin1", 28591},      {"iso-8859-2", 28592},   {"iso-8859-3", 28593},  {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},  {"iso-8859-6", 28596},   {"iso-8859-7", 28597},  {"iso-8859-8", 28598},
    {"iso-8859-9", 28599},  {"iso-8859-10", 28600},  {"iso-8859-11", 28601}, {"iso-8859-13", 28603},
    {"iso-8859-14", 28604}, {"iso-8859-15", 28605},  {"windows-1250", 1250}, {"windows-1251", 1251},
    {"windows-1252", 1252}, {"windows-1253", 1253},  {"windows-1254", 1254}, {"windows-1255", 1255},
    {"windows-1256", 1256}, {"windows-1257", 1257},  {"windows-1258", 1258}, {"windows-874", 874},
    {"koi8-r", 20866},      {"koi8-u", 21866},       {"shift_jis", 932},     {"gb2312", 936},
    {"gbk", 936},           {"ks_c_5601-1987", 949}, {"euc-kr", 949},        {"big5", 950},
    {"utf-7", 65000},       {"ibm437", 437},         {"ibm850", 850},        {"macintosh", 10000},
};

// Where each part of a message stood in the bytes it was read from, so that a
// part no change touched is written back as those bytes. The layout follows
// the parser's rules: a boundary line is "--" and the boundary, then "--" for
// the closing one, then only blanks; a line that is the boundary of an
// enclosing multipart ends every part inside it; the line end before a
// boundary line belongs to the boundary; a part with no bytes at all between
// two boundary lines is no part.
struct PartSpan {
  size_t begin = 0;  // the part's first byte (its headers)
  size_t end = 0;    // after its last byte
  // A multipart: its headers and preface, each child's boundary segment
  // (the line end before the boundary line, the line, its line end) with the
  // child after it, and the rest (the closing boundary and the epilogue).
  size_t headEnd = 0;
  std::vector<std::pair<size_t, size_t>> delimiters;  // [start, child begin)
  std::vector<GMimeObject*> children;
  size_t tailBegin = 0;
  bool laidOut = true;  // false when the scan and the parser disagree
};

class PartLayout {
 public:
  explicit PartLayout(std::string_view bytes) : m_bytes(bytes) {}

  // Lays out the object whose bytes start at `begin`; answers the start of
  // the boundary line that ends it (or the end of the bytes).
  size_t Lay(GMimeObject* object, size_t begin, std::vector<std::string>& stack,
             std::vector<std::pair<GMimeObject*, PartSpan>>& spans, int depth) {
    PartSpan span;
    span.begin = begin;
    size_t line = 0;
    if (depth > 64) return m_bytes.size();
    const char* boundary =
        GMIME_IS_MULTIPART(object) ? g_mime_multipart_get_boundary(GMIME_MULTIPART(object)) : nullptr;
    if (boundary == nullptr) {
      line = NextBoundary(begin, stack).first;
      span.end = LineEndBefore(line, begin);
      spans.emplace_back(object, span);
      return line;
    }
    stack.push_back(std::string("--") + boundary);
    const size_t own = stack.size() - 1;
    const size_t entry = spans.size();
    spans.emplace_back(object, span);
    auto [at, match] = NextBoundary(begin, stack);
    span.headEnd = LineEndBefore(at, begin);
    size_t pendingStart = std::string::npos;  // a dropped empty part's boundary segment
    while (match.entry == own && !match.closing) {
      const size_t segmentStart = pendingStart != std::string::npos ? pendingStart : LineEndBefore(at, begin);
      const size_t childBegin = AfterLine(at);
      const auto next = NextBoundary(childBegin, stack);
      if (next.first == childBegin) {
        // No bytes: the parser makes no part of it.
        pendingStart = segmentStart;
        at = next.first;
        match = next.second;
        continue;
      }
      pendingStart = std::string::npos;
      const int index = static_cast<int>(span.children.size());
      GMimeObject* child = index < g_mime_multipart_get_count(GMIME_MULTIPART(object))
                               ? g_mime_multipart_get_part(GMIME_MULTIPART(object), index)
                               : nullptr;
      if (child == nullptr) {
        span.laidOut = false;
        break;
      }
      span.delimiters.emplace_back(segmentStart, childBegin);
      span.children.push_back(child);
      at = Lay(child, childBegin, stack, spans, depth + 1);
      match = Match(at, stack);
    }
    span.tailBegin = pendingStart != std::string::npos ? pendingStart : LineEndBefore(at, begin);
    if (span.laidOut && match.entry == own) {
      // The closing boundary; the epilogue runs to an enclosing boundary.
      stack.pop_back();
      at = NextBoundary(AfterLine(at), stack).first;
    } else {
      stack.pop_back();
    }
    span.end = std::max(span.tailBegin, LineEndBefore(at, span.tailBegin));
    if (static_cast<int>(span.children.size()) != g_mime_multipart_get_count(GMIME_MULTIPART(object))) {
      span.laidOut = false;
    }
    spans[entry].second = span;
    return at;
  }

 private:
  struct BoundaryMatch {
    size_t entry = std::string::npos;  // the index in the stack, npos for none
    bool closing = false;
  };

  static bool Blanks(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
  }

  std::string_view LineAt(size_t at) const {
    const size_t end = m_bytes.find('\n', at);
    return m_bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  }

  size_t AfterLine(size_t at) const {
    const size_t end = m_bytes.find('\n', at);
    return end == std::string_view::npos ? m_bytes.size() : end + 1;
  }

  // Where the line end before the line at `at` starts (not before `floor`).
  size_t LineEndBefore(size_t at, size_t floor) const {
    if (at >= m_bytes.size() || at <= floor || m_bytes[at - 1] != '\n') return std::max(at, floor);
    size_t start = at - 1;
    if (start > floor && m_bytes[start - 1] == '\r') --start;
    return start;
  }

  BoundaryMatch Match(size_t at, const std::vector<std::string>& stack) const {
    BoundaryMatch match;
    if (at >= m_bytes.size()) return match;
    const std::string_view line = LineAt(at);
    if (line.size() < 2 || line[0] != '-' || line[1] != '-') return match;
    for (size_t i = stack.size(); i-- > 0;) {
      const std::string& boundary = stack[i];
      if (line.substr(0, boundary.size()) != boundary) continue;
      const std::string_view rest = line.substr(boundary.size());
      if (rest.substr(0, 2) == "--" && Blanks(rest.substr(2))) {
        match.entry = i;
        match.closing = true;
        return match;
      }
      if (Blanks(rest)) {
        match.entry = i;
        return match;
      }
    }
    return match;
  }

  // The first boundary line at or after `from`.
  std::pair<size_t, BoundaryMatch> NextBoundary(size_t from, const std::vector<std::string>& stack) const {
    for (size_t at = from; at < m_bytes.size(); at = AfterLine(at)) {
      const BoundaryMatch match = Match(at, stack);
      if (match.entry != std::string::npos) return {at, match};
    }
    return {m_bytes.size(), BoundaryMatch()};
  }

  std::string_view m_bytes;
};

}  // namespace mime_model

using namespace mime_model;

UINT MimeCharsetCodePage(std::string_view charset) {
  charset = Trimmed(charset);
  for (const CharsetPage& entry : kCharsetPages) {
    if (EqualsNoCaseAsciiBytes(charset, entry.name)) return entry.page;
  }
  return 0;
}

std::string MimeCodePageCharset(UINT codePage) {
  for (const CharsetPage& entry : kCharsetPages) {
    if (entry.page == codePage) return entry.name;
  }
  return {};
}

struct MimeMessage::State {
  struct Attachment {
    LONG number = 0;
    GMimeObject* part = nullptr;  // one reference held
  };

  GMimeMessage* message = nullptr;  // one reference held
  size_t originalSize = 0;
  ULONGLONG deliveryTime = 0;
  ULONGLONG modificationTime = 0;
  std::string flags;
  bool crlf = false;
  bool endsWithCrLf = false;
  bool modified = false;
  std::vector<Attachment> attachments;
  LONG nextNumber = 0;
  mutable bool rtfCached = false;
  mutable std::string rtfCache;
  // The bytes the message was read from, where its header block ends, and
  // where each part stood in them (one reference held on each part); the
  // parts changed in place, and whether the message's headers changed.
  std::string original;
  size_t headerEnd = 0;
  // The file's own bytes when they were read as a lenient reader reads them
  // (in `original` as read).
  std::string fileBytes;
  GMimeObject* originalRoot = nullptr;
  std::unordered_map<GMimeObject*, PartSpan> spans;
  std::unordered_map<GMimeObject*, std::vector<GMimeObject*>> originalChildren;
  std::set<GMimeObject*> changedParts;
  bool headersChanged = false;
  bool partsChanged = false;

  ~State() {
    for (Attachment& attachment : attachments) g_object_unref(attachment.part);
    for (auto& entry : spans) g_object_unref(entry.first);
    if (message != nullptr) g_object_unref(message);
  }

  GMimeObject* Root() const { return g_mime_message_get_mime_part(message); }

  BodyParts Body() const {
    BodyParts body;
    SearchBody(Root(), body, 0);
    return body;
  }

  const Attachment* FindAttachment(LONG number) const {
    for (const Attachment& attachment : attachments) {
      if (attachment.number == number) return &attachment;
    }
    return nullptr;
  }

  // A part changed, or the parts the message holds.
  void Changed() {
    modified = true;
    partsChanged = true;
    rtfCached = false;
  }

  // A header of the message changed.
  void HeadersChanged() {
    modified = true;
    headersChanged = true;
  }

  // The part's headers or content changed where it stands.
  void PartChanged(GMimeObject* part) {
    changedParts.insert(part);
    Changed();
  }

  // Records where the parts stood in the bytes read.
  void LayOut(std::string_view bytes, size_t bodyStart) {
    original.assign(bytes);
    headerEnd = bodyStart;
    originalRoot = Root();
    if (originalRoot == nullptr) return;
    std::vector<std::pair<GMimeObject*, PartSpan>> found;
    std::vector<std::string> stack;
    PartLayout(original).Lay(originalRoot, bodyStart, stack, found, 0);
    for (auto& [object, span] : found) {
      if (!spans.emplace(object, std::move(span)).second) continue;
      g_object_ref(object);
      if (GMIME_IS_MULTIPART(object)) {
        std::vector<GMimeObject*>& children = originalChildren[object];
        const int count = g_mime_multipart_get_count(GMIME_MULTIPART(object));
        for (int i = 0; i < count; ++i) children.push_back(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
      }
    }
  }

  // True when the part and everything in it stand as they were read.
  bool Untouched(GMimeObject* object, int depth = 0) const {
    if (depth > 64 || spans.find(object) == spans.end() || changedParts.count(object) != 0) return false;
    if (!GMIME_IS_MULTIPART(object)) return true;
    const auto it = originalChildren.find(object);
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    if (it == originalChildren.end() || static_cast<int>(it->second.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      if (child != it->second[static_cast<size_t>(i)] || !Untouched(child, depth + 1)) return false;
    }
    return true;
  }

  // Puts the new object where the old one is; the old one is let go.
  void Replace(GMimeObject* old, GMimeObject* replacement) {
    GMimeObject* root = Root();
    if (old == root || old == nullptr) {
      g_mime_message_set_mime_part(message, replacement);
      return;
    }
    GMimeMultipart* parent = nullptr;
    int index = 0;
    if (FindParent(root, old, parent, index)) {
      GMimeObject* removed = g_mime_multipart_replace(parent, index, replacement);
      if (removed != nullptr) g_object_unref(removed);
      MakeBoundariesUsableAround(replacement);
    }
  }

  void Remove(GMimeObject* object) {
    GMimeMultipart* parent = nullptr;
    int index = 0;
    if (object != nullptr && FindParent(Root(), object, parent, index)) {
      GMimeObject* removed = g_mime_multipart_remove_at(parent, index);
      if (removed != nullptr) g_object_unref(removed);
    }
  }

  // A multipart whose parts changed gets a new boundary when its own cannot
  // be written as a boundary line (characters a boundary cannot hold, or too
  // long), stands at the start of a line inside its parts (a line of a
  // body or text written into it), or meets the boundary of a multipart
  // nested in them (an embedded message with the same boundary): the parts
  // would not read back, and such a line would begin a part of its own.
  void MakeBoundaryUsable(GMimeObject* object) {
    if (!GMIME_IS_MULTIPART(object)) return;
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    // A drawn boundary is random; it is drawn again in the rare case that
    // it meets a line all the same.
    for (int attempt = 0; attempt < 8 && !BoundaryUsable(multipart); ++attempt) {
      g_mime_multipart_set_boundary(multipart, nullptr);
      PartChanged(object);
    }
  }

  bool BoundaryUsable(GMimeMultipart* multipart) const {
    const char* boundary = g_mime_multipart_get_boundary(multipart);
    const std::string_view text = boundary != nullptr ? boundary : "";
    bool usable =
        !text.empty() && text.size() <= 70 && text.back() != ' ' && std::all_of(text.begin(), text.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 std::strchr("'()+_,-./:=? ", c) != nullptr;
        });
    const std::string line = "\n--" + std::string(text);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; usable && i < count; ++i) {
      GMimeObject* part = g_mime_multipart_get_part(multipart, i);
      const std::string bytes = "\n" + GMimeBytes(part);
      usable = bytes.find(line) == std::string::npos && !NestedBoundaryMeets(part, text, 0);
    }
    return usable;
  }

  // A part put into the message, or whose content changed where it stands:
  // every multipart around it keeps a boundary none of its lines holds (a
  // line of an enclosing multipart's boundary ends the inner ones too).
  void MakeBoundariesUsableAround(GMimeObject* part) {
    GMimeMultipart* parent = nullptr;
    int index = 0;
    for (int depth = 0; depth < 64 && FindParent(Root(), part, parent, index); ++depth) {
      MakeBoundaryUsable(GMIME_OBJECT(parent));
      part = GMIME_OBJECT(parent);
    }
  }

  // Whether a multipart within `object` (embedded messages included) has a
  // boundary that `boundary` begins or that begins `boundary`: a reader takes
  // the outer boundary lines that follow for the inner multipart's own while
  // it is open (an inner one left unclosed keeps it open to the end), and
  // the parts after it would be read into it.
  static bool NestedBoundaryMeets(GMimeObject* object, std::string_view boundary, int depth) {
    if (object == nullptr || depth > 64) return false;
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      return inner != nullptr && NestedBoundaryMeets(g_mime_message_get_mime_part(inner), boundary, depth + 1);
    }
    if (!GMIME_IS_MULTIPART(object)) return false;
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const char* own = g_mime_multipart_get_boundary(multipart);
    if (own != nullptr) {
      const std::string_view ownText(own);
      const size_t shorter = std::min(ownText.size(), boundary.size());
      if (ownText.substr(0, shorter) == boundary.substr(0, shorter)) return true;
    }
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      if (NestedBoundaryMeets(g_mime_multipart_get_part(multipart, i), boundary, depth + 1)) return true;
    }
    return false;
  }

  // A body where there was none: first in a mixed multipart, else beside
  // what the message holds.
  void InsertBody(GMimeObject* body) {
    GMimeObject* root = Root();
    if (root == nullptr) {
      g_mime_message_set_mime_part(message, body);
    } else if (GMIME_IS_MULTIPART(root) && !IsType(root, "multipart", "alternative")) {
      g_mime_multipart_insert(GMIME_MULTIPART(root), 0, body);
      MakeBoundaryUsable(root);
    } else {
      GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
      g_mime_multipart_add(mixed.get(), body);
      g_mime_multipart_add(mixed.get(), root);
      g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed.get()));
    }
  }

  void AddAttachmentPart(GMimeObject* part) {
    GMimeObject* root = Root();
    if (root != nullptr && GMIME_IS_MULTIPART(root) && IsType(root, "multipart", "mixed")) {
      g_mime_multipart_add(GMIME_MULTIPART(root), part);
      MakeBoundaryUsable(root);
      return;
    }
    GRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
    if (root != nullptr) g_mime_multipart_add(mixed.get(), root);
    g_mime_multipart_add(mixed.get(), part);
    g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed.get()));
  }

  void SetBodyText(std::u16string_view text) {
    const BodyParts body = Body();
    GRef<GMimeObject> part(MakeTextPart(text));
    if (body.text != nullptr) {
      Replace(body.text, part.get());
    } else if (body.node != nullptr && !GMIME_IS_MULTIPART(body.node)) {
      Replace(body.node, part.get());
    } else if (body.node != nullptr) {
      g_mime_multipart_insert(GMIME_MULTIPART(body.node), 0, part.get());
      MakeBoundariesUsableAround(part.get());
    } else {
      InsertBody(part.get());
    }
    if (body.html != nullptr && body.html != body.node) Remove(body.html);
    if (body.rtf != nullptr && body.rtf != body.node) Remove(body.rtf);
    Changed();
  }

  void SetBodyHtml(std::string_view bytes, const std::string& charset, std::u16string_view visibleText) {
    const BodyParts body = Body();
    GRef<GMimeObject> html(MakeHtmlPart(bytes, charset));
    SetRichBody(body, body.html, body.rtf, html.get(), PlainAlternative(body, visibleText));
  }

  // The text of the plain alternative beside a new HTML body: the text the
  // plain part holds, changed as the HTML's visible text changed (a notice
  // added, a link removed), so that it keeps its own words; the new visible
  // text where the plain part has no HTML beside it or the change cannot be
  // placed in its text.
  std::u16string PlainAlternative(const BodyParts& body, std::u16string_view visibleText) const {
    std::u16string shown = WithCrLf(visibleText);
    if (body.text == nullptr || body.html == nullptr) return shown;
    const std::u16string before =
        WithCrLf(RtfToVisibleText(EncapsulateHtmlInRtf(DecodeUtf8(PartText(body.html)))).text);
    std::u16string own = WithCrLf(DecodeUtf8(PartText(body.text)));
    return ChangeLinesAlike(before, shown, own) ? own : shown;
  }

  void SetBodyRtf(std::string_view rtf, std::u16string_view visibleText) {
    const BodyParts body = Body();
    GRef<GMimeObject> part(MakeRtfPart(rtf));
    SetRichBody(body, body.rtf, body.html, part.get(), visibleText);
  }

  // Puts `part` in the place of the body's rich part `own` (an HTML or RTF
  // part) with the visible text as its plain alternative, and removes the
  // other rich part `other`.
  void SetRichBody(const BodyParts& body, GMimeObject* own, GMimeObject* other, GMimeObject* part,
                   std::u16string_view visibleText) {
    GRef<GMimeObject> text(MakeTextPart(visibleText));
    if (own != nullptr) {
      Replace(own, part);
      if (body.text != nullptr) Replace(body.text, text.get());
    } else if (body.node != nullptr && GMIME_IS_MULTIPART(body.node)) {
      if (body.text != nullptr) {
        Replace(body.text, text.get());
      } else {
        g_mime_multipart_insert(GMIME_MULTIPART(body.node), 0, text.get());
      }
      g_mime_multipart_add(GMIME_MULTIPART(body.node), part);
      MakeBoundariesUsableAround(part);
    } else {
      GRef<GMimeMultipart> alternative(g_mime_multipart_new_with_subtype("alternative"));
      g_mime_multipart_add(alternative.get(), text.get());
      g_mime_multipart_add(alternative.get(), part);
      if (body.node != nullptr) {
        Replace(body.node, GMIME_OBJECT(alternative.get()));
      } else {
        InsertBody(GMIME_OBJECT(alternative.get()));
      }
    }
    if (other != nullptr && other != body.node) Remove(other);
    Changed();
  }

  void RemoveBody() {
    const BodyParts body = Body();
    if (body.node == nullptr) return;
    if (body.node == Root()) {
      GRef<GMimeObject> empty(MakeTextPart(u""));
      g_mime_message_set_mime_part(message, empty.get());
    } else {
      Remove(body.node);
    }
    Changed();
  }

  // The charset of the HTML part, else of the text part.
  std::string BodyCharset() const {
    const BodyParts body = Body();
    GMimeObject* part = body.html != nullptr ? body.html : body.text;
    if (part == nullptr) return {};
    const char* charset = g_mime_object_get_content_type_parameter(part, "charset");
    return charset != nullptr ? charset : "us-ascii";
  }

  std::u16string BodyText() const {
    const BodyParts body = Body();
    if (body.text != nullptr) return WithCrLf(DecodeUtf8(PartText(body.text)));
    if (body.html != nullptr) {
      return RtfToVisibleText(EncapsulateHtmlInRtf(DecodeUtf8(PartText(body.html)))).text;
    }
    if (body.rtf != nullptr) return RtfToVisibleText(PartBytes(body.rtf)).text;
    return {};
  }

  const std::string& CompressedRtf() const {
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
      rtfCached = true;
    }
    return rtfCache;
  }

  // The object as GMime writes it, in the message's line ends: the whole
  // message, one part (with its headers), or the message's header block
  // alone.
  enum class Written { kWhole, kHeaders };
  std::string GMimeBytes(GMimeObject* object, Written what = Written::kWhole) const {
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    std::string bytes;
    if (what == Written::kHeaders) {
      bytes = TakeGText(g_mime_object_get_headers(object, options));
    } else {
      GRef<GMimeStream> stream(g_mime_stream_mem_new());
      g_mime_object_write_to_stream(object, options, stream.get());
      GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
      bytes.assign(reinterpret_cast<const char*>(array->data), array->len);
    }
    g_mime_format_options_free(options);
    return bytes;
  }

  // Writes the part: as the bytes it was read from when nothing in it
  // changed; a multipart whose parts changed keeps its headers, preface,
  // boundary lines and epilogue and writes each part the same way; a new or
  // changed part is written anew. False when the part cannot be written so
  // (a root part that is not laid out).
  bool WritePart(GMimeObject* object, bool root, std::string& out, int depth) const {
    const auto it = spans.find(object);
    if (depth > 64 || it == spans.end() || (root && object != originalRoot)) {
      if (root) return false;
      out += GMimeBytes(object);
      return true;
    }
    const PartSpan& span = it->second;
    if (Untouched(object)) {
      out.append(original, span.begin, span.end - span.begin);
      return true;
    }
    if (!GMIME_IS_MULTIPART(object) || !span.laidOut || changedParts.count(object) != 0) {
      if (root) return false;
      out += GMimeBytes(object);
      return true;
    }
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const char* boundary = g_mime_multipart_get_boundary(multipart);
    if (boundary == nullptr) return false;
    const std::string newline = crlf ? "\r\n" : "\n";
    out.append(original, span.begin, span.headEnd - span.begin);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) {
      GMimeObject* child = g_mime_multipart_get_part(multipart, i);
      const auto at = std::find(span.children.begin(), span.children.end(), child);
      if (at != span.children.end()) {
        const auto& [start, childBegin] = span.delimiters[static_cast<size_t>(at - span.children.begin())];
        out.append(original, start, childBegin - start);
      } else {
        out += newline + "--" + boundary + newline;
      }
      if (!WritePart(child, false, out, depth + 1)) return false;
    }
    out.append(original, span.tailBegin, span.end - span.tailBegin);
    return true;
  }

  // True when the bytes read as a message with the body and the number of
  // attachments this one has.
  bool ReadsBackWhole(const std::string& bytes) const {
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GRef<GMimeMessage> parsed(g_mime_parser_construct_message(parser.get(), nullptr));
    if (parsed.get() == nullptr) return false;
    GMimeObject* root = g_mime_message_get_mime_part(parsed.get());
    BodyParts body;
    SearchBody(root, body, 0);
    std::vector<GMimeObject*> found;
    CollectAttachments(root, body, ContentIdsShown(body), found, 0);
    return found.size() == attachments.size() && (body.node == nullptr) == (Body().node == nullptr);
  }

  std::string Serialize() const {
    if (!fileBytes.empty() && !headersChanged && !partsChanged) return fileBytes;
    if (!original.empty() && (!partsChanged || originalRoot != nullptr)) {
      std::string bytes =
          headersChanged ? GMimeBytes(GMIME_OBJECT(message), Written::kHeaders) : original.substr(0, headerEnd);
      // Changed headers alone: the new header block before the body's bytes.
      if (!partsChanged) return bytes.append(original, headerEnd, std::string::npos);
      // Parts written into the bytes read must read back as the parts the
      // message holds (a boundary that its own text breaks would lose them);
      // else GMime writes the whole message.
      if (WritePart(Root(), true, bytes, 0) && ReadsBackWhole(bytes)) return bytes;
    }
    std::string bytes = GMimeBytes(GMIME_OBJECT(message));
    // The writer ends the last line of the epilogue with "\n" alone.
    if (crlf && endsWithCrLf && !bytes.empty() && bytes.back() == '\n' &&
        (bytes.size() < 2 || bytes[bytes.size() - 2] != '\r')) {
      bytes.insert(bytes.size() - 1, 1, '\r');
    }
    return bytes;
  }

  InternetAddressList* Addresses(GMimeAddressType type) const { return g_mime_message_get_addresses(message, type); }

  // The first mailbox of the list (groups looked into).
  static InternetAddressMailbox* FirstMailbox(InternetAddressList* list, int depth = 0) {
    if (list == nullptr || depth > 8) return nullptr;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
      InternetAddress* address = internet_address_list_get_address(list, i);
      if (INTERNET_ADDRESS_IS_MAILBOX(address)) return INTERNET_ADDRESS_MAILBOX(address);
      if (INTERNET_ADDRESS_IS_GROUP(address)) {
        InternetAddressMailbox* inner =
            FirstMailbox(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), depth + 1);
        if (inner != nullptr) return inner;
      }
    }
    return nullptr;
  }

  static void Flatten(InternetAddressList* list, LONG type, std::vector<MimeRecipient>& out, int depth = 0) {
    if (list == nullptr || depth > 8) return;
    const int count = internet_address_list_length(list);
    for (int i = 0; i < count; ++i) {
      InternetAddress* address = internet_address_list_get_address(list, i);
      if (INTERNET_ADDRESS_IS_GROUP(address)) {
        Flatten(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), type, out, depth + 1);
      } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
        MimeRecipient recipient;
        recipient.type = type;
        recipient.name = FromUtf8(internet_address_get_name(address));
        recipient.address = FromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        out.push_back(std::move(recipient));
      }
    }
  }

  // The mailboxes of an address header, groups flattened; the display names
  // as written when the header is a plain list of mailboxes.
  std::vector<MimeRecipient> Mailboxes(GMimeAddressType type, LONG recipientType) const {
    std::vector<MimeRecipient> found;
    Flatten(Addresses(type), recipientType, found);
    static const char* const kNames[] = {"Sender", "From", "Reply-To", "To", "Cc", "Bcc"};
    if (found.empty() || type < GMIME_ADDRESS_TYPE_SENDER || type > GMIME_ADDRESS_TYPE_BCC) return found;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, kNames[type]) : nullptr;
    const char* raw = header != nullptr ? g_mime_header_get_raw_value(header) : nullptr;
    // A second header of the name, or a part of the list that does not read
    // (malformed, or of a syntax not read here), leaves the mailboxes before
    // it: their names are read as written all the same.
    std::vector<std::pair<std::string, std::string>> written;
    if (raw == nullptr) return found;
    ReadMailboxList(raw, written);
    if (written.size() > found.size()) return found;
    for (size_t i = 0; i < written.size(); ++i) {
      if (FromUtf8(written[i].second.c_str()) == found[i].address) found[i].name = DecodeUtf8(written[i].first);
    }
    return found;
  }

  // The sender: the Sender header, else From.
  InternetAddressMailbox* SenderMailbox() const {
    InternetAddressMailbox* sender = FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_SENDER));
    return sender != nullptr ? sender : FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_FROM));
  }

  // Writes the address header of the list in the header's own syntax:
  // names as phrases (quoted or encoded), addresses as they are.
  void WriteAddressHeader(GMimeAddressType type) {
    static const char* const kNames[] = {"Sender", "From", "Reply-To", "To", "Cc", "Bcc"};
    if (type < GMIME_ADDRESS_TYPE_SENDER || type > GMIME_ADDRESS_TYPE_BCC) return;
    InternetAddressList* list = Addresses(type);
    if (list == nullptr || internet_address_list_length(list) == 0) return;
    // A name without its address yet keeps what GMime writes until the
    // address comes.
    bool complete = true;
    const std::string text = AddressListText(list, 0, complete);
    if (complete) SetRawHeader(GMIME_OBJECT(message), kNames[type], text);
  }

  // The addresses of the list as written: names as phrases, mailbox
  // addresses as they are (others as GMime writes them), groups as
  // "name: members;".
  static std::string AddressListText(InternetAddressList* list, int depth, bool& complete) {
    std::string value;
    const int count = depth < 8 ? internet_address_list_length(list) : 0;
    for (int i = 0; i < count; ++i) {
      InternetAddress* address = internet_address_list_get_address(list, i);
      if (!value.empty()) value += ",\n ";
      const char* name = internet_address_get_name(address);
      const std::string phrase = name != nullptr && *name != '\0' ? PhraseText(name) : std::string();
      if (INTERNET_ADDRESS_IS_GROUP(address)) {
        InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
        value += (phrase.empty() ? std::string("\"\"") : phrase) + ": " +
                 (members != nullptr ? AddressListText(members, depth + 1, complete) : std::string()) + ";";
        continue;
      }
      if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
      const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
      std::string mailbox = addr != nullptr ? addr : "";
      const bool plain = IsMailboxAddress(mailbox);
      if (!mailbox.empty() && !plain) {
        InternetAddress* bare = internet_address_mailbox_new(nullptr, mailbox.c_str());
        mailbox = TakeGText(internet_address_to_string(bare, nullptr, TRUE));
        g_object_unref(bare);
      }
      if (mailbox.empty()) complete = false;
      if (phrase.empty()) {
        // An address of another form in angle brackets, which no reader
        // takes for a name.
        value += plain ? mailbox : "<" + mailbox + ">";
      } else {
        value += phrase + " <" + mailbox + ">";
      }
    }
    return value;
  }

  // Sets the name or address of the first mailbox of the list (one is made
  // when there is none).
  void SetMailboxField(GMimeAddressType type, const std::string& value, bool name) {
    InternetAddressList* list = Addresses(type);
    InternetAddressMailbox* mailbox = FirstMailbox(list);
    if (mailbox == nullptr) {
      InternetAddress* made = internet_address_mailbox_new(name ? value.c_str() : nullptr, name ? "" : value.c_str());
      internet_address_list_add(list, made);
      g_object_unref(made);
      WriteAddressHeader(type);
      return;
    }
    if (name) {
      internet_address_set_name(INTERNET_ADDRESS(mailbox), value.empty() ? nullptr : value.c_str());
    } else {
      internet_address_mailbox_set_addr(mailbox, value.c_str());
    }
    WriteAddressHeader(type);
  }

  std::u16string DisplayList(GMimeAddressType type, LONG recipientType) const {
    const std::vector<MimeRecipient> recipients = Mailboxes(type, recipientType);
    std::u16string list;
    for (const MimeRecipient& recipient : recipients) {
      if (!list.empty()) list += u"; ";
      list += recipient.name.empty() ? recipient.address : recipient.name;
    }
    return list;
  }

  LONGLONG SubmitTime() const { return TicksFromDateTime(g_mime_message_get_date(message)); }

  LONGLONG DeliveryTime() const {
    const char* received = HeaderValue(GMIME_OBJECT(message), "Received");
    if (received != nullptr) {
      const char* semicolon = std::strrchr(received, ';');
      const LONGLONG ticks = TicksFromHeaderDate(semicolon != nullptr ? semicolon + 1 : nullptr);
      if (ticks != 0) return ticks;
    }
    if (deliveryTime != 0) return static_cast<LONGLONG>(deliveryTime);
    return SubmitTime();
  }

  std::u16string MessageClass() const {
    GMimeObject* root = Root();
    if (root == nullptr) return u"IPM.Note";
    if (IsType(root, "multipart", "signed")) return u"IPM.Note.SMIME.MultipartSigned";
    if (IsType(root, "application", "pkcs7-mime") || IsType(root, "application", "x-pkcs7-mime")) {
      return u"IPM.Note.SMIME";
    }
    if (IsType(root, "multipart", "report")) {
      const char* kind = g_mime_object_get_content_type_parameter(root, "report-type");
      if (kind != nullptr && EqualsNoCaseAsciiBytes(kind, "disposition-notification")) return u"REPORT.IPM.Note.IPNRN";
      return u"REPORT.IPM.Note.NDR";
    }
    return u"IPM.Note";
  }

  LONG MessageFlags() const {
    LONG flags = 0;
    if (this->flags.find('S') != std::string::npos) flags |= kMsgFlagRead;
    if (this->flags.find('D') != std::string::npos) flags |= kMsgFlagUnsent;
    if (!attachments.empty()) flags |= kMsgFlagHasAttach;
    return flags;
  }

  void SetFlag(char letter, bool on) {
    const size_t at = flags.find(letter);
    if (on && at == std::string::npos) {
      flags += letter;
      std::sort(flags.begin(), flags.end());
      modified = true;
    } else if (!on && at != std::string::npos) {
      flags.erase(at, 1);
      modified = true;
    }
  }

  size_t Size() const { return modified ? Serialize().size() : originalSize; }

  void SetHeader(const char* name, const std::string& value) {
    g_mime_object_set_header(GMIME_OBJECT(message), name, value.c_str(), nullptr);
    HeadersChanged();
  }

  void RemoveHeader(const char* name) {
    if (g_mime_object_remove_header(GMIME_OBJECT(message), name)) HeadersChanged();
  }

  // The message's properties, one table of how each is read, written and
  // deleted (below).
  struct Properties;
};

namespace mime_model {

void PutText(MimeProperty& value, ULONG id, std::u16string text) {
  value.tag = Tag(id, kTypeUnicode);
  value.text = std::move(text);
}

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

bool NumberOf(const MimeProperty& value, LONGLONG& number) {
  const ULONG type = TypeOf(value.tag);
  if (type != kTypeLong && type != kTypeI2 && type != kTypeI8 && type != kTypeBoolean) return false;
  number = value.number;
  return true;
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name.find_first_of("/\\", dot) != std::string::npos) return {};
  return name.substr(dot);
}

}  // namespace mime_model

// ---------------------------------------------------------------------------
// The message's properties: one row per property a MIME message holds, with
// the header or Maildir flag it maps to and how it is read, written and
// deleted. PropertyTags lists them in the order of the rows.
// ---------------------------------------------------------------------------

struct MimeMessage::State::Properties {
  // Which body a body property stands for: PropertyTags lists it when the
  // message has that body (without computing the value), and deleting it
  // removes the body.
  enum class BodyForm {
    kNone,  // not a body property
    kAny,   // the body in any form
    kHtml,  // the HTML body
  };
  // One property. Deleting it removes `header` and `otherHeader`, clears
  // `flag` or removes the body; a property with none of them answers
  // kNotHeld.
  struct Row {
    ULONG tag;  // the ID, with the type PropertyTags lists it in
    // The value in the form the asked tag's type chooses; false when the
    // message has none.
    bool (*read)(const State& s, const Row& row, ULONG tag, MimeProperty& value);
    // Null when MIME cannot hold the property.
    MimeSetResult (*write)(State& s, const Row& row, const MimeProperty& value) = nullptr;
    const char* header = nullptr;       // the header it maps to
    const char* otherHeader = nullptr;  // the header read when `header` is missing, and removed with it
    char flag = 0;                      // the Maildir flag letter it maps to
    BodyForm body = BodyForm::kNone;
  };

  static const Row kRows[];

  static const Row* Find(ULONG id);

  // The names an enumerated header takes, by value.
  static constexpr const char* kImportanceNames[] = {"low", "normal", "high"};
  static constexpr const char* kSensitivityNames[] = {"", "Personal", "Private", "Company-Confidential"};

  // --- Reading

  static bool ReadSubject(const State& s, const Row& row, ULONG, MimeProperty& value) {
    std::string subject;
    if (!SubjectOf(s.message, subject)) return false;
    std::u16string text = DecodeUtf8(subject);
    const size_t prefix = SubjectPrefixLength(text);
    const ULONG id = IdOf(row.tag);
    if (id == kSubjectPrefix) text = text.substr(0, prefix);
    if (id == kNormalizedSubject) text = text.substr(prefix);
    PutText(value, id, std::move(text));
    return true;
  }

  static bool ReadSender(const State& s, const Row& row, ULONG, MimeProperty& value) {
    const ULONG id = IdOf(row.tag);
    const bool sender = id == kSenderName || id == kSenderEmail || id == kSenderAddrType;
    InternetAddressMailbox* mailbox =
        sender ? s.SenderMailbox() : State::FirstMailbox(s.Addresses(GMIME_ADDRESS_TYPE_FROM));
    if (mailbox == nullptr) return false;
    const std::u16string address = FromUtf8(internet_address_mailbox_get_addr(mailbox));
    if (id == kSenderEmail || id == kSentRepresentingEmail) {
      PutText(value, id, address);
    } else if (id == kSenderAddrType || id == kSentRepresentingAddrType) {
      PutText(value, id, u"SMTP");
    } else {
      std::u16string name = FromUtf8(internet_address_get_name(INTERNET_ADDRESS(mailbox)));
      // The name as written, when the header is a plain list of mailboxes.
      const bool fromSender = sender && State::FirstMailbox(s.Addresses(GMIME_ADDRESS_TYPE_SENDER)) == mailbox;
      const std::vector<MimeRecipient> written =
          s.Mailboxes(fromSender ? GMIME_ADDRESS_TYPE_SENDER : GMIME_ADDRESS_TYPE_FROM, 1);
      if (!written.empty() && written.front().address == address) name = written.front().name;
      PutText(value, id, name.empty() ? address : name);
    }
    return true;
  }

  static bool ReadDisplayList(const State& s, const Row& row, ULONG, MimeProperty& value) {
    const ULONG id = IdOf(row.tag);
    if (id == kDisplayTo) {
      PutText(value, id, s.DisplayList(GMIME_ADDRESS_TYPE_TO, 1));
    } else if (id == kDisplayCc) {
      PutText(value, id, s.DisplayList(GMIME_ADDRESS_TYPE_CC, 2));
    } else {
      PutText(value, id, s.DisplayList(GMIME_ADDRESS_TYPE_BCC, 3));
    }
    return true;
  }

  static bool PutTimeIfKnown(MimeProperty& value, ULONG id, LONGLONG ticks) {
    if (ticks == 0) return false;
    PutTime(value, id, ticks);
    return true;
  }

  static bool ReadSubmitTime(const State& s, const Row& row, ULONG, MimeProperty& value) {
    return PutTimeIfKnown(value, IdOf(row.tag), s.SubmitTime());
  }

  static bool ReadDeliveryTime(const State& s, const Row& row, ULONG, MimeProperty& value) {
    return PutTimeIfKnown(value, IdOf(row.tag), s.DeliveryTime());
  }

  static bool ReadModificationTime(const State& s, const Row& row, ULONG, MimeProperty& value) {
    return PutTimeIfKnown(value, IdOf(row.tag),
                          s.modificationTime != 0 ? static_cast<LONGLONG>(s.modificationTime) : s.DeliveryTime());
  }

  // The header's value, else the other header's.
  static const char* HeaderOf(const State& s, const Row& row) {
    const char* text = HeaderValue(GMIME_OBJECT(s.message), row.header);
    if (text == nullptr && row.otherHeader != nullptr) text = HeaderValue(GMIME_OBJECT(s.message), row.otherHeader);
    return text;
  }

  static bool ReadHeaderDate(const State& s, const Row& row, ULONG, MimeProperty& value) {
    return PutTimeIfKnown(value, IdOf(row.tag), TicksFromHeaderDate(HeaderOf(s, row)));
  }

  // The value an enumerated header names (ASCII case ignored); `missing` when
  // the header is not there, `unknown` for a name not among `names`.
  template <size_t N>
  static LONG EnumeratedValue(const char* header, const char* const (&names)[N], LONG missing, LONG unknown) {
    if (header == nullptr) return missing;
    const std::string_view text = Trimmed(header);
    for (size_t i = 0; i < N; ++i) {
      if (*names[i] != '\0' && EqualsNoCaseAsciiBytes(text, names[i])) return static_cast<LONG>(i);
    }
    return unknown;
  }

  // Importance: the header's name, else the X-Priority number (1 and 2
  // high, 4 and 5 low), else normal.
  static bool ReadImportance(const State& s, const Row& row, ULONG, MimeProperty& value) {
    GMimeObject* message = GMIME_OBJECT(s.message);
    LONG importance = EnumeratedValue(HeaderValue(message, row.header), kImportanceNames, -1, 1);
    if (importance < 0) {
      importance = 1;
      const char* priority = HeaderValue(message, row.otherHeader);
      if (priority != nullptr) {
        const std::string_view text = Trimmed(priority);
        if (!text.empty() && (text[0] == '1' || text[0] == '2')) importance = 2;
        if (!text.empty() && (text[0] == '4' || text[0] == '5')) importance = 0;
      }
    }
    PutLong(value, IdOf(row.tag), importance);
    return true;
  }

  static bool ReadSensitivity(const State& s, const Row& row, ULONG, MimeProperty& value) {
    PutLong(value, IdOf(row.tag),
            EnumeratedValue(HeaderValue(GMIME_OBJECT(s.message), row.header), kSensitivityNames, 0, 0));
    return true;
  }

  static bool ReadMessageId(const State& s, const Row& row, ULONG, MimeProperty& value) {
    const char* id = g_mime_message_get_message_id(s.message);
    if (id == nullptr) return false;
    PutText(value, IdOf(row.tag), u"<" + DecodeUtf8(id) + u">");
    return true;
  }

  static bool ReadTransportHeaders(const State& s, const Row& row, ULONG, MimeProperty& value) {
    PutText(value, IdOf(row.tag),
            WithCrLf(DecodeUtf8(TakeGText(g_mime_object_get_headers(GMIME_OBJECT(s.message), nullptr)))));
    return true;
  }

  static bool ReadMessageClass(const State& s, const Row& row, ULONG, MimeProperty& value) {
    PutText(value, IdOf(row.tag), s.MessageClass());
    return true;
  }

  static bool ReadMessageFlags(const State& s, const Row& row, ULONG, MimeProperty& value) {
    PutLong(value, IdOf(row.tag), s.MessageFlags());
    return true;
  }

  // The flag status: flagged (2) with the flag letter, else none.
  static bool ReadFlagStatus(const State& s, const Row& row, ULONG, MimeProperty& value) {
    if (s.flags.find(row.flag) == std::string::npos) return false;
    PutLong(value, IdOf(row.tag), 2);
    return true;
  }

  // The size: PT_I8 when asked for, else PT_LONG up to its largest value.
  static bool ReadMessageSize(const State& s, const Row& row, ULONG tag, MimeProperty& value) {
    const size_t size = s.Size();
    if (TypeOf(tag) == kTypeI8) {
      value.tag = Tag(IdOf(row.tag), kTypeI8);
      value.number = static_cast<LONGLONG>(size);
    } else {
      PutLong(value, IdOf(row.tag), static_cast<LONGLONG>(std::min<size_t>(size, 0x7FFFFFFF)));
    }
    return true;
  }

  static bool ReadHasAttach(const State& s, const Row& row, ULONG, MimeProperty& value) {
    value.tag = row.tag;
    value.number = s.attachments.empty() ? 0 : 1;
    return true;
  }

  // The code page of the body's character set (UTF-8 for one without a code
  // page).
  static bool ReadCodePage(const State& s, const Row& row, ULONG, MimeProperty& value) {
    const std::string charset = s.BodyCharset();
    if (charset.empty()) return false;
    const UINT page = MimeCharsetCodePage(charset);
    PutLong(value, IdOf(row.tag), page != 0 ? page : 65001);
    return true;
  }

  static bool ReadBody(const State& s, const Row& row, ULONG, MimeProperty& value) {
    if (s.Body().node == nullptr) return false;
    PutText(value, IdOf(row.tag), s.BodyText());
    return true;
  }

  // The HTML: its text when asked for as PT_UNICODE, else its bytes.
  static bool ReadHtml(const State& s, const Row& row, ULONG tag, MimeProperty& value) {
    const BodyParts body = s.Body();
    if (body.html == nullptr) return false;
    if (TypeOf(tag) == kTypeUnicode) {
      PutText(value, IdOf(row.tag), DecodeUtf8(PartText(body.html)));
    } else {
      PutBinary(value, IdOf(row.tag), PartBytes(body.html));
    }
    return true;
  }

  static bool ReadRtf(const State& s, const Row& row, ULONG, MimeProperty& value) {
    const std::string& rtf = s.CompressedRtf();
    if (rtf.empty()) return false;
    PutBinary(value, IdOf(row.tag), rtf);
    return true;
  }

  // The bodies are always in step, so the RTF is in step whenever there is
  // a body.
  static bool ReadRtfInSync(const State& s, const Row& row, ULONG, MimeProperty& value) {
    if (s.Body().node == nullptr) return false;
    value.tag = row.tag;
    value.number = 1;
    return true;
  }

  // --- Writing

  static MimeSetResult WriteSubject(State& s, const Row&, const MimeProperty& value) {
    std::string text;
    if (!TextOf(value, text)) return MimeSetResult::kBadValue;
    g_mime_message_set_subject(s.message, text.c_str(), "utf-8");
    SetRawHeader(GMIME_OBJECT(s.message), "Subject", HeaderText(text, std::strlen("Subject: ")));
    s.HeadersChanged();
    return MimeSetResult::kDone;
  }

  // A name or address of the sender (into Sender when the message has one,
  // else From) or of the represented sender (From).
  static MimeSetResult WriteSender(State& s, const Row& row, const MimeProperty& value) {
    std::string text;
    if (!TextOf(value, text)) return MimeSetResult::kBadValue;
    const ULONG id = IdOf(row.tag);
    const bool sender = id == kSenderName || id == kSenderEmail;
    const bool name = id == kSenderName || id == kSentRepresentingName;
    if (!name && !IsMailboxAddress(text)) return MimeSetResult::kBadValue;
    const bool hasSender = State::FirstMailbox(s.Addresses(GMIME_ADDRESS_TYPE_SENDER)) != nullptr;
    s.SetMailboxField(sender && hasSender ? GMIME_ADDRESS_TYPE_SENDER : GMIME_ADDRESS_TYPE_FROM, text, name);
    s.HeadersChanged();
    return MimeSetResult::kDone;
  }

  // Every address of a MIME message is an SMTP address.
  static MimeSetResult WriteAddrType(State&, const Row&, const MimeProperty& value) {
    std::string text;
    if (!TextOf(value, text)) return MimeSetResult::kBadValue;
    return EqualsNoCaseAsciiBytes(text, "SMTP") ? MimeSetResult::kDone : MimeSetResult::kNotHeld;
  }

  static MimeSetResult WriteSubmitTime(State& s, const Row&, const MimeProperty& value) {
    if (TypeOf(value.tag) != kTypeSystime) return MimeSetResult::kBadValue;
    GDateTime* date = DateTimeFromTicks(value.number);
    if (date == nullptr) return MimeSetResult::kBadValue;
    g_mime_message_set_date(s.message, date);
    g_date_time_unref(date);
    s.HeadersChanged();
    return MimeSetResult::kDone;
  }

  // Sets the header to `text` in place of the other header.
  static void ReplaceHeaders(State& s, const Row& row, const std::string& text) {
    if (row.otherHeader != nullptr) s.RemoveHeader(row.otherHeader);
    s.SetHeader(row.header, text);
  }

  static MimeSetResult WriteHeaderDate(State& s, const Row& row, const MimeProperty& value) {
    if (TypeOf(value.tag) != kTypeSystime) return MimeSetResult::kBadValue;
    const std::string date = HeaderDateFromTicks(value.number);
    if (date.empty()) return MimeSetResult::kBadValue;
    ReplaceHeaders(s, row, date);
    return MimeSetResult::kDone;
  }

  static MimeSetResult WriteImportance(State& s, const Row& row, const MimeProperty& value) {
    LONGLONG number = 0;
    if (!NumberOf(value, number) || number < 0 || number > 2) return MimeSetResult::kBadValue;
    ReplaceHeaders(s, row, kImportanceNames[number]);
    return MimeSetResult::kDone;
  }

  // Sensitivity: none (0) is no header.
  static MimeSetResult WriteSensitivity(State& s, const Row& row, const MimeProperty& value) {
    LONGLONG number = 0;
    if (!NumberOf(value, number) || number < 0 || number > 3) return MimeSetResult::kBadValue;
    if (number == 0) {
      s.RemoveHeader(row.header);
    } else {
      s.SetHeader(row.header, kSensitivityNames[number]);
    }
    return MimeSetResult::kDone;
  }

  // A message ID with or without its angle brackets; one that holds a
  // bracket, a blank or a line break is refused.
  static MimeSetResult WriteMessageId(State& s, const Row&, const MimeProperty& value) {
    std::string text;
    if (!TextOf(value, text)) return MimeSetResult::kBadValue;
    std::string_view id = Trimmed(text);
    if (!id.empty() && id.front() == '<') id.remove_prefix(1);
    if (!id.empty() && id.back() == '>') id.remove_suffix(1);
    if (id.empty() || id.find_first_of("<> \r\n") != std::string_view::npos) return MimeSetResult::kBadValue;
    g_mime_message_set_message_id(s.message, std::string(id).c_str());
    s.HeadersChanged();
    return MimeSetResult::kDone;
  }

  // The read and unsent flags as the Maildir flags "S" and "D".
  static MimeSetResult WriteMessageFlags(State& s, const Row&, const MimeProperty& value) {
    LONGLONG number = 0;
    if (!NumberOf(value, number)) return MimeSetResult::kBadValue;
    s.SetFlag('S', (number & kMsgFlagRead) != 0);
    s.SetFlag('D', (number & kMsgFlagUnsent) != 0);
    return MimeSetResult::kDone;
  }

  // Flagged (2) or none (0) as the flag letter; the other states have no
  // place in MIME.
  static MimeSetResult WriteFlagStatus(State& s, const Row& row, const MimeProperty& value) {
    LONGLONG number = 0;
    if (!NumberOf(value, number)) return MimeSetResult::kBadValue;
    if (number != 0 && number != 2) return MimeSetResult::kNotHeld;
    s.SetFlag(row.flag, number == 2);
    return MimeSetResult::kDone;
  }

  static MimeSetResult WriteBody(State& s, const Row&, const MimeProperty& value) {
    if (TypeOf(value.tag) == kTypeUnicode) {
      s.SetBodyText(value.text);
    } else if (TypeOf(value.tag) == kTypeString8) {
      s.SetBodyText(DecodeUtf8(value.bytes));
    } else {
      return MimeSetResult::kBadValue;
    }
    return MimeSetResult::kDone;
  }

  // The HTML: text as UTF-8; bytes in the character set of the HTML part
  // they replace (UTF-8 when it has none the message can name).
  static MimeSetResult WriteHtml(State& s, const Row&, const MimeProperty& value) {
    std::string bytes;
    std::string charset;
    if (TypeOf(value.tag) == kTypeUnicode) {
      bytes = ToUtf8(value.text);
      charset = "utf-8";
    } else if (TypeOf(value.tag) == kTypeBinary || TypeOf(value.tag) == kTypeString8) {
      bytes = value.bytes;
      const BodyParts body = s.Body();
      const char* current =
          body.html != nullptr ? g_mime_object_get_content_type_parameter(body.html, "charset") : nullptr;
      charset = current != nullptr && MimeCharsetCodePage(current) != 0 ? current : "utf-8";
    } else {
      return MimeSetResult::kBadValue;
    }
    std::u16string html;
    if (MimeCharsetCodePage(charset) == 65001 || MimeCharsetCodePage(charset) == 20127) {
      html = DecodeUtf8(bytes);
    } else {
      GRef<GMimeObject> probe(MakeHtmlPart(bytes, charset));
      html = DecodeUtf8(PartText(probe.get()));
    }
    s.SetBodyHtml(bytes, charset, RtfToVisibleText(EncapsulateHtmlInRtf(html)).text);
    return MimeSetResult::kDone;
  }

  // Compressed RTF: an encapsulated body goes back into the HTML or text it
  // carries; a genuine RTF body is kept as an RTF part.
  static MimeSetResult WriteRtf(State& s, const Row&, const MimeProperty& value) {
    if (TypeOf(value.tag) != kTypeBinary) return MimeSetResult::kBadValue;
    std::string rtf;
    if (DecompressRtf(value.bytes, rtf) != CompressedRtfError::kNone) return MimeSetResult::kBadValue;
    RtfBodyKind kind = RtfBodyKind::kRtf;
    std::u16string body;
    if (DecapsulateRtf(rtf, kind, body)) {
      if (kind == RtfBodyKind::kHtml) {
        s.SetBodyHtml(ToUtf8(body), "utf-8", RtfToVisibleText(rtf).text);
      } else {
        s.SetBodyText(body);
      }
      return MimeSetResult::kDone;
    }
    const RtfTextResult shown = RtfToVisibleText(rtf);
    if (shown.status == RtfTextStatus::kNotRtf) return MimeSetResult::kBadValue;
    s.SetBodyRtf(rtf, shown.text);
    return MimeSetResult::kDone;
  }

  static MimeSetResult WriteRtfInSync(State&, const Row&, const MimeProperty& value) {
    return TypeOf(value.tag) == kTypeBoolean ? MimeSetResult::kDone : MimeSetResult::kBadValue;
  }
};

const MimeMessage::State::Properties::Row MimeMessage::State::Properties::kRows[] = {
    {Tag(kImportance, kTypeLong), ReadImportance, WriteImportance, "Importance", "X-Priority"},
    {Tag(kExpiryTime, kTypeSystime), ReadHeaderDate, WriteHeaderDate, "Expires", "Expiry-Date"},
    {Tag(kMessageClass, kTypeUnicode), ReadMessageClass},
    {Tag(kSensitivity, kTypeLong), ReadSensitivity, WriteSensitivity, "Sensitivity"},
    {Tag(kSubject, kTypeUnicode), ReadSubject, WriteSubject, "Subject"},
    {Tag(kClientSubmitTime, kTypeSystime), ReadSubmitTime, WriteSubmitTime},
    {Tag(kSubjectPrefix, kTypeUnicode), ReadSubject},
    {Tag(kSentRepresentingName, kTypeUnicode), ReadSender, WriteSender},
    {Tag(kSentRepresentingAddrType, kTypeUnicode), ReadSender, WriteAddrType},
    {Tag(kSentRepresentingEmail, kTypeUnicode), ReadSender, WriteSender},
    {Tag(kTransportHeaders, kTypeUnicode), ReadTransportHeaders},
    {Tag(kSenderName, kTypeUnicode), ReadSender, WriteSender},
    {Tag(kSenderAddrType, kTypeUnicode), ReadSender, WriteAddrType},
    {Tag(kSenderEmail, kTypeUnicode), ReadSender, WriteSender},
    {Tag(kDisplayBcc, kTypeUnicode), ReadDisplayList},
    {Tag(kDisplayCc, kTypeUnicode), ReadDisplayList},
    {Tag(kDisplayTo, kTypeUnicode), ReadDisplayList},
    {Tag(kDeliveryTime, kTypeSystime), ReadDeliveryTime},
    {Tag(kMessageFlags, kTypeLong), ReadMessageFlags, WriteMessageFlags},
    {Tag(kMessageSize, kTypeLong), ReadMessageSize},
    {Tag(kHasAttach, kTypeBoolean), ReadHasAttach},
    {Tag(kNormalizedSubject, kTypeUnicode), ReadSubject},
    {Tag(kRtfInSync, kTypeBoolean), ReadRtfInSync, WriteRtfInSync},
    {Tag(kBody, kTypeUnicode), ReadBody, WriteBody, nullptr, nullptr, 0, BodyForm::kAny},
    {Tag(kRtfCompressed, kTypeBinary), ReadRtf, WriteRtf, nullptr, nullptr, 0, BodyForm::kAny},
    {Tag(kHtml, kTypeBinary), ReadHtml, WriteHtml, nullptr, nullptr, 0, BodyForm::kHtml},
    {Tag(kInternetMessageId, kTypeUnicode), ReadMessageId, WriteMessageId},
    {Tag(kFlagStatus, kTypeLong), ReadFlagStatus, WriteFlagStatus, nullptr, nullptr, 'F'},
    {Tag(kCreationTime, kTypeSystime), ReadDeliveryTime},
    {Tag(kLastModificationTime, kTypeSystime), ReadModificationTime},
    {Tag(kInternetCodePage, kTypeLong), ReadCodePage},
};

const MimeMessage::State::Properties::Row* MimeMessage::State::Properties::Find(ULONG id) {
  for (const Row& row : kRows) {
    if (IdOf(row.tag) == id) return &row;
  }
  return nullptr;
}

namespace mime_model {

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

MimeMessage::MimeMessage(std::unique_ptr<State> state) : m_state(std::move(state)) {}
MimeMessage::~MimeMessage() = default;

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
  GMimeMessage* parsed = ParseMessageBytes(bytes, headersEnd);
  const size_t blanks = std::min(bytes.find_first_not_of(" \t"), bytes.size());
  if (parsed == nullptr && blanks > 0) {
    repaired.assign(bytes.substr(blanks));
    parsed = ParseMessageBytes(repaired, headersEnd);
  }
  if (parsed == nullptr) {
    repaired = "\n" + std::string(bytes);
    parsed = ParseMessageBytes(repaired, headersEnd);
  }
  if (parsed == nullptr) return nullptr;
  if (!repaired.empty()) bytes = repaired;
  auto state = std::make_unique<State>();
  state->message = parsed;
  if (!repaired.empty()) state->fileBytes.assign(file);
  RepairHeaders(GMIME_OBJECT(parsed), 0);
  state->originalSize = file.size();
  state->deliveryTime = info.deliveryTime;
  state->modificationTime = info.modificationTime;
  for (const char letter : info.maildirFlags) {
    if (letter >= 'A' && letter <= 'Z' && state->flags.find(letter) == std::string::npos) state->flags += letter;
  }
  std::sort(state->flags.begin(), state->flags.end());
  state->LayOut(bytes, headersEnd >= 0 && static_cast<size_t>(headersEnd) <= bytes.size()
                           ? static_cast<size_t>(headersEnd)
                           : bytes.size());
  const size_t lineEnd = file.find('\n');
  state->crlf = lineEnd != std::string_view::npos && lineEnd > 0 && file[lineEnd - 1] == '\r';
  state->endsWithCrLf = file.size() >= 2 && file.substr(file.size() - 2) == "\r\n";
  std::vector<GMimeObject*> found;
  const BodyParts body = state->Body();
  CollectAttachments(state->Root(), body, ContentIdsShown(body), found, 0);
  for (GMimeObject* part : found) {
    g_object_ref(part);
    state->attachments.push_back({state->nextNumber++, part});
  }
  return std::unique_ptr<MimeMessage>(new MimeMessage(std::move(state)));
}

std::unique_ptr<MimeMessage> MimeMessage::CreateEmpty() {
  EnsureGMime();
  auto state = std::make_unique<State>();
  state->message = g_mime_message_new(TRUE);
  state->modified = true;
  // A new message is made now: that is its creation time until it is stored.
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  state->deliveryTime = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return std::unique_ptr<MimeMessage>(new MimeMessage(std::move(state)));
}

bool MimeMessage::GetProperty(ULONG tag, MimeProperty& value) const {
  value = MimeProperty();
  const State::Properties::Row* row = State::Properties::Find(IdOf(tag));
  return row != nullptr && row->read(*m_state, *row, tag, value);
}

std::vector<ULONG> MimeMessage::PropertyTags() const {
  const BodyParts body = m_state->Body();
  std::vector<ULONG> tags;
  MimeProperty value;
  for (const State::Properties::Row& row : State::Properties::kRows) {
    switch (row.body) {
      case State::Properties::BodyForm::kNone:
        if (GetProperty(row.tag, value)) tags.push_back(row.tag);
        break;
      case State::Properties::BodyForm::kAny:
        if (body.node != nullptr) tags.push_back(row.tag);
        break;
      case State::Properties::BodyForm::kHtml:
        if (body.node != nullptr && body.html != nullptr) tags.push_back(row.tag);
        break;
    }
  }
  return tags;
}

MimeSetResult MimeMessage::SetProperty(const MimeProperty& value) {
  const State::Properties::Row* row = State::Properties::Find(IdOf(value.tag));
  if (row == nullptr || row->write == nullptr) return MimeSetResult::kNotHeld;
  return row->write(*m_state, *row, value);
}

MimeSetResult MimeMessage::DeleteProperty(ULONG tag) {
  State& s = *m_state;
  const State::Properties::Row* row = State::Properties::Find(IdOf(tag));
  if (row == nullptr) return MimeSetResult::kNotHeld;
  if (row->body != State::Properties::BodyForm::kNone) {
    s.RemoveBody();
  } else if (row->header != nullptr) {
    s.RemoveHeader(row->header);
    if (row->otherHeader != nullptr) s.RemoveHeader(row->otherHeader);
  } else if (row->flag != 0) {
    s.SetFlag(row->flag, false);
  } else {
    return MimeSetResult::kNotHeld;
  }
  return MimeSetResult::kDone;
}

std::vector<MimeRecipient> MimeMessage::Recipients() const {
  std::vector<MimeRecipient> recipients;
  static const GMimeAddressType kTypes[] = {GMIME_ADDRESS_TYPE_TO, GMIME_ADDRESS_TYPE_CC, GMIME_ADDRESS_TYPE_BCC};
  for (LONG type = 1; type <= 3; ++type) {
    for (MimeRecipient& recipient : m_state->Mailboxes(kTypes[type - 1], type)) {
      recipients.push_back(std::move(recipient));
    }
  }
  return recipients;
}

MimeSetResult MimeMessage::SetRecipients(const std::vector<MimeRecipient>& recipients) {
  // A new address must be a plain mailbox address; one the message already
  // holds (as other writers wrote it) may stay.
  const std::vector<MimeRecipient> current = Recipients();
  for (const MimeRecipient& recipient : recipients) {
    const bool held = std::any_of(current.begin(), current.end(), [&](const MimeRecipient& other) {
      return !other.address.empty() && other.address == recipient.address;
    });
    if (recipient.type < 1 || recipient.type > 3 || (!held && !IsMailboxAddress(ToUtf8(recipient.address)))) {
      return MimeSetResult::kBadValue;
    }
  }
  static const GMimeAddressType kTypes[] = {GMIME_ADDRESS_TYPE_TO, GMIME_ADDRESS_TYPE_CC, GMIME_ADDRESS_TYPE_BCC};
  for (LONG type = 1; type <= 3; ++type) {
    std::vector<const MimeRecipient*> before;
    std::vector<const MimeRecipient*> after;
    for (const MimeRecipient& recipient : current) {
      if (recipient.type == type) before.push_back(&recipient);
    }
    for (const MimeRecipient& recipient : recipients) {
      if (recipient.type == type) after.push_back(&recipient);
    }
    bool same = before.size() == after.size();
    for (size_t i = 0; same && i < before.size(); ++i) {
      same = before[i]->name == after[i]->name && before[i]->address == after[i]->address;
    }
    if (same) continue;
    InternetAddressList* list = m_state->Addresses(kTypes[type - 1]);
    internet_address_list_clear(list);
    for (const MimeRecipient* recipient : after) {
      const std::string name = ToUtf8(recipient->name);
      InternetAddress* address =
          internet_address_mailbox_new(name.empty() ? nullptr : name.c_str(), ToUtf8(recipient->address).c_str());
      internet_address_list_add(list, address);
      g_object_unref(address);
    }
    m_state->WriteAddressHeader(kTypes[type - 1]);
    m_state->HeadersChanged();
  }
  return MimeSetResult::kDone;
}

std::vector<std::u16string> MimeMessage::Keywords() const {
  std::vector<std::u16string> keywords;
  // The items as written (comma-separated), each read with its encoded
  // words.
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(m_state->message));
  GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, "Keywords") : nullptr;
  const char* raw = header != nullptr ? g_mime_header_get_raw_value(header) : nullptr;
  if (raw == nullptr) raw = header != nullptr ? g_mime_header_get_value(header) : nullptr;
  if (raw == nullptr) return keywords;
  std::string unfolded;
  for (const char c : std::string_view(raw)) {
    if (c != '\r' && c != '\n') unfolded += c;
  }
  std::string_view rest = unfolded;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = Trimmed(rest.substr(0, comma));
    if (!item.empty()) keywords.push_back(DecodeUtf8(DecodeHeaderText(item).text));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return keywords;
}

void MimeMessage::SetKeywords(const std::vector<std::u16string>& keywords) {
  if (keywords == Keywords()) return;
  std::string header;
  for (const std::u16string& keyword : keywords) {
    // A comma or a line end inside a keyword would split or end the header.
    std::u16string kept;
    for (const char16_t c : keyword) {
      if (c != u',' && c != u'\r' && c != u'\n') kept += c;
    }
    // Blanks at either end are the keyword's own: encoded words keep them
    // where a plain item would lose them to the list's folding.
    const std::string item = ToUtf8(kept);
    if (item.empty()) continue;
    const std::string written = NeedsEncodedWords(item) ? EncodedWords(item) : item;
    if (!header.empty()) {
      // Folded before an item that would run the line past 76 characters.
      const size_t lineStart = header.rfind('\n');
      const size_t line =
          lineStart == std::string::npos ? header.size() + std::strlen("Keywords: ") : header.size() - lineStart;
      const size_t first = written.find('\n');
      header += line + 2 + (first == std::string::npos ? written.size() : first) > 76 ? ",\n " : ", ";
    }
    header += written;
  }
  if (header.empty()) {
    m_state->RemoveHeader("Keywords");
  } else {
    g_mime_object_set_header(GMIME_OBJECT(m_state->message), "Keywords", header.c_str(), nullptr);
    SetRawHeader(GMIME_OBJECT(m_state->message), "Keywords", header);
    m_state->HeadersChanged();
  }
}

std::vector<LONG> MimeMessage::AttachmentNumbers() const {
  std::vector<LONG> numbers;
  for (const State::Attachment& attachment : m_state->attachments) numbers.push_back(attachment.number);
  return numbers;
}

bool MimeMessage::HasAttachment(LONG number) const { return m_state->FindAttachment(number) != nullptr; }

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
      PutLong(value, kAttachSize, static_cast<LONGLONG>(std::min<size_t>(PartBytes(part).size(), 0x7FFFFFFF)));
      return true;
    case kAttachData: PutBinary(value, kAttachData, PartBytes(part)); return true;
    case kRenderingPosition: PutLong(value, kRenderingPosition, -1); return true;
    case kCreationTime:
    case kLastModificationTime: {
      const LONGLONG ticks = TicksFromHeaderDate(g_mime_object_get_content_disposition_parameter(
          part, IdOf(tag) == kCreationTime ? "creation-date" : "modification-date"));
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
    if (IdOf(tag) == kAttachData || GetAttachmentProperty(number, tag, value)) tags.push_back(tag);
  }
  return tags;
}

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
      const std::string name = FileNameOf(part);
      g_mime_object_set_content_type(part, type);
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
      return method == kAttachByValue || method == kAttachEmbeddedMsg ? MimeSetResult::kDone : MimeSetResult::kBadValue;
    }
    case kAttachData: {
      if (TypeOf(value.tag) != kTypeBinary) return MimeSetResult::kBadValue;
      if (GMIME_IS_MESSAGE_PART(part)) {
        std::unique_ptr<MimeMessage> inner = Parse(value.bytes);
        if (inner == nullptr) return MimeSetResult::kBadValue;
        return SetEmbeddedMessage(number, *inner) ? MimeSetResult::kDone : MimeSetResult::kBadValue;
      }
      const bool text = IsType(part, "text", "*");
      SetPartBytes(GMIME_PART(part), value.bytes,
                   text ? GMIME_CONTENT_ENCODING_DEFAULT : GMIME_CONTENT_ENCODING_BASE64);
      if (text && g_mime_part_get_content_encoding(GMIME_PART(part)) != GMIME_CONTENT_ENCODING_BASE64 &&
          value.bytes.find('\r') != std::string::npos) {
        // Only base64 keeps a text's own line ends.
        g_mime_part_set_content_encoding(GMIME_PART(part), GMIME_CONTENT_ENCODING_BASE64);
      }
      s.PartChanged(part);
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
    if (part == s.Root()) {
      GRef<GMimeObject> empty(MakeTextPart(u""));
      g_mime_message_set_mime_part(s.message, empty.get());
    } else {
      s.Remove(part);
    }
    g_object_unref(part);
    s.attachments.erase(it);
    s.Changed();
    return true;
  }
  return false;
}

std::unique_ptr<MimeMessage> MimeMessage::OpenEmbeddedMessage(LONG number) const {
  const State::Attachment* attachment = m_state->FindAttachment(number);
  if (attachment == nullptr || !GMIME_IS_MESSAGE_PART(attachment->part)) return nullptr;
  return Parse(PartBytes(attachment->part));
}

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
  s.Replace(attachment->part, GMIME_OBJECT(part));
  g_object_unref(attachment->part);
  attachment->part = GMIME_OBJECT(part);  // the reference made with the part
  s.Changed();
  return true;
}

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
    if (!FillRandomBytes(random, sizeof random)) {
      for (unsigned char& byte : random) byte = static_cast<unsigned char>(StrongRandom(255));
    }
    std::string id = HexText(random, sizeof random, HexCase::kLower);
    const bool domain =
        !host.empty() && host.front() != '.' && host.back() != '.' && host.find("..") == std::string_view::npos &&
        std::all_of(host.begin(), host.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
        });
    id += '@';
    id += domain ? host : std::string_view("localhost");
    g_mime_message_set_message_id(s.message, id.c_str());
    s.HeadersChanged();
  }
}

std::string MimeMessage::MaildirFlags() const { return m_state->flags; }

bool MimeMessage::IsModified() const { return m_state->modified; }

std::string MimeMessage::Serialize() const { return m_state->Serialize(); }

}  // namespace platform
