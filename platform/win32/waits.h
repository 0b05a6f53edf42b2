// Waiting on handles, and the change notification of a folder.
//
// A change notification is an inotify watch of one folder behind a handle.
// The handle is signalled once a change of the kinds asked for has happened
// in the folder, and stays signalled until FindNextChangeNotification
// re-arms it (dropping the changes seen so far: the caller looks at the
// folder after each signal). Sub-folders are not watched (a watch of the
// subtree sees the folder itself only); callers that must not miss a change
// keep a periodic rescan.
//
// WaitForSingleObject counts its time-out on the installed clock
// (platform/win32/clock.h): under a test's virtual clock a wait that no
// change ends still ends, after the virtual time-out.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/errors.h"
#include "platform/win32/types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;

// A handle that watches the folder (a system path) for the changes of the
// filter. INVALID_HANDLE_VALUE with the last error set: the path's mapping
// error, ERROR_PATH_NOT_FOUND for a missing folder, ERROR_INVALID_PARAMETER
// for an empty filter.
HANDLE FindFirstChangeNotificationW(LPCWSTR path, BOOL watchSubtree, DWORD filter);
// Re-arms a signalled handle. FALSE with ERROR_INVALID_HANDLE for a handle
// that is no change notification.
BOOL FindNextChangeNotification(HANDLE handle);
// Re-arms a signalled handle as FindNextChangeNotification does, and tells
// the names of the files (plain names, in the order they came; not of
// folders) that were created in the folder or moved into it since the handle
// was last re-armed. complete is
// FALSE when the watch cannot tell every such name (its queue overflowed, a
// name has no text form, the folder was removed or moved): the caller then
// looks at the whole folder. FALSE with ERROR_INVALID_HANDLE for a handle that
// is no change notification.
BOOL FindNextChangeNotificationArrivals(HANDLE handle, std::vector<std::u16string>& arrived, BOOL& complete);
// Closes the handle and its watch.
BOOL FindCloseChangeNotification(HANDLE handle);

// WAIT_OBJECT_0 once the handle is signalled, WAIT_TIMEOUT after timeoutMs
// on the clock (0: at once; INFINITE: no limit), WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
