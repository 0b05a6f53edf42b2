// The shell's windows a program opens for the user: a document in the
// program registered for HTML files, a folder in the file browser. A
// service has no user, so nothing is shown; a program that shows its own
// windows somewhere else (the console's page) installs an opener, which then
// shows them in place of those programs.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/types.h"

namespace platform {

enum class ShellOpenKind {
  Document,  // a file to read, as the HTML program shows it
  Folder,    // a folder's files, as the file browser shows them
};

// TRUE when the window was opened; FALSE when the path cannot be shown.
using ShellOpener = std::function<BOOL(ShellOpenKind kind, const std::u16string& path)>;

// Installs the opener (an empty one removes it); answers the previous one.
ShellOpener SetShellOpener(ShellOpener opener);

// False when no opener is installed (the caller starts the program then);
// else true, with the opener's answer in *opened.
bool OpenInProgram(ShellOpenKind kind, const std::u16string& path, BOOL* opened);

}  // namespace platform
