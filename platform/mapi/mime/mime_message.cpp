#include "platform/mapi/mime/mime_message.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"
#include "platform/win32/clock.h"
#include "platform/win32/utf8.h"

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

// A g_malloc'ed text.
std::string TakeGText(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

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

void CollectAttachments(GMimeObject* object, const BodyParts& body, std::vector<GMimeObject*>& found, int depth) {
  if (object == nullptr || depth > 64) return;
  if (GMIME_IS_MULTIPART(object)) {
    GMimeMultipart* multipart = GMIME_MULTIPART(object);
    const int count = g_mime_multipart_get_count(multipart);
    for (int i = 0; i < count; ++i) CollectAttachments(g_mime_multipart_get_part(multipart, i), body, found, depth + 1);
    return;
  }
  if (object == body.text || object == body.html || object == body.rtf) return;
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

}  // namespace mime_model

using namespace mime_model;

UINT MimeCharsetCodePage(std::string_view charset) {
  charset = Trimmed(charset);
  for (const CharsetPage& entry : kCharsetPages) {
    if (EqualsIgnoringCase(charset, entry.name)) return entry.page;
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

  ~State() {
    for (Attachment& attachment : attachments) g_object_unref(attachment.part);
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

  void Changed() {
    modified = true;
    rtfCached = false;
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

  // A body where there was none: first in a mixed multipart, else beside
  // what the message holds.
  void InsertBody(GMimeObject* body) {
    GMimeObject* root = Root();
    if (root == nullptr) {
      g_mime_message_set_mime_part(message, body);
    } else if (GMIME_IS_MULTIPART(root) && !IsType(root, "multipart", "alternative")) {
      g_mime_multipart_insert(GMIME_MULTIPART(root), 0, body);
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
    SetRichBody(body, body.html, body.rtf, html.get(), visibleText);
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

  std::string Serialize() const {
    GRef<GMimeStream> stream(g_mime_stream_mem_new());
    GMimeFormatOptions* options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
    g_mime_object_write_to_stream(GMIME_OBJECT(message), options, stream.get());
    g_mime_format_options_free(options);
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    std::string bytes(reinterpret_cast<const char*>(array->data), array->len);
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

  // The sender: the Sender header, else From.
  InternetAddressMailbox* SenderMailbox() const {
    InternetAddressMailbox* sender = FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_SENDER));
    return sender != nullptr ? sender : FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_FROM));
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
      return;
    }
    if (name) {
      internet_address_set_name(INTERNET_ADDRESS(mailbox), value.empty() ? nullptr : value.c_str());
    } else {
      internet_address_mailbox_set_addr(mailbox, value.c_str());
    }
  }

  std::u16string DisplayList(GMimeAddressType type, LONG recipientType) const {
    std::vector<MimeRecipient> recipients;
    Flatten(Addresses(type), recipientType, recipients);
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
      if (kind != nullptr && EqualsIgnoringCase(kind, "disposition-notification")) return u"REPORT.IPM.Note.IPNRN";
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
    Changed();
  }

  void RemoveHeader(const char* name) {
    if (g_mime_object_remove_header(GMIME_OBJECT(message), name)) Changed();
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
    const char* subject = g_mime_message_get_subject(s.message);
    if (subject == nullptr) return false;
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
      if (*names[i] != '\0' && EqualsIgnoringCase(text, names[i])) return static_cast<LONG>(i);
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
    s.Changed();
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
    const bool hasSender = State::FirstMailbox(s.Addresses(GMIME_ADDRESS_TYPE_SENDER)) != nullptr;
    s.SetMailboxField(sender && hasSender ? GMIME_ADDRESS_TYPE_SENDER : GMIME_ADDRESS_TYPE_FROM, text, name);
    s.Changed();
    return MimeSetResult::kDone;
  }

  // Every address of a MIME message is an SMTP address.
  static MimeSetResult WriteAddrType(State&, const Row&, const MimeProperty& value) {
    std::string text;
    if (!TextOf(value, text)) return MimeSetResult::kBadValue;
    return EqualsIgnoringCase(text, "SMTP") ? MimeSetResult::kDone : MimeSetResult::kNotHeld;
  }

  static MimeSetResult WriteSubmitTime(State& s, const Row&, const MimeProperty& value) {
    if (TypeOf(value.tag) != kTypeSystime) return MimeSetResult::kBadValue;
    GDateTime* date = DateTimeFromTicks(value.number);
    if (date == nullptr) return MimeSetResult::kBadValue;
    g_mime_message_set_date(s.message, date);
    g_date_time_unref(date);
    s.Changed();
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
    s.Changed();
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

MimeMessage::MimeMessage(std::unique_ptr<State> state) : m_state(std::move(state)) {}
MimeMessage::~MimeMessage() = default;

std::unique_ptr<MimeMessage> MimeMessage::Parse(std::string_view bytes, const MimeFileInfo& info) {
  EnsureGMime();
  if (bytes.empty()) return nullptr;
  GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
  GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GMimeMessage* parsed = g_mime_parser_construct_message(parser.get(), nullptr);
  if (parsed == nullptr) return nullptr;
  auto state = std::make_unique<State>();
  state->message = parsed;
  if (g_mime_object_get_header_list(GMIME_OBJECT(parsed)) == nullptr ||
      g_mime_header_list_get_count(g_mime_object_get_header_list(GMIME_OBJECT(parsed))) == 0) {
    return nullptr;
  }
  RepairHeaders(GMIME_OBJECT(parsed), 0);
  state->originalSize = bytes.size();
  state->deliveryTime = info.deliveryTime;
  state->modificationTime = info.modificationTime;
  for (const char letter : info.maildirFlags) {
    if (letter >= 'A' && letter <= 'Z' && state->flags.find(letter) == std::string::npos) state->flags += letter;
  }
  std::sort(state->flags.begin(), state->flags.end());
  const size_t lineEnd = bytes.find('\n');
  state->crlf = lineEnd != std::string_view::npos && lineEnd > 0 && bytes[lineEnd - 1] == '\r';
  state->endsWithCrLf = bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n";
  std::vector<GMimeObject*> found;
  CollectAttachments(state->Root(), state->Body(), found, 0);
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
  State::Flatten(m_state->Addresses(GMIME_ADDRESS_TYPE_TO), 1, recipients);
  State::Flatten(m_state->Addresses(GMIME_ADDRESS_TYPE_CC), 2, recipients);
  State::Flatten(m_state->Addresses(GMIME_ADDRESS_TYPE_BCC), 3, recipients);
  return recipients;
}

MimeSetResult MimeMessage::SetRecipients(const std::vector<MimeRecipient>& recipients) {
  for (const MimeRecipient& recipient : recipients) {
    if (recipient.type < 1 || recipient.type > 3 || recipient.address.empty()) return MimeSetResult::kBadValue;
  }
  const std::vector<MimeRecipient> current = Recipients();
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
    m_state->Changed();
  }
  return MimeSetResult::kDone;
}

std::vector<std::u16string> MimeMessage::Keywords() const {
  std::vector<std::u16string> keywords;
  const char* header = HeaderValue(GMIME_OBJECT(m_state->message), "Keywords");
  if (header == nullptr) return keywords;
  std::string_view rest = header;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = Trimmed(rest.substr(0, comma));
    if (!item.empty()) keywords.push_back(DecodeUtf8(item));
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
    const std::string item = ToUtf8(kept);
    const std::string_view trimmed = Trimmed(item);
    if (trimmed.empty()) continue;
    if (!header.empty()) header += ", ";
    header += trimmed;
  }
  if (header.empty()) {
    m_state->RemoveHeader("Keywords");
  } else {
    g_mime_object_set_header(GMIME_OBJECT(m_state->message), "Keywords", header.c_str(), "utf-8");
    m_state->Changed();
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
        const char* subject = inner != nullptr ? g_mime_message_get_subject(inner) : nullptr;
        if (subject != nullptr) name = subject;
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
      if (GMIME_IS_PART(part)) {
        g_mime_part_set_filename(GMIME_PART(part), text.c_str());
      } else {
        g_mime_object_set_content_disposition_parameter(part, "filename", text.c_str());
      }
      s.Changed();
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
      if (!name.empty()) g_mime_part_set_filename(GMIME_PART(part), name.c_str());
      s.Changed();
      return MimeSetResult::kDone;
    }
    case kAttachContentId:
      if (!TextOf(value, text)) return MimeSetResult::kBadValue;
      g_mime_object_set_content_id(part, text.c_str());
      s.Changed();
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
      s.Changed();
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
  if (!name.empty()) g_mime_object_set_content_disposition_parameter(GMIME_OBJECT(part), "filename", name.c_str());
  s.Replace(attachment->part, GMIME_OBJECT(part));
  g_object_unref(attachment->part);
  attachment->part = GMIME_OBJECT(part);  // the reference made with the part
  s.Changed();
  return true;
}

std::string MimeMessage::MaildirFlags() const { return m_state->flags; }

bool MimeMessage::IsModified() const { return m_state->modified; }

std::string MimeMessage::Serialize() const { return m_state->Serialize(); }

}  // namespace platform
