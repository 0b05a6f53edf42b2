// Accounts of a machine, kept in its machine database: a SID and name
// directory (the machine's own SID is made once and stored), local users with
// argon2id password hashes (no clear password is ever stored), local groups
// with their members, account rights (LSA), and the logged-on user.
//
// Names compare ignoring ASCII case. A name from outside is checked before
// it is used: account and group names holding a control character or any of
// " / \ [ ] : | < > + = ; , ? * @ are refused (ERROR_INVALID_ACCOUNT_NAME when
// creating, not found when looking up).
//
// The domain of local users is the computer name (platform::LocalComputerName);
// built-in groups are in "BUILTIN", the system account in "NT AUTHORITY".
// A name is given bare, as DOMAIN\name, or as name@domain. The process's own
// user (the Linux user it runs as) is a local user of every machine database.
//
// The server or system name of the calls below selects the machine: null,
// "", "." and the own computer name this machine; a computer listed with
// platform::AddKnownComputer that machine's database; any other name fails
// (RPC_S_SERVER_UNAVAILABLE for the lookups and LSA, ERROR_BAD_NETPATH for the
// network calls).
#pragma once

#include <string>

#include "platform/security/sid.h"
#include "platform/win32/errors.h"
#include "platform/win32/types.h"

using NET_API_STATUS = DWORD;
using NTSTATUS = LONG;
using LSA_HANDLE = void*;
using PLSA_HANDLE = LSA_HANDLE*;

constexpr DWORD ERROR_LOGON_FAILURE = 1326;
constexpr DWORD ERROR_INVALID_ACCOUNT_NAME = 1315;
constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;
constexpr DWORD ERROR_PRIVILEGE_NOT_HELD = 1314;
constexpr DWORD ERROR_NO_SUCH_ALIAS = 1376;
constexpr DWORD ERROR_MEMBER_IN_ALIAS = 1378;
constexpr DWORD ERROR_NO_SUCH_MEMBER = 1387;
constexpr DWORD RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS NERR_UserExists = 2224;
constexpr NET_API_STATUS NERR_PasswordTooShort = 2245;

enum SID_NAME_USE : DWORD {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};
using PSID_NAME_USE = SID_NAME_USE*;

constexpr DWORD LOGON32_LOGON_INTERACTIVE = 2;
constexpr DWORD LOGON32_LOGON_NETWORK = 3;
constexpr DWORD LOGON32_LOGON_BATCH = 4;
constexpr DWORD LOGON32_LOGON_SERVICE = 5;
constexpr DWORD LOGON32_PROVIDER_DEFAULT = 0;

// Two-call lookups: with small buffers (or none) they answer FALSE with
// ERROR_INSUFFICIENT_BUFFER and the sizes needed (the SID in bytes, names in
// characters with the terminator); ERROR_NONE_MAPPED for an unknown name or
// SID.
BOOL LookupAccountNameW(LPCWSTR systemName, LPCWSTR accountName, PSID sid, LPDWORD sidSize, LPWSTR domain,
                        LPDWORD domainSize, PSID_NAME_USE use);
BOOL LookupAccountSidW(LPCWSTR systemName, PSID sid, LPWSTR name, LPDWORD nameSize, LPWSTR domain, LPDWORD domainSize,
                       PSID_NAME_USE use);

// Checks the password against the local user's stored hash. A null domain
// takes the domain of a name@domain user name, else this machine. An unknown
// user, a user without a password, an empty or wrong password:
// ERROR_LOGON_FAILURE. Success gives a token handle (CloseHandle).
BOOL LogonUserW(LPCWSTR user, LPCWSTR domain, LPCWSTR password, DWORD logonType, DWORD provider, HANDLE* token);

// The name of the user the process runs as ("GetUserNameW": size in
// characters with the terminator; ERROR_INSUFFICIENT_BUFFER and the size
// needed for a small buffer).
BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);

// This machine's computer name (platform::LocalComputerName): size in
// characters, with the terminator on success and without it on the way in;
// ERROR_BUFFER_OVERFLOW and the size needed (with the terminator) for a small
// buffer.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

// --- The process token -----------------------------------------------------------------

constexpr DWORD TOKEN_QUERY = 0x0008;
enum TOKEN_INFORMATION_CLASS : DWORD { TokenUser = 1 };
struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};

// The pseudo handle of the calling process (never closed).
HANDLE GetCurrentProcess();
// The token of the current process (its user is the process's user, a local
// user of this machine); closed with CloseHandle. ERROR_INVALID_HANDLE for
// any other process handle, ERROR_ACCESS_DENIED without TOKEN_QUERY.
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// TokenUser only (else ERROR_INVALID_PARAMETER): a TOKEN_USER followed by the
// SID it points at. A buffer below the size (or none) gives
// ERROR_INSUFFICIENT_BUFFER with the size needed in *returned.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD length, LPDWORD returned);

// --- The workstation -----------------------------------------------------------------

struct WKSTA_USER_INFO_1 {
  LPWSTR wkui1_username;
  LPWSTR wkui1_logon_domain;
  LPWSTR wkui1_oth_domains;
  LPWSTR wkui1_logon_server;
};

// Level 1 only (else ERROR_INVALID_LEVEL): the process's user, its logon
// domain (this computer's name) and logon server; freed with NetApiBufferFree.
NET_API_STATUS NetWkstaUserGetInfo(LPWSTR reserved, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetApiBufferFree(LPVOID buffer);

// --- Local groups ----------------------------------------------------------------------

// Adds a member (a user of that machine or a well-known SID) to a local group.
// ERROR_MEMBER_IN_ALIAS when it is one already, ERROR_NO_SUCH_ALIAS for an
// unknown group, ERROR_NO_SUCH_MEMBER for a SID the machine does not know.
NET_API_STATUS NetLocalGroupAddMember(LPCWSTR serverName, LPCWSTR groupName, PSID member);

// --- Account rights (LSA) -------------------------------------------------------------

// LSA_UNICODE_STRING (platform/win32/types.h): lengths in bytes, without a
// terminator.
using PLSA_UNICODE_STRING = LSA_UNICODE_STRING*;

struct LSA_OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PLSA_UNICODE_STRING ObjectName;
  ULONG Attributes;
  LPVOID SecurityDescriptor;
  LPVOID SecurityQualityOfService;
};

constexpr DWORD POLICY_CREATE_ACCOUNT = 0x10;
constexpr DWORD POLICY_LOOKUP_NAMES = 0x800;
constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_INVALID_PARAMETER = static_cast<NTSTATUS>(0xC000000Du);
constexpr NTSTATUS STATUS_NO_MEMORY = static_cast<NTSTATUS>(0xC0000017u);
constexpr NTSTATUS STATUS_ACCESS_DENIED = static_cast<NTSTATUS>(0xC0000022u);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = static_cast<NTSTATUS>(0xC0000034u);
constexpr NTSTATUS STATUS_NO_SUCH_PRIVILEGE = static_cast<NTSTATUS>(0xC0000060u);
constexpr NTSTATUS STATUS_INVALID_HANDLE = static_cast<NTSTATUS>(0xC0000008u);
constexpr NTSTATUS RPC_NT_SERVER_UNAVAILABLE = static_cast<NTSTATUS>(0xC0020017u);

// Opens the policy of the machine named by systemName (null: this one).
NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING systemName, LSA_OBJECT_ATTRIBUTES* attributes, DWORD access,
                       PLSA_HANDLE policy);
NTSTATUS LsaClose(LSA_HANDLE policy);
// Grants the rights (names such as "SeServiceLogonRight"; an unknown name is
// STATUS_NO_SUCH_PRIVILEGE and grants nothing); granting a right held
// already succeeds.
NTSTATUS LsaAddAccountRights(LSA_HANDLE policy, PSID sid, PLSA_UNICODE_STRING rights, ULONG count);
// The rights of the SID (LsaFreeMemory); STATUS_OBJECT_NAME_NOT_FOUND when
// it holds none.
NTSTATUS LsaEnumerateAccountRights(LSA_HANDLE policy, PSID sid, PLSA_UNICODE_STRING* rights, ULONG* count);
NTSTATUS LsaFreeMemory(LPVOID buffer);
ULONG LsaNtStatusToWinError(NTSTATUS status);

namespace platform {

// Adds a local user with a password (kept as an argon2id hash only).
// ERROR_INVALID_ACCOUNT_NAME for a bad name, NERR_UserExists for a name in
// use, NERR_PasswordTooShort for an empty password.
NET_API_STATUS AddLocalUser(LPCWSTR serverName, LPCWSTR name, LPCWSTR password);
// Replaces a local user's password (same rules); ERROR_NONE_MAPPED for an
// unknown user.
NET_API_STATUS SetLocalUserPassword(LPCWSTR serverName, LPCWSTR name, LPCWSTR password);
// The machine's own SID ("S-1-5-21-a-b-c"), made once per machine database.
bool GetMachineSid(const std::string& root, std::basic_string<BYTE>& sid);
// TRUE in isMember when the SID is a member of the local group.
NET_API_STATUS IsLocalGroupMember(LPCWSTR serverName, LPCWSTR groupName, PSID member, BOOL& isMember);
// TRUE when the name passes the account-name check above.
bool IsValidAccountName(std::u16string_view name);

}  // namespace platform
