// A mail profile as the mail-server service keeps its settings: the profile
// with that service, its private store's section naming the mailbox's user
// and its server. The mail library must be initialised in the process; the
// profile goes into the current machine root's registry.
#pragma once

#include <string>

#include "platform/mapi/profiles/profile_tool.h"

namespace platform_test {

// Writes the profile for the account's mailbox on the server, as the test
// process's own; TRUE when every step succeeded.
inline bool WriteMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server) {
  return platform::WriteExchangeMailboxProfile(profile, account, server, false);
}

}  // namespace platform_test
