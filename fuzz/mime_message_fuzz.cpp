// Any bytes as a mail message file: reading every property of the message,
// its recipients and attachments (and of an embedded message) stops cleanly;
// a message that reads writes itself out again into the same bytes, and a
// subject written into it comes back. Texts made of the input's last bytes
// (as UTF-16) written as the subject, the sender's name, a recipient's name,
// a category and a new attachment's file name read back exactly; an address made of the line before them is either
// refused or reads back exactly, and a refused one changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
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
  // A category is an item of a comma-separated list, blanks at its ends its own.
  std::u16string category;
  for (const char16_t c : text) {
    if (c != u',' && c != u'\r' && c != u'\n') category += c;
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
  return 0;
}
