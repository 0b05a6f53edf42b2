// Trimming a stored log file to its last lines, over any file bytes: the
// first byte chooses how much to keep. The file afterwards is the old one
// unchanged, gone, or the mark FF FE followed by the old bytes from just
// after a UTF-16 line feed; what was kept is never longer than asked.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/paths.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "testsupport/process_system.h"

namespace {

const std::string& Folder() { return platform_test::ProcessDriveCWithSystem(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const DWORD64 keep = data[0] * 4u + 1u;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string linux = Folder() + "/fuzz.log";
  std::ofstream(linux, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(u"C:\\fuzz.log");
  const BOOL trimmed = files.TrimUnicodeFile(&file, keep);

  if (!std::filesystem::exists(linux)) {
    if (!trimmed) std::abort();  // removed only by a successful trim
    return 0;
  }
  std::ifstream in(linux, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (after == bytes) return 0;
  if (!trimmed || after.size() > keep || after.size() < 2) std::abort();
  if (after.compare(0, 2, "\xFF\xFE") != 0) std::abort();
  // The rest is a tail of the old bytes that followed a line feed.
  const std::string rest = after.substr(2);
  const size_t at = bytes.size() - rest.size();
  if (bytes.compare(at, std::string::npos, rest) != 0 || at < 2 || bytes[at - 2] != '\n' || bytes[at - 1] != '\0') {
    std::abort();
  }
  return 0;
}
