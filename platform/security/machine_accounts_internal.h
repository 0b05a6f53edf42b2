// Internal: the account tables of a machine database, shared by the account,
// access-list and share code of this library.
#pragma once

#include <string>

#include "platform/security/accounts.h"
#include "platform/winreg/machine_db.h"

namespace platform {

using SidBytes = std::basic_string<BYTE>;

// The database of the machine a server or system name selects (see
// accounts.h), with the account tables in place. Null with the Win32 code.
MachineDb* AccountDbFor(LPCWSTR serverName, DWORD& error);
MachineDb* AccountDbAt(const std::string& root, DWORD& error);

// The database of a machine with the share and access-list tables in place.
MachineDb* ShareDbAt(const std::string& root, DWORD& error);
MachineDb* ShareDbFor(LPCWSTR serverName, DWORD& error);

// A SID from its authority and sub-authorities.
SidBytes MakeSid(BYTE authority, std::initializer_list<DWORD> subAuthorities);
// The bytes of a valid SID (empty for an invalid one).
SidBytes SidOf(PSID sid);

// TRUE when the SID names an account (user, group or well-known) of the
// machine database.
bool IsKnownSid(MachineDb& db, const SidBytes& sid);

}  // namespace platform
