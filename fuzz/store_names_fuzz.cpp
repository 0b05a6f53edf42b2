// The Maildir names a store reads from the file system: message file names
// (unique name and flags), the times in unique names, and folder-name
// components (the escaped form and the earlier one); a name that decodes
// encodes back to a component that decodes to it and holds no separator.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/mapi/store/store_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::store;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::string unique;
  std::string flags;
  if (SplitMessageFileName(bytes, &unique, &flags)) {
    if (!IsValidUniqueName(unique)) std::abort();
    std::string normalised;
    if (!NormaliseFlags(flags, &normalised) || normalised != flags) std::abort();
    (void)UniqueNameTime(unique);
  }

  std::u16string name;
  if (DecodeFolderComponent(bytes, &name)) {
    std::string component;
    std::u16string back;
    // Every decoded name without control characters is a folder name whose
    // component decodes to it again.
    if (EncodeFolderComponent(name, &component) &&
        (!DecodeFolderComponent(component, &back) || back != name || component.find('.') != std::string::npos ||
         component.find('/') != std::string::npos || component[0] == '~')) {
      std::abort();
    }
  }

  // The bytes as UTF-16 units: an accepted name round-trips.
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::string component;
  if (EncodeFolderComponent(units, &component)) {
    std::u16string back;
    if (!DecodeFolderComponent(component, &back) || back != units) std::abort();
  }
  return 0;
}
