// The file-system object's text reader over any file bytes (UTF-16 and UTF-8
// with their marks, unmarked UTF-16 and ISO 8859-1): a text it reads, written
// back as UTF-16 with its mark, reads back equal.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32/paths.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "testsupport/process_system.h"

namespace {

constexpr const char16_t* kFile = u"C:\\fuzz.txt";

const std::string& Folder() { return platform_test::ProcessDriveCWithSystem(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(Folder() + "/fuzz.txt", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(kFile);
  CVOKString text;
  if (!files.FileReadText(&file, text)) return 0;
  if (!files.FileWriteText(&file, text, FALSE)) std::abort();
  CVOKString again;
  if (!files.FileReadText(&file, again) || again.GetCString() != text.GetCString()) std::abort();
  return 0;
}
