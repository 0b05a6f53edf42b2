// Discretionary access lists (DACLs) of files, folders and shares, kept in
// the machine database. Lists keep their binary form: an ACL header followed
// by access-allowed and access-denied entries (header, mask, SID).
//
// A file or folder's list is its own explicit entries followed by the
// entries it inherits: every entry of its ancestors that is marked to be
// inherited reaches it by the usual rules (container-inherit to folders,
// object-inherit to files, inherit-only and no-propagate honoured), marked
// INHERITED_ACE, unless its own list is protected. The drive root's default
// list grants Administrators and SYSTEM full access and Users read and
// execute, inherited by everything below. A share has no list until one is
// set. Generic rights are stored as the object's specific rights. Lists are
// kept and answered; file access on this system is not checked against them.
#pragma once

#include "platform/security/sid.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/types.h"

using ACCESS_MASK = DWORD;

constexpr DWORD ERROR_INVALID_ACL = 1336;
using SECURITY_INFORMATION = DWORD;
using PSECURITY_DESCRIPTOR = void*;

constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
constexpr DWORD GENERIC_ALL = 0x10000000u;
constexpr DWORD FILE_ALL_ACCESS = 0x001F01FFu;
constexpr DWORD FILE_GENERIC_READ = 0x00120089u;
constexpr DWORD FILE_GENERIC_WRITE = 0x00120116u;
constexpr DWORD FILE_GENERIC_EXECUTE = 0x001200A0u;

constexpr BYTE ACL_REVISION = 2;
constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
constexpr BYTE ACCESS_DENIED_ACE_TYPE = 1;
constexpr BYTE OBJECT_INHERIT_ACE = 0x1;
constexpr BYTE CONTAINER_INHERIT_ACE = 0x2;
constexpr BYTE NO_PROPAGATE_INHERIT_ACE = 0x4;
constexpr BYTE INHERIT_ONLY_ACE = 0x8;
constexpr BYTE INHERITED_ACE = 0x10;
constexpr DWORD NO_INHERITANCE = 0;
constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 3;

constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;
constexpr SECURITY_INFORMATION PROTECTED_DACL_SECURITY_INFORMATION = 0x80000000u;

constexpr WORD SE_DACL_PRESENT = 0x0004;
constexpr WORD SE_DACL_PROTECTED = 0x1000;
constexpr WORD SE_SELF_RELATIVE = 0x8000;

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
using PACL = ACL*;

struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};

struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;  // the SID's first four bytes; the SID continues after
};
using ACCESS_DENIED_ACE = ACCESS_ALLOWED_ACE;

// The self-relative security descriptor GetNamedSecurityInfoW answers.
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};

enum SE_OBJECT_TYPE : DWORD {
  SE_UNKNOWN_OBJECT_TYPE = 0,
  SE_FILE_OBJECT = 1,
  SE_SERVICE = 2,
  SE_PRINTER = 3,
  SE_REGISTRY_KEY = 4,
  SE_LMSHARE = 5,
};

enum ACCESS_MODE : DWORD {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE,
};

enum MULTIPLE_TRUSTEE_OPERATION : DWORD { NO_MULTIPLE_TRUSTEE = 0, TRUSTEE_IS_IMPERSONATE };
enum TRUSTEE_FORM : DWORD { TRUSTEE_IS_SID = 0, TRUSTEE_IS_NAME, TRUSTEE_BAD_FORM };
enum TRUSTEE_TYPE : DWORD {
  TRUSTEE_IS_UNKNOWN = 0,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
};

struct TRUSTEE_W {
  TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;  // the SID for TRUSTEE_IS_SID
};

struct EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
};

// Builds a new list (LocalAlloc; LocalFree) from the entries on top of the
// old list (may be null), in canonical order: explicit denials, explicit
// grants, then the old list's inherited entries. GRANT_ACCESS merges its
// rights into the trustee's explicit grant with the same inheritance flags
// (or adds one); DENY_ACCESS likewise for denials; SET_ACCESS removes the
// trustee's explicit entries and adds the grant; REVOKE_ACCESS removes them.
// Only TRUSTEE_IS_SID trustees with a valid SID (else ERROR_INVALID_PARAMETER).
DWORD SetEntriesInAclW(ULONG count, EXPLICIT_ACCESS_W* entries, PACL oldAcl, PACL* newAcl);

// Reads the list of a file or folder (SE_FILE_OBJECT, a system path) or a
// share (SE_LMSHARE, "\\server\share"). The descriptor (LocalFree) holds the
// list; *dacl points into it and is null for an object without a list.
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file,
// NERR_NetNameNotFound for an unknown share, ERROR_BAD_NETPATH for an unknown
// server, ERROR_INVALID_PARAMETER for another object type.
DWORD GetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID* owner,
                            PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor);
// Writes the object's explicit list: the list's entries without those marked
// INHERITED_ACE; PROTECTED_DACL_SECURITY_INFORMATION stops inheritance. Only
// DACL_SECURITY_INFORMATION is supported (else ERROR_INVALID_PARAMETER).
DWORD SetNamedSecurityInfoW(LPCWSTR objectName, SE_OBJECT_TYPE objectType, SECURITY_INFORMATION info, PSID owner,
                            PSID group, PACL dacl, PACL sacl);

// The entry at the index; FALSE with ERROR_INVALID_PARAMETER out of range.
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);
// TRUE for a list whose header and entries are well formed.
BOOL IsValidAcl(PACL acl);

using SECURITY_DESCRIPTOR_CONTROL = WORD;
using PSECURITY_DESCRIPTOR_CONTROL = SECURITY_DESCRIPTOR_CONTROL*;
// The control bits and revision of a self-relative descriptor (as
// GetNamedSecurityInfoW answers); FALSE with ERROR_INVALID_PARAMETER for a
// null or non-self-relative descriptor.
BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR descriptor, PSECURITY_DESCRIPTOR_CONTROL control,
                                  LPDWORD revision);

namespace platform {
// Whether the file or folder's list is protected from what the folders
// above grant (written with PROTECTED_DACL_SECURITY_INFORMATION), so that it
// holds its own entries alone. ERROR_SUCCESS with the answer in
// isProtected, else GetNamedSecurityInfoW's error (isProtected FALSE).
DWORD IsFileDaclProtected(LPCWSTR path, BOOL& isProtected);
}  // namespace platform
