// The protected secret store of a machine: passwords and keys are kept
// encrypted (libsodium secretbox, XSalsa20-Poly1305) in the machine database
// under a random identifier; the machine key is 32 random bytes in the file
// "secret.key" (mode 0600) under the machine root, made once.
//
// What a configuration file, log or record keeps instead of a secret is a
// reference of the form
//     {VOKSECRET:<32 lower-case hexadecimal digits>}
// (the identifier of the stored secret). A reference means nothing without
// the machine's key and database.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

namespace platform {

// TRUE when the text is exactly a reference of the form above.
bool IsSecretReference(std::u16string_view text);
// Stores the secret under a new identifier and gives its reference.
// ERROR_SUCCESS or a Win32 code (ERROR_ACCESS_DENIED when the key file is
// not the owner's alone or cannot be made).
DWORD StoreSecret(std::u16string_view secret, std::u16string& reference);
// The secret a reference stands for: ERROR_INVALID_PARAMETER for a text that
// is not a reference, ERROR_NOT_FOUND for an unknown one, ERROR_INVALID_DATA
// when the stored record does not open with the machine's key.
DWORD LoadSecret(std::u16string_view reference, std::u16string& secret);
// Removes a stored secret (an unknown reference is ERROR_NOT_FOUND).
DWORD DeleteSecret(std::u16string_view reference);

// The same on the machine of another machine root (its database and key).
DWORD StoreSecretOnMachine(const std::string& root, std::u16string_view secret, std::u16string& reference);
DWORD LoadSecretOnMachine(const std::string& root, std::u16string_view reference, std::u16string& secret);
DWORD DeleteSecretOnMachine(const std::string& root, std::u16string_view reference);

// A password kept as a hash only: the UTF-16 text as UTF-8, hashed with
// argon2id (its text form, salt and parameters included); FALSE when it
// cannot be hashed.
bool HashPassword(LPCWSTR password, std::string& hash);
// TRUE when the password is the one the hash was made from.
bool VerifyPassword(const std::string& hash, LPCWSTR password);

}  // namespace platform
