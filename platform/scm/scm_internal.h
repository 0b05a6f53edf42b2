// Internal to platform/scm: the control socket's messages, the liveness of a
// service's process and the polling wait shared by both sides.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/scm/winsvc.h"

namespace platform::scm {

constexpr std::uint32_t kRequestMagic = 0x5643534du;  // "MSCV"
constexpr std::uint32_t kReplyMagic = 0x5243534du;    // "MSCR"

// A control sent to the dispatcher.
struct ControlRequest {
  std::uint32_t magic;
  std::uint32_t control;
};

// The dispatcher's answer: NO_ERROR or the code ControlService gives, and
// the service's status after the control.
struct ControlReply {
  std::uint32_t magic;
  std::uint32_t result;
  SERVICE_STATUS status;
};

// Reads a request or reply from exactly its bytes; FALSE for anything else.
bool ParseControlRequest(const void* data, size_t size, ControlRequest& request);
bool ParseControlReply(const void* data, size_t size, ControlReply& reply);

// TRUE while the process of the record runs (and is the same process: its
// start time matches when the record has one).
bool ProcessAlive(DWORD processId, unsigned long long processStart);
// The status file's record of a service of a machine root as written (no
// check of its process); FALSE when there is none or it is malformed.
bool ReadStatusRecord(const std::string& machineRoot, std::u16string_view serviceName, ServiceStatusRecord& record);

// Polls until done() holds or timeoutMs pass on the installed clock; each
// pass sleeps stepMs on the clock (under a clock other than the real one it
// also gives another process a short real moment).
template <class Done>
bool PollOnClock(DWORD timeoutMs, DWORD stepMs, Done done);

// Makes a folder and its parents (mode for the ones it makes).
bool MakeFolders(const std::string& path, mode_t mode);
// The path to use for a socket in bind/connect: the path itself when it fits
// sockaddr_un, else a /proc/self/fd path through a descriptor of its folder
// kept open in folderFd (closed by the caller; -1 when not needed).
bool SocketAddressPath(const std::string& path, std::string& usable, int& folderFd);

}  // namespace platform::scm

#include "platform/scm/scm_poll.h"
