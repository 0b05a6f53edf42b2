// Starting programs: CreateProcessW as posix_spawn of an argument vector.
//
// The command line is split into arguments by the Windows command-line
// rules (SplitCommandLine) and the program is started directly, never
// through a shell, so no character of a path or argument is interpreted.
// The program is the first argument (or applicationName when given): a path
// with a drive or a share goes through PathMap; a bare name is looked for in
// the folder of the running executable, then on PATH. A name ending in
// ".exe" (any case) that is not found is looked for without that ending,
// since programs here are Linux files that may keep or drop it.
//
// Handles are not inherited (every descriptor of this layer is close-on-
// exec); the environment is the parent's (an environment block is not
// supported: ERROR_INVALID_PARAMETER). Console and priority flags are
// accepted and have no effect; the window of STARTUPINFOW is ignored. Every
// child is reaped by a waiting thread of its own, so none is left a zombie,
// whether or not the caller keeps its handle; GetExitCodeProcess answers
// STILL_ACTIVE until it ends.
#pragma once

#include <spawn.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/threads.h"
#include "platform/win32/types.h"

constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010u;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020u;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000u;
constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001u;
constexpr WORD SW_HIDE = 0;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts the program. FALSE with the last error: ERROR_FILE_NOT_FOUND for a
// program that is not there, ERROR_DIRECTORY for a missing working folder,
// ERROR_INVALID_PARAMETER for an empty command line.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// The running process's ID.
DWORD GetCurrentProcessId();

// STILL_ACTIVE while the process runs, then its exit code (128 + the signal
// number when a signal ended it).
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

namespace platform {

// When the process started (clock ticks since boot, from /proc); 0 when it
// is not running (gone, or a zombie). With its pid it names one process, as
// pids are reused.
unsigned long long ProcessStartTime(long pid);

// The arguments of a Windows command line. The first (the program) ends at
// the first blank or tab, or, when it starts with a double quote, at the
// next double quote (backslashes are plain there). In the others, blanks and
// tabs outside quotes separate; a double quote starts or ends a quoted part;
// 2n backslashes before a double quote give n backslashes (the quote keeps
// its meaning), 2n+1 give n backslashes and a literal double quote;
// backslashes not before a double quote are plain; inside a quoted part two
// double quotes give one literal double quote.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// An argument written so that SplitCommandLine reads it back unchanged as
// one argument (not the first): as it stands when it is not empty and holds
// no blank, tab or double quote, else in double quotes with the backslashes
// before a double quote doubled and each double quote escaped.
std::u16string QuoteCommandLineArgument(std::u16string_view argument);
// A program path written so that SplitCommandLine reads it back as the
// program: in double quotes (a path cannot hold one).
std::u16string QuoteCommandLineProgram(std::u16string_view program);

// Sets the spawn attributes so that the program starts with no signal
// blocked and the control signals (and SIGPIPE) at their defaults, whatever
// the calling thread blocks (a service's threads block them for its
// dispatcher); flags are further spawn flags (POSIX_SPAWN_SETSID ...).
void SetChildSignals(posix_spawnattr_t& attributes, short flags);

// How a program run by RunProgramBounded ended.
struct BoundedRun {
  enum class End {
    kExited,     // it ended by itself: status is its exit status
    kSignalled,  // a signal ended it: status is the signal's number
    kFailed,     // it could not be started or followed: status is the errno value
    kTimedOut,   // it ran past the bound and was killed
  };
  End end = End::kFailed;
  int status = 0;
  // What it wrote on its standard output and error (the first 4 KiB).
  std::string output;
};

// Runs the program (a Linux path, started as it stands: no shell, no search
// of PATH) with the arguments after it, the input on its standard input and
// its standard output and error read back; the rest as CreateProcessW (no
// descriptor inherited, no signal blocked). It runs in a process group of
// its own, so that on a timeout the group is killed with it. The bound is
// real time (the child runs in real time whatever clock the caller's
// thread follows): a program that has not ended timeoutMs after its start
// is killed. A program that stops reading its input early is no failure of
// the run; its exit status tells.
BoundedRun RunProgramBounded(const std::string& program, const std::vector<std::string>& arguments,
                             std::string_view input, int timeoutMs);

}  // namespace platform
