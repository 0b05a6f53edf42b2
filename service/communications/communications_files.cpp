// The files of a request between services: the names that identify request
// files and the sealed form of every request and response record. A sealed
// record is its UTF-8 configuration document followed by one line <?vok-seal
// expiry="..." mac="..."?>, where the tag (libsodium crypto_auth under the
// installation key) covers a fixed label, the kind, the exact file name, the
// expiry and the document's bytes. A record is obeyed only when its seal holds
// and has not expired; a file name without an exact UTF-8 form can carry no
// seal. The form is shared with every service of an installation, so it changes
// only with all of them.
#include "service/communications/communications_files.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "config/xml/xml_document.h"
#include "core/binary/binary.h"
#include "core/strings/literal.h"
#include "core/strings/text_bytes.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/random.h"
#include "platform/win32/read_whole.h"
#include "platform/win32/utf8.h"
#include "service/communications/communications_info.h"
#include "service/communications/service_master_requests.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/win32/hex.h"

namespace {

constexpr std::string_view kSealOpen = "<?vok-seal expiry=\"";
constexpr std::string_view kSealMac = "\" mac=\"";
constexpr std::string_view kSealClose = "\"?>";
constexpr ULONGLONG kUnitsPerSecond = 10000000ull;

const char* KindName(int kind) { return kind == kVOKCommunicationsSealRequest ? "request" : "response"; }

// What the seal's tag covers. The file name goes in exactly: a name with an
// unpaired surrogate has no UTF-8 form, and replacing it would let another
// name (its U+FFFD form) open the same seal; such a name gives no input.
bool TagInput(std::string_view document, std::u16string_view fileName, int kind, ULONGLONG expiryUtc,
              std::string& input) {
  std::string name;
  if (!platform::EncodeUtf8(fileName, name, true)) return false;
  input.assign("VOKCOMM1\n");
  input.append(KindName(kind)).push_back('\n');
  input.append(name).push_back('\n');
  input.append(std::to_string(expiryUtc)).push_back('\n');
  input.append(document);
  return true;
}

// The tag in lower-case hexadecimal digits, the seal's only form of it.
std::string Tag(const std::string& input, const std::vector<BYTE>& key) {
  unsigned char mac[crypto_auth_BYTES];
  crypto_auth(mac, reinterpret_cast<const unsigned char*>(input.data()), input.size(), key.data());
  char hex[crypto_auth_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return std::string(hex, crypto_auth_BYTES * 2);
}

bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool KeyUsable(const std::vector<BYTE>& key) { return key.size() == crypto_auth_KEYBYTES && sodium_init() >= 0; }

// A decimal number in its one canonical text: digits only, no leading zero
// (but "0"), within 64 bits.
bool ParseDecimal(std::string_view text, ULONGLONG& value) {
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const ULONGLONG digit = static_cast<ULONGLONG>(c - '0');
    if (value > (~0ull - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The file's path for the record: folder + name + ".dat".
BOOL RecordPath(CZIBVOKCommunicationsInfo* record, const CString& folder, CString& name, CString& path) {
  if (!record->GetRecordFileName(name)) return FALSE;
  if (!VOKCommunicationsJoin(folder, name + CString(u".dat"), path)) return record->ErrorFail();
  return TRUE;
}

// The seal's refusal as an error text on the record.
BOOL RefuseSeal(CZIBVOKCommunicationsInfo* record, const CString& path, VOKCommunicationsSeal seal) {
  std::u16string message(u"The record ");
  message.append(path.view());
  switch (seal) {
    case VOKCommunicationsSeal::kMissing: message.append(u" carries no seal; it was not read."); break;
    case VOKCommunicationsSeal::kForged:
      message.append(u" carries a seal that does not match it; it was not read.");
      break;
    case VOKCommunicationsSeal::kExpired: message.append(u" has expired; it was not read."); break;
    case VOKCommunicationsSeal::kTooLong:
      message.append(u" is sealed to live longer than any record may; it was not read.");
      break;
    default: message.append(u" cannot be read."); break;
  }
  record->ErrorAddText(CString(std::move(message)), VOK_CODETYPE_TEXT, 16000115);
  return FALSE;
}

// A files record carries the bytes of its files as the binary "Data" of its
// "ExtraData" sub-block "FileData.dat": declared before a read, so that the
// bytes are read back as bytes (an undeclared item reads as text). The
// declared block, or null for another kind of record.
CVOKInfoBlock* DeclareFileData(CZIBVOKCommunicationsInfo* record) {
  if (!record->IsKindOf(RUNTIME_CLASS(CZIBVOKCommunicationsInfoFileFolderReportFiles))) return nullptr;
  CVOKInfoBlock* extra = record->GetExtraData();
  if (extra == nullptr || extra->FindSubBlock(CString(kVOKCommunicationsFileData)) != nullptr) return nullptr;
  CVOKInfoBlock* block = extra->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), CVOKInfoBlock::kItemSaved,
                                               CString(kVOKCommunicationsFileData), -1);
  if (block == nullptr) return nullptr;
  const CVOKBinary empty;
  block->AddDataItemCopy(&empty, CVOKString(u"Data"), CVOKInfoBlock::kItemSaved);
  return block;
}

// Opens the seal of the content under the file name and loads the record
// from the document; any other seal than a valid one leaves the record as it
// was, with the reason (naming `shown`) on it.
BOOL LoadSealed(CZIBVOKCommunicationsInfo* record, std::string_view content, std::u16string_view fileName,
                const CString& shown, int kind, const std::vector<BYTE>& key, VOKCommunicationsSeal& seal,
                ULONGLONG* expiryUtc) {
  std::string_view document;
  seal = VOKCommunicationsOpenSeal(content, fileName, kind, key, platform::CurrentClock().UtcFileTime(), document,
                                   expiryUtc);
  if (seal != VOKCommunicationsSeal::kValid) return RefuseSeal(record, shown, seal);
  CString text;
  std::vector<std::u16string_view> lines;
  if (!VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(document.data()), document.size(), text)) {
    seal = VOKCommunicationsSeal::kUnreadable;
    return RefuseSeal(record, shown, seal);
  }
  SplitLinesView(text.view(), lines);
  VOKMasterRequestDeclareResultTotal(record);
  CVOKInfoBlock* fileData = DeclareFileData(record);
  CVOKFileSystem files;
  const BOOL read = files.ReadBlockFromLines(lines, record);
  // A files record that brought no data keeps no empty data block: the
  // data may still come beside it (a request e-mail's attachment).
  const auto* data = fileData != nullptr ? DYNAMIC_DOWNCAST(CVOKBinary, fileData->GetDataItem(u"Data")) : nullptr;
  if (fileData != nullptr && (data == nullptr || data->GetSize() == 0))
    record->GetExtraData()->RemoveSubBlock(fileData);
  if (!read) {
    seal = VOKCommunicationsSeal::kUnreadable;
    record->ErrorFailFrom(&files);
    return RefuseSeal(record, shown, seal);
  }
  VOKCommunicationsMakeTextsLiteral(record);
  return TRUE;
}

}  // namespace

DWORD VOKCommunicationsNewConfigID() { return platform::StrongRandom(CZIBVOKCommunicationsInfo::kConfigIdMax - 1) + 1; }

BOOL VOKCommunicationsParseRequestName(std::u16string_view fileName, DWORD& classId, DWORD& configId,
                                       CString& senderKey) {
  classId = 0;
  configId = 0;
  senderKey = CString();
  if (fileName.size() < 4) return FALSE;
  const std::u16string_view extension = fileName.substr(fileName.size() - 4);
  if (extension[0] != u'.' || (extension[1] | 0x20) != u'd' || (extension[2] | 0x20) != u'a' ||
      (extension[3] | 0x20) != u't') {
    return FALSE;
  }
  const std::u16string_view stem = fileName.substr(0, fileName.size() - 4);
  if (stem.size() < 16) return FALSE;
  for (size_t i = 0; i < 8; ++i) {
    if (stem[i] < u'0' || stem[i] > u'9') return FALSE;
    classId = classId * 10 + static_cast<DWORD>(stem[i] - u'0');
  }
  for (size_t i = 8; i < 16; ++i) {
    if (stem[i] < u'0' || stem[i] > u'9') {
      configId = 0;
      break;
    }
    configId = configId * 10 + static_cast<DWORD>(stem[i] - u'0');
  }
  senderKey = CString(stem.substr(16));
  return TRUE;
}

std::string VOKCommunicationsSealDocument(std::string_view document, std::u16string_view fileName, int kind,
                                          const std::vector<BYTE>& key, ULONGLONG expiryUtc) {
  std::string out(document);
  std::string input;
  if (!KeyUsable(key) || !TagInput(document, fileName, kind, expiryUtc, input)) return out;
  // The seal's own line: its line end belongs to the seal, not the document.
  out.append("\r\n");
  out.append(kSealOpen);
  out.append(std::to_string(expiryUtc));
  out.append(kSealMac);
  out.append(Tag(input, key));
  out.append(kSealClose);
  out.append("\r\n");
  return out;
}

VOKCommunicationsSeal VOKCommunicationsOpenSeal(std::string_view content, std::u16string_view fileName, int kind,
                                                const std::vector<BYTE>& key, ULONGLONG nowUtc,
                                                std::string_view& document, ULONGLONG* expiryUtc) {
  document = std::string_view();
  if (expiryUtc != nullptr) *expiryUtc = 0;
  const size_t at = content.rfind(kSealOpen);
  if (at == std::string_view::npos) return VOKCommunicationsSeal::kMissing;
  // The seal is the last line, exactly as the writer makes it: one line end
  // after it, the expiry in its canonical digits, the tag in lower-case
  // hexadecimal. Any other text of the same values is refused.
  std::string_view trailer = content.substr(at + kSealOpen.size());
  constexpr std::string_view kLineEnd = "\r\n";
  if (trailer.size() < kSealClose.size() + kLineEnd.size() ||
      trailer.substr(trailer.size() - kSealClose.size() - kLineEnd.size()) != "\"?>\r\n") {
    return VOKCommunicationsSeal::kForged;
  }
  trailer.remove_suffix(kSealClose.size() + kLineEnd.size());
  const size_t macAt = trailer.find(kSealMac);
  if (macAt == std::string_view::npos) return VOKCommunicationsSeal::kForged;
  ULONGLONG expiry = 0;
  if (!ParseDecimal(trailer.substr(0, macAt), expiry)) return VOKCommunicationsSeal::kForged;
  const std::string_view mac = trailer.substr(macAt + kSealMac.size());
  if (mac.size() != crypto_auth_BYTES * 2 || !IsLowerHex(mac) || !KeyUsable(key)) {
    return VOKCommunicationsSeal::kForged;
  }
  unsigned char tag[crypto_auth_BYTES];
  size_t tagLength = 0;
  if (sodium_hex2bin(tag, sizeof tag, mac.data(), mac.size(), nullptr, &tagLength, nullptr) != 0 ||
      tagLength != sizeof tag) {
    return VOKCommunicationsSeal::kForged;
  }
  // The document is everything before the line end that opens the seal's
  // line.
  std::string_view body = content.substr(0, at);
  if (body.size() < 2 || body.substr(body.size() - 2) != "\r\n") return VOKCommunicationsSeal::kForged;
  body.remove_suffix(2);
  std::string input;
  if (!TagInput(body, fileName, kind, expiry, input) ||
      crypto_auth_verify(tag, reinterpret_cast<const unsigned char*>(input.data()), input.size(), key.data()) != 0) {
    return VOKCommunicationsSeal::kForged;
  }
  // Past the expiry by more than the clock skew; an expiry near the end of
  // the range never wraps into the past.
  if (nowUtc > expiry && nowUtc - expiry > kVOKCommunicationsClockSkewSeconds * kUnitsPerSecond) {
    return VOKCommunicationsSeal::kExpired;
  }
  // Further ahead than the longest life and the clock skew: no writer of
  // this system seals so, and a copy of it could be replayed for ever.
  constexpr ULONGLONG kFurthest =
      (static_cast<ULONGLONG>(kVOKCommunicationsMaxLifeSeconds) + kVOKCommunicationsClockSkewSeconds) * kUnitsPerSecond;
  if (expiry > nowUtc && expiry - nowUtc > kFurthest) return VOKCommunicationsSeal::kTooLong;
  document = body;
  if (expiryUtc != nullptr) *expiryUtc = expiry;
  return VOKCommunicationsSeal::kValid;
}

BOOL VOKCommunicationsWriteRecord(CZIBVOKCommunicationsInfo* record, const CString& folder, int kind,
                                  const std::vector<BYTE>& key, DWORD lifeSeconds, BOOL exclusive, BOOL& nameTaken) {
  nameTaken = FALSE;
  if (record == nullptr) return FALSE;
  if (!KeyUsable(key)) return record->ErrorFail();
  CString name;
  CString path;
  if (!RecordPath(record, folder, name, path)) return FALSE;
  std::string sealed;
  if (!VOKCommunicationsSealRecord(record, (name + CString(u".dat")).view(), kind, key, lifeSeconds, sealed)) {
    return FALSE;
  }
  if (!exclusive) {
    if (!platform::ReplaceFileContents(path.GetString(), sealed.data(), sealed.size(),
                                       kVOKCommunicationsRecordDurability)) {
      return record->ErrorAddSystem(GetLastError(), 16000037);
    }
    return TRUE;
  }
  // Written whole under a name no scan takes, then renamed to the request's
  // name only when that name is free. The name has the form of the
  // platform's temporary files, so that the receiver's sweep removes one
  // that a killed sender left.
  std::u16string temporary(path.view());
  temporary.append(u".~");
  unsigned char draw[8];
  platform::FillRandomBytes(draw, sizeof draw);
  platform::AppendHex(temporary, draw, sizeof draw, platform::HexCase::kLower);
  temporary.append(u".tmp");
  // The temporary name is fresh: the file is created there exclusively and
  // written (held locked, as the sweep expects of a writer that still runs),
  // with no second temporary file and rename of its own.
  {
    const HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return record->ErrorAddSystem(GetLastError(), 16000037);
    DWORD written = 0;
    const BOOL whole = WriteFile(file, sealed.data(), static_cast<DWORD>(sealed.size()), &written, nullptr) &&
                       written == sealed.size();
    const DWORD error = whole ? ERROR_SUCCESS : (GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_DISK_FULL);
    CloseHandle(file);
    if (!whole) {
      DeleteFileW(temporary.c_str());
      return record->ErrorAddSystem(error, 16000037);
    }
  }
  if (!MoveFileExW(temporary.c_str(), path.GetString(), 0)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      nameTaken = TRUE;
      return FALSE;
    }
    return record->ErrorAddSystem(error, 16000037);
  }
  return TRUE;
}

BOOL VOKCommunicationsReadRecord(CZIBVOKCommunicationsInfo* record, const CString& folder, int kind,
                                 const std::vector<BYTE>& key, VOKCommunicationsSeal& seal, ULONGLONG* expiryUtc,
                                 ULONGLONG* sizeBytes) {
  seal = VOKCommunicationsSeal::kUnreadable;
  if (sizeBytes != nullptr) *sizeBytes = ~0ull;
  if (record == nullptr) return FALSE;
  CString name;
  CString path;
  if (!RecordPath(record, folder, name, path)) return FALSE;
  // A received file is measured before it is read: one larger than a
  // configuration document and its seal is refused unread. One open reads
  // its size and its bytes.
  constexpr DWORD64 kMaxRecordBytes = kVOKXMLMaxDocumentBytes + 512;
  std::string content;
  if (!platform::ReadWholeFileBounded(path.GetString(), kMaxRecordBytes, content, FILE_SHARE_READ)) {
    if (GetLastError() == ERROR_FILE_TOO_LARGE) return RefuseSeal(record, path, seal);
    // The file layer's read tells why the file cannot be read.
    CVOKFileSystem files;
    CVOKBinary bytes;
    if (!files.FileReadBytesPath(path, bytes)) return record->ErrorFailFrom(&files);
    if (static_cast<DWORD64>(bytes.GetSize()) > kMaxRecordBytes) return RefuseSeal(record, path, seal);
    content.assign(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize()));
  }
  if (sizeBytes != nullptr) *sizeBytes = content.size();
  const DWORD configId = record->GetConfigID();
  const CString senderKey = record->GetInSenderUniqueKey().GetCString();
  if (!LoadSealed(record, content, (name + CString(u".dat")).view(), path, kind, key, seal, expiryUtc)) return FALSE;
  // The record is the one its name gives.
  record->SetConfigID(configId);
  record->SetInSenderUniqueKey(senderKey);
  return TRUE;
}

BOOL VOKCommunicationsSealRecord(CZIBVOKCommunicationsInfo* record, std::u16string_view fileName, int kind,
                                 const std::vector<BYTE>& key, DWORD lifeSeconds, std::string& sealed) {
  sealed.clear();
  if (record == nullptr) return FALSE;
  if (!KeyUsable(key)) return record->ErrorFail();
  CVOKFileSystem files;
  CVOKXMLDocument document;
  if (!files.BuildBlockDocument(record, &document)) return record->ErrorFailFrom(&files);
  std::string bytes("\xEF\xBB\xBF");
  document.AppendTextUtf8(bytes);
  const ULONGLONG life = lifeSeconds == 0                                 ? kVOKCommunicationsDefaultLifeSeconds
                         : lifeSeconds > kVOKCommunicationsMaxLifeSeconds ? kVOKCommunicationsMaxLifeSeconds
                                                                          : lifeSeconds;
  const ULONGLONG expiry = platform::CurrentClock().UtcFileTime() + life * kUnitsPerSecond;
  sealed = VOKCommunicationsSealDocument(bytes, fileName, kind, key, expiry);
  return TRUE;
}

BOOL VOKCommunicationsLoadSealedRecord(CZIBVOKCommunicationsInfo* record, std::string_view content,
                                       std::u16string_view fileName, int kind, const std::vector<BYTE>& key,
                                       VOKCommunicationsSeal& seal, ULONGLONG* expiryUtc) {
  seal = VOKCommunicationsSeal::kUnreadable;
  if (record == nullptr) return FALSE;
  const CString shown{std::u16string(fileName)};
  if (static_cast<DWORD64>(content.size()) > kVOKXMLMaxDocumentBytes + 512) return RefuseSeal(record, shown, seal);
  return LoadSealed(record, content, fileName, shown, kind, key, seal, expiryUtc);
}

void VOKCommunicationsMakeTextsLiteral(CVOKInfoBlock* block) {
  if (block == nullptr) return;
  // The items a read made of plain text (declared items keep their kinds).
  std::vector<std::pair<CVOKString, BOOL>> plain;
  for (INT i = 0; i < block->GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* item = block->GetDataItemInfoAt(i);
    const CVOKObject* value = item != nullptr ? item->GetValueObject() : nullptr;
    if (value == nullptr || !item->OwnsValue() || value->GetRuntimeClass() != RUNTIME_CLASS(CVOKString)) continue;
    plain.emplace_back(item->GetName(), item->IsSaved());
  }
  for (const auto& [name, saved] : plain) {
    const auto* value = static_cast<const CVOKString*>(block->GetDataItem(name.GetCString()));
    if (value == nullptr) continue;
    const CVOKStringLiteral literal(value->GetCString());
    block->RemoveDataItem(name.GetCString());
    block->AddDataItemCopy(&literal, name, saved ? CVOKInfoBlock::kItemSaved : CVOKInfoBlock::kItemNotSaved);
  }
  for (INT i = 0; i < block->GetSubBlockCountDirect(); ++i) VOKCommunicationsMakeTextsLiteral(block->GetSubBlockAt(i));
}

CString VOKCommunicationsDefused(const CString& text) {
  const std::u16string_view in = text.view();
  std::u16string out;
  out.reserve(in.size() + 8);
  for (size_t i = 0; i < in.size(); ++i) {
    out.push_back(in[i]);
    if (in[i] == u'<' && i + 1 < in.size() && in[i + 1] == u'%') out.push_back(u' ');
  }
  return CString(std::move(out));
}

BOOL VOKCommunicationsJoin(const CString& folder, const CString& name, CString& path) {
  path = CString();
  const std::u16string_view text = name.view();
  if (text.empty() || text.find_first_of(u"\\/") != std::u16string_view::npos) return FALSE;
  if (text.find_first_not_of(u'.') == std::u16string_view::npos) return FALSE;
  return VOKAppendRelativePath(folder, name, path);
}
