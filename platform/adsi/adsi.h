// The directory library's entry points and interfaces, as the built-in module
// "ActiveDS.dll" that the loader (platform/loader) hands to LoadLibraryW, and
// callable directly. Objects live on an LDAP server reached through libldap.
//
// Which server: the machine's registry value
//   HKEY_LOCAL_MACHINE\SOFTWARE\Linux\Directory  "ServerUri" (REG_SZ)
// names the LDAP URI (normally "ldapi://" and the URL-encoded socket path);
// without it the environment variable VOK_LDAP_URI is used. The optional
// DWORD values "ConnectTimeoutMs" (default 5000) and "OperationTimeoutMs"
// (default 30000) bound every connection and every operation. Binding is
// SASL EXTERNAL: no name or password is ever sent or kept. Without a server
// every call fails at once with HRESULT_FROM_WIN32(ERROR_DS_SERVER_DOWN); a
// call that runs out of time fails with HRESULT_FROM_WIN32(ERROR_TIMEOUT).
//
// Paths: "LDAP://RootDSE", "LDAP://<DN>", "LDAP://<server>/<DN>" (the server
// name is accepted and the machine's server is used; "LDAP://<server>"
// alone is the domain's root), "LDAP://<GUID=hex>"
// (32 hexadecimal digits in the attribute's byte order, or the registry form
// with hyphens and optional braces), "LDAP://<SID=hex>" (the SID's bytes) or
// "LDAP://<SID=S-1-...>". Inside a DN "\/" stands for "/". Distinguished
// names are answered in the directory's usual form: upper-case attribute
// types, specials escaped with a backslash ("CN=Smith\, John,OU=Sales,...").
//
// Values: Get answers a single value as the scalar and several values as a
// VT_ARRAY | VT_VARIANT array; GetEx always the array. Integers are VT_I4,
// booleans VT_BOOL, times VT_DATE, octet strings VT_ARRAY | VT_UI1,
// "nTSecurityDescriptor" a VT_DISPATCH holding an IADsSecurityDescriptor,
// everything else VT_BSTR. A value not in the object's cache gives
// E_ADS_PROPERTY_NOT_FOUND; GetInfoEx loads named attributes, among them the
// back-link "memberOf" and the constructed ones ("distinguishedName",
// "name", "canonicalName", "allowedAttributes", "whenCreated",
// "whenChanged").
//
// The directory's habits that the server does not have are kept here: a new
// object gets an objectGUID, security principals an objectSid in the
// domain's space, an objectCategory, and persons a surname when none is
// given; "(objectCategory=person)"-style filter terms are widened to the
// category's full DN; each paged search runs on a connection of its own.
//
// A password given to IADsUser::SetPassword or ChangePassword goes to the
// server in the password-modify operation and is neither kept nor logged.
#pragma once

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/ole/variant.h"
#include "platform/security/acl.h"
#include "platform/win32/errors.h"
#include "platform/win32/types.h"

// --- Result codes ----------------------------------------------------------

constexpr HRESULT E_ADS_BAD_PATHNAME = static_cast<HRESULT>(0x80005000u);
constexpr HRESULT E_ADS_INVALID_DOMAIN_OBJECT = static_cast<HRESULT>(0x80005001u);
constexpr HRESULT E_ADS_INVALID_USER_OBJECT = static_cast<HRESULT>(0x80005002u);
constexpr HRESULT E_ADS_INVALID_COMPUTER_OBJECT = static_cast<HRESULT>(0x80005003u);
constexpr HRESULT E_ADS_UNKNOWN_OBJECT = static_cast<HRESULT>(0x80005004u);
constexpr HRESULT E_ADS_PROPERTY_NOT_SET = static_cast<HRESULT>(0x80005005u);
constexpr HRESULT E_ADS_PROPERTY_NOT_SUPPORTED = static_cast<HRESULT>(0x80005006u);
constexpr HRESULT E_ADS_PROPERTY_INVALID = static_cast<HRESULT>(0x80005007u);
constexpr HRESULT E_ADS_BAD_PARAMETER = static_cast<HRESULT>(0x80005008u);
constexpr HRESULT E_ADS_OBJECT_UNBOUND = static_cast<HRESULT>(0x80005009u);
constexpr HRESULT E_ADS_PROPERTY_NOT_MODIFIED = static_cast<HRESULT>(0x8000500Au);
constexpr HRESULT E_ADS_PROPERTY_MODIFIED = static_cast<HRESULT>(0x8000500Bu);
constexpr HRESULT E_ADS_CANT_CONVERT_DATATYPE = static_cast<HRESULT>(0x8000500Cu);
constexpr HRESULT E_ADS_PROPERTY_NOT_FOUND = static_cast<HRESULT>(0x8000500Du);
constexpr HRESULT E_ADS_OBJECT_EXISTS = static_cast<HRESULT>(0x8000500Eu);
constexpr HRESULT E_ADS_SCHEMA_VIOLATION = static_cast<HRESULT>(0x8000500Fu);
constexpr HRESULT E_ADS_COLUMN_NOT_SET = static_cast<HRESULT>(0x80005010u);
constexpr HRESULT S_ADS_ERRORSOCCURRED = static_cast<HRESULT>(0x00005011u);
constexpr HRESULT S_ADS_NOMORE_ROWS = static_cast<HRESULT>(0x00005012u);
constexpr HRESULT S_ADS_NOMORE_COLUMNS = static_cast<HRESULT>(0x00005013u);
constexpr HRESULT E_ADS_INVALID_FILTER = static_cast<HRESULT>(0x80005014u);

// Win32 codes of directory failures (answered as HRESULT_FROM_WIN32 of them).
constexpr DWORD ERROR_OBJECT_ALREADY_EXISTS = 5010;  // 0x80071392
constexpr DWORD ERROR_DS_NO_ATTRIBUTE_OR_VALUE = 8202;
constexpr DWORD ERROR_DS_INVALID_ATTRIBUTE_SYNTAX = 8203;
constexpr DWORD ERROR_DS_ATTRIBUTE_TYPE_UNDEFINED = 8204;
constexpr DWORD ERROR_DS_ATTRIBUTE_OR_VALUE_EXISTS = 8205;
constexpr DWORD ERROR_DS_BUSY = 8206;
constexpr DWORD ERROR_DS_UNAVAILABLE = 8207;
constexpr DWORD ERROR_DS_OBJ_CLASS_VIOLATION = 8212;
constexpr DWORD ERROR_DS_CANT_ON_NON_LEAF = 8213;
constexpr DWORD ERROR_DS_CANT_ON_RDN = 8214;
constexpr DWORD ERROR_DS_CANT_MOD_OBJ_CLASS = 8215;
constexpr DWORD ERROR_DS_OPERATIONS_ERROR = 8224;
constexpr DWORD ERROR_DS_PROTOCOL_ERROR = 8225;
constexpr DWORD ERROR_DS_TIMELIMIT_EXCEEDED = 8226;
constexpr DWORD ERROR_DS_SIZELIMIT_EXCEEDED = 8227;
constexpr DWORD ERROR_DS_ADMIN_LIMIT_EXCEEDED = 8228;
constexpr DWORD ERROR_DS_AUTH_METHOD_NOT_SUPPORTED = 8231;
constexpr DWORD ERROR_DS_STRONG_AUTH_REQUIRED = 8232;
constexpr DWORD ERROR_DS_INAPPROPRIATE_AUTH = 8233;
constexpr DWORD ERROR_DS_AUTH_UNKNOWN = 8234;
constexpr DWORD ERROR_DS_REFERRAL = 8235;
constexpr DWORD ERROR_DS_UNAVAILABLE_CRIT_EXTENSION = 8236;
constexpr DWORD ERROR_DS_CONFIDENTIALITY_REQUIRED = 8237;
constexpr DWORD ERROR_DS_INAPPROPRIATE_MATCHING = 8238;
constexpr DWORD ERROR_DS_CONSTRAINT_VIOLATION = 8239;
constexpr DWORD ERROR_DS_NO_SUCH_OBJECT = 8240;  // 0x80072030
constexpr DWORD ERROR_DS_ALIAS_PROBLEM = 8241;
constexpr DWORD ERROR_DS_INVALID_DN_SYNTAX = 8242;
constexpr DWORD ERROR_DS_IS_LEAF = 8243;
constexpr DWORD ERROR_DS_ALIAS_DEREF_PROBLEM = 8244;
constexpr DWORD ERROR_DS_UNWILLING_TO_PERFORM = 8245;
constexpr DWORD ERROR_DS_LOOP_DETECT = 8246;
constexpr DWORD ERROR_DS_NAMING_VIOLATION = 8247;
constexpr DWORD ERROR_DS_AFFECTS_MULTIPLE_DSAS = 8249;
constexpr DWORD ERROR_DS_SERVER_DOWN = 8250;  // 0x8007203A
constexpr DWORD ERROR_DS_LOCAL_ERROR = 8251;
constexpr DWORD ERROR_DS_ENCODING_ERROR = 8252;
constexpr DWORD ERROR_DS_DECODING_ERROR = 8253;
constexpr DWORD ERROR_DS_FILTER_UNKNOWN = 8254;
constexpr DWORD ERROR_DS_PARAM_ERROR = 8255;
constexpr DWORD ERROR_DS_NOT_SUPPORTED = 8256;
constexpr DWORD ERROR_DS_NO_RESULTS_RETURNED = 8257;
constexpr DWORD ERROR_DS_CONTROL_NOT_FOUND = 8258;
constexpr DWORD ERROR_DS_CLIENT_LOOP = 8259;
constexpr DWORD ERROR_DS_REFERRAL_LIMIT_EXCEEDED = 8260;

// --- Value types -----------------------------------------------------------

enum ADSTYPEENUM : DWORD {
  ADSTYPE_INVALID = 0,
  ADSTYPE_DN_STRING = 1,
  ADSTYPE_CASE_EXACT_STRING = 2,
  ADSTYPE_CASE_IGNORE_STRING = 3,
  ADSTYPE_PRINTABLE_STRING = 4,
  ADSTYPE_NUMERIC_STRING = 5,
  ADSTYPE_BOOLEAN = 6,
  ADSTYPE_INTEGER = 7,
  ADSTYPE_OCTET_STRING = 8,
  ADSTYPE_UTC_TIME = 9,
  ADSTYPE_LARGE_INTEGER = 10,
  ADSTYPE_PROV_SPECIFIC = 11,
  ADSTYPE_OBJECT_CLASS = 12,
  ADSTYPE_NT_SECURITY_DESCRIPTOR = 25,
};
using ADSTYPE = ADSTYPEENUM;

struct ADS_OCTET_STRING {
  DWORD dwLength;
  LPBYTE lpValue;
};

struct ADS_NT_SECURITY_DESCRIPTOR {
  DWORD dwLength;
  LPBYTE lpValue;
};

struct ADS_SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct ADSVALUE {
  ADSTYPE dwType;
  union {
    LPWSTR DNString;
    LPWSTR CaseExactString;
    LPWSTR CaseIgnoreString;
    LPWSTR PrintableString;
    LPWSTR NumericString;
    DWORD Boolean;
    DWORD Integer;
    ADS_OCTET_STRING OctetString;
    ADS_SYSTEMTIME UTCTime;
    LONGLONG LargeInteger;
    LPWSTR ClassName;
    ADS_NT_SECURITY_DESCRIPTOR SecurityDescriptor;
  };
};
using PADSVALUE = ADSVALUE*;

// --- Search ----------------------------------------------------------------

using ADS_SEARCH_HANDLE = void*;
using PADS_SEARCH_HANDLE = ADS_SEARCH_HANDLE*;

enum ADS_SEARCHPREF_ENUM : DWORD {
  ADS_SEARCHPREF_ASYNCHRONOUS = 0,
  ADS_SEARCHPREF_DEREF_ALIASES = 1,
  ADS_SEARCHPREF_SIZE_LIMIT = 2,
  ADS_SEARCHPREF_TIME_LIMIT = 3,
  ADS_SEARCHPREF_ATTRIBTYPES_ONLY = 4,
  ADS_SEARCHPREF_SEARCH_SCOPE = 5,
  ADS_SEARCHPREF_TIMEOUT = 6,
  ADS_SEARCHPREF_PAGESIZE = 7,
  ADS_SEARCHPREF_PAGED_TIME_LIMIT = 8,
  ADS_SEARCHPREF_CHASE_REFERRALS = 9,
  ADS_SEARCHPREF_SORT_ON = 10,
  ADS_SEARCHPREF_CACHE_RESULTS = 11,
};

enum ADS_SCOPEENUM : DWORD {
  ADS_SCOPE_BASE = 0,
  ADS_SCOPE_ONELEVEL = 1,
  ADS_SCOPE_SUBTREE = 2,
};

enum ADS_STATUSENUM : DWORD {
  ADS_STATUS_S_OK = 0,
  ADS_STATUS_INVALID_SEARCHPREF = 1,
  ADS_STATUS_INVALID_SEARCHPREFVALUE = 2,
};

struct ADS_SEARCHPREF_INFO {
  ADS_SEARCHPREF_ENUM dwSearchPref;
  ADSVALUE vValue;
  ADS_STATUSENUM dwStatus;
};
using PADS_SEARCHPREF_INFO = ADS_SEARCHPREF_INFO*;

// One attribute of the current row. The values belong to the column until
// FreeColumn.
struct ADS_SEARCH_COLUMN {
  LPWSTR pszAttrName;
  ADSTYPE dwADsType;
  PADSVALUE pADsValues;
  DWORD dwNumValues;
  HANDLE hReserved;
};
using PADS_SEARCH_COLUMN = ADS_SEARCH_COLUMN*;

// --- Access control --------------------------------------------------------

enum ADS_ACETYPE_ENUM : LONG {
  ADS_ACETYPE_ACCESS_ALLOWED = 0,
  ADS_ACETYPE_ACCESS_DENIED = 1,
  ADS_ACETYPE_SYSTEM_AUDIT = 2,
  ADS_ACETYPE_ACCESS_ALLOWED_OBJECT = 5,
  ADS_ACETYPE_ACCESS_DENIED_OBJECT = 6,
  ADS_ACETYPE_SYSTEM_AUDIT_OBJECT = 7,
};

enum ADS_ACEFLAG_ENUM : LONG {
  ADS_ACEFLAG_INHERIT_ACE = 0x2,
  ADS_ACEFLAG_NO_PROPAGATE_INHERIT_ACE = 0x4,
  ADS_ACEFLAG_INHERIT_ONLY_ACE = 0x8,
  ADS_ACEFLAG_INHERITED_ACE = 0x10,
  ADS_ACEFLAG_VALID_INHERIT_FLAGS = 0x1f,
  ADS_ACEFLAG_SUCCESSFUL_ACCESS = 0x40,
  ADS_ACEFLAG_FAILED_ACCESS = 0x80,
};

enum ADS_FLAGTYPE_ENUM : LONG {
  ADS_FLAG_OBJECT_TYPE_PRESENT = 0x1,
  ADS_FLAG_INHERITED_OBJECT_TYPE_PRESENT = 0x2,
};

enum ADS_RIGHTS_ENUM : LONG {
  ADS_RIGHT_DS_CREATE_CHILD = 0x1,
  ADS_RIGHT_DS_DELETE_CHILD = 0x2,
  ADS_RIGHT_ACTRL_DS_LIST = 0x4,
  ADS_RIGHT_DS_SELF = 0x8,
  ADS_RIGHT_DS_READ_PROP = 0x10,
  ADS_RIGHT_DS_WRITE_PROP = 0x20,
  ADS_RIGHT_DS_DELETE_TREE = 0x40,
  ADS_RIGHT_DS_LIST_OBJECT = 0x80,
  ADS_RIGHT_DS_CONTROL_ACCESS = 0x100,
  ADS_RIGHT_DELETE = 0x10000,
  ADS_RIGHT_READ_CONTROL = 0x20000,
  ADS_RIGHT_WRITE_DAC = 0x40000,
  ADS_RIGHT_WRITE_OWNER = 0x80000,
  ADS_RIGHT_SYNCHRONIZE = 0x100000,
  ADS_RIGHT_ACCESS_SYSTEM_SECURITY = 0x1000000,
  ADS_RIGHT_GENERIC_ALL = 0x10000000,
  ADS_RIGHT_GENERIC_EXECUTE = 0x20000000,
  ADS_RIGHT_GENERIC_WRITE = 0x40000000,
  ADS_RIGHT_GENERIC_READ = static_cast<LONG>(0x80000000u),
};

// ACL_REVISION (2) comes with platform/security's access lists.
constexpr BYTE ACL_REVISION_DS = 4;

// PutEx control codes.
enum ADS_PROPERTY_OPERATION_ENUM : LONG {
  ADS_PROPERTY_CLEAR = 1,
  ADS_PROPERTY_UPDATE = 2,
  ADS_PROPERTY_APPEND = 3,
  ADS_PROPERTY_DELETE = 4,
};

// --- Interfaces ------------------------------------------------------------
// Text arguments are zero-terminated; texts answered through BSTR* belong to
// the caller (SysFreeString), interfaces answered belong to the caller
// (Release).

// One directory object and its property cache.
struct IADs : IDispatch {
  static constexpr IID kIID = {0xFD8256D0, 0xFD15, 0x11CE, {0xAB, 0xC4, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};
  using BaseInterface = IDispatch;
  // The relative name ("CN=Smith\, John"), the object class, the objectGUID
  // as 32 hexadecimal digits, the object's ADsPath, the parent's ADsPath and
  // the class's schema path.
  virtual HRESULT get_Name(BSTR* value) = 0;
  virtual HRESULT get_Class(BSTR* value) = 0;
  virtual HRESULT get_GUID(BSTR* value) = 0;
  virtual HRESULT get_ADsPath(BSTR* value) = 0;
  virtual HRESULT get_Parent(BSTR* value) = 0;
  virtual HRESULT get_Schema(BSTR* value) = 0;
  // Reloads the cache with the object's attributes (changes not yet
  // committed are dropped).
  virtual HRESULT GetInfo() = 0;
  // Commits the changes of the cache: creates a new object, modifies an
  // existing one. Nothing is sent when nothing changed.
  virtual HRESULT SetInfo() = 0;
  virtual HRESULT Get(const OLECHAR* name, VARIANT* value) = 0;
  // Replaces the attribute's values in the cache (an empty variant or an
  // empty array clears it); committed by SetInfo.
  virtual HRESULT Put(const OLECHAR* name, const VARIANT& value) = 0;
  virtual HRESULT GetEx(const OLECHAR* name, VARIANT* value) = 0;
  virtual HRESULT PutEx(LONG controlCode, const OLECHAR* name, const VARIANT& value) = 0;
  // Loads the named attributes (a BSTR or an array of BSTR variants) into the
  // cache, operational, back-link and constructed ones included.
  virtual HRESULT GetInfoEx(const VARIANT& names, LONG reserved) = 0;

 protected:
  ~IADs() = default;
};

// A container: makes, finds, deletes and moves its children.
struct IADsContainer : IDispatch {
  static constexpr IID kIID = {0x001677D0, 0xFD16, 0x11CE, {0xAB, 0xC4, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};
  using BaseInterface = IDispatch;
  // The number of direct children.
  virtual HRESULT get_Count(LONG* count) = 0;
  // The child of the relative name ("CN=x"); the class is checked when given.
  virtual HRESULT GetObject(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) = 0;
  // A new child that exists in its cache only until its SetInfo.
  virtual HRESULT Create(const OLECHAR* className, const OLECHAR* relativeName, IDispatch** object) = 0;
  // Deletes the child at once (a child that has children of its own is
  // refused with ERROR_DS_CANT_ON_NON_LEAF).
  virtual HRESULT Delete(const OLECHAR* className, const OLECHAR* relativeName) = 0;
  // Moves (and with a new relative name renames) the object of the ADsPath
  // into this container.
  virtual HRESULT MoveHere(const OLECHAR* sourcePath, const OLECHAR* newName, IDispatch** object) = 0;
  // An enumeration of the children as VT_DISPATCH variants of IADs.
  virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;

 protected:
  ~IADsContainer() = default;
};

struct IADsUser : IADs {
  static constexpr IID kIID = {0x3E37E320, 0x17E2, 0x11CF, {0xAB, 0xC4, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};
  using BaseInterface = IADs;
  // The disabled bit (2) of userAccountControl, in the cache.
  virtual HRESULT get_AccountDisabled(VARIANT_BOOL* disabled) = 0;
  virtual HRESULT put_AccountDisabled(VARIANT_BOOL disabled) = 0;
  // Sets the password on the server at once (the object must exist there).
  virtual HRESULT SetPassword(const OLECHAR* newPassword) = 0;
  virtual HRESULT ChangePassword(const OLECHAR* oldPassword, const OLECHAR* newPassword) = 0;

 protected:
  ~IADsUser() = default;
};

struct IADsGroup : IADs {
  static constexpr IID kIID = {0x27636B00, 0x410F, 0x11CF, {0xB1, 0xFF, 0x02, 0x60, 0x8C, 0x9E, 0x75, 0x53}};
  using BaseInterface = IADs;
  virtual HRESULT get_Description(BSTR* value) = 0;
  virtual HRESULT put_Description(const OLECHAR* value) = 0;
  // Membership by ADsPath, changed on the server at once. Adding a member
  // twice answers HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS); removing a
  // non-member HRESULT_FROM_WIN32(ERROR_DS_NO_ATTRIBUTE_OR_VALUE).
  virtual HRESULT IsMember(const OLECHAR* memberPath, VARIANT_BOOL* member) = 0;
  virtual HRESULT Add(const OLECHAR* memberPath) = 0;
  virtual HRESULT Remove(const OLECHAR* memberPath) = 0;

 protected:
  ~IADsGroup() = default;
};

struct IADsAccessControlEntry : IDispatch {
  static constexpr IID kIID = {0xB4F3A14C, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};
  using BaseInterface = IDispatch;
  virtual HRESULT get_AccessMask(LONG* value) = 0;
  virtual HRESULT put_AccessMask(LONG value) = 0;
  virtual HRESULT get_AceType(LONG* value) = 0;
  virtual HRESULT put_AceType(LONG value) = 0;
  virtual HRESULT get_AceFlags(LONG* value) = 0;
  virtual HRESULT put_AceFlags(LONG value) = 0;
  virtual HRESULT get_Flags(LONG* value) = 0;
  virtual HRESULT put_Flags(LONG value) = 0;
  // GUIDs in the registry form with braces; empty when absent.
  virtual HRESULT get_ObjectType(BSTR* value) = 0;
  virtual HRESULT put_ObjectType(const OLECHAR* value) = 0;
  virtual HRESULT get_InheritedObjectType(BSTR* value) = 0;
  virtual HRESULT put_InheritedObjectType(const OLECHAR* value) = 0;
  // The trustee as SID text ("S-1-5-21-..."); an account name
  // ("DOMAIN\name" or "name") is resolved to its SID when the descriptor is
  // written.
  virtual HRESULT get_Trustee(BSTR* value) = 0;
  virtual HRESULT put_Trustee(const OLECHAR* value) = 0;

 protected:
  ~IADsAccessControlEntry() = default;
};

struct IADsAccessControlList : IDispatch {
  static constexpr IID kIID = {0xB7EE91CC, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};
  using BaseInterface = IDispatch;
  virtual HRESULT get_AclRevision(LONG* value) = 0;
  virtual HRESULT put_AclRevision(LONG value) = 0;
  virtual HRESULT get_AceCount(LONG* value) = 0;
  // Appends the entry (an IADsAccessControlEntry); removes the first equal one.
  virtual HRESULT AddAce(IDispatch* entry) = 0;
  virtual HRESULT RemoveAce(IDispatch* entry) = 0;
  virtual HRESULT CopyAccessList(IDispatch** copy) = 0;
  // The entries in order as VT_DISPATCH variants.
  virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;

 protected:
  ~IADsAccessControlList() = default;
};

struct IADsSecurityDescriptor : IDispatch {
  static constexpr IID kIID = {0xB8C787CA, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};
  using BaseInterface = IDispatch;
  virtual HRESULT get_Revision(LONG* value) = 0;
  virtual HRESULT put_Revision(LONG value) = 0;
  virtual HRESULT get_Control(LONG* value) = 0;
  virtual HRESULT put_Control(LONG value) = 0;
  // Owner and group as SID text; empty when absent.
  virtual HRESULT get_Owner(BSTR* value) = 0;
  virtual HRESULT put_Owner(const OLECHAR* value) = 0;
  virtual HRESULT get_Group(BSTR* value) = 0;
  virtual HRESULT put_Group(const OLECHAR* value) = 0;
  // The discretionary list (an IADsAccessControlList; the descriptor's own
  // list, so changes to it are changes to the descriptor).
  virtual HRESULT get_DiscretionaryAcl(IDispatch** list) = 0;
  virtual HRESULT put_DiscretionaryAcl(IDispatch* list) = 0;
  virtual HRESULT get_SystemAcl(IDispatch** list) = 0;
  virtual HRESULT put_SystemAcl(IDispatch* list) = 0;
  virtual HRESULT CopySecurityDescriptor(IDispatch** copy) = 0;

 protected:
  ~IADsSecurityDescriptor() = default;
};

// Searches below one object. One search handle at a time per handle; each
// handle pages on a connection of its own, so several may be open at once.
struct IDirectorySearch : IUnknown {
  static constexpr IID kIID = {0x109BA8EC, 0x92F0, 0x11D0, {0xA7, 0x90, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0xA8}};
  using BaseInterface = IUnknown;
  // Applies to the searches executed afterwards; an unknown preference or
  // value gets its status set and the result S_ADS_ERRORSOCCURRED.
  virtual HRESULT SetSearchPreference(PADS_SEARCHPREF_INFO preferences, DWORD count) = 0;
  // Starts the search (the first page is asked for at once); a null
  // attribute list with count (DWORD)-1 asks for every attribute.
  virtual HRESULT ExecuteSearch(LPWSTR filter, LPWSTR* attributes, DWORD count, PADS_SEARCH_HANDLE handle) = 0;
  virtual HRESULT AbandonSearch(ADS_SEARCH_HANDLE handle) = 0;
  // S_OK with a row, S_ADS_NOMORE_ROWS at the end; a failure of the server
  // while the next page is fetched is answered as a failure, never as the end.
  virtual HRESULT GetFirstRow(ADS_SEARCH_HANDLE handle) = 0;
  virtual HRESULT GetNextRow(ADS_SEARCH_HANDLE handle) = 0;
  virtual HRESULT GetPreviousRow(ADS_SEARCH_HANDLE handle) = 0;
  // The next attribute name of the current row (freed with FreeADsMem);
  // S_ADS_NOMORE_COLUMNS after the last.
  virtual HRESULT GetNextColumnName(ADS_SEARCH_HANDLE handle, LPWSTR* name) = 0;
  // E_ADS_COLUMN_NOT_SET when the row lacks the attribute.
  virtual HRESULT GetColumn(ADS_SEARCH_HANDLE handle, LPWSTR name, PADS_SEARCH_COLUMN column) = 0;
  virtual HRESULT FreeColumn(PADS_SEARCH_COLUMN column) = 0;
  virtual HRESULT CloseSearchHandle(ADS_SEARCH_HANDLE handle) = 0;

 protected:
  ~IDirectorySearch() = default;
};

// The mailbox of a user, as the Exchange management objects offer it. A user
// object answers it while those objects are registered on the machine: the
// ProgID "ExAdmin.SystemMgr" under HKEY_CLASSES_ROOT names a class ID whose
// key "CLSID\{...}\InProcServer32" exists (otherwise E_NOINTERFACE). The
// changes go into the user's property cache and are committed by its SetInfo.
struct IMailboxStore : IDispatch {
  static constexpr IID kIID = {0x25150F41, 0x5734, 0x11D2, {0xA5, 0x93, 0x00, 0xC0, 0x4F, 0x99, 0x0D, 0x8A}};
  using BaseInterface = IDispatch;
  // The DN of the home store; empty for a user without a mailbox.
  virtual HRESULT get_HomeMDB(BSTR* value) = 0;
  // Gives the user a mailbox on the store (its DN, or an ADsPath of it):
  // homeMDB, msExchHomeServerName, mailNickname (the account name unless
  // set), legacyExchangeDN, mail, proxyAddresses and a new
  // msExchMailboxGuid. A user with a mailbox already:
  // HRESULT_FROM_WIN32(ERROR_OBJECT_ALREADY_EXISTS); a store that is no
  // mailbox store: E_ADS_BAD_PARAMETER or the store's bind failure.
  virtual HRESULT CreateMailbox(const OLECHAR* homeMDB) = 0;
  // Takes those attributes away again; a user without a mailbox:
  // HRESULT_FROM_WIN32(ERROR_DS_NO_ATTRIBUTE_OR_VALUE).
  virtual HRESULT DeleteMailbox() = 0;

 protected:
  ~IMailboxStore() = default;
};

inline constexpr IID IID_IADs = IADs::kIID;
inline constexpr IID IID_IADsContainer = IADsContainer::kIID;
inline constexpr IID IID_IADsUser = IADsUser::kIID;
inline constexpr IID IID_IADsGroup = IADsGroup::kIID;
inline constexpr IID IID_IADsAccessControlEntry = IADsAccessControlEntry::kIID;
inline constexpr IID IID_IADsAccessControlList = IADsAccessControlList::kIID;
inline constexpr IID IID_IADsSecurityDescriptor = IADsSecurityDescriptor::kIID;
inline constexpr IID IID_IDirectorySearch = IDirectorySearch::kIID;
inline constexpr IID IID_IMailboxStore = IMailboxStore::kIID;

// Classes made by CoCreateInstance once the module is registered.
inline constexpr CLSID CLSID_AccessControlEntry = {
    0xB75AC000, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};
inline constexpr CLSID CLSID_AccessControlList = {
    0xB85EA052, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};
inline constexpr CLSID CLSID_SecurityDescriptor = {
    0xB958F73C, 0x9BDD, 0x11D0, {0x85, 0x2C, 0x00, 0xC0, 0x4F, 0xD8, 0xD5, 0x03}};

// --- Entry points ----------------------------------------------------------

// Binds the object of the path and asks it for the interface: IADs (and
// IADsUser, IADsGroup by the object's class), IADsContainer and
// IDirectorySearch. E_ADS_BAD_PATHNAME for a path that is not one of the
// forms above; HRESULT_FROM_WIN32(ERROR_DS_NO_SUCH_OBJECT) when the object
// does not exist; E_NOINTERFACE when it does not offer the interface.
HRESULT ADsGetObject(LPCWSTR path, REFIID iid, void** object);
// The same; a user name or password is refused with E_ADS_BAD_PARAMETER
// (the server is reached as the machine itself only).
HRESULT ADsOpenObject(LPCWSTR path, LPCWSTR userName, LPCWSTR password, DWORD reserved, REFIID iid, void** object);
// Memory of the library (column names); FALSE for null.
LPVOID AllocADsMem(DWORD size);
BOOL FreeADsMem(LPVOID memory);
// A VT_ARRAY | VT_VARIANT of BSTR variants copied from the texts.
HRESULT ADsBuildVarArrayStr(LPWSTR* strings, DWORD count, VARIANT* value);

namespace platform {

// The file name the module is registered under.
constexpr const char16_t* kAdsiModuleName = u"ActiveDS.dll";

// Registers the module with the loader and its creatable classes with
// CoCreateInstance; a program calls it once at start-up.
void RegisterAdsiModule();

// Where the machine's server is named (see the top of this file).
constexpr const char16_t* kDirectorySettingsKey = u"SOFTWARE\\Linux\\Directory";
constexpr const char16_t* kDirectoryServerUriValue = u"ServerUri";
constexpr const char16_t* kDirectoryConnectTimeoutValue = u"ConnectTimeoutMs";
constexpr const char16_t* kDirectoryOperationTimeoutValue = u"OperationTimeoutMs";
constexpr const char* kDirectoryServerUriEnvironment = "VOK_LDAP_URI";

// Writes the machine's server URI (and, when not 0, its time-outs) into the
// current machine root's registry. FALSE when the registry cannot be written.
BOOL SetDirectoryServer(const char16_t* uri, DWORD connectTimeoutMs = 0, DWORD operationTimeoutMs = 0);

// Distinguished names compared as the directory compares them: parsed,
// attribute types and values without regard to ASCII case, escapes of
// either form ("\," or "\2C") alike. FALSE when either is no DN.
BOOL DirectoryNamesEqual(const char16_t* a, const char16_t* b);
// The directory's usual form of a DN (upper-case standard attribute types,
// specials escaped with a backslash); FALSE when the text is no DN.
BOOL FormatDirectoryName(const char16_t* dn, std::u16string& usual);

// The mail domain the directory gives its mailboxes (the domain of the
// addresses IMailboxStore::CreateMailbox writes): the DNS name of the
// directory's domain ("DC=example,DC=test" as "example.test"). An error when
// no server is named or it cannot be asked; empty when the domain's name has
// no DC= parts.
HRESULT DirectoryMailDomain(std::u16string& domain);

// Drops the connections kept for reuse (tests that stop or restart a server).
void ResetDirectoryConnections();

// The number of requests sent to servers by this process (searches, pages,
// reads and changes): for benchmarks and tests of round trips.
unsigned long long DirectoryRequestCount();
// The number of binds asked of the library by this process (ADsGetObject
// and ADsOpenObject calls with a path): for benchmarks and tests.
unsigned long long DirectoryBindCount();

}  // namespace platform
