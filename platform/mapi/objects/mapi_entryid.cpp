// The library's entry IDs, stable for good: four zero flag bytes, the library's
// provider UID, a version byte (1) and a kind byte, then the object's place (a
// store's kind and place as UTF-8; a folder's store GUID and 4-byte id; a
// message's store GUID, folder id and unique name). Callers keep them in saved
// settings and other processes, so the form never changes, and the reader
// checks every length and answers false for anything else.
#include "platform/mapi/objects/mapi_entryid.h"

#include <cstring>

#include "platform/win32/utf8.h"

namespace platform {

namespace {

// Builds entry IDs as byte strings and takes them apart again. Each Make function starts from
// Header() and appends its own part, with StoreId and AppendFolder doing the shared work.
// ParseEntryId walks the same layout in the same order and refuses at the first mismatch. A change
// to what one side writes or checks therefore has to be matched on the other.
constexpr MAPIUID kProvider = {
    {0x9C, 0x41, 0x7E, 0x02, 0x5B, 0xD3, 0x4A, 0x18, 0xB6, 0x0F, 0x3E, 0x71, 0xC2, 0x84, 0x55, 0xA9}};
constexpr BYTE kVersion = 1;
// 4 + 16 + 2 = 22 bytes, which puts the version at index 20 and the kind at index 21, where
// ParseEntryId reads them.
constexpr std::size_t kHeader = 4 + sizeof(MAPIUID) + 2;
constexpr std::size_t kMaxText = 4096;

std::string Header(EntryKind kind) {
  // Built by count, because a string literal of zeros would end at its first one.
  std::string id(4, '\0');
  id.append(reinterpret_cast<const char*>(kProvider.ab), sizeof kProvider.ab);
  id.push_back(static_cast<char>(kVersion));
  id.push_back(static_cast<char>(kind));
  return id;
}

std::string Utf8(std::u16string_view text) {
  std::string utf8;
  EncodeUtf8(text, utf8, false);
  return utf8;
}

std::string StoreId(StoreKind kind, const std::string& place) {
  std::string id = Header(EntryKind::kStore);
  id.push_back(static_cast<char>(kind));
  id.append(place);
  return id;
}

void AppendFolder(std::string* id, const GUID& store, FolderId folder) {
  // The GUID goes in as it lies in memory, and ParseEntryId copies it back the same way.
  id->append(reinterpret_cast<const char*>(&store), sizeof store);
  // Low byte first whatever the machine's byte order: folder 0x01020304 is written as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) id->push_back(static_cast<char>((folder >> shift) & 0xFF));
}

// Text of the id: valid UTF-8 without a zero or another control character
// but the one separator the caller splits at.
bool ReadText(std::string_view bytes, std::u16string* text) {
  if (bytes.empty() || bytes.size() > kMaxText) return false;
  std::u16string decoded = DecodeUtf8(bytes);
  std::string back;
  // Encoding the decoded text again must give the same bytes. Malformed input that decoding
  // replaced or changed fails here, so a text has just one accepted byte form.
  if (!EncodeUtf8(decoded, back, true) || back != bytes) return false;
  for (char16_t c : decoded) {
    // This also refuses a second line feed in a mailbox store's place, since the caller splits at
    // the first and the rest lands in the mailbox text.
    if (c < 0x20) return false;
  }
  *text = std::move(decoded);
  return true;
}

}  // namespace

const MAPIUID& MapiProviderUid() { return kProvider; }

std::string MakeMailboxStoreEntryId(std::u16string_view server, std::u16string_view mailbox) {
  return StoreId(StoreKind::kMailbox, Utf8(server) + "\n" + Utf8(mailbox));
}

std::string MakePublicFoldersStoreEntryId(std::u16string_view organisation) {
  return StoreId(StoreKind::kPublicFolders, Utf8(organisation));
}

std::string MakeArchiveStoreEntryId(std::u16string_view path) { return StoreId(StoreKind::kArchive, Utf8(path)); }

std::string MakeFolderEntryId(const GUID& store, FolderId folder) {
  std::string id = Header(EntryKind::kFolder);
  AppendFolder(&id, store, folder);
  return id;
}

std::string MakeMessageEntryId(const GUID& store, FolderId folder, std::string_view unique_name) {
  std::string id = Header(EntryKind::kMessage);
  AppendFolder(&id, store, folder);
  id.append(unique_name);
  return id;
}

// Fills a local result and moves it to the caller only at the end, so a refused ID leaves the
// caller's parts as they were.
bool ParseEntryId(const void* bytes, ULONG size, EntryIdParts* parts) {
  // With at least 22 bytes present, the fixed indexes below stay inside the input.
  if (bytes == nullptr || parts == nullptr || size < kHeader) return false;
  const std::string_view id(static_cast<const char*>(bytes), size);
  if (id.substr(0, 4) != std::string_view("\0\0\0\0", 4)) return false;
  if (std::memcmp(id.data() + 4, kProvider.ab, sizeof kProvider.ab) != 0) return false;
  if (static_cast<BYTE>(id[20]) != kVersion) return false;
  EntryIdParts result;
  const std::string_view rest = id.substr(kHeader);
  switch (static_cast<BYTE>(id[21])) {
    case static_cast<BYTE>(EntryKind::kStore): {
      // A store needs its own kind byte after the header. The place after it may be empty here,
      // but ReadText then refuses it.
      if (rest.empty()) return false;
      result.kind = EntryKind::kStore;
      const std::string_view place = rest.substr(1);
      switch (static_cast<BYTE>(rest[0])) {
        case static_cast<BYTE>(StoreKind::kMailbox): {
          result.store_kind = StoreKind::kMailbox;
          const std::size_t split = place.find('\n');
          if (split == std::string_view::npos) return false;
          if (!ReadText(place.substr(0, split), &result.server)) return false;
          if (!ReadText(place.substr(split + 1), &result.mailbox)) return false;
          break;
        }
        case static_cast<BYTE>(StoreKind::kPublicFolders):
          result.store_kind = StoreKind::kPublicFolders;
          if (!ReadText(place, &result.organisation)) return false;
          break;
        case static_cast<BYTE>(StoreKind::kArchive):
          result.store_kind = StoreKind::kArchive;
          if (!ReadText(place, &result.path)) return false;
          break;
        default: return false;
      }
      break;
    }
    case static_cast<BYTE>(EntryKind::kFolder):
    case static_cast<BYTE>(EntryKind::kMessage): {
      const bool message = static_cast<BYTE>(id[21]) == static_cast<BYTE>(EntryKind::kMessage);
      // 16 + 4 bytes must be there before the copy and the loop read them.
      if (rest.size() < sizeof(GUID) + 4) return false;
      std::memcpy(&result.store, rest.data(), sizeof(GUID));
      FolderId folder = 0;
      // The cast to BYTE comes first: a plain char of 0x80 or more could be negative and would set
      // the higher bits of the id too.
      for (int i = 0; i < 4; ++i) folder |= static_cast<FolderId>(static_cast<BYTE>(rest[sizeof(GUID) + i])) << (8 * i);
      if (folder == kNoFolder) return false;
      result.folder = folder;
      const std::string_view name = rest.substr(sizeof(GUID) + 4);
      if (!message) {
        // A folder ID is exactly 22 + 20 = 42 bytes long, and anything after that makes it
        // invalid.
        if (!name.empty()) return false;
        result.kind = EntryKind::kFolder;
        break;
      }
      // A message name has 1 to 255 bytes and is not made of dots alone, which rules out "." and
      // "..".
      if (name.empty() || name.size() > 255 || name.find_first_not_of('.') == std::string_view::npos) return false;
      for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Leaves printable ASCII without the space, "/" and ":".
        if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == ':') return false;
      }
      result.kind = EntryKind::kMessage;
      result.unique_name.assign(name);
      break;
    }
    default: return false;
  }
  *parts = std::move(result);
  return true;
}

}  // namespace platform
