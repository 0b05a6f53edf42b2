// The message's properties: the character sets and the table of how each
// property is read, written and deleted.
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
    // A name with a NUL cannot be held whole (the mail library's names end
    // at one): refused, never cut.
    if (text.find('\0') != std::string::npos) return MimeSetResult::kBadValue;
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

}  // namespace platform
