// A share added to the machine's share table as an administrator would:
// its name, the folder it lies on, readable and writable, unlimited users.
#pragma once

#include <string>

#include "platform/security/shares.h"

namespace platform_test {

// NetShareAdd of the share on the server (null: this computer).
inline NET_API_STATUS AddShare(LPCWSTR server, std::u16string name, std::u16string path) {
  SHARE_INFO_2 info{};
  info.shi2_netname = name.data();
  info.shi2_path = path.data();
  info.shi2_max_uses = SHI_USES_UNLIMITED;
  info.shi2_permissions = ACCESS_READ | ACCESS_WRITE;
  return NetShareAdd(server, 2, reinterpret_cast<LPBYTE>(&info), nullptr);
}

}  // namespace platform_test
