// The folders Windows names for a program: its own file, the system folder,
// the temporary folder, and the long form of a path. Answers are paths in
// Windows form (platform/win32/paths.h).
//
// The buffer rules are Windows': the answer is the length written without
// the terminating zero; a buffer too small gets nothing (GetModuleFileNameW:
// the truncated name with ERROR_INSUFFICIENT_BUFFER) and the answer is the
// size needed, zero included; 0 is a failure with the last error set.
#pragma once

#include "platform/win32/types.h"

// The file of the running executable (hModule must be null: the only module
// with a file is the program itself; another handle answers
// ERROR_MOD_NOT_FOUND).
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// "C:\Windows\system32": the system folder of the machine (under the machine
// root; it need not exist).
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);

// The temporary folder with a trailing "\": a folder "temp" under the machine
// root, private to this user (created with mode 0700 when missing; an
// existing one that is a link, belongs to another user or is open to others
// is refused with ERROR_ACCESS_DENIED).
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

// The long form of an existing path. There are no short names, so it is the
// path as given; a missing path answers 0 with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND.
DWORD GetLongPathNameW(LPCWSTR shortPath, LPWSTR longPath, DWORD bufferLength);
