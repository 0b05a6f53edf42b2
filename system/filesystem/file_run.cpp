// Starting programs for files: every path goes in as one argument of an
// argument vector, never through a shell.
#include <algorithm>

#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/process.h"
#include "platform/winreg/winreg.h"
#include "system/files/file_blocks.h"
#include "system/filesystem/file_system.h"
#include "system/access/registry_access.h"

// Starts programs with CreateProcessW and finds the command registered for opening a file.
// FileOpenShell and FileOpenHTML read such a command from the registry, and CommandLineWithValue
// puts the path in place of "%1" and quotes each argument again, so a path with spaces stays one
// argument. FileRunPath then hands the finished line to FileRun as the parameters of a file
// without a path. FileRun creates the process and reports failures of its own checks through the
// error helpers.
CString CommandLineWithValue(const CString& commandLine, const CString& token, const CString& value,
                             BOOL appendWhenAbsent) {
  // The token is replaced inside the arguments, which are then written back
  // one by one: the value stays within the argument that named it.
  const std::vector<std::u16string> args = platform::SplitCommandLine(commandLine.str());
  std::u16string line;
  BOOL found = FALSE;
  for (size_t i = 0; i < args.size(); ++i) {
    CVOKString arg{CString(args[i])};
    if (!token.IsEmpty() && arg.Replace(CVOKString(token), TRUE, CVOKString(value), FALSE) > 0) found = TRUE;
    const std::u16string text = arg.GetCString().str();
    if (i > 0) line += u' ';
    line += i == 0 ? platform::QuoteCommandLineProgram(text) : platform::QuoteCommandLineArgument(text);
  }
  if (appendWhenAbsent && !found && !args.empty()) line += u' ' + platform::QuoteCommandLineArgument(value.str());
  return CString(line);
}

namespace {

// A NUL inside a text given to the platform would cut it there.
BOOL HoldsNul(const CString& text) { return text.view().find(u'\0') != std::u16string_view::npos ? TRUE : FALSE; }

// The default value of a key under HKEY_CLASSES_ROOT; empty when the key or
// the value is missing.
CString ClassesRootDefault(const CString& path) {
  CVOKRegistryKey key;
  BOOL exists = TRUE;
  if (!key.OpenKey(HKEY_CLASSES_ROOT, path, TRUE, &exists) || !exists) return CString();
  CVOKString value;
  if (!key.ReadValue(CString(), &value, FALSE, nullptr, nullptr)) return CString();
  return value.GetCString();
}

}  // namespace

BOOL CVOKFileSystem::FileRun(CZIBVOKFile* file, const CString& parameters, DWORD flags, BOOL newConsole,
                             DWORD* processId) {
  if (file == nullptr) return ErrorFail();
  const CString path = file->GetFullPath().GetCString();
  // Tested before the command line is built, so a refused text starts nothing.
  if (HoldsNul(path) || HoldsNul(parameters)) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
  CString folder;
  CString commandLine = parameters;
  // An empty path means that the parameters already are the whole command line, as FileRunPath
  // passes them; no working folder is set then. With a path, the program is quoted in front of the
  // parameters and its folder becomes the working folder.
  if (!path.IsEmpty()) {
    folder = CZIBVOKFile::FolderOfPath(path);
    commandLine = CString(platform::QuoteCommandLineProgram(path.str())) + CString(u" ") + parameters;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (newConsole) {
    flags |= CREATE_NEW_CONSOLE;
  } else {
    // Windows reads wShowWindow only when STARTF_USESHOWWINDOW is set, so the two assignments
    // belong together.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  // CreateProcessW may write into the command line it is given, so it gets a local buffer that can
  // be changed.
  std::u16string line = commandLine.str();
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.IsEmpty() ? nullptr : folder.GetString(), &startup, &info)) {
    return FALSE;
  }
  if (processId != nullptr) *processId = info.dwProcessId;
  // Closing the handles does not end the process; it only keeps them from leaking, since the
  // caller gets no more than the ID.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return TRUE;
}

BOOL CVOKFileSystem::FileRunPath(const CString& commandLine, DWORD flags, BOOL newConsole, DWORD* processId) {
  CZIBVOKFile file;
  return FileRun(&file, commandLine, flags, newConsole, processId);
}

BOOL CVOKFileSystem::RunCommandLine(const CString& commandLine, DWORD* processId) {
  return FileRunPath(commandLine, NORMAL_PRIORITY_CLASS, TRUE, processId);
}

BOOL CVOKFileSystem::FindOpenCommand(const CString& path, CString& command) {
  command.Empty();
  if (HoldsNul(path)) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
  // ReverseFind gives -1 when a separator is missing, so a bare name starts at 0. Cutting the
  // folders off first keeps the dot in "C:\a.b\read" from passing for an extension.
  const CString name = path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
  const int dot = name.ReverseFind(u'.');
  // Something must follow the dot: "notes." has its dot at 5 and a length of 6, so no lookup is
  // made.
  if (dot >= 0 && dot + 1 < name.GetLength()) {
    const CString kind = ClassesRootDefault(name.Mid(dot));
    // Two steps: the default value of ".txt" names a kind such as "txtfile", and the command is
    // the default value of "txtfile\shell\open\command".
    if (!kind.IsEmpty()) command = ClassesRootDefault(kind + CString(u"\\shell\\open\\command"));
  }
  if (command.IsEmpty()) return ErrorAddSystem(ERROR_NO_ASSOCIATION, 0);
  return TRUE;
}

BOOL CVOKFileSystem::FileOpenShell(CZIBVOKFile* file, DWORD* processId) {
  CString path;
  if (!ReadRequiredPath(file, path)) return FALSE;
  CString command;
  if (!FindOpenCommand(path, command)) return FALSE;
  return FileRunPath(CommandLineWithValue(command, CString(u"%1"), path, TRUE), NORMAL_PRIORITY_CLASS, FALSE,
                     processId);
}

BOOL CVOKFileSystem::FileOpenHTML(CZIBVOKFile* file, DWORD* processId) {
  CString path;
  if (!ReadRequiredPath(file, path)) return FALSE;
  // Goes straight to the htmlfile kind, whatever extension the file has.
  const CString command = ClassesRootDefault(CString(u"htmlfile\\shell\\open\\command"));
  if (command.IsEmpty()) return FALSE;
  return FileRunPath(CommandLineWithValue(command, CString(u"%1"), path, TRUE), NORMAL_PRIORITY_CLASS, TRUE, processId);
}
