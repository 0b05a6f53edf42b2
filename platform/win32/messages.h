// Message tables: FormatMessageW over the texts of the Windows, network and
// internet codes that the stand-ins produce.
//
// The system table (FORMAT_MESSAGE_FROM_SYSTEM) knows Win32 error codes, the
// same codes carried as results of the Win32 facility (0x8007xxxx) and the
// common COM results. The network messages ("netmsg.dll", codes 2100 to
// 2999) and the internet messages ("winhttp.dll", codes 12000 to 12184) are
// message modules of their own: GetMessageModule answers their handles, which
// FORMAT_MESSAGE_FROM_HMODULE reads. A code no table knows fails with
// ERROR_MR_MID_NOT_FOUND, and the caller shows its own fall-back text.
//
// Texts are English, ending in "\r\n" as the system's message texts do; they
// are found for language 0 (neutral), LANG_USER_DEFAULT and any English
// language ID, other languages fail with ERROR_RESOURCE_LANG_NOT_FOUND.
// Inserts ("%1") are not filled: ask with FORMAT_MESSAGE_IGNORE_INSERTS.
#pragma once

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD MakeLangId(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD PrimaryLangId(DWORD langId) { return static_cast<WORD>(langId & 0x3FF); }
#define MAKELANGID(p, s) MakeLangId((p), (s))
#define PRIMARYLANGID(lgid) PrimaryLangId(lgid)
// The user's default language (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)).
constexpr DWORD LANG_USER_DEFAULT = 0x0400;

// The handle of a built-in message module by file name ("winhttp.dll",
// "netmsg.dll", ignoring ASCII case, with or without a folder); null for any
// other name. The handles stay valid for the life of the process; they are
// what loading those files as data files answers.
HMODULE GetMessageModule(LPCWSTR fileName);

// Writes the message of the code into the buffer and answers its length in
// characters (without the terminating zero); 0 and the last error on failure.
// Sources: the module in `source` (FORMAT_MESSAGE_FROM_HMODULE), then the
// system table (FORMAT_MESSAGE_FROM_SYSTEM); with both flags the module comes
// first. FORMAT_MESSAGE_FROM_STRING is not supported (ERROR_INVALID_PARAMETER).
// With FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is really a LPWSTR* that
// receives a LocalAlloc block (free it with LocalFree) of at least `size`
// characters; without it `size` is the buffer's capacity in characters and a
// text that does not fit fails with ERROR_INSUFFICIENT_BUFFER. `arguments`
// must be null; a message with inserts asked without
// FORMAT_MESSAGE_IGNORE_INSERTS fails with ERROR_INVALID_PARAMETER.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* arguments);

// The address at which the running executable is loaded; fault reports show
// fault addresses relative to it.
const void* GetExecutableLoadAddress();
