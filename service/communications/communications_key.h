// The installation key of the suite's communications: 32 random bytes that
// authenticate request and response records between the services of one
// installation (libsodium crypto_auth, HMAC-SHA-512-256).
//
// The key itself lives only in the machine's secret store; the registry value
// "CommunicationsKey" under the product key (SOFTWARE\Brindlecove\Mail
// Steward) of HKEY_LOCAL_MACHINE keeps the secret's reference.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/lock.h"
#include "platform/win32/types.h"

// Guards the read-or-make of a machine's installation key, so threads that
// ask at once make one key. Held across the machine database and secret
// store calls of the read or make (whose own locks are below it); no lock of
// the system is taken under it.
extern constinit CVOKLock g_installationKeyLock;

// The registry value that keeps the key's reference.
inline constexpr const char16_t* kVOKCommunicationsKeyValue = u"CommunicationsKey";
// The product key of the machine's registry.
inline constexpr const char16_t* kVOKCommunicationsProductKey = u"SOFTWARE\\Brindlecove\\Mail Steward";
// The key's length in bytes.
inline constexpr std::size_t kVOKCommunicationsKeyBytes = 32;

// This machine's key; made once (random, stored, referenced) when the machine
// has none. FALSE with the last error set when the store or the registry
// fails or the stored key is not a key (never a new key over a broken one).
// A thread keeps the key it read while the machine database shows no change
// since (one read of its data version, no lock): the read itself, under the
// lock above, happens again only after a change.
BOOL VOKCommunicationsKeyGet(std::vector<BYTE>& key);

// The key of the machine whose root folder is given, without making one.
// FALSE with the last error set (ERROR_FILE_NOT_FOUND when it has none).
BOOL VOKCommunicationsKeyGetOnMachine(const std::string& machineRoot, std::vector<BYTE>& key);

// Copies this machine's key into the secret store and registry of the
// machine whose root folder is given, replacing a key it had. FALSE with the
// last error set when either side fails.
BOOL VOKCommunicationsKeyInstall(const std::string& targetMachineRoot);
