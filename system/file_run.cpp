// Starting programs for files: every path goes in as one argument of an
// argument vector, never through a shell.
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/process.h"
#include "system/file_blocks.h"
#include "system/file_system.h"

// With a path, the quoted program is put before the parameters and its folder becomes the working
// directory. With an empty path, the parameters are the whole command line and the working
// directory is inherited.
BOOL CVOKFileSystem::FileRun(CZIBVOKFile* file, const CString& parameters, DWORD flags, BOOL newConsole,
                             DWORD* processId) {
  if (file == nullptr) return ErrorFail();
  const CString path = file->GetFullPath().GetCString();
  CString folder;
  CString commandLine = parameters;
  if (!path.IsEmpty()) {
    folder = CZIBVOKFile::FolderOfPath(path);
    commandLine = CString(platform::QuoteCommandLineProgram(path.str())) + CString(u" ") + parameters;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (newConsole) {
    flags |= CREATE_NEW_CONSOLE;
  } else {
    // Without a console of its own, the program is asked to start with its window hidden.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  // CreateProcessW may write into the command line, so it gets a modifiable copy.
  std::u16string line = commandLine.str();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.IsEmpty() ? nullptr : folder.GetString(), &startup, &info)) {
    return FALSE;
  }
  if (processId != nullptr) *processId = info.dwProcessId;
  // Closing the handles does not end the process; it runs on, and nothing here waits for it.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return TRUE;
}

BOOL CVOKFileSystem::FileRunPath(const CString& commandLine, DWORD flags, BOOL newConsole, DWORD* processId) {
  // The empty path makes FileRun take the command line as it stands.
  CZIBVOKFile file;
  return FileRun(&file, commandLine, flags, newConsole, processId);
}

BOOL CVOKFileSystem::RunCommandLine(const CString& commandLine, DWORD* processId) {
  return FileRunPath(commandLine, NORMAL_PRIORITY_CLASS, TRUE, processId);
}

BOOL CVOKFileSystem::FileOpenShell(CZIBVOKFile* file, DWORD* processId) {
  CString path;
  if (!ReadRequiredPath(file, path)) return FALSE;
  const CString line = CString(u"cmd.exe /c call ") + CString(platform::QuoteCommandLineArgument(path.str()));
  // The ID returned is that of cmd.exe, not of a program it starts.
  return FileRunPath(line, NORMAL_PRIORITY_CLASS, FALSE, processId);
}
