// An archive store opened over any file bytes: every folder is listed, and
// every message read with its side properties; a damaged file answers an
// error, never a crash.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "testsupport/process_machine.h"

namespace {

// Writes the input to a file, opens it as a store and walks it depth first from the top folder,
// reading messages before subfolders. Results are dropped and read failures ignored, so a damaged
// message doesn't end the walk.
void Walk(platform::StoreBackend& store, platform::FolderId folder, int depth) {
  // Depths 0 to 8 are visited; without the limit, a folder listed below itself would recurse
  // without end.
  if (depth > 8) return;
  std::vector<platform::MessageInfo> messages;
  if (store.ListMessages(folder, &messages) == S_OK) {
    for (size_t i = 0; i < messages.size() && i < 32; ++i) {
      std::string bytes;
      store.ReadMessage(folder, messages[i].unique_name, &bytes);
      std::vector<platform::SideProperty> properties;
      store.GetProperties({folder, messages[i].unique_name}, &properties);
      for (const platform::SideProperty& property : properties) {
        platform::PropertyName name;
        // Named properties have ids from 0x8000, held in the tag's upper half: 0x8001001F gives id
        // 0x8001.
        if (property.tag >= 0x80000000u) store.NamedPropertyName(static_cast<USHORT>(property.tag >> 16), &name);
      }
    }
  }
  std::vector<platform::FolderInfo> folders;
  if (store.ListFolders(folder, &folders) != S_OK) return;
  for (size_t i = 0; i < folders.size() && i < 16; ++i) Walk(store, folders[i].id, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = platform_test::ProcessDriveC() + "/fuzz.pst";
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // store opens the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::unique_ptr<platform::StoreBackend> store;
  if (platform::OpenArchiveStore(path, false, &store) != S_OK) return 0;
  std::vector<platform::SideProperty> properties;
  store->GetProperties({}, &properties);
  Walk(*store, store->TopFolder(), 0);
  return 0;
}
