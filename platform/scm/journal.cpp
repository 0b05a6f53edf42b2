// The system journal of a service started by systemd: when standard error is
// the journal's stream (JOURNAL_STREAM names it as "device:inode"), each line
// goes there in UTF-8 with its sd-daemon priority prefix ("<3>" error to "<6>"
// information); the journal keeps the time. Anywhere else nothing is written,
// so a terminal or a test's pipe never sees journal lines.
#include "platform/scm/journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32/utf8.h"

namespace platform {

bool StandardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr || *stream == '\0') return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  char rest = 0;
  if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
  struct stat facts {};
  if (fstat(STDERR_FILENO, &facts) != 0) return false;
  return static_cast<unsigned long long>(facts.st_dev) == device &&
         static_cast<unsigned long long>(facts.st_ino) == inode;
}

void WriteJournalLine(JournalPriority priority, std::u16string_view line) {
  if (!StandardErrorIsJournal()) return;
  std::string bytes = "<" + std::to_string(static_cast<int>(priority)) + ">";
  AppendUtf8(line, bytes, false);
  // A line break inside would start a journal line without a priority.
  for (char& c : bytes) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  bytes += '\n';
  // One write a line, so lines of several threads never interleave.
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace platform
