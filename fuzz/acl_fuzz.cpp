// The access-list reader over any bytes: a list that reads as valid is
// rebuilt with all its entries, and a grant on top of it gives a valid list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/security/acl.h"
#include "platform/win32/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The list's own size field must stay inside the buffer, as callers ensure.
  std::vector<uint8_t> buffer(1 << 16, 0);
  std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());
  auto* acl = reinterpret_cast<PACL>(buffer.data());
  if (!IsValidAcl(acl)) return 0;
  PACL rebuilt = nullptr;
  if (SetEntriesInAclW(0, nullptr, acl, &rebuilt) != 0 || !IsValidAcl(rebuilt) || rebuilt->AceCount != acl->AceCount) {
    std::abort();
  }
  BYTE sid[] = {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
  EXPLICIT_ACCESS_W grant{};
  grant.grfAccessPermissions = GENERIC_ALL;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
  PACL granted = nullptr;
  if (SetEntriesInAclW(1, &grant, rebuilt, &granted) != 0 || !IsValidAcl(granted)) std::abort();
  LocalFree(granted);
  LocalFree(rebuilt);
  return 0;
}
