// The mail the attachment benchmarks deliver: every tenth message in three
// carries one attachment of pseudo-random bytes, named after its index; a
// message's body names its index. Each benchmark writes its own header
// lines. Included by the benchmark programs (one per source file).
#pragma once

#include <cstddef>
#include <string>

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

}  // namespace bench_mail
