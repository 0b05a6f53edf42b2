// Reading a whole file into memory, bounded: a file larger than the bound
// the caller gives is refused before anything is read, so a file that grew
// by mistake or was put there to exhaust memory costs nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace platform {

// Reads the file at the path whole into bytes. The file is opened once and
// its size read from the opened file; more than maxBytes answers FALSE with
// ERROR_FILE_TOO_LARGE, also when the file grows past the bound while it is
// read. shareMode is CreateFileW's. FALSE with CreateFileW's or ReadFile's
// last error otherwise; bytes is empty after any failure.
BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::string& bytes, DWORD shareMode);
BOOL ReadWholeFileBounded(LPCWSTR path, ULONGLONG maxBytes, std::vector<BYTE>& bytes, DWORD shareMode);

// Reads the file at the path whole, bounded as above, only when the path's
// last part is no symbolic link and names a regular file (a folder, a
// device or a pipe is not): ERROR_ACCESS_DENIED for those; the open's error
// otherwise. For files that a writer puts into a folder for this program to
// take: a link there would make it read a file the writer chose elsewhere.
BOOL ReadWholeRegularFileNoLink(const std::u16string& path, ULONGLONG maxBytes, std::vector<BYTE>& bytes);

// Reads a file taken as ReadWholeRegularFileNoLink takes it, that must hold
// exactly size bytes, straight into the caller's memory of that size: no
// buffer of its own, no copy. FALSE with ERROR_FILE_TOO_LARGE when the file
// holds more (told by its size, or by a byte read past it), with
// ERROR_INVALID_DATA when it holds fewer; the refusals and errors of
// ReadWholeRegularFileNoLink otherwise. What the memory holds after a failure
// is undefined. The end is told by the same read that takes the last bytes,
// when that read comes back short of the one byte more it asked for.
BOOL ReadRegularFileNoLinkExactly(const std::u16string& path, BYTE* bytes, size_t size);

// Reads the file at the path whole, bounded as above, only when the file
// that was opened lies inside one of the folders (each taken with every
// ".", ".." and symbolic link resolved). The check is made on the open file
// itself and its bytes come from the same open file, so a link or rename put
// in the path's place after the check changes nothing. ERROR_ACCESS_DENIED
// for a file elsewhere or for no regular file (a folder, a device, a pipe);
// the open's error otherwise.
BOOL ReadWholeFileInsideFolders(const std::u16string& path, const std::vector<std::u16string>& folders,
                                ULONGLONG maxBytes, std::vector<BYTE>& bytes);

}  // namespace platform
