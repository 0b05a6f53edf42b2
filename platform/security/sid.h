// Security identifiers in their binary form: revision, sub-authority count,
// the six-byte identifier authority (most significant byte first) and the
// 32-bit sub-authorities in the machine's byte order (little-endian).
#pragma once

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};

struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
using PISID = SID*;

constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;
// The size of a SID with the most sub-authorities.
constexpr DWORD SECURITY_MAX_SID_SIZE = 8 + 4 * SID_MAX_SUB_AUTHORITIES;

// TRUE for a SID of revision 1 with at most 15 sub-authorities.
BOOL IsValidSid(PSID sid) noexcept;
// 8 + 4 x the sub-authority count; 0 for null or an invalid SID.
DWORD GetLengthSid(PSID sid) noexcept;
// The standard text "S-1-<authority>-<sub>-...": the authority in decimal
// when it fits 32 bits, else "0x" and twelve upper-case hexadecimal digits;
// the sub-authorities in decimal. The text is allocated with LocalAlloc and
// freed by the caller with LocalFree. FALSE with ERROR_INVALID_SID for an
// invalid SID, ERROR_INVALID_PARAMETER for a null argument.
BOOL ConvertSidToStringSidW(PSID sid, LPWSTR* text) noexcept;
// Reads the standard text (the "S" in either case; the authority and the
// sub-authorities in decimal, or hexadecimal after "0x"); the SID is
// allocated with LocalAlloc. FALSE with ERROR_INVALID_SID for a malformed text
// (more than 15 sub-authorities, a number that does not fit, stray
// characters).
BOOL ConvertStringSidToSidW(LPCWSTR text, PSID* sid) noexcept;
