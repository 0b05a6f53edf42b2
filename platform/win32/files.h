// Win32 file and folder calls over POSIX. Paths go through PathMap
// (platform/win32/paths.h); open files live in the handle table and
// CloseHandle closes them. Sizes and positions are 64-bit. Files open with
// O_CLOEXEC. Failures answer FALSE (or INVALID_HANDLE_VALUE,
// INVALID_FILE_ATTRIBUTES) with the last error set.
//
// Sharing: Linux has no share modes. CreateFileW emulates them with a
// non-blocking flock on the open file: share mode 0 takes an exclusive lock,
// any other share mode a shared lock. A conflict answers
// ERROR_SHARING_VIOLATION, the error the system's retry-while-locked loops
// wait on. This is coarser than Windows: two openers that both share
// something never conflict (Windows would refuse a writer when the other
// denies writing), and a sharing opener conflicts only with an exclusive one.
// Only openers that go through CreateFileW take part (flock is advisory).
//
// A missing parent folder answers ERROR_PATH_NOT_FOUND, a missing file
// ERROR_FILE_NOT_FOUND, as on Windows.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/types.h"

// Access rights.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;

// Share modes.
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004u;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002u;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Move methods of SetFilePointerEx.
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

// Asynchronous I/O is not supported: ReadFile and WriteFile refuse a non-null
// OVERLAPPED with ERROR_INVALID_PARAMETER.
struct OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// Opens or creates a file. desiredAccess: GENERIC_READ and/or GENERIC_WRITE
// (0 opens for attribute access only, as read). securityAttributes and
// templateFile are ignored; so are the attribute and flag bits. After
// CREATE_ALWAYS or OPEN_ALWAYS of an existing file the last error is
// ERROR_ALREADY_EXISTS (else ERROR_SUCCESS). CREATE_NEW of an existing file:
// ERROR_FILE_EXISTS. A folder opened as a file: ERROR_ACCESS_DENIED. An
// unknown disposition: ERROR_INVALID_PARAMETER.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to bytesToRead bytes at the file position; *bytesRead (may be
// null) receives the count, 0 at the end of the file (TRUE).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);

// Writes all bytes at the file position; *bytesWritten (may be null)
// receives the count.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);

// Moves the file position; a position before the start is
// ERROR_NEGATIVE_SEEK. newFilePointer may be null.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod);

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);

BOOL FlushFileBuffers(HANDLE file);

namespace platform {
// Flushes the file's data to disk, with the metadata needed to read it back
// (its size) but not its times (fdatasync); for files appended to. FALSE
// with the last error.
BOOL FlushFileData(HANDLE file);
// Opens the file to its owner (read and write) and its group (read) alone,
// mode 0640: for files a web server serves through its group (the folder's
// group, which a set-group-ID folder gives every file made in it). FALSE
// with the last error.
BOOL RestrictFileToOwnerAndGroup(HANDLE file);
}  // namespace platform

// FILE_ATTRIBUTE_DIRECTORY for a folder; for a file FILE_ATTRIBUTE_READONLY
// when it has no write permission bit or the caller may not write it, else
// FILE_ATTRIBUTE_ARCHIVE. INVALID_FILE_ATTRIBUTES with the
// last error for a missing path.
DWORD GetFileAttributesW(LPCWSTR fileName);

// ERROR_ALREADY_EXISTS when the path exists, ERROR_PATH_NOT_FOUND when the
// parent folder is missing. securityAttributes is ignored.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES securityAttributes);

// Deletes a file; a folder answers ERROR_ACCESS_DENIED. Unlike Windows, a
// file that is open can be deleted (its open handles keep working).
BOOL DeleteFileW(LPCWSTR fileName);

// Removes an empty folder: ERROR_DIR_NOT_EMPTY when it holds entries,
// ERROR_DIRECTORY when the path is a file, ERROR_ACCESS_DENIED for a drive's
// root.
BOOL RemoveDirectoryW(LPCWSTR pathName);

// Flags of MoveFileExW.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1u;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2u;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8u;

// Copies a file: the bytes go to a new temporary file beside the target
// (created exclusively, named from the strong random source), which is then
// renamed over the target, so the target is never seen half-written and a
// failed copy leaves it as it was. The copy keeps the source's last-write
// time and permission bits. failIfExists: an existing target answers
// ERROR_FILE_EXISTS (also when one appears meanwhile). A source held by an
// exclusive opener answers ERROR_SHARING_VIOLATION; a folder as source or
// target ERROR_ACCESS_DENIED. The copy is not flushed to disk (MoveFileExW
// flushes a copy before it removes the source).
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);

// Renames a file or folder (a link is moved, not followed). Without
// MOVEFILE_REPLACE_EXISTING an existing target answers ERROR_ALREADY_EXISTS;
// a folder is never replaced. Across file systems a file moves only with
// MOVEFILE_COPY_ALLOWED: copied, flushed, then the source removed; otherwise
// ERROR_NOT_SAME_DEVICE. MOVEFILE_WRITE_THROUGH is accepted (a rename is
// atomic).
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

// Gives an existing file a second name (a hard link: both names are the one
// file, its bytes and its rights; removing one name leaves the other). The
// new name is taken exclusively: an existing entry of that name answers
// ERROR_ALREADY_EXISTS and is left alone. A folder as the existing file
// answers ERROR_ACCESS_DENIED, another file system ERROR_NOT_SAME_DEVICE; a
// link is not followed.
BOOL CreateHardLinkW(LPCWSTR fileName, LPCWSTR existingFileName, LPSECURITY_ATTRIBUTES securityAttributes);

// The times of an open file (any pointer may be null). The creation time is
// the one SetFileTime stored, else the file system's birth time, else the
// last-write time.
BOOL GetFileTime(HANDLE file, FILETIME* creationTime, FILETIME* lastAccessTime, FILETIME* lastWriteTime);
// Sets the given times of a file opened for writing (null leaves a time).
// Linux cannot set a birth time: the creation time is kept in the extended
// attribute "user.vok.creation_time" of the file, which GetFileTime and the
// folder listing read.
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);

namespace platform {

// Replaces the whole content of a file so that a reader, a crash or a power
// cut sees either the old content or the new one, never a mix: the bytes go
// to a new temporary file in the same folder (created exclusively, named from
// the strong random source), are flushed to disk, and the temporary file is
// renamed over the target; the folder is flushed after the rename. The
// target's permission bits are kept when it exists. On failure the target is
// unchanged, the temporary file is removed, and the answer is FALSE with the
// last error set (ERROR_PATH_NOT_FOUND for a missing folder).
BOOL ReplaceFileContents(LPCWSTR fileName, const void* data, DWORD64 size);

// How far a replaced content must last: past a power cut (flushed to disk),
// or only past the end of any process (a reader or a killed writer still
// sees the old content or the new one, never a mix; a power cut may leave
// the old content, an empty file or the new one). The second is for
// messages whose reader checks them and whose writer would lose the same to
// a power cut anyway.
enum class FileDurability { kPowerCut, kProcessEnd };
BOOL ReplaceFileContents(LPCWSTR fileName, const void* data, DWORD64 size, FileDurability durability);

// Removes the temporary files that writers killed during a ReplaceFileContents
// left in the folder, whatever file they were to replace: those older than
// the period after which a rewrite of their own target would remove them,
// and whose writer is gone. For folders of files written once under fresh
// names, whose own rewrites never come. Failures are ignored.
void ReclaimStaleTemporaryFiles(LPCWSTR folderPath);

// Closes a folder to every account but its owner (mode 0700), for folders
// that only the service's own account may write. FALSE with the last error
// set: the path's mapping error, ERROR_DIRECTORY for a path that is no
// folder (a link is not followed), ERROR_ACCESS_DENIED for a folder of
// another owner.
BOOL RestrictFolderToOwner(LPCWSTR folderPath);

// Deletes the file of exactly that name in the folder: the name is one
// entry as the folder lists it, never a path (a "\" in it is part of the
// name). A missing file counts as deleted. FALSE with the last error set:
// ERROR_INVALID_NAME for an empty name, "." or "..", a name with "/" or a
// zero character; the folder's mapping error; the deletion's error.
BOOL DeleteFileInFolder(LPCWSTR folderPath, std::u16string_view name);

// TRUE when the entry of exactly that name in the folder (one entry as the
// folder lists it, never a path: a "\" in it is part of the name) is, with
// every link resolved, a regular file directly inside the folder. A link
// that leads out of the folder, a folder, a device or a pipe is not.
BOOL IsRegularFileInFolder(LPCWSTR folderPath, std::u16string_view name);
// Reads up to `limit` bytes of such a file (more set when it holds more).
// FALSE with the last error set: ERROR_INVALID_NAME for a name that is no
// single entry, ERROR_ACCESS_DENIED for an entry that is no regular file
// inside the folder, the open's or the read's error.
BOOL ReadRegularFileInFolder(LPCWSTR folderPath, std::u16string_view name, size_t limit, std::string& bytes,
                             bool& more);

// A stamp of the file's present content: its last-write time (in
// nanoseconds), its file number and its size mixed into one number, never 0;
// 0 when the file is not there. Every rewrite through ReplaceFileContents is
// a new file renamed into place, so two contents written within one tick of
// the file-system clock still differ in the stamp. For telling whether a file
// changed since it was read, within one process.
DWORD64 FileContentStamp(LPCWSTR fileName);

// The identity of an open file's content: its device and file number mixed
// into one number, never 0. A file replaced by a rename (ReplaceFileContents,
// a copy) gets another identity; appends keep it. With length, its present
// length from the same status read. FALSE with the last error.
BOOL GetFileIdentity(HANDLE file, DWORD64& identity, DWORD64* length = nullptr);
// Writes all the bytes at the offset of the open file (pwrite(2)): one
// system call where a move of the file pointer and a write take two; the
// file pointer stays where it was. FALSE with the last error; a short write
// is ERROR_DISK_FULL.
BOOL WriteFileAt(HANDLE file, DWORD64 offset, const void* data, DWORD size);
// The file's last-write time in nanoseconds since 1970 (as fine as the file
// system keeps it); 0 when the file is not there. For telling which of two
// files was written later.
DWORD64 FileLastWriteNanoseconds(LPCWSTR fileName);

// Holds an exclusive lock on the folder of a file for the life of the object,
// so that a check of the file and its rewrite through ReplaceFileContents
// happen as one step for every process that takes the same lock (the lock is
// flock(2) on the folder; it ends with the object or the process). Waits
// while another holder has it. A folder that cannot be opened gives no lock
// (IsLocked FALSE).
class FolderWriteLock {
 public:
  // Whether the name given is a file in the folder to lock or the folder
  // itself (which saves looking the file's name up first).
  enum class Names { kFileInFolder, kFolder };
  explicit FolderWriteLock(LPCWSTR fileName, Names names = Names::kFileInFolder);
  ~FolderWriteLock();
  FolderWriteLock(const FolderWriteLock&) = delete;
  FolderWriteLock& operator=(const FolderWriteLock&) = delete;
  BOOL IsLocked() const { return m_fd >= 0 ? TRUE : FALSE; }

 private:
  int m_fd = -1;
};

// Holds an exclusive lock shared by every process of this machine root for
// the life of the object: slot n is flock(2) on the file
// "locks/write-<n>.lock" under the machine root (made when missing; the
// lock ends with the object or the process). Waits while another holder
// has it. Within one process each holder opens the file anew, so two
// holders of one slot in one process wait on each other too: callers that
// nest take it once. A lock file that cannot be made gives no lock
// (IsLocked FALSE).
class MachineWriteLock {
 public:
  explicit MachineWriteLock(unsigned slot);
  ~MachineWriteLock();
  MachineWriteLock(const MachineWriteLock&) = delete;
  MachineWriteLock& operator=(const MachineWriteLock&) = delete;
  BOOL IsLocked() const { return m_fd >= 0 ? TRUE : FALSE; }

 private:
  int m_fd = -1;
};

}  // namespace platform
