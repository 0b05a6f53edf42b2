// The shell's windows a program opens for the user (a document in the program
// registered for HTML files, a folder in the file browser). A service has no
// user, so nothing is shown unless a program installs an opener (the console's
// page), which then shows them in its own place.
#include "platform/ui/shell_open.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

struct ShellOpenerSlot {
  std::mutex mutex;
  ShellOpener opener;
};

ShellOpenerSlot& InstalledOpener() {
  static ShellOpenerSlot* const installed = new ShellOpenerSlot;
  return *installed;
}

}  // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
  ShellOpenerSlot& installed = InstalledOpener();
  std::lock_guard<std::mutex> lock(installed.mutex);
  std::swap(installed.opener, opener);
  return opener;
}

bool OpenInProgram(ShellOpenKind kind, const std::u16string& path, BOOL* opened) {
  ShellOpener opener;
  {
    ShellOpenerSlot& installed = InstalledOpener();
    std::lock_guard<std::mutex> lock(installed.mutex);
    opener = installed.opener;
  }
  if (!opener) return false;
  *opened = opener(kind, path) ? TRUE : FALSE;
  return true;
}

}  // namespace platform
