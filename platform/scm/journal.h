// The system journal of a service started by systemd: when the program's
// standard error is the journal's stream (systemd names it in JOURNAL_STREAM
// as "device:inode", see systemd.exec(5)), each line written here goes there
// in UTF-8 with its priority as the sd-daemon prefix ("<3>" error, "<4>"
// warning, "<5>" notice, "<6>" information); the journal keeps the time. Anywhere else
// (a terminal, a file, a pipe of a test) nothing is written: a variable
// inherited from a parent that systemd started names another stream.
#pragma once

#include <string_view>

namespace platform {

enum class JournalPriority { kError = 3, kWarning = 4, kNotice = 5, kInformation = 6 };

// Whether standard error is the journal's stream now.
bool StandardErrorIsJournal();

// Writes the line with its priority, when standard error is the journal's
// stream; a line break inside it becomes a blank.
void WriteJournalLine(JournalPriority priority, std::u16string_view line);

}  // namespace platform
