// Mail bodies written by hand in tests and benchmarks: base64 in the lines a
// mailer writes, and attachment bytes that do not compress.
#pragma once

#include <glob.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform_test {

// The bytes in base64, in lines of 76 characters each ended by CR LF (the
// last one too).
inline std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + bytes.size() / 38 + 8);
  int column = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    out += kDigits[a >> 2];
    out += kDigits[((a & 3) << 4) | (b >> 4)];
    out += i + 1 < bytes.size() ? kDigits[((b & 15) << 2) | (c >> 6)] : '=';
    out += i + 2 < bytes.size() ? kDigits[c & 63] : '=';
    if ((column += 4) >= 76) {
      out += "\r\n";
      column = 0;
    }
  }
  if (column != 0) out += "\r\n";
  return out;
}

// `size` bytes of a linear congruential sequence started from the seed: the
// same bytes for the same seed, none of them compressible.
inline std::string PseudoRandomBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& ch : bytes) {
    seed = seed * 1103515245u + 12345u;
    ch = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// The public MIME test messages Debian packages ship (scripts/setup installs
// them): Python's e-mail test data and MIME::Explode's examples, with its
// mailbox files (".mbx") unless only single messages are wanted.
inline std::vector<std::string> MimeCorpusFiles(bool withMailboxFiles = true) {
  const char* const patterns[] = {
      "/usr/lib/python3*/test/test_email/data/msg_*.txt",  // libpython3.11-testsuite
      withMailboxFiles ? "/usr/share/doc/libmime-explode-perl/examples/testmsgs/*.m[bs][xg]"
                       : "/usr/share/doc/libmime-explode-perl/examples/testmsgs/*.msg",  // libmime-explode-perl
  };
  std::vector<std::string> files;
  for (const char* pattern : patterns) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0) {
      for (size_t i = 0; i < found.gl_pathc; ++i) files.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
  }
  return files;
}

}  // namespace platform_test
