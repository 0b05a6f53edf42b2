// The journal's lines: written only while standard error is the stream that
// JOURNAL_STREAM names, each with its priority, in UTF-8, on one line.
#include "platform/scm/journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Standard error goes to a fresh file while the object lives.
class StandardErrorFile {
 public:
  StandardErrorFile() {
    char pattern[] = "/tmp/vok-journal-XXXXXX";
    const int fd = mkstemp(pattern);
    m_path = pattern;
    m_saved = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
    struct stat facts {};
    fstat(STDERR_FILENO, &facts);
    m_stream = std::to_string(facts.st_dev) + ":" + std::to_string(facts.st_ino);
  }
  ~StandardErrorFile() {
    Restore();
    unlink(m_path.c_str());
    unsetenv("JOURNAL_STREAM");
  }
  // The JOURNAL_STREAM value that names the file.
  const std::string& Stream() const { return m_stream; }
  // Gives standard error back and answers what the file holds.
  std::string Restore() {
    if (m_saved >= 0) {
      dup2(m_saved, STDERR_FILENO);
      close(m_saved);
      m_saved = -1;
    }
    std::ifstream file(m_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

 private:
  std::string m_path;
  std::string m_stream;
  int m_saved = -1;
};

TEST(JournalTest, LinesGoToTheNamedStreamOnlyWithTheirPriority) {
  struct Case {
    const char* stream;  // JOURNAL_STREAM; "self": the file's own; null: unset
    const char* written;
  };
  for (const Case& c : {Case{"self", "<4>caf\xC3\xA9 \xF0\x9F\x93\xA7 one two\n<3>\n<6>ok\n"}, Case{nullptr, ""},
                        Case{"", ""}, Case{"1:1", ""}, Case{"self-garbled", ""}}) {
    StandardErrorFile file;
    if (c.stream == nullptr) {
      unsetenv("JOURNAL_STREAM");
    } else if (std::string(c.stream) == "self") {
      setenv("JOURNAL_STREAM", file.Stream().c_str(), 1);
    } else if (std::string(c.stream) == "self-garbled") {
      setenv("JOURNAL_STREAM", (file.Stream() + "x").c_str(), 1);
    } else {
      setenv("JOURNAL_STREAM", c.stream, 1);
    }
    const bool journal = platform::StandardErrorIsJournal();
    platform::WriteJournalLine(platform::JournalPriority::kWarning, u"caf\u00e9 \U0001F4E7 one\ntwo");
    platform::WriteJournalLine(platform::JournalPriority::kError, u"");
    platform::WriteJournalLine(platform::JournalPriority::kInformation, u"ok");
    const std::string written = file.Restore();
    EXPECT_EQ(written, c.written) << (c.stream != nullptr ? c.stream : "unset");
    EXPECT_EQ(journal, !written.empty());
  }
}

}  // namespace
