// Reading a service's status file and the control socket's messages, over
// any bytes. A status text that reads writes back to a text that reads to
// the same record; a refused text leaves the record as it was; a message
// reads only when it has exactly its size.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/scm/scm_internal.h"
#include "platform/scm/winsvc.h"

namespace {

bool Same(const platform::ServiceStatusRecord& a, const platform::ServiceStatusRecord& b) {
  return std::memcmp(&a.status, &b.status, sizeof a.status) == 0 && a.processId == b.processId &&
         a.processStart == b.processStart;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::ServiceStatusRecord record;
  record.processId = 12345;
  const platform::ServiceStatusRecord before = record;
  if (platform::ParseServiceStatusText(text, record)) {
    if (record.status.dwCurrentState < SERVICE_STOPPED || record.status.dwCurrentState > SERVICE_PAUSED) std::abort();
    platform::ServiceStatusRecord again;
    if (!platform::ParseServiceStatusText(platform::ServiceStatusText(record), again) || !Same(record, again)) {
      std::abort();
    }
  } else if (!Same(record, before)) {
    std::abort();
  }

  platform::scm::ControlRequest request{};
  if (platform::scm::ParseControlRequest(data, size, request) && size != sizeof request) std::abort();
  platform::scm::ControlReply reply{};
  if (platform::scm::ParseControlReply(data, size, reply) && size != sizeof reply) std::abort();
  return 0;
}
