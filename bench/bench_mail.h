// The mail the attachment benchmarks deliver: every tenth message in three
// carries one attachment of pseudo-random bytes, named after its index; a
// message's body names its index. Each benchmark writes its own header
// lines. Beside it, the durable writes their references make: the flushes a
// crash-safe mail store cannot do without. Included by the benchmark
// programs (one per source file).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "testsupport/mime_text.h"

namespace bench_mail {

inline constexpr size_t kAttachmentBytes = 100 * 1024;

inline bool HasAttachment(int index) { return index % 10 < 3; }

inline std::string AttachmentName(int index) { return "file" + std::to_string(index) + ".bin"; }

inline std::string AttachmentBytes(int index) {
  return platform_test::PseudoRandomBytes(kAttachmentBytes, 7919u * static_cast<unsigned>(index) + 1u);
}

// The message of the index: the header lines given (each ending in CRLF),
// then a plain body, or a body and the attachment.
inline std::string MessageWithHead(int index, const std::string& head) {
  const std::string n = std::to_string(index);
  if (!HasAttachment(index)) {
    return head + "Content-Type: text/plain; charset=utf-8\r\n\r\nThe report " + n + ".\r\n";
  }
  return head +
         "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; "
         "charset=utf-8\r\n\r\nThe report " +
         n +
         " is attached.\r\n\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: "
         "base64\r\nContent-Disposition: attachment; filename=\"" +
         AttachmentName(index) + "\"\r\n\r\n" + platform_test::Base64(AttachmentBytes(index)) + "--b1--\r\n";
}

// Flushes the folder (a rename or a new name in it lasts only then); FALSE
// when it cannot.
inline bool FlushFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool flushed = ::fsync(dir) == 0;
  ::close(dir);
  return flushed;
}

// Writes the bytes to a temporary file in the folder, flushes them and
// renames the file to the name (over what it held); with flushFolder, then
// flushes the folder. FALSE on any failure.
inline bool WriteDurably(const std::string& folder, const std::string& name, std::string_view bytes, bool flushFolder) {
  const std::string temporary = folder + "/" + name + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), (folder + "/" + name).c_str()) != 0) return false;
  return !flushFolder || FlushFolder(folder);
}

}  // namespace bench_mail
