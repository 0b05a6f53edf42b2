// Any bytes as a mail message file: reading every property of the message,
// its recipients and attachments (and of an embedded message) stops cleanly;
// a message that reads writes itself out again into bytes that read, and a
// subject written into it comes back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_text.h"
#include "platform/mapi/mime/mime_message.h"

namespace {

constexpr ULONG kSubjectW = 0x0037001F;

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
  if (platform::MimeMessage::Parse(message->Serialize()) == nullptr) {
    FuzzFail("an unchanged message does not read back", "MimeMessage");
  }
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
  return 0;
}
