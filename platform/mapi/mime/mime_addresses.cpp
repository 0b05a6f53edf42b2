// Addresses, subjects, keywords and parameters: header texts read and
// written with their encoded words.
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

// Decides for the writers below whether a text can stand as it is in a header. Blanks at an end,
// or two in a row, would not survive folding and trimming, and a literal "=?" would be taken for
// the start of an encoded word by a reader.
bool NeedsEncodedWords(std::string_view text) {
  if (text.empty()) return false;
  if (text.front() == ' ' || text.back() == ' ') return true;
  if (text.find("  ") != std::string_view::npos || text.find("=?") != std::string_view::npos) return true;
  // Bytes from 0x80 up are caught whether char is signed or not: signed, they are negative and so
  // below 0x20; unsigned, they are above 0x7E. Tabs, line ends and NUL count too.
  return std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; });
}

// Writes UTF-8 text as Q encoded words with a fold between them. DecodeHeaderText drops the blank
// between two neighbouring words, so the fold adds nothing to the text read back.
std::string EncodedWords(std::string_view utf8) {
  // Counts the encoded text alone. The wrapper "=?utf-8?q?" and "?=" takes 12 more characters, so
  // a full word is 72 long and stays under the 75 that the encoded word standard permits.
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
    // The lead byte gives the length of the character, so that a character stays within one word.
    // A stray continuation byte counts as 1, and the min below keeps a character cut off at the
    // end from reading past the text.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, utf8.size() - i);
    std::string piece;
    for (size_t k = 0; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(utf8[i + k]);
      if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        piece += static_cast<char>(byte);
      } else if (byte == ' ') {
        // In Q text "_" stands for a blank, so a real underscore has to go out as hexadecimal,
        // which the branch below does.
        piece += '_';
      } else {
        piece += '=';
        AppendHex(piece, &byte, 1);
      }
    }
    // The word is closed before the piece that would overfill it. With 54 characters held, a
    // three-byte character of nine ("=" and two digits per byte) makes 63, so it opens the next
    // word.
    if (!word.empty() && word.size() + piece.size() > kMostPerWord) flush();
    word += piece;
    i += length;
  }
  // Empty input still gives one word with no text in it, so the result is never an empty string.
  if (!word.empty() || out.empty()) flush();
  return out;
}

// Gives the subject in UTF-8, decoded here from the header as written. False means that there is
// no subject to read, and `subject` is then left as it was.
bool SubjectOf(GMimeMessage* message, std::string& subject) {
  GMimeHeaderList* headers = message != nullptr ? g_mime_object_get_header_list(GMIME_OBJECT(message)) : nullptr;
  GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, "Subject") : nullptr;
  if (header == nullptr) return false;
  const char* raw = g_mime_header_get_raw_value(header);
  // Without a raw value the subject GMime holds is taken instead; it is not passed through
  // DecodeHeaderText.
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
  // Trimming came first, so blanks that the sender put inside an encoded word are still part of
  // the subject.
  subject = DecodeHeaderText(text).text;
  return true;
}

// Reads an address list as written into pairs of decoded name and address, in list order. It gives
// up with false at syntax it does not take, such as comments in parentheses or an unclosed quote;
// the pairs found before that point stay in `out`, and Mailboxes uses them.
bool ReadMailboxList(std::string_view raw, std::vector<std::pair<std::string, std::string>>& out) {
  std::string text;
  for (const char c : raw) {
    if (c != '\r' && c != '\n') text += c;
  }
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  // Groups, nested as the mail library reads (and writes) them from a list
  // that is no valid one: their names are no mailbox's.
  int groups = 0;
  size_t i = 0;
  while (true) {
    while (i < text.size() && (blank(text[i]) || text[i] == ',')) ++i;
    // A list that ends inside an open group counts as malformed, even though its mailboxes have
    // been added.
    if (i >= text.size()) return groups == 0;
    if (text[i] == ';') {
      // A ";" closes the innermost group; one with no group open makes the list invalid.
      if (groups == 0) return false;
      --groups;
      ++i;
      continue;
    }
    // The phrase: quoted strings, and atoms (encoded words among them).
    std::string name;
    // Atoms are gathered with single blanks between them and decoded together, so that
    // neighbouring encoded words are joined as DecodeHeaderText joins them, including a character
    // split between two words.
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
      // These characters have no place in an unquoted phrase or a bare address. Refusing them here
      // also means that the atom scan below takes at least one character and the loop moves on.
      if (c == '(' || c == ')' || c == '>' || c == '[' || c == ']' || c == '\\') return false;
      // Blanks count only between two tokens, and a run of them becomes one. Those before the
      // first token are dropped.
      const bool space = spaced && tokens > 0;
      spaced = false;
      ++tokens;
      if (c == '"') {
        // Pending atoms are decoded before the quoted text is added, which keeps the order and
        // keeps quoted text out of the decoding: an "=?" inside quotes stays literal.
        flushAtoms();
        if (space) name += ' ';
        ++i;
        while (i < text.size() && text[i] != '"') {
          // A backslash is dropped and the character after it taken as it is, which undoes the
          // escaping in PhraseText; an escaped quote therefore does not end the string.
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
      // The blank goes into `atoms` when atoms are pending, so that the decoder can drop it
      // between two encoded words. After a quoted string nothing is pending, and it goes straight
      // to the name.
      if (space) {
        if (atoms.empty())
          name += ' ';
        else
          atoms += ' ';
      }
      atoms += text.substr(start, i - start);
    }
    if (i < text.size() && text[i] == ':') {
      // What was read before ":" is discarded and reading goes on with the members. The limit of 8
      // open groups matches the depth to which Flatten and FirstMailbox descend.
      if (++groups > 8) return false;  // the group's name is not a mailbox's
      ++i;
      continue;
    }
    if (i < text.size() && text[i] == '<') {
      const size_t end = text.find('>', i);
      if (end == std::string::npos) return false;
      flushAtoms();
      // The address between the angle brackets is copied unchanged, neither trimmed nor decoded.
      out.emplace_back(name, text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    // A bare address.
    if (tokens == 0) continue;
    // A bare address is a single unquoted token. Several words without angle brackets, as in "John
    // Smith", are no address and end the reading.
    if (tokens != 1 || quotedSeen) return false;
    out.emplace_back(std::string(), atoms);
  }
}

// Breaks a plain text at its blanks so that lines stay within 76 characters; `used` is what
// already stands on the first line, such as the header's name. The line end goes in front of an
// existing blank, so removing the line ends gives back the exact text. A single word longer than a
// line is not split.
std::string Folded(std::string_view text, size_t used) {
  std::string out;
  size_t line = used;
  size_t at = 0;
  while (at < text.size()) {
    size_t blank = text.find(' ', at + 1);
    if (blank == std::string_view::npos) blank = text.size();
    const std::string_view piece = text.substr(at, blank - at);  // starts with its blank, but the first
    // With 9 characters used and a first word of 60 the line is at 69; a next piece of 9, its
    // blank included, would make 78, so it starts a new line. The first piece has no blank before
    // it and cannot be moved.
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

std::string HeaderText(std::string_view utf8, size_t used) {
  return NeedsEncodedWords(utf8) ? EncodedWords(utf8) : Folded(utf8, used);
}

// Writes a display name in the lightest form that reads back the same: encoded words, plain atoms,
// or a quoted string. "John Smith" stays plain, while "J. Smith" is quoted because "." is not
// among the atom characters.
std::string PhraseText(std::string_view utf8) {
  if (NeedsEncodedWords(utf8)) return EncodedWords(utf8);
  const auto atom = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::strchr("!#$%&'*+-/=?^_`{|}~ ", c) != nullptr;
  };
  // Control characters, NUL among them, went to encoded words above. That matters for `atom`,
  // since strchr also finds the NUL that ends its own list.
  if (std::all_of(utf8.begin(), utf8.end(), atom)) return std::string(utf8);
  std::string quoted = "\"";
  for (const char c : utf8) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Accepts an address that can be written without quoting: exactly one "@" with something on both
// sides, and no blanks, control characters or list syntax. The mail library must then read it as
// one mailbox with the identical address, so what is accepted here comes back unchanged.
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
  // The parsed address belongs to the list, so it is compared before the list is released, and
  // `text` is a copy that holds the NUL the parser needs.
  if (same) {
    InternetAddress* parsed = internet_address_list_get_address(list, 0);
    same = INTERNET_ADDRESS_IS_MAILBOX(parsed) &&
           text == internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(parsed));
  }
  g_object_unref(list);
  return same;
}

// Replaces the written form of a header that already exists; with no such header it does nothing,
// so callers set the value through GMime first. The raw value is all that follows the colon, hence
// the blank in front and the line end behind.
void SetRawHeader(GMimeObject* object, const char* name, const std::string& value) {
  GMimeHeaderList* headers = g_mime_object_get_header_list(object);
  GMimeHeader* header = headers != nullptr ? g_mime_header_list_get_header(headers, name) : nullptr;
  if (header != nullptr) g_mime_header_set_raw_value(header, (" " + value + "\n").c_str());
}

// Writes one parameter, either as name="value" with quotes and backslashes escaped, or
// percent-encoded in UTF-8 when the value could not stand in plain quotes.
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
    // Bytes are encoded one at a time and a piece is kept whole, so a section cannot end inside a
    // percent code. A section of 58 characters takes no further three-character code (61) and a
    // new one begins.
    if (sections.back().size() + piece.size() > 60) sections.emplace_back();
    sections.back() += piece;
  }
  if (sections.size() == 1) return out + "*=utf-8''" + sections.front();
  std::string joined;
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) joined += ";\n ";
    // The sections of one value carry rising numbers from 0, and the charset stands in the first
    // one alone: name*0*=utf-8''..., then name*1*=... on the next line.
    joined += out + "*" + std::to_string(i) + "*=" + (i == 0 ? "utf-8''" : "") + sections[i];
  }
  return joined;
}

// Writes the parameters with a separator and a fold before each, so the result can be appended
// directly to a disposition or media type. A null list gives an empty text.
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

// Sets the name through GMime first, which keeps its own objects right, and then replaces the
// written headers when the name needs encoding. The order matters because the new header text is
// built from the parameters GMime now holds.
void SetFileName(GMimeObject* part, const std::string& name) {
  if (GMIME_IS_PART(part)) {
    g_mime_part_set_filename(GMIME_PART(part), name.c_str());
  } else {
    g_mime_object_set_content_disposition_parameter(part, "filename", name.c_str());
  }
  // A plain name keeps the headers as GMime writes them.
  if (!NeedsEncodedWords(name)) return;
  if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(part)) {
    const char* kind = g_mime_content_disposition_get_disposition(disposition);
    SetRawHeader(part, "Content-Disposition",
                 std::string(kind != nullptr ? kind : "attachment") +
                     ParametersText(g_mime_content_disposition_get_parameters(disposition)));
  }
  // For a part, GMime also puts the file name in the "name" parameter of the content type, so that
  // header has to be rewritten in the same form.
  if (GMimeContentType* type = g_mime_object_get_content_type(part); type != nullptr && GMIME_IS_PART(part)) {
    const char* media = g_mime_content_type_get_media_type(type);
    const char* subtype = g_mime_content_type_get_media_subtype(type);
    if (media != nullptr && subtype != nullptr) {
      SetRawHeader(part, "Content-Type",
                   std::string(media) + "/" + subtype + ParametersText(g_mime_content_type_get_parameters(type)));
    }
  }
}

}  // namespace mime_model

// Gives the recipients grouped by type, 1 for To, 2 for Cc and 3 for Bcc, each group in the order
// of its header.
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
  // Every recipient is checked before the first list is touched, so a refused call leaves the
  // message as it was.
  for (const MimeRecipient& recipient : recipients) {
    const bool held = std::any_of(current.begin(), current.end(), [&](const MimeRecipient& other) {
      return !other.address.empty() && other.address == recipient.address;
    });
    if (recipient.type < 1 || recipient.type > 3 || (!held && !IsMailboxAddress(ToUtf8(recipient.address)))) {
      return MimeSetResult::kBadValue;
    }
    // A name with a NUL cannot be held whole (the mail library's names end
    // at one): refused, never cut.
    if (recipient.name.find(u'\0') != std::u16string::npos) return MimeSetResult::kBadValue;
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
    // The lists are compared per type, order included. A type that did not change is skipped, so
    // adding a Cc does not rewrite a To header written by another program.
    bool same = before.size() == after.size();
    for (size_t i = 0; same && i < before.size(); ++i) {
      same = before[i]->name == after[i]->name && before[i]->address == after[i]->address;
    }
    if (same) continue;
    InternetAddressList* list = m_state->Addresses(kTypes[type - 1]);
    // The entries in `before` point into `current`, which was read out earlier, and not into this
    // list.
    internet_address_list_clear(list);
    for (const MimeRecipient* recipient : after) {
      const std::string name = ToUtf8(recipient->name);
      InternetAddress* address =
          internet_address_mailbox_new(name.empty() ? nullptr : name.c_str(), ToUtf8(recipient->address).c_str());
      internet_address_list_add(list, address);
      // The list holds its own reference once the address is added, so the one from creation is
      // given up.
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
    // The list is split before decoding, so a comma that is encoded inside a word belongs to its
    // keyword. For the same reason items are trimmed first: encoded blanks at the ends survive.
    const size_t comma = rest.find(',');
    const std::string_view item = Trimmed(rest.substr(0, comma));
    if (!item.empty()) keywords.push_back(DecodeUtf8(DecodeHeaderText(item).text));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return keywords;
}

MimeSetResult MimeMessage::SetKeywords(const std::vector<std::u16string>& keywords) {
  for (const std::u16string& keyword : keywords) {
    if (keyword.find(u'\0') != std::u16string::npos) return MimeSetResult::kBadValue;
  }
  // Setting the keywords already there changes nothing and keeps the header as it was written.
  if (keywords == Keywords()) return MimeSetResult::kDone;
  std::string header;
  for (const std::u16string& keyword : keywords) {
    // A comma inside a keyword would split it: the list's separator is no
    // keyword's character. Line ends and other control characters are kept
    // in encoded words, which no line end of the header can come out of.
    std::u16string kept;
    for (const char16_t c : keyword) {
      if (c != u',') kept += c;
    }
    // Blanks at either end are the keyword's own: encoded words keep them
    // where a plain item would lose them to the list's folding.
    const std::string item = ToUtf8(kept);
    // A keyword made up of commas alone has nothing left and is left out.
    if (item.empty()) continue;
    const std::string written = NeedsEncodedWords(item) ? EncodedWords(item) : item;
    if (!header.empty()) {
      // Folded before an item that would run the line past 76 characters.
      const size_t lineStart = header.rfind('\n');
      // The first line also carries the header's name, 10 characters with its colon and blank.
      // With a keyword of 40 written, the line is at 50; a next one of 24 makes 76 with ", " and
      // stays, one of 25 makes 77 and is folded.
      const size_t line =
          lineStart == std::string::npos ? header.size() + std::strlen("Keywords: ") : header.size() - lineStart;
      // An item in several encoded words brings its own folds, so just its first line has to fit
      // here.
      const size_t first = written.find('\n');
      header += line + 2 + (first == std::string::npos ? written.size() : first) > 76 ? ",\n " : ", ";
    }
    header += written;
  }
  if (header.empty()) {
    m_state->RemoveHeader("Keywords");
  } else {
    g_mime_object_set_header(GMIME_OBJECT(m_state->message), "Keywords", header.c_str(), nullptr);
    // GMime's call creates the header or sets its value; this one then puts the text folded above
    // in place of GMime's own writing.
    SetRawHeader(GMIME_OBJECT(m_state->message), "Keywords", header);
    m_state->HeadersChanged();
  }
  return MimeSetResult::kDone;
}

// The message state's part of this concern.

InternetAddressMailbox* MimeMessage::State::FirstMailbox(InternetAddressList* list, int depth) {
  // Searches depth first, so a mailbox inside an earlier group wins over a later one outside it.
  // The depth limit bounds the recursion, and the mailbox returned still belongs to its list.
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

// Appends the mailboxes in list order with group members in place of their group, the same order
// in which ReadMailboxList gives its pairs; Mailboxes relies on that to match them by position.
void MimeMessage::State::Flatten(InternetAddressList* list, LONG type, std::vector<MimeRecipient>& out, int depth) {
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

std::vector<MimeRecipient> MimeMessage::State::Mailboxes(GMimeAddressType type, LONG recipientType) const {
  std::vector<MimeRecipient> found;
  Flatten(Addresses(type), recipientType, found);
  static const char* const kNames[] = {"Sender", "From", "Reply-To", "To", "Cc", "Bcc"};
  // The type is the index into `kNames`, so one outside the range returns before the lookup.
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
    // A name is replaced only where both readings have the same address at the same position. If
    // GMime found two mailboxes and the reading above stopped after the first, the second keeps
    // GMime's name.
    if (FromUtf8(written[i].second.c_str()) == found[i].address) found[i].name = DecodeUtf8(written[i].first);
  }
  return found;
}

InternetAddressMailbox* MimeMessage::State::SenderMailbox() const {
  InternetAddressMailbox* sender = FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_SENDER));
  return sender != nullptr ? sender : FirstMailbox(Addresses(GMIME_ADDRESS_TYPE_FROM));
}

// Replaces GMime's writing of an address header with the one from AddressListText. It has to run
// after a change to the list, and an empty list is left alone.
void MimeMessage::State::WriteAddressHeader(GMimeAddressType type) {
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

// Writes the list with one address to a line, calling itself for the members of a group.
// `complete` is only ever cleared, so one mailbox without an address, at whatever level, reaches
// the caller.
std::string MimeMessage::State::AddressListText(InternetAddressList* list, int depth, bool& complete) {
  std::string value;
  const int count = depth < 8 ? internet_address_list_length(list) : 0;
  for (int i = 0; i < count; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (!value.empty()) value += ",\n ";
    const char* name = internet_address_get_name(address);
    const std::string phrase = name != nullptr && *name != '\0' ? PhraseText(name) : std::string();
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      InternetAddressList* members = internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address));
      // A group without a name is written with an empty quoted string, since a phrase has to stand
      // before the colon.
      value += (phrase.empty() ? std::string("\"\"") : phrase) + ": " +
               (members != nullptr ? AddressListText(members, depth + 1, complete) : std::string()) + ";";
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    std::string mailbox = addr != nullptr ? addr : "";
    const bool plain = IsMailboxAddress(mailbox);
    if (!mailbox.empty() && !plain) {
      // A nameless mailbox is made just to have GMime write the address in its encoded form, with
      // no phrase around it.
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

// Sets one half of the first mailbox, its name or its address, and makes the mailbox when there is
// none. When the name comes first, the address is still empty and WriteAddressHeader leaves
// GMime's text; the later call with the address finds that mailbox and writes the header in full.
void MimeMessage::State::SetMailboxField(GMimeAddressType type, const std::string& value, bool name) {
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

std::u16string MimeMessage::State::DisplayList(GMimeAddressType type, LONG recipientType) const {
  const std::vector<MimeRecipient> recipients = Mailboxes(type, recipientType);
  std::u16string list;
  for (const MimeRecipient& recipient : recipients) {
    if (!list.empty()) list += u"; ";
    list += recipient.name.empty() ? recipient.address : recipient.name;
  }
  return list;
}

}  // namespace platform
