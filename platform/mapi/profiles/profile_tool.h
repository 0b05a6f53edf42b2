// Mail profiles as the mail client's profile tool writes them.
#pragma once

#include <string>

namespace platform {

// Writes the profile for the account's mailbox on the server, in the
// current user's registry of the machine root: a profile with the Exchange
// service, whose private store's section names the mailbox's user and its
// server. A kept profile loses the mark of the process that made it, by
// which the mail library removes the temporary profiles of ended processes;
// another stays the making process's own. The mail library must be
// initialised in the process. TRUE when every step succeeded.
bool WriteExchangeMailboxProfile(const char16_t* profile, const std::u16string& account, const std::u16string& server,
                                 bool kept);

}  // namespace platform
