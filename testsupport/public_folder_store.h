// Properties written straight into the fixture's public-folder store, as
// the mail server would keep them beside a folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/store/store_backend.h"

namespace platform_test {

// Writes a text property of the organisation's public folder named by its
// path of names; TRUE when the folder was found and the property written.
inline bool SetPublicFolderText(const std::u16string& organisation, const std::vector<std::u16string>& path, ULONG tag,
                                const std::u16string& text) {
  std::unique_ptr<platform::StoreBackend> store;
  if (platform::OpenMaildirStore(platform::PublicFolderStoreFolder(organisation), platform::StoreKind::kPublicFolders,
                                 false, &store) != S_OK) {
    return false;
  }
  platform::FolderId folder = store->TopFolder();
  for (const std::u16string& name : path) {
    if (store->FindFolder(folder, name, &folder) != S_OK) return false;
  }
  std::u16string value = text;
  SPropValue prop{};
  prop.ulPropTag = tag;
  prop.Value.lpszW = value.data();
  std::string bytes;
  if (platform::EncodePropValue(prop, &bytes) != S_OK) return false;
  return store->SetProperties(platform::PropertyOwner{folder, ""}, {{tag, bytes}}) == S_OK;
}

}  // namespace platform_test
