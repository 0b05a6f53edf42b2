// The reader of request and response files between services, on arbitrary
// bytes: the input's first line is the file's name, the rest its content.
// The name is parsed as a receiver parses the names in its request folder;
// the content's seal is opened under a fixed key; a content that begins
// with "S" is first sealed by the target itself, so that the document
// reader behind the seal is reached too. A sealed content always opens to
// its own document; a document that opens is read into a record of each of
// four kinds (a single-share store request among them), whose texts then
// stay literal; the same sealed content is also read as a request e-mail's
// record into a files record. A sealed content with any one byte changed,
// or opened under another name, is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/classes.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "core/strings/text_bytes.h"
#include "platform/win32/clock.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "product/classes.h"
#include "product/singleshare/single_share_thread.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_files.h"
#include "service/communications/communications_info.h"
#include "system/classes.h"

namespace {

constexpr ULONGLONG kNow = 133000000000000000ull;

struct Setup {
  Setup() {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    InitProductLibrary();
  }
  std::vector<BYTE> key = std::vector<BYTE>(32, 0x5A);
};

void CheckLiteral(CVOKInfoBlock* block) {
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* item = block->GetDataItemInfoAt(i);
    const CVOKObject* value = item != nullptr ? item->GetValueObject() : nullptr;
    if (value != nullptr && item->OwnsValue() && value->GetRuntimeClass() == RUNTIME_CLASS(CVOKString)) std::abort();
  }
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) {
    if (CVOKInfoBlock* sub = block->GetSubBlockAt(i)) CheckLiteral(sub);
  }
}

template <class Record>
void ReadInto(const std::vector<std::u16string_view>& lines) {
  Record record;
  CVOKErrors errors;
  if (!VOKReadBlockFromLines(errors, &record, lines)) return;
  VOKCommunicationsMakeTextsLiteral(&record);
  CheckLiteral(&record);
  CString name;
  record.GetRecordFileName(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view nameBytes = input.substr(0, newline == std::string_view::npos ? input.size() : newline);
  std::string_view content = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::u16string name(nameBytes.begin(), nameBytes.end());

  DWORD classId = 0;
  DWORD configId = 0;
  CString senderKey;
  if (VOKCommunicationsParseRequestName(name, classId, configId, senderKey)) {
    if (name.size() < 20 || senderKey.GetLength() + 20 != static_cast<INT>(name.size())) std::abort();
  }

  std::string sealed;
  if (!content.empty() && content[0] == 'S') {
    const std::string_view document = content.substr(1);
    sealed = VOKCommunicationsSealDocument(document, name, kVOKCommunicationsSealRequest, setup.key, kNow + 1);
    std::string_view opened;
    if (VOKCommunicationsOpenSeal(sealed, name, kVOKCommunicationsSealRequest, setup.key, kNow, opened) !=
        VOKCommunicationsSeal::kValid) {
      // A document that itself ends in what looks like a seal may hide it;
      // one without that must open.
      if (document.find("<?vok-seal") == std::string_view::npos) std::abort();
      return 0;
    }
    // Any changed byte of the sealed record is refused: each byte of a short
    // record, a spread of them in a long one, each with a bit the input picks.
    const size_t step = sealed.size() <= 512 ? 1 : sealed.size() / 256;
    for (size_t at = 0; at < sealed.size(); at += step) {
      std::string flipped = sealed;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << ((at + size) % 8)));
      std::string_view ignored;
      if (VOKCommunicationsOpenSeal(flipped, name, kVOKCommunicationsSealRequest, setup.key, kNow, ignored) ==
          VOKCommunicationsSeal::kValid) {
        std::abort();
      }
    }
    // So is the seal under a name that differs in one unit, an unpaired
    // surrogate in place of the last.
    if (!name.empty()) {
      std::u16string other = name;
      other.back() = char16_t(0xD800);
      std::string_view ignored;
      if (VOKCommunicationsOpenSeal(sealed, other, kVOKCommunicationsSealRequest, setup.key, kNow, ignored) ==
          VOKCommunicationsSeal::kValid) {
        std::abort();
      }
    }
    content = sealed;
    // As a request e-mail's attachment: read into a files record, whose
    // declared data block leaves no empty block behind.
    const std::string lasting =
        VOKCommunicationsSealDocument(document, name, kVOKCommunicationsSealRequest, setup.key,
                                      platform::CurrentClock().UtcFileTime() + 3600 * 10000000ull);
    CZIBVOKCommunicationsInfoFileFolderReportFiles files;
    VOKCommunicationsSeal seal = VOKCommunicationsSeal::kUnreadable;
    if (VOKCommunicationsLoadSealedRecord(&files, lasting, name, kVOKCommunicationsSealRequest, setup.key, seal)) {
      CheckLiteral(&files);
      CVOKInfoBlock* data =
          DYNAMIC_DOWNCAST(CVOKInfoBlock, files.GetExtraData()->FindSubBlock(CString(u"FileData.dat")));
      const auto* bytes = data != nullptr ? DYNAMIC_DOWNCAST(CVOKBinary, data->GetDataItem(u"Data")) : nullptr;
      if (data != nullptr && bytes != nullptr && bytes->GetSize() == 0) std::abort();
    }
  }
  std::string_view document;
  if (VOKCommunicationsOpenSeal(content, name, kVOKCommunicationsSealRequest, setup.key, kNow, document) !=
      VOKCommunicationsSeal::kValid) {
    return 0;
  }
  if (document.size() > kVOKXMLMaxDocumentBytes) return 0;
  CString text;
  if (!VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(document.data()), document.size(), text)) return 0;
  std::vector<std::u16string_view> lines;
  SplitLinesView(text.view(), lines);
  ReadInto<CZIBVOKCommunicationsInfoPing>(lines);
  ReadInto<CZIBVOKCommunicationsInfoStatus>(lines);
  ReadInto<CZIBVOKCommunicationsInfoFileFolderReports>(lines);
  ReadInto<CZIBQJSingleShareThreadInfo>(lines);
  return 0;
}
