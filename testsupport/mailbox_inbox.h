// Messages written straight into, and read back from, the Inbox of a
// mailbox of the fixture's mail server, as the mail server keeps it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/mapi/store/store_backend.h"

namespace platform_test {

// Delivers the message into the account's Inbox on the server (`create`:
// the store is made when missing); its unique name, empty when the store
// could not be opened or the message not written.
inline std::string DeliverToInbox(const std::u16string& server, const std::u16string& account, const std::string& mime,
                                  bool create) {
  std::unique_ptr<platform::StoreBackend> store;
  if (platform::OpenMaildirStore(platform::MailboxStoreFolder(server, account), platform::StoreKind::kMailbox, create,
                                 &store) != S_OK ||
      store == nullptr) {
    return "";
  }
  std::string name;
  if (store->WriteMessage(store->InboxFolder(), mime, "", {}, &name) != S_OK) return "";
  return name;
}

// The bytes of the message of the account's Inbox with the unique name
// (empty when there is none); nothing when the store cannot be opened.
inline std::optional<std::string> ReadFromInbox(const std::u16string& server, const std::u16string& account,
                                                const std::string& name) {
  std::unique_ptr<platform::StoreBackend> store;
  if (platform::OpenMaildirStore(platform::MailboxStoreFolder(server, account), platform::StoreKind::kMailbox, false,
                                 &store) != S_OK ||
      store == nullptr) {
    return std::nullopt;
  }
  std::string bytes;
  store->ReadMessage(store->InboxFolder(), name, &bytes);
  return bytes;
}

}  // namespace platform_test
