// One mail message as the mail objects see it: a MIME message (read and
// written with GMime) presented as property values, recipient rows and
// attachments.
//
// Reading: the properties come from the headers, the parts and the Maildir
// flags of the file:
// - subject, sender (Sender, else From) and the represented sender (From),
//   the To, Cc and Bcc display lists, the submit time (Date), the delivery
//   time (the newest Received header, else the store's time of the file,
//   else Date), importance (Importance, else X-Priority), sensitivity
//   (Sensitivity), the expiry time (Expires), the message ID, the header
//   block, the message class (from the content type: signed, encrypted and
//   report messages have theirs, others are "IPM.Note"), the message flags
//   (read from "S", unsent from "D", has-attachments), the flag status
//   (flagged from "F"), the size and the internet code page of the body;
// - the body: PR_BODY from the first text part that is not an attachment
//   (line ends as "\r\n"), PR_HTML from the HTML part (the bytes in the
//   part's character set, which the code page names), and PR_RTF_COMPRESSED
//   as the LZFu form of an RTF part kept as it is, else of the RTF
//   encapsulation of the HTML, else of the text; a message with only HTML
//   answers PR_BODY with the HTML's visible text;
// - recipients: one row per To, Cc and Bcc address (groups flattened);
// - attachments: the leaf parts outside the body that have a file name or an
//   attachment disposition, and every message/rfc822 part (an embedded
//   message); a part whose content ID the HTML body shows ("cid:", an
//   inline picture) belongs to the body and is none. They are numbered in
//   order from 0 when the message is read; a new attachment takes the next
//   number, a deleted one leaves its number unused.
//
// Writing: SetProperty, SetRecipients, SetKeywords and the attachment calls
// change the message in memory only; Serialize gives the whole new message,
// in which every header and part that no change touched keeps its bytes (and
// the file's line ends): when only headers changed, the new header block is
// joined to the body's bytes as they were read; when a part changed, that
// part alone is written anew, and the multiparts around it keep their
// headers, prefaces, boundary lines and epilogues. Texts written into
// headers (subjects, names) read back exactly: plain ASCII as it is, other
// text as encoded words; addresses go into the header's own syntax, and one
// that is no mailbox address is refused. Writing PR_BODY makes the text the message's only
// body; writing PR_HTML makes the HTML the body, with its visible text as the
// plain alternative; writing PR_RTF_COMPRESSED takes an encapsulated body
// back into the HTML or text it carries, and keeps a genuine RTF body as an
// RTF part with its visible text as the plain alternative. A property that
// MIME cannot hold answers kNotHeld and changes nothing: the caller keeps it
// beside the message.
//
// Text from the message is never interpreted: it is handed out as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

// A property value. The type of `tag` (its low 16 bits) tells which member
// holds the value: PT_I2, PT_LONG, PT_BOOLEAN (0 or 1), PT_I8, PT_ERROR and
// PT_SYSTIME (100-nanosecond ticks since 1601) in `number`; PT_UNICODE in
// `text`; PT_STRING8 and PT_BINARY in `bytes`; PT_MV_UNICODE in `texts`.
struct MimeProperty {
  ULONG tag = 0;
  LONGLONG number = 0;
  std::u16string text;
  std::string bytes;
  std::vector<std::u16string> texts;
};

// One recipient row's content. `type` is 1 (To), 2 (Cc) or 3 (Bcc).
struct MimeRecipient {
  LONG type = 1;
  std::u16string name;     // may be empty
  std::u16string address;  // the Internet address
};

enum class MimeSetResult {
  kDone,      // the message holds the new value
  kNotHeld,   // MIME has no place for this property: nothing changed
  kBadValue,  // the value cannot be what the property holds (wrong type, corrupt RTF, ...)
};

// What the store knows of the file beside its bytes.
struct MimeFileInfo {
  std::string maildirFlags;    // the letters after ":2," of the file's name
  ULONGLONG deliveryTime = 0;  // 100-ns ticks since 1601, 0 when unknown
  ULONGLONG modificationTime = 0;
};

class MimeMessage {
 public:
  // Reads a message, as a lenient reader does: a first line that begins
  // with blanks loses them, and bytes that begin with no header are a
  // message without headers whose body they are. Null for no bytes.
  static std::unique_ptr<MimeMessage> Parse(std::string_view bytes, const MimeFileInfo& info = {});
  // A new message without headers or parts (a message being composed).
  static std::unique_ptr<MimeMessage> CreateEmpty();

  ~MimeMessage();
  MimeMessage(const MimeMessage&) = delete;
  MimeMessage& operator=(const MimeMessage&) = delete;

  // The value of the property with the tag's ID, in the property's own type
  // (PT_I8 for the message size when the tag asks for PT_I8). False when the
  // message has no such property.
  bool GetProperty(ULONG tag, MimeProperty& value) const;
  // The tags of every property the message has.
  std::vector<ULONG> PropertyTags() const;
  MimeSetResult SetProperty(const MimeProperty& value);
  // kDone when the property is gone (or was not there), kNotHeld for one
  // MIME has no place for.
  MimeSetResult DeleteProperty(ULONG tag);

  std::vector<MimeRecipient> Recipients() const;
  // Replaces the To, Cc and Bcc lists; a list that does not change keeps its
  // header as it was. kBadValue (and nothing changed) for a type other than
  // 1 to 3 or a new address that is not one plain mailbox address
  // (local@domain, without blanks, line ends, quotes, commas, brackets); an
  // address the message already holds may stay as it is.
  MimeSetResult SetRecipients(const std::vector<MimeRecipient>& recipients);

  // The categories (the Keywords header, comma-separated).
  std::vector<std::u16string> Keywords() const;
  // kBadValue (nothing changed) for a keyword with a NUL, which no header
  // text holds; line ends and other control characters are kept, encoded.
  MimeSetResult SetKeywords(const std::vector<std::u16string>& keywords);

  // The attachment numbers, in order.
  std::vector<LONG> AttachmentNumbers() const;
  bool HasAttachment(LONG number) const;
  // PR_ATTACH_NUM, PR_ATTACH_METHOD (1 by value, 5 an embedded message),
  // PR_ATTACH_LONG_FILENAME, PR_ATTACH_FILENAME, PR_ATTACH_EXTENSION,
  // PR_DISPLAY_NAME, PR_ATTACH_MIME_TAG, PR_ATTACH_CONTENT_ID, PR_ATTACH_SIZE,
  // PR_ATTACH_DATA_BIN (the decoded bytes; an embedded message's whole
  // bytes), PR_RENDERING_POSITION, PR_CREATION_TIME and
  // PR_LAST_MODIFICATION_TIME (from the disposition's dates).
  bool GetAttachmentProperty(LONG number, ULONG tag, MimeProperty& value) const;
  std::vector<ULONG> AttachmentPropertyTags(LONG number) const;
  // Writes the file names, the MIME type, the content ID, the method (1 or
  // 5) or the data of an attachment.
  MimeSetResult SetAttachmentProperty(LONG number, const MimeProperty& value);
  // A new, empty attachment ("application/octet-stream" by value); its
  // number.
  LONG CreateAttachment();
  bool DeleteAttachment(LONG number);
  // The message an embedded-message attachment holds, read afresh; null for
  // another attachment.
  std::unique_ptr<MimeMessage> OpenEmbeddedMessage(LONG number) const;
  // Makes the attachment an embedded message holding the message.
  bool SetEmbeddedMessage(LONG number, const MimeMessage& message);

  // Adds what every mail message must have and a message being composed may
  // lack, each only where it is missing: the Date (`nowTicks`, 100-ns ticks
  // since 1601), the From (`fromAddress`, when it is a mailbox address) and a
  // Message-ID (a strong random local part at `host`; "localhost" when the
  // host is no domain name).
  void AddMissingOrigin(LONGLONG nowTicks, std::u16string_view fromAddress, std::string_view host);

  // The Maildir flags letters after the changes, in the order Maildir keeps
  // them (ASCII order).
  std::string MaildirFlags() const;
  // True once anything was changed since the message was read.
  bool IsModified() const;
  // The whole message as it stands now.
  std::string Serialize() const;

 private:
  struct State;
  explicit MimeMessage(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
};

// The Windows code page of a MIME character set name (ASCII case ignored),
// 0 when it has none.
UINT MimeCharsetCodePage(std::string_view charset);
// The MIME name of a code page, empty when it has none.
std::string MimeCodePageCharset(UINT codePage);

}  // namespace platform
