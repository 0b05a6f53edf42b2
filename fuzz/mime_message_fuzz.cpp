// Any bytes as a mail message file: reading every property of the message,
// its recipients and attachments (and of an embedded message) stops cleanly;
// a message that reads writes itself out again into the same bytes, and a
// subject written into it comes back. Texts made of the input's last bytes
// (as UTF-16) written as the subject, the sender's name, a recipient's name,
// a category and a new attachment's file name read back exactly; an address made of the line before them is either
// refused or reads back exactly, and a refused one changes nothing. A body
// and a text attachment whose lines are the input's boundary lines, each
// followed by the headers of a part, begin no part: no forged part reads
// back, the body is not cut and the attachment keeps its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "platform/mapi/mime/mime_message.h"

namespace {

constexpr ULONG kSubjectW = 0x0037001F;
constexpr ULONG kSentRepresentingNameW = 0x0042001F;
constexpr ULONG kSentRepresentingEmailW = 0x0065001F;
constexpr ULONG kAttachLongFilenameW = 0x3707001F;
constexpr ULONG kBodyW = 0x1000001F;
constexpr ULONG kAttachDataBin = 0x37010102;
constexpr ULONG kAttachMimeTagW = 0x370E001F;
constexpr char16_t kForgedName[] = u"forged-by-a-body-line.exe";

// The last bytes as UTF-16 text, as a MAPI text can be: no NUL, no lone
// surrogate.
std::u16string TailText(const uint8_t* data, size_t size) {
  const size_t take = size < 128 ? size : 128;
  const std::u16string raw = FuzzUtf16(data + size - take, take);
  std::u16string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char16_t c = raw[i];
    if (c == 0) continue;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < raw.size() && raw[i + 1] >= 0xDC00 && raw[i + 1] <= 0xDFFF) {
        text += c;
        text += raw[++i];
      }
      continue;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    text += c;
  }
  return text;
}

// The line that runs into the last bytes (at most 64 bytes before them), as
// Latin-1 text.
std::u16string AddressBeforeTail(const uint8_t* data, size_t size) {
  const size_t end = size - (size < 128 ? size : 128);
  size_t start = end;
  while (start > 0 && end - start < 64 && data[start - 1] != '\n') --start;
  std::u16string address;
  for (size_t i = start; i < end; ++i) address += static_cast<char16_t>(data[i]);
  return address;
}

// local@domain of printable ASCII without blanks or specials.
bool PlainMailbox(const std::u16string& address) {
  const size_t at = address.find(u'@');
  if (at == 0 || at == std::u16string::npos || at + 1 >= address.size() ||
      address.find(u'@', at + 1) != std::u16string::npos) {
    return false;
  }
  for (const char16_t c : address) {
    if (c <= 0x20 || c >= 0x7F || std::u16string_view(u"\"(),:;<>[\\]").find(c) != std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

void CheckHeaderTexts(const std::string& bytes, const uint8_t* data, size_t size) {
  std::unique_ptr<platform::MimeMessage> message = platform::MimeMessage::Parse(bytes, {"", 0, 0});
  if (message == nullptr) return;
  const std::u16string text = TailText(data, size);
  platform::MimeProperty subject;
  subject.tag = kSubjectW;
  subject.text = text;
  if (message->SetProperty(subject) != platform::MimeSetResult::kDone) FuzzFail("a subject is refused", "MimeMessage");
  platform::MimeProperty name;
  name.tag = kSentRepresentingNameW;
  name.text = text;
  if (message->SetProperty(name) != platform::MimeSetResult::kDone) FuzzFail("a name is refused", "MimeMessage");
  if (message->SetRecipients({{1, text, u"to@example.test"}, {2, u"", u"cc@example.test"}}) !=
      platform::MimeSetResult::kDone) {
    FuzzFail("recipients are refused", "MimeMessage");
  }
  // A category is an item of a comma-separated list, blanks at its ends and
  // line ends in it its own.
  std::u16string category;
  for (const char16_t c : text) {
    if (c != u',') category += c;
  }
  message->SetKeywords({category, u"second"});
  const LONG attachment = message->CreateAttachment();
  platform::MimeProperty fileName;
  fileName.tag = kAttachLongFilenameW;
  fileName.text = text;
  if (message->SetAttachmentProperty(attachment, fileName) != platform::MimeSetResult::kDone) {
    FuzzFail("a file name is refused", "MimeMessage");
  }
  const std::string written = message->Serialize();
  const std::u16string address = AddressBeforeTail(data, size);
  const platform::MimeSetResult addressResult = message->SetRecipients({{3, text, address}});
  if (addressResult == platform::MimeSetResult::kBadValue && message->Serialize() != written) {
    FuzzFail("a refused address changes the message", "MimeMessage");
  }
  std::unique_ptr<platform::MimeMessage> saved = platform::MimeMessage::Parse(message->Serialize());
  if (saved == nullptr) FuzzFail("a message with written headers does not read back", "MimeMessage");
  platform::MimeProperty back;
  if (!saved->GetProperty(kSubjectW, back) || back.text != text) FuzzFail("a written subject differs", "MimeMessage");
  // A sender's name reads back beside a plain mailbox address (a name alone
  // is no mailbox; addresses of other forms are read as GMime reads them).
  platform::MimeProperty senderAddress;
  if (!text.empty() && message->GetProperty(kSentRepresentingEmailW, senderAddress) &&
      PlainMailbox(senderAddress.text) && (!saved->GetProperty(kSentRepresentingNameW, back) || back.text != text)) {
    FuzzFail("a written sender name differs", "MimeMessage");
  }
  const std::vector<std::u16string> categories =
      category.empty() ? std::vector<std::u16string>{u"second"} : std::vector<std::u16string>{category, u"second"};
  if (saved->Keywords() != categories) FuzzFail("written categories differ", "MimeMessage");
  const std::vector<LONG> numbers = saved->AttachmentNumbers();
  if (numbers.empty()) FuzzFail("a new attachment is not read back", "MimeMessage");
  platform::MimeProperty savedName;
  if (!text.empty() &&
      (!saved->GetAttachmentProperty(numbers.back(), kAttachLongFilenameW, savedName) || savedName.text != text)) {
    FuzzFail("a written file name differs", "MimeMessage");
  }
  const std::vector<platform::MimeRecipient> recipients = saved->Recipients();
  const bool addressTaken = addressResult == platform::MimeSetResult::kDone;
  const size_t expected = addressTaken ? 1 : 2;
  if (recipients.size() != expected) FuzzFail("written recipients read back as another number", "MimeMessage");
  if (addressTaken) {
    if (recipients[0].type != 3 || recipients[0].address != address || recipients[0].name != text) {
      FuzzFail("a written recipient differs", "MimeMessage");
    }
  } else if (recipients[0].name != text || recipients[0].address != u"to@example.test" ||
             recipients[1].address != u"cc@example.test") {
    FuzzFail("a written recipient differs", "MimeMessage");
  }
}

// The input's lines that may be boundary lines ("--" and a boundary, a
// closing "--" and blanks taken off), each once.
std::vector<std::string> BoundaryLines(const std::string& bytes) {
  std::set<std::string> seen;
  std::vector<std::string> found;
  for (size_t at = 0; at < bytes.size() && found.size() < 16;) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    if (line.size() < 3 || line.compare(0, 2, "--") != 0) continue;
    if (line.size() > 4 && line.compare(line.size() - 2, 2, "--") == 0) line.resize(line.size() - 2);
    const bool printable = std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (printable && seen.insert(line).second) found.push_back(line);
  }
  return found;
}

size_t ForgedParts(const platform::MimeMessage& message) {
  size_t count = 0;
  platform::MimeProperty name;
  for (const LONG number : message.AttachmentNumbers()) {
    if (message.GetAttachmentProperty(number, kAttachLongFilenameW, name) && name.text == kForgedName) ++count;
  }
  return count;
}

void CheckNoLineBeginsAPart(const std::string& bytes) {
  const std::vector<std::string> lines = BoundaryLines(bytes);
  if (lines.empty()) return;
  std::u16string text = u"Dear Ann,\r\n";
  for (const std::string& line : lines) {
    const std::u16string boundary(line.begin(), line.end());
    text += boundary + u"\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
            kForgedName + u"\"\r\n\r\nTVqQAAMAAAAEAAAA\r\n" + boundary + u"--\r\n";
  }
  text += u"Regards.\r\n";
  std::unique_ptr<platform::MimeMessage> message = platform::MimeMessage::Parse(bytes, {"", 0, 0});
  if (message == nullptr) return;
  const size_t forgedBefore = ForgedParts(*message);
  platform::MimeProperty body;
  body.tag = kBodyW;
  body.text = text;
  if (message->SetProperty(body) != platform::MimeSetResult::kDone) FuzzFail("a body is refused", "MimeMessage");
  const LONG attachment = message->CreateAttachment();
  platform::MimeProperty type;
  type.tag = kAttachMimeTagW;
  type.text = u"text/plain";
  platform::MimeProperty data;
  data.tag = kAttachDataBin;
  data.bytes = std::string(text.begin(), text.end());
  if (message->SetAttachmentProperty(attachment, type) != platform::MimeSetResult::kDone ||
      message->SetAttachmentProperty(attachment, data) != platform::MimeSetResult::kDone) {
    FuzzFail("a text attachment is refused", "MimeMessage");
  }
  std::unique_ptr<platform::MimeMessage> saved = platform::MimeMessage::Parse(message->Serialize());
  if (saved == nullptr) FuzzFail("a message with a written body does not read back", "MimeMessage");
  if (ForgedParts(*saved) != forgedBefore) FuzzFail("a line of a written body begins a part", "MimeMessage");
  // The body is not cut at a line (a multipart of the input that GMime
  // writes as another type may hide it altogether).
  platform::MimeProperty back;
  if (saved->GetProperty(kBodyW, back) && !back.text.empty() && back.text != text &&
      text.compare(0, back.text.size(), back.text) == 0) {
    FuzzFail("a written body reads back cut", "MimeMessage");
  }
  bool found = false;
  for (const LONG number : saved->AttachmentNumbers()) {
    found = found || (saved->GetAttachmentProperty(number, kAttachDataBin, back) && back.bytes == data.bytes);
  }
  if (!found) FuzzFail("a written text attachment differs", "MimeMessage");
}

void ReadEverything(const platform::MimeMessage& message, int depth) {
  platform::MimeProperty value;
  for (const ULONG tag : message.PropertyTags()) {
    if (!message.GetProperty(tag, value)) FuzzFail("a listed property cannot be read", "MimeMessage");
  }
  (void)message.Recipients();
  (void)message.Keywords();
  for (const LONG number : message.AttachmentNumbers()) {
    for (const ULONG tag : message.AttachmentPropertyTags(number)) {
      if (!message.GetAttachmentProperty(number, tag, value)) {
        FuzzFail("a listed attachment property cannot be read", "MimeMessage");
      }
    }
    if (depth < 2) {
      std::unique_ptr<platform::MimeMessage> inner = message.OpenEmbeddedMessage(number);
      if (inner != nullptr) ReadEverything(*inner, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<platform::MimeMessage> message = platform::MimeMessage::Parse(bytes, {"FS", 0, 0});
  if (message == nullptr) return 0;
  ReadEverything(*message, 0);
  if (message->Serialize() != bytes) FuzzFail("an unchanged message writes other bytes", "MimeMessage");
  platform::MimeProperty subject;
  subject.tag = kSubjectW;
  subject.text = u"Fuzzed \u00FC subject";
  if (message->SetProperty(subject) != platform::MimeSetResult::kDone)
    FuzzFail("the subject is refused", "MimeMessage");
  std::unique_ptr<platform::MimeMessage> saved = platform::MimeMessage::Parse(message->Serialize());
  platform::MimeProperty back;
  if (saved == nullptr || !saved->GetProperty(kSubjectW, back) || back.text != subject.text) {
    FuzzFail("a written subject does not come back", "MimeMessage");
  }
  ReadEverything(*saved, 0);
  CheckHeaderTexts(bytes, data, size);
  CheckNoLineBeginsAPart(bytes);
  return 0;
}
