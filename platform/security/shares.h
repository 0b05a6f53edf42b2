// Network shares of a machine, kept in its machine database, and the share
// table's answer to the path map: "\\server\share\rest" reaches the share's
// folder on the machine the server name selects (see accounts.h for server
// names). Administrative shares ("C$") stand for the drives of that machine
// and are not stored.
//
// Share names compare ignoring ASCII case. A share name from outside is
// checked before it reaches a path or a query: at most 80 characters, no
// control character, none of \ / : * ? " < > |, not "." or "..".
#pragma once

#include "platform/security/accounts.h"
#include "platform/win32/types.h"

constexpr DWORD STYPE_DISKTREE = 0;
constexpr DWORD STYPE_SPECIAL = 0x80000000u;
constexpr DWORD ACCESS_READ = 0x01;
constexpr DWORD ACCESS_WRITE = 0x02;
constexpr DWORD SHI_USES_UNLIMITED = 0xFFFFFFFFu;
constexpr DWORD SHARE_NETNAME_PARMNUM = 1;
constexpr DWORD SHARE_PATH_PARMNUM = 8;
constexpr DWORD SHARE_PASSWD_PARMNUM = 9;
constexpr NET_API_STATUS NERR_UnknownDevDir = 2116;
constexpr NET_API_STATUS NERR_DuplicateShare = 2118;
constexpr NET_API_STATUS NERR_NetNameNotFound = 2310;
constexpr DWORD ERROR_BAD_DEVICE = 1200;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;
constexpr DWORD UNIVERSAL_NAME_INFO_LEVEL = 1;

struct SHARE_INFO_1 {
  LPWSTR shi1_netname;
  DWORD shi1_type;
  LPWSTR shi1_remark;
};

struct SHARE_INFO_2 {
  LPWSTR shi2_netname;
  DWORD shi2_type;
  LPWSTR shi2_remark;
  DWORD shi2_permissions;
  DWORD shi2_max_uses;
  DWORD shi2_current_uses;
  LPWSTR shi2_path;
  LPWSTR shi2_passwd;
};

struct UNIVERSAL_NAME_INFOW {
  LPWSTR lpUniversalName;
};

// Level 2 only (else ERROR_INVALID_LEVEL). The path is a drive path of that
// machine whose folder exists (else NERR_UnknownDevDir); a share password is
// not kept and is refused (ERROR_INVALID_PARAMETER, parameter
// SHARE_PASSWD_PARMNUM). NERR_DuplicateShare for a name in use (also "X$"
// of an existing drive), ERROR_INVALID_PARAMETER with SHARE_NETNAME_PARMNUM
// for a bad name, ERROR_BAD_NETPATH for an unknown server.
NET_API_STATUS NetShareAdd(LPCWSTR serverName, DWORD level, LPBYTE buffer, LPDWORD parameterError);
// Removes a share and its permissions; NERR_NetNameNotFound when unknown.
NET_API_STATUS NetShareDel(LPCWSTR serverName, LPCWSTR netName, DWORD reserved);
// Levels 1 and 2; the record is freed with NetApiBufferFree.
NET_API_STATUS NetShareGetInfo(LPCWSTR serverName, LPCWSTR netName, DWORD level, LPBYTE* buffer);

// This machine has no network drive connections: a drive path answers
// ERROR_NOT_CONNECTED, a name that is not a drive ERROR_BAD_DEVICE.
DWORD WNetGetConnectionW(LPCWSTR localName, LPWSTR remoteName, LPDWORD length);
DWORD WNetGetUniversalNameW(LPCWSTR localPath, DWORD infoLevel, LPVOID buffer, LPDWORD bufferSize);

namespace platform {

// Makes the path map resolve "\\server\share" through the share tables.
// Idempotent; the share calls above install it too.
void InstallShareTable();
// TRUE when the text passes the share-name check above.
bool IsValidShareName(std::u16string_view name);
// The machine root and the Linux folder of a share (admin shares included):
// FALSE with ERROR_BAD_NETPATH or ERROR_BAD_NET_NAME as the last error.
BOOL ResolveShare(std::u16string_view server, std::u16string_view share, std::string& root, std::string& folder);

}  // namespace platform
