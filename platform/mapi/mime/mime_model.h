// The model behind MimeMessage, shared by the files that make it up: the
// property tags, the GMime references, the message's state and the helpers
// of each concern:
//   mime_message.cpp     texts, times and headers; the attachments
//   mime_reading.cpp     reading a message and finding its body and parts
//   mime_writing.cpp     writing parts and the message back
//   mime_addresses.cpp   addresses, keywords and encoded words
//   mime_properties.cpp  the property table
//   mime_boundaries.cpp  where each part stood in the bytes read
#pragma once

#include <gmime/gmime.h>

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/mapi/mime/gmime_support.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"
#include "platform/win32/ascii.h"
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

// The parts that make the body, and the node that holds them (a leaf or a
// multipart/alternative).
struct BodyParts {
  GMimeObject* node = nullptr;
  GMimeObject* text = nullptr;
  GMimeObject* html = nullptr;
  GMimeObject* rtf = nullptr;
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

// Texts, times and headers (mime_message.cpp).
std::string_view Trimmed(std::string_view text);
std::u16string FromUtf8(const char* text);
std::string ToUtf8(std::u16string_view text);
// "\r\n" for every line end, whatever the part used.
std::u16string WithCrLf(std::u16string_view text);
// "\n" for every line end: the form GMime keeps content in before it writes
// it with the message's own line ends.
std::string WithLf(std::string_view text);
LONGLONG TicksFromDateTime(GDateTime* date);
// A new date (the caller unrefs it), null for ticks outside the years 1601 to
// 9999.
GDateTime* DateTimeFromTicks(LONGLONG ticks);
LONGLONG TicksFromHeaderDate(const char* text);
std::string HeaderDateFromTicks(LONGLONG ticks);
const char* HeaderValue(GMimeObject* object, const char* name);
bool IsType(GMimeObject* object, const char* type, const char* subtype);
// A property value of its kind: text, a number, a time, bytes.
void PutText(MimeProperty& value, ULONG id, std::u16string text);
void PutLong(MimeProperty& value, ULONG id, LONGLONG number);
void PutTime(MimeProperty& value, ULONG id, LONGLONG ticks);
void PutBinary(MimeProperty& value, ULONG id, std::string bytes);
// A subject's prefix: one to three characters other than blanks and colons,
// a colon and the blank after it ("RE: ", "FW: ").
size_t SubjectPrefixLength(std::u16string_view subject);
// A text value, given as wide or 8-bit text.
bool TextOf(const MimeProperty& value, std::string& utf8);
bool NumberOf(const MimeProperty& value, LONGLONG& number);
std::string ExtensionOf(const std::string& name);

// Reading (mime_reading.cpp).
bool IsAttachmentLeaf(GMimeObject* object);
bool IsBodyLeaf(GMimeObject* object);
void TakeBodyLeaf(GMimeObject* object, BodyParts& body);
// The body leaves inside an alternative (and the related or alternative
// multiparts nested in it).
void CollectAlternatives(GMimeObject* object, BodyParts& body, int depth);
bool SearchBody(GMimeObject* object, BodyParts& body, int depth);
// The content IDs that the HTML body shows ("cid:" addresses, their
// %-escapes read).
std::set<std::string> ContentIdsShown(const BodyParts& body);
// The attachments: the attachment leaves outside the body, but those the
// HTML body shows (an inline picture is part of the body the reader sees).
void CollectAttachments(GMimeObject* object, const BodyParts& body, const std::set<std::string>& shown,
                        std::vector<GMimeObject*>& found, int depth);
// The multipart that holds the object below root, and its index there.
bool FindParent(GMimeObject* root, GMimeObject* target, GMimeMultipart*& parent, int& index, int depth = 0);
// A header's raw value ends with its line end, which GMime writes as it is:
// a header cut short by a NUL byte (GMime keeps the value as a C string), or
// the last line of a file that ends inside the header, would run into the
// header written after it. Such a header gets its line end back.
void RepairHeaders(GMimeObject* object, int depth);
std::string PartBytes(GMimeObject* object);
std::string PartText(GMimeObject* object);
// The message GMime reads from the bytes (one reference for the caller), and
// where its header block ends; null when it reads none.
GMimeMessage* ParseMessageBytes(std::string_view bytes, gint64& headersEnd);

// Writing (mime_writing.cpp).
void SetPartBytes(GMimePart* part, std::string_view bytes, GMimeContentEncoding encoding);
GMimeObject* MakeTextPart(std::u16string_view text);
GMimeObject* MakeHtmlPart(std::string_view bytes, const std::string& charset);
// An RTF body keeps its bytes exactly: base64 is the one encoding that no
// line-end conversion touches.
GMimeObject* MakeRtfPart(std::string_view rtf);
std::string FileNameOf(GMimeObject* object);
// The lines of a text (line ends "\r\n").
std::vector<std::u16string> TextLines(std::u16string_view text);
bool BlankLines(const std::vector<std::u16string>& lines, size_t from, size_t to);
// Makes in `text` the change that turned `before` into `after`: the lines
// between their common first and last lines are replaced, found in `text`
// by the lines they replace, else by the lines around them; lines added at
// the top or the end (with only blank lines beyond) go to the top or the
// end of `text`. False, and `text` as it was, when the change has no place
// in it.
bool ChangeLinesAlike(const std::u16string& before, const std::u16string& after, std::u16string& text);
// Where that change has no place in `text` and `text` says other words than
// `before` (none of its lines is one of `before`'s), and the change only
// adds lines: adds to it the lines `after` holds in the changed place that
// `before` holds nowhere (a notice, an entry of one), at the top when the
// change lies nearer the top, else at the end, so that `text` keeps every
// word of its own. False, and `text` as it was, otherwise.
bool AddNewLines(const std::u16string& before, const std::u16string& after, std::u16string& text);

// Addresses and encoded words (mime_addresses.cpp).
// Header texts are written in a form the reader gives back exactly: plain
// ASCII as it is (folded at blanks), anything else (other characters, line
// ends, blanks at either end or in a row, a literal "=?") as quoted-printable
// encoded words of its UTF-8, which keep every byte. GMime's own encoder
// writes base64 words that its decoder cuts after the first.
bool NeedsEncodedWords(std::string_view text);
std::string EncodedWords(std::string_view utf8);
// The message's subject (UTF-8), read from the header as written; false
// when it has none.
bool SubjectOf(GMimeMessage* message, std::string& subject);
// The display names and addresses of a list of mailboxes as written
// ("phrase <address>" or an address, separated by commas; groups as
// "name: members;" give their members), its phrases read exactly: a quoted
// string as it stands, encoded words decoded with their blanks. False for
// what it does not read (comments, broken syntax), which GMime's reading
// then serves; `out` then holds the mailboxes read before it.
bool ReadMailboxList(std::string_view raw, std::vector<std::pair<std::string, std::string>>& out);
// Plain ASCII folded at blanks so that no line grows past about 76
// characters; `used` is what the line holds before the text.
std::string Folded(std::string_view text, size_t used);
// An unstructured header's value (the subject).
std::string HeaderText(std::string_view utf8, size_t used);
// A display name as a phrase: atoms as they are, other ASCII as a quoted
// string, the rest as encoded words.
std::string PhraseText(std::string_view utf8);
// True when the text is one plain Internet mailbox address (local@domain)
// that the header syntax holds as it is and GMime reads back the same.
bool IsMailboxAddress(std::string_view address);
// Sets the raw value a header is written with (a value without its line
// end; "\n" folds).
void SetRawHeader(GMimeObject* object, const char* name, const std::string& value);
// A parameter as written: name="value", or, for a value a quoted string
// would not give back (other characters, line ends, a literal "=?"), the
// parameter encoding of its UTF-8 (name*=utf-8''...), which keeps every byte.
std::string ParameterText(const char* name, std::string_view value);
// The parameters of the list as written, each after "; ".
std::string ParametersText(GMimeParamList* list);
// Sets a part's file name (the disposition's and, on a leaf, the content
// type's). A name that a quoted string would not give back is written in
// the parameter encoding, GMime's writer quoting such a name as it stands.
void SetFileName(GMimeObject* part, const std::string& name);

// Boundaries (mime_boundaries.cpp): where the object read from `bytes`
// (its headers at `bodyStart`) and each part in it stood.
void LayOutParts(std::string_view bytes, GMimeObject* root, size_t bodyStart,
                 std::vector<std::pair<GMimeObject*, PartSpan>>& found);

}  // namespace mime_model

using namespace mime_model;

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
  void LayOut(std::string_view bytes, size_t bodyStart);

  // True when the part and everything in it stand as they were read.
  bool Untouched(GMimeObject* object, int depth = 0) const;

  // Puts the new object where the old one is; the old one is let go.
  void Replace(GMimeObject* old, GMimeObject* replacement);

  void Remove(GMimeObject* object);

  // A multipart whose parts changed gets a new boundary when its own cannot
  // be written as a boundary line (characters a boundary cannot hold, or too
  // long), stands at the start of a line inside its parts (a line of a
  // body or text written into it), or meets the boundary of a multipart
  // nested in them (an embedded message with the same boundary): the parts
  // would not read back, and such a line would begin a part of its own.
  void MakeBoundaryUsable(GMimeObject* object);

  bool BoundaryUsable(GMimeMultipart* multipart) const;

  // A part put into the message, or whose content changed where it stands:
  // every multipart around it keeps a boundary none of its lines holds (a
  // line of an enclosing multipart's boundary ends the inner ones too).
  void MakeBoundariesUsableAround(GMimeObject* part);

  // Whether a multipart within `object` (embedded messages included) has a
  // boundary that `boundary` begins or that begins `boundary`: a reader takes
  // the outer boundary lines that follow for the inner multipart's own while
  // it is open (an inner one left unclosed keeps it open to the end), and
  // the parts after it would be read into it.
  static bool NestedBoundaryMeets(GMimeObject* object, std::string_view boundary, int depth);

  // A body where there was none: first in a mixed multipart, else beside
  // what the message holds.
  void InsertBody(GMimeObject* body);

  void AddAttachmentPart(GMimeObject* part);

  void SetBodyText(std::u16string_view text);

  void SetBodyHtml(std::string_view bytes, const std::string& charset, std::u16string_view visibleText);

  // The text of the plain alternative beside a new HTML body: the text the
  // plain part holds, changed as the HTML's visible text changed (a notice
  // added, a link removed), so that it keeps its own words; the new visible
  // text where the plain part has no HTML beside it or the change cannot be
  // placed in its text.
  std::u16string PlainAlternative(const BodyParts& body, std::u16string_view visibleText) const;

  void SetBodyRtf(std::string_view rtf, std::u16string_view visibleText);

  // Puts `part` in the place of the body's rich part `own` (an HTML or RTF
  // part) with the visible text as its plain alternative, and removes the
  // other rich part `other`.
  void SetRichBody(const BodyParts& body, GMimeObject* own, GMimeObject* other, GMimeObject* part,
                   std::u16string_view visibleText);

  void RemoveBody();

  // The charset of the HTML part, else of the text part.
  std::string BodyCharset() const;

  std::u16string BodyText() const;

  const std::string& CompressedRtf() const;

  // The object as GMime writes it, in the message's line ends: the whole
  // message, one part (with its headers), or the message's header block
  // alone.
  enum class Written { kWhole, kHeaders };
  std::string GMimeBytes(GMimeObject* object, Written what = Written::kWhole) const;

  // Writes the part: as the bytes it was read from when nothing in it
  // changed; a multipart whose parts changed keeps its headers, preface,
  // boundary lines and epilogue and writes each part the same way; a new or
  // changed part is written anew. False when the part cannot be written so
  // (a root part that is not laid out).
  bool WritePart(GMimeObject* object, bool root, std::string& out, int depth) const;

  // True when the bytes read as a message with the body and the number of
  // attachments this one has.
  bool ReadsBackWhole(const std::string& bytes) const;

  std::string Serialize() const;

  InternetAddressList* Addresses(GMimeAddressType type) const { return g_mime_message_get_addresses(message, type); }

  // The first mailbox of the list (groups looked into).
  static InternetAddressMailbox* FirstMailbox(InternetAddressList* list, int depth = 0);

  static void Flatten(InternetAddressList* list, LONG type, std::vector<MimeRecipient>& out, int depth = 0);

  // The mailboxes of an address header, groups flattened; the display names
  // as written when the header is a plain list of mailboxes.
  std::vector<MimeRecipient> Mailboxes(GMimeAddressType type, LONG recipientType) const;

  // The sender: the Sender header, else From.
  InternetAddressMailbox* SenderMailbox() const;

  // Writes the address header of the list in the header's own syntax:
  // names as phrases (quoted or encoded), addresses as they are.
  void WriteAddressHeader(GMimeAddressType type);

  // The addresses of the list as written: names as phrases, mailbox
  // addresses as they are (others as GMime writes them), groups as
  // "name: members;".
  static std::string AddressListText(InternetAddressList* list, int depth, bool& complete);

  // Sets the name or address of the first mailbox of the list (one is made
  // when there is none).
  void SetMailboxField(GMimeAddressType type, const std::string& value, bool name);

  std::u16string DisplayList(GMimeAddressType type, LONG recipientType) const;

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

}  // namespace platform
