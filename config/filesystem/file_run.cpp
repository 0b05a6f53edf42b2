// Starting programs for files: every path goes in as one argument of an
// argument vector, never through a shell.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/loader/version.h"
#include "platform/ui/shell_open.h"
#include "platform/win32/errors.h"
#include "platform/win32/handles.h"
#include "platform/win32/process.h"
#include "platform/winreg/winreg.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "config/access/registry_access.h"

// Builds command lines, starts programs from them, finds the command registered for a file and
// reads a file's version numbers. Both openers put the path into a registered command with
// CommandLineWithValue and give the result to FileRunPath. That method hands a folder to the
// platform's opener or passes the whole line to FileRun, which creates the process. FileOpenHTML
// offers the document to platform::OpenInProgram first and turns to the registry when that does
// not take it.
CString CommandLineWithValue(const CString& commandLine, const CString& token, const CString& value,
                             BOOL appendWhenAbsent) {
  // The token is replaced inside the arguments, which are then written back
  // one by one: the value stays within the argument that named it.
  const std::vector<std::u16string> args = platform::SplitCommandLine(commandLine.str());
  std::u16string line;
  BOOL found = FALSE;
  for (size_t i = 0; i < args.size(); ++i) {
    CVOKString arg{CString(args[i])};
    // The arguments are already split, so blanks in the value cannot divide one. With view.exe, /p
    // and %1 as arguments and D:\a b.txt as value, the third becomes D:\a b.txt and is still one
    // argument. An empty token counts as not found.
    if (!token.IsEmpty() && arg.Replace(CVOKString(token), TRUE, CVOKString(value), FALSE) > 0) found = TRUE;
    const std::u16string text = arg.GetCString().str();
    if (i > 0) line += u' ';
    // The program is quoted by its own rule because Windows reads backslashes and quotes in the
    // first item of a command line differently from those in later arguments.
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

// The folder of a command line that starts the file browser: everything
// after the program, without the quotes around it; empty for any other
// program.
CString FileBrowserFolder(const CString& commandLine) {
  const std::u16string_view line = commandLine.view();
  const std::vector<std::u16string> args = platform::SplitCommandLine(line);
  if (args.empty()) return CString();
  CString program(args[0]);
  // ReverseFind gives -1 for an absent character, so a name without a folder is kept from position
  // 0; otherwise the later of the two separators decides.
  program = program.Mid(std::max(program.ReverseFind(u'\\'), program.ReverseFind(u'/')) + 1);
  if (program.CompareNoCase(u"explorer.exe") != 0 && program.CompareNoCase(u"explorer") != 0) return CString();
  std::size_t at = 0;
  while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
  if (at < line.size() && line[at] == u'"') {
    // A quoted program ends at its closing quote, blanks included. Without a closing quote the
    // whole line counts as the program and the folder comes out empty.
    const std::size_t end = line.find(u'"', at + 1);
    at = end == std::u16string_view::npos ? line.size() : end + 1;
  } else {
    while (at < line.size() && line[at] != u' ' && line[at] != u'\t') ++at;
  }
  // The folder is cut from the original text rather than joined from args, so runs of blanks
  // inside it survive. For explorer.exe "C:\My Docs" the rest starts at position 12 and, trimmed
  // and unquoted, is C:\My Docs.
  std::u16string_view rest = line.substr(at);
  while (!rest.empty() && (rest.front() == u' ' || rest.front() == u'\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == u' ' || rest.back() == u'\t')) rest.remove_suffix(1);
  if (rest.size() >= 2 && rest.front() == u'"' && rest.back() == u'"') rest = rest.substr(1, rest.size() - 2);
  return CString(std::u16string(rest));
}

}  // namespace

BOOL CVOKFileSystem::FileRun(CZIBVOKFile* file, const CString& parameters, DWORD flags, BOOL newConsole,
                             DWORD* processId) {
  if (file == nullptr) return ErrorFail();
  const CString path = file->GetFullPath().GetCString();
  if (HoldsNul(path) || HoldsNul(parameters)) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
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
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
  }
  // CreateProcessW may write into its command line buffer, so it needs a mutable copy.
  std::u16string line = commandLine.str();
  PROCESS_INFORMATION info{};
  // With no application name given, Windows takes the program from the start of the line, so the
  // quoting of the path above decides what is started. An empty folder leaves the new process in
  // the caller's current directory.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      folder.IsEmpty() ? nullptr : folder.GetString(), &startup, &info)) {
    return FALSE;
  }
  if (processId != nullptr) *processId = info.dwProcessId;
  // Closing these handles does not stop the process; keeping them would leak two handles with each
  // start.
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return TRUE;
}

BOOL CVOKFileSystem::FileRunPath(const CString& commandLine, DWORD flags, BOOL newConsole, DWORD* processId) {
  // The file browser on a folder: the rest of the line is the folder, as
  // the browser reads it (blanks and all). A program that shows the shell's
  // windows itself opens it there.
  const CString folder = FileBrowserFolder(commandLine);
  BOOL opened = FALSE;
  // The return value tells whether the request was taken over, and opened tells how it ended. A
  // request that was not taken over goes on to FileRun below.
  if (!folder.IsEmpty() && platform::OpenInProgram(platform::ShellOpenKind::Folder, folder.str(), &opened)) {
    return opened ? TRUE : ErrorAddSystem(ERROR_PATH_NOT_FOUND, 0);
  }
  CZIBVOKFile file;
  return FileRun(&file, commandLine, flags, newConsole, processId);
}

BOOL CVOKFileSystem::RunCommandLine(const CString& commandLine, DWORD* processId) {
  return FileRunPath(commandLine, NORMAL_PRIORITY_CLASS, TRUE, processId);
}

BOOL CVOKFileSystem::FindOpenCommand(const CString& path, CString& command) {
  command.Empty();
  if (HoldsNul(path)) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
  const CString name = path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
  const int dot = name.ReverseFind(u'.');
  // A name that ends in its last dot has no kind. For C:\docs\a.b.txt the name is a.b.txt, the
  // last dot is at 3 and the key looked up is .txt.
  if (dot >= 0 && dot + 1 < name.GetLength()) {
    const CString kind = ClassesRootDefault(name.Mid(dot));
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
  BOOL opened = FALSE;
  if (platform::OpenInProgram(platform::ShellOpenKind::Document, path.str(), &opened)) {
    return opened ? TRUE : ErrorAddSystem(ERROR_FILE_NOT_FOUND, 0);
  }
  const CString command = ClassesRootDefault(CString(u"htmlfile\\shell\\open\\command"));
  if (command.IsEmpty()) return FALSE;
  return FileRunPath(CommandLineWithValue(command, CString(u"%1"), path, TRUE), NORMAL_PRIORITY_CLASS, TRUE, processId);
}

// --- File version ------------------------------------------------------------------------------

BOOL CVOKFileSystem::GetFileVersionNumbers(CZIBVOKFile* file, mVERSION& version) {
  constexpr DWORD kContextVersion = 16000172;
  CVOKErrorScope scope(this, CVOKArrayDWORD(kContextVersion));
  if (file == nullptr) return ErrorFail();
  const CString path = file->GetFullPath().GetCString();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.GetString(), &handle);
  if (size == 0) return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  // VerQueryValueW returns a pointer into this block, so the block must live until the fields are
  // copied out.
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.GetString(), handle, size, block.data())) {
    return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  }
  void* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueW(block.data(), u"\\", &fixed, &fixedSize) || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
  }
  VS_FIXEDFILEINFO info{};
  std::memcpy(&info, fixed, sizeof info);
  // Each 32-bit half holds two parts, the higher one in the upper word: 0x000A0002 and 0x00070001
  // give the version 10.2.7.1.
  version.SetVersion(HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS), HIWORD(info.dwFileVersionLS),
                     LOWORD(info.dwFileVersionLS));
  return TRUE;
}

BOOL CVOKFileSystem::FileGetVersionPath(const CString& path, mVERSION& version) {
  CZIBVOKFile file;
  file.SetFullPath(path);
  return GetFileVersionNumbers(&file, version);
}
