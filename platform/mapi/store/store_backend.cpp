// Where the Maildir stores live under the machine root, and copies and moves
// of messages between stores.
#include "platform/mapi/store/store_backend.h"

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"

namespace platform {

namespace {

// A name from outside as one path component: refused (empty answer) when
// empty, dot-only, or holding a separator or a control character.
std::string StoreNameComponent(std::u16string_view name) {
  if (name.empty()) return {};
  bool only_dots = true;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return {};
    if (c != u'.') only_dots = false;
  }
  if (only_dots) return {};
  std::string utf8;
  if (!EncodeUtf8(name, utf8, true) || utf8.size() > 255) return {};
  return utf8;
}

}  // namespace

std::string MailboxStoreFolder(std::u16string_view server, std::u16string_view mailbox) {
  const std::string server_part = StoreNameComponent(server);
  const std::string mailbox_part = StoreNameComponent(mailbox);
  // "@public" holds the public folders and is no server's name.
  if (server_part.empty() || mailbox_part.empty() || server_part == "@public") return {};
  return MachineRoot() + "/mail/" + server_part + "/" + mailbox_part;
}

std::string PublicFolderStoreFolder(std::u16string_view organisation) {
  const std::string part = StoreNameComponent(organisation);
  if (part.empty()) return {};
  return MachineRoot() + "/mail/@public/" + part;
}

std::string StoreBackend::Location() const { return {}; }

HRESULT StoreBackend::ReadWalkRows(FolderId, const std::vector<std::string>&, const std::vector<WalkStamp>&,
                                   std::vector<WalkRow>* rows) {
  if (rows != nullptr) rows->clear();
  return store::kNoSupport;
}

HRESULT StoreBackend::WriteWalkColumns(FolderId, const std::vector<WalkColumns>&) { return store::kNoSupport; }

HRESULT StoreBackend::PruneWalkColumns(FolderId, const std::vector<MessageInfo>&) { return store::kNoSupport; }

HRESULT StoreBackend::ImportMessage(FolderId, std::string_view, std::string_view, std::string_view,
                                    const std::vector<SideProperty>&) {
  return store::kNoSupport;
}

HRESULT StoreBackend::MoveMessage(FolderId, std::string_view, StoreBackend&, FolderId, std::string*) {
  return store::kNoSupport;
}

HRESULT CopyStoreMessage(StoreBackend& source, FolderId source_folder, std::string_view unique_name,
                         StoreBackend& target, FolderId target_folder, bool move, std::string* target_unique_name) {
  if (move) {
    const HRESULT moved = source.MoveMessage(source_folder, unique_name, target, target_folder, target_unique_name);
    if (moved != store::kNoSupport) return moved;
  }
  std::string bytes;
  std::string flags;
  std::vector<SideProperty> properties;
  HRESULT code = store::ReadMessageForCopy(source, source_folder, unique_name, target, &bytes, &flags, &properties);
  if (code != S_OK) return code;

  std::string written;
  // With its properties in one step where the target can, so that a kill
  // leaves no copy without them.
  code = store::kNoSupport;
  if (!properties.empty()) {
    written = store::NewUniqueName();
    code = target.ImportMessage(target_folder, written, bytes, flags, properties);
  }
  if (code == store::kNoSupport) {
    code = target.WriteMessage(target_folder, bytes, flags, {}, &written);
    if (code != S_OK) return code;
    if (!properties.empty()) {
      code = target.SetProperties({target_folder, written}, properties);
      if (code != S_OK) {
        target.DeleteMessage(target_folder, written);
        return code;
      }
    }
  }
  if (code != S_OK) return code;
  if (move) {
    code = source.DeleteMessage(source_folder, unique_name);
    if (code != S_OK) {
      // The source stays; the copy goes, so the message is in one place.
      target.DeleteMessage(target_folder, written);
      return code;
    }
  }
  *target_unique_name = written;
  return S_OK;
}

}  // namespace platform

namespace platform::store {

HRESULT ReadMessageForCopy(StoreBackend& source, FolderId folder, std::string_view unique_name, StoreBackend& target,
                           std::string* bytes, std::string* flags, std::vector<SideProperty>* properties) {
  MessageInfo info;
  HRESULT code = source.GetMessageInfo(folder, unique_name, &info);
  if (code != S_OK) return code;
  code = source.ReadMessage(folder, unique_name, bytes);
  if (code != S_OK) return code;
  code = source.GetProperties({folder, std::string(unique_name)}, properties);
  if (code != S_OK) return code;
  // Named properties take the target store's ids for the same names.
  for (SideProperty& property : *properties) {
    const USHORT id = static_cast<USHORT>(property.tag >> 16);
    if (id < 0x8000 || &source == &target) continue;
    PropertyName name;
    code = source.NamedPropertyName(id, &name);
    if (code != S_OK) return code;
    USHORT target_id = 0;
    code = target.NamedPropertyId(name, true, &target_id);
    if (code != S_OK) return code;
    property.tag = (static_cast<ULONG>(target_id) << 16) | (property.tag & 0xFFFFu);
  }
  *flags = info.flags;
  return S_OK;
}

}  // namespace platform::store
