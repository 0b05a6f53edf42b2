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
