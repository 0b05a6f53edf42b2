// The security descriptor reader over any bytes: a descriptor that reads is
// written again, and what is written reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/adsi/adsi_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::adsi;
  SecurityDescriptorData read;
  if (!ParseSecurityDescriptor(std::string_view(reinterpret_cast<const char*>(data), size), read)) return 0;
  const std::string written = WriteSecurityDescriptor(read);
  SecurityDescriptorData again;
  if (!ParseSecurityDescriptor(written, again) || WriteSecurityDescriptor(again) != written) std::abort();
  for (const AclData* list : {&again.dacl, &again.sacl}) {
    for (const AceData& entry : list->entries) {
      if (!ValidSidBytes(entry.sid)) std::abort();
    }
  }
  return 0;
}
